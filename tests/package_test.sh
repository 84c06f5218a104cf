#!/bin/bash
# Installs the built project into a temporary prefix and packages it as a
# .deb, then builds and runs a host against each, the way users would: with
# find_package, with pkg-config, and with the sources added as a
# subdirectory.
#   package_test.sh SOURCE_DIR BUILD_DIR CMAKE CPACK CXX VERSION
set -euo pipefail

source_dir=$1 build_dir=$2 cmake=$3 cpack=$4 cxx=$5 version=$6
major=${version%%.*}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# build_consumer NAME CMAKE_ARGS...: configures, builds and runs the consumer.
build_consumer() {
    local name=$1
    shift
    "$cmake" -S "$source_dir/tests/consumer" -B "$work/$name" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_CXX_COMPILER="$cxx" "$@" >"$work/$name.log" 2>&1 ||
        { cat "$work/$name.log" >&2; fail "$name: configure"; }
    "$cmake" --build "$work/$name" >>"$work/$name.log" 2>&1 ||
        { cat "$work/$name.log" >&2; fail "$name: build"; }
    [[ $("$work/$name/consumer") == "Nggnpx ng qnja" ]] || fail "$name: consumer output"
}

# --- cmake --install into a temporary prefix -------------------------------------
prefix=$work/prefix
"$cmake" --install "$build_dir" --prefix "$prefix" >/dev/null
libdir=$(cd "$prefix" && dirname "$(find . -name "libcaesar.so.$version" | head -1)")
libdir=${libdir#./}
[[ -n $libdir && -f $prefix/$libdir/libcaesar.so.$version ]] || fail "no libcaesar.so.$version"
for file in "$libdir/libcaesar.so" "$libdir/libcaesar.so.$major" include/Caesar.h bin/caesar \
    "$libdir/cmake/Caesar/CaesarConfig.cmake" "$libdir/cmake/Caesar/CaesarConfigVersion.cmake" \
    "$libdir/pkgconfig/caesar.pc" share/man/man1/caesar.1; do
    [[ -e $prefix/$file ]] || fail "install lacks $file"
done
[[ $(readlink "$prefix/$libdir/libcaesar.so") == "libcaesar.so.$major" ]] ||
    fail "libcaesar.so does not point at libcaesar.so.$major"
objdump -p "$prefix/$libdir/libcaesar.so.$version" | grep -q "SONAME *libcaesar.so.$major\$" ||
    fail "SONAME is not libcaesar.so.$major"
[[ $(echo abc | "$prefix/bin/caesar") == "def" ]] || fail "the installed caesar does not run"
man -l "$prefix/share/man/man1/caesar.1" >/dev/null 2>&1 || ! command -v man >/dev/null ||
    fail "the man page does not render"

build_consumer find_package "-DCMAKE_PREFIX_PATH=$prefix"

# --- pkg-config, with a C++11 host --------------------------------------------------
export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
[[ $(pkg-config --modversion caesar) == "$version" ]] || fail "pkg-config version"
# shellcheck disable=SC2046
"$cxx" -std=c++11 -Wall -Wextra -Werror "$source_dir/tests/cxx11_host.cpp" -o "$work/pc_host" \
    $(pkg-config --cflags --libs caesar) || fail "pkg-config host: build"
LD_LIBRARY_PATH=$prefix/$libdir "$work/pc_host" || fail "pkg-config host: run"
unset PKG_CONFIG_PATH

# --- add_subdirectory ----------------------------------------------------------------
build_consumer subdirectory "-DCAESAR_SOURCE_DIR=$source_dir" -DBUILD_TESTING=OFF

# --- cpack -G DEB --------------------------------------------------------------------
(cd "$work" && "$cpack" -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work/deb" \
    >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; fail "cpack"; }
deb=$(find "$work/deb" -maxdepth 1 -name '*.deb' | head -1)
[[ -n $deb ]] || fail "cpack made no .deb"
contents=$(dpkg-deb -c "$deb")
for file in "/libcaesar.so.$version" "/libcaesar.so.$major" "/libcaesar.so " /usr/include/Caesar.h \
    /usr/bin/caesar /cmake/Caesar/CaesarConfig.cmake /pkgconfig/caesar.pc /man1/caesar.1; do
    grep -qF -- "$file" <<<"$contents" || fail "the package lacks $file"
done
info=$(dpkg-deb -f "$deb")
for field in "Package: caesar" "Version: $version" "Maintainer: " "Description: " \
    "Depends: .*libc6" "Depends: .*libstdc\+\+6"; do
    grep -qE -- "^$field" <<<"$info" || fail "the package metadata lacks '$field': $info"
done

root=$work/root
dpkg -x "$deb" "$root"
build_consumer from_deb "-DCMAKE_PREFIX_PATH=$root/usr"

echo "install, find_package, pkg-config, add_subdirectory and the Debian package all work"
