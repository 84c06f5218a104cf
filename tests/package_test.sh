#!/bin/bash
# Installs the built project and builds and runs hosts against it the way
# users would: with the README's own commands (its example as app.cpp, its
# install-and-build blocks run as written, with no environment they do not
# show), with find_package, with pkg-config, and with the sources added as a
# subdirectory; and from a build with an absolute library directory.
#   package_test.sh SOURCE_DIR BUILD_DIR CMAKE CXX VERSION
# The README's system-prefix block installs into /usr/local and runs ldconfig,
# so it runs only in CI (CI=true, as root), which removes the install again.
set -euo pipefail

source_dir=$1 build_dir=$2 cmake=$3 cxx=$4 version=$5
major=${version%%.*}

work=$(mktemp -d)
system_before=""
cleanup() {
    # What the system-prefix block added to /usr/local goes again, deepest first.
    if [[ -n $system_before ]]; then
        comm -13 <(echo "$system_before") <(find /usr/local | sort) | sort -r |
            while read -r path; do
                if [[ -d $path && ! -L $path ]]; then rmdir "$path"; else rm -f "$path"; fi
            done
        ldconfig
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# readme_block TITLE: the code of the README's block marked "<!-- block: TITLE -->".
readme_block() {
    local code
    code=$(awk -v marker="<!-- block: $1 -->" '
        $0 == marker { found = 1; next }
        found && /^```/ { if (inside) exit; inside = 1; next }
        inside { print }' "$source_dir/README.md")
    [[ -n $code ]] || fail "the README has no block '$1'"
    printf '%s\n' "$code"
}

# A user's directory: the README's example as app.cpp and this build where
# the README's commands expect it.
user=$work/user
mkdir -p "$user/build" "$work/home"
readme_block app.cpp >"$user/app.cpp"
ln -s "$build_dir" "$user/build/release"

# run_readme_block TITLE: runs the block in the user's directory, with none of
# the variables that would let a host find the library without the README's
# commands, and checks that each ./app in it printed the example's output.
run_readme_block() {
    local commands output runs
    commands=$(readme_block "$1")
    output=$(cd "$user" && env -u LD_LIBRARY_PATH -u LIBRARY_PATH -u CPATH -u CPLUS_INCLUDE_PATH \
        -u PKG_CONFIG_PATH HOME="$work/home" bash -euo pipefail -c "$commands" 2>&1) ||
        { echo "$output" >&2; fail "the README's '$1' block failed"; }
    runs=$(grep -cx '\./app' <<<"$commands") || fail "the README's '$1' block runs no ./app"
    # The example prints the result of its last encode and the shift.
    [[ $(grep -v '^-- ' <<<"$output") == "$(printf 'abc 3\n%.0s' $(seq "$runs"))" ]] ||
        { echo "$output" >&2; fail "the README's '$1' block: ./app printed something else"; }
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

# --- the README's install under a prefix of one's own --------------------------------
run_readme_block "other prefix"
prefix=$work/home/caesar
libdir=lib
[[ -f $prefix/$libdir/libcaesar.so.$version ]] || fail "no $libdir/libcaesar.so.$version"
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

# A host built with an MSVC-compatible compiler cannot use a library built by
# GCC: the package refuses it at configure time and says why. (MSVC set on
# the command line stands for that compiler.)
if "$cmake" -S "$source_dir/tests/consumer" -B "$work/msvc" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_PREFIX_PATH="$prefix" -DMSVC=ON >"$work/msvc.log" 2>&1; then
    fail "find_package(Caesar) accepts an MSVC host"
fi
grep -qF "exports GCC's C++ names" "$work/msvc.log" || { cat "$work/msvc.log" >&2; fail "the MSVC host is refused without the reason"; }

# --- pkg-config, with a strict C++11 host ------------------------------------------------
pc() { PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig pkg-config "$@"; }
[[ $(pc --modversion caesar) == "$version" ]] || fail "pkg-config version"
# shellcheck disable=SC2046
"$cxx" -std=c++11 -Wall -Wextra -Werror "$source_dir/tests/cxx11_host.cpp" -o "$work/pc_host" \
    $(pc --cflags --libs caesar) -Wl,-rpath,"$(pc --variable=libdir caesar)" ||
    fail "pkg-config host: build"
env -u LD_LIBRARY_PATH "$work/pc_host" || fail "pkg-config host: run"

# --- the README's install under a system prefix (CI only) -----------------------------
if [[ ${CI:-} == true && $(id -u) -eq 0 ]]; then
    if compgen -G "/usr/local/lib/libcaesar.so*" >/dev/null; then
        fail "/usr/local already holds a libcaesar, which this test would overwrite"
    fi
    system_before=$(find /usr/local | sort)
    run_readme_block "system prefix"
    build_consumer system_prefix
    grep -qF "Caesar_DIR:PATH=/usr/local/lib/cmake/Caesar" "$work/system_prefix/CMakeCache.txt" ||
        fail "find_package did not find the package under /usr/local"
fi

# --- add_subdirectory: the library only ------------------------------------------------
build_consumer subdirectory "-DCAESAR_SOURCE_DIR=$source_dir" -DBUILD_TESTING=OFF
[[ ! -e $work/subdirectory/caesar/cli ]] || fail "add_subdirectory builds the caesar command"

# --- absolute install directories -------------------------------------------------------
# Staged with DESTDIR, as a packager would: every path derived from the
# absolute library directory must lead into the staged tree. Under the system
# prefix /usr caesar.pc names the directories plainly; under another prefix
# it finds them from its own place, so they lead into the staged tree too.
# absolute_libdir PREFIX PC_LIBDIR PC_INCLUDEDIR: builds for PREFIX with the
# library in PREFIX/lib64, stages it and checks caesar.pc against PC_LIBDIR
# and PC_INCLUDEDIR and the command's run path.
absolute_libdir() {
    local prefix=$1 pc_libdir=$2 pc_includedir=$3 build staged runpath
    build=$work/absolute$prefix
    mkdir -p "$build"
    "$cmake" -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR="$prefix/lib64" \
        >"$build.log" 2>&1 || { cat "$build.log" >&2; fail "absolute libdir under $prefix: configure"; }
    "$cmake" --build "$build" -j 2 >>"$build.log" 2>&1 ||
        { cat "$build.log" >&2; fail "absolute libdir under $prefix: build"; }
    DESTDIR=$work/staged "$cmake" --install "$build" >/dev/null
    staged=$work/staged$prefix
    [[ -f $staged/lib64/libcaesar.so.$version ]] ||
        fail "absolute libdir under $prefix: no lib64/libcaesar.so.$version"
    staged_pc() { PKG_CONFIG_PATH=$staged/lib64/pkgconfig pkg-config "$@"; }
    [[ $(realpath -m "$(staged_pc --variable=libdir caesar)") == "${pc_libdir/#@/$staged}" ]] ||
        fail "absolute libdir under $prefix: caesar.pc gives libdir $(staged_pc --variable=libdir caesar)"
    [[ $(realpath -m "$(staged_pc --variable=includedir caesar)") == "${pc_includedir/#@/$staged}" ]] ||
        fail "absolute libdir under $prefix: caesar.pc gives includedir $(staged_pc --variable=includedir caesar)"
    runpath=$(objdump -p "$staged/bin/caesar" | awk '$1 == "RUNPATH" { print $2 }')
    [[ $runpath == "\$ORIGIN/../lib64" ]] || fail "absolute libdir under $prefix: the command's RUNPATH is '$runpath'"
    [[ $(echo abc | env -u LD_LIBRARY_PATH "$staged/bin/caesar") == "def" ]] ||
        fail "absolute libdir under $prefix: the staged caesar does not run"
}
# "@" stands for the staged prefix.
absolute_libdir /usr /usr/lib64 /usr/include
absolute_libdir /opt/caesar @/lib64 @/include

echo "the README's install blocks, find_package, pkg-config, add_subdirectory and an absolute" \
    "libdir all work"
