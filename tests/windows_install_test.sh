#!/bin/bash
# Installs the MinGW build into a temporary prefix, checks the Windows layout,
# and builds and runs a consumer against it with find_package, as a MinGW
# host would.
#   windows_install_test.sh SOURCE_DIR BUILD_DIR CMAKE TOOLCHAIN_FILE RUNNER...
# RUNNER is the command that runs a Windows program here.
set -euo pipefail

source_dir=$1 build_dir=$2 cmake=$3 toolchain=$4
shift 4
runner=("$@")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

prefix=$work/prefix
"$cmake" --install "$build_dir" --prefix "$prefix" >/dev/null
for file in bin/libcaesar.dll lib/libcaesar.dll.a include/Caesar.h bin/caesar.exe \
    lib/cmake/Caesar/CaesarConfig.cmake lib/cmake/Caesar/CaesarConfigVersion.cmake \
    lib/cmake/Caesar/CaesarTargets.cmake lib/pkgconfig/caesar.pc; do
    [[ -f $prefix/$file ]] || fail "install lacks $file"
done

consumer=$work/consumer
"$cmake" -S "$source_dir/tests/consumer" -B "$consumer" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCaesar_DIR="$prefix/lib/cmake/Caesar" \
    >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; fail "configure the consumer"; }
"$cmake" --build "$consumer" >"$work/build.log" 2>&1 ||
    { cat "$work/build.log" >&2; fail "build the consumer"; }
exe=$(find "$consumer" -name consumer.exe | head -1)
[[ -n $exe ]] || fail "no consumer.exe"
# A Windows host ships the DLL beside its program.
cp "$prefix/bin/libcaesar.dll" "$(dirname "$exe")/"
output=$("${runner[@]}" "$exe" | tr -d '\r')
[[ $output == "Nggnpx ng qnja" ]] || fail "consumer printed '$output'"
echo "the MinGW install works from find_package"
