#!/bin/bash
# Installs the built project into a temporary prefix, then builds and runs a
# host against it the way users would: with find_package, with pkg-config,
# and with the sources added as a subdirectory.
#   package_test.sh SOURCE_DIR BUILD_DIR CMAKE CXX VERSION
set -euo pipefail

source_dir=$1 build_dir=$2 cmake=$3 cxx=$4 version=$5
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
    "$libdir/pkgconfig/caesar.pc" share/man/man1/caesar.1.gz; do
    [[ -e $prefix/$file ]] || fail "install lacks $file"
done
[[ $(readlink "$prefix/$libdir/libcaesar.so") == "libcaesar.so.$major" ]] ||
    fail "libcaesar.so does not point at libcaesar.so.$major"
objdump -p "$prefix/$libdir/libcaesar.so.$version" | grep -q "SONAME *libcaesar.so.$major\$" ||
    fail "SONAME is not libcaesar.so.$major"
[[ $(echo abc | "$prefix/bin/caesar") == "def" ]] || fail "the installed caesar does not run"
man -l "$prefix/share/man/man1/caesar.1.gz" >/dev/null 2>&1 || ! command -v man >/dev/null ||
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

echo "install, find_package, pkg-config and add_subdirectory all work"
