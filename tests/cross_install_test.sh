#!/bin/bash
# Installs a cross build (Windows or Linux) into a temporary prefix, checks
# the target's layout, and builds and runs a consumer against it with
# find_package, as a host built with the same toolchain file would. The
# project's toolchain files search for packages under their root only, so the
# consumer is configured as the README shows: the prefix added to
# CMAKE_FIND_ROOT_PATH.
#   cross_install_test.sh SOURCE_DIR BUILD_DIR CMAKE TOOLCHAIN_FILE SYSTEM RUNNER...
# SYSTEM is CMAKE_SYSTEM_NAME (Windows or Linux); RUNNER is the command that
# runs one of the target's programs here.
set -euo pipefail

source_dir=$1 build_dir=$2 cmake=$3 toolchain=$4 system=$5
shift 5
runner=("$@")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

case $system in
    Windows)
        files=(bin/libcaesar.dll lib/libcaesar.dll.a bin/caesar.exe)
        program=consumer.exe ;;
    Linux)
        files=(lib/libcaesar.so lib/libcaesar.so.1 bin/caesar)
        program=consumer ;;
    *) fail "no install layout known for $system" ;;
esac

prefix=$work/prefix
"$cmake" --install "$build_dir" --prefix "$prefix" >/dev/null
for file in "${files[@]}" include/Caesar.h lib/cmake/Caesar/CaesarConfig.cmake \
    lib/cmake/Caesar/CaesarConfigVersion.cmake lib/cmake/Caesar/CaesarTargets.cmake \
    lib/pkgconfig/caesar.pc; do
    [[ -e $prefix/$file ]] || fail "install lacks $file"
done

consumer=$work/consumer
"$cmake" -S "$source_dir/tests/consumer" -B "$consumer" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; fail "configure the consumer"; }
grep -qxF "Caesar_DIR:PATH=$prefix/lib/cmake/Caesar" "$consumer/CMakeCache.txt" ||
    fail "find_package did not find the install: $(grep '^Caesar_DIR' "$consumer/CMakeCache.txt")"
"$cmake" --build "$consumer" >"$work/build.log" 2>&1 ||
    { cat "$work/build.log" >&2; fail "build the consumer"; }
exe=$(find "$consumer" -name "$program" -type f | head -1)
[[ -n $exe ]] || fail "no $program"
# A Windows host ships the DLL beside its program; a Linux one, built by
# CMake, records where the library is.
if [[ $system == Windows ]]; then
    cp "$prefix/bin/libcaesar.dll" "$(dirname "$exe")/"
fi
output=$("${runner[@]}" "$exe" | tr -d '\r')
[[ $output == "Nggnpx ng qnja" ]] || fail "consumer printed '$output'"
echo "the $system install works from find_package with the prefix in CMAKE_FIND_ROOT_PATH"
