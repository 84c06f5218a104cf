#!/bin/bash
# The library that a build with the tests installs is the one that a build
# without them installs, byte for byte: what the tests need (debug
# information for the ABI test, say) stays on their own targets. Configures
# the same sources again with BUILD_TESTING=OFF, the same build type,
# compiler and toolchain file, and compares the runtime component that each
# build installs.
#
#     installed_library_test.sh SOURCE_DIR BINARY_DIR CMAKE BUILD_TYPE CXX [TOOLCHAIN_FILE]
set -euo pipefail
source_dir=$1 binary_dir=$2 cmake=$3 build_type=$4 cxx=$5 toolchain=${6:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# run LOG COMMAND...: runs the command quietly, showing its log if it fails.
run() {
    local log=$1
    shift
    "$@" >"$log" 2>&1 || { cat "$log" >&2; fail "$* failed"; }
}

options=(-DCMAKE_BUILD_TYPE="$build_type" -DCMAKE_CXX_COMPILER="$cxx" -DBUILD_TESTING=OFF)
[[ -z $toolchain ]] || options+=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")
run "$work/configure.log" "$cmake" -S "$source_dir" -B "$work/untested" "${options[@]}"
run "$work/build.log" "$cmake" --build "$work/untested" --parallel 2
tested=$work/tested-install untested=$work/untested-install
run "$work/install.log" "$cmake" --install "$binary_dir" --component runtime --prefix "$tested"
run "$work/install.log" "$cmake" --install "$work/untested" --component runtime --prefix "$untested"

mapfile -t libraries < <(cd "$tested" && find . -name 'libcaesar*' -type f -printf '%P\n' | sort)
((${#libraries[@]} > 0)) || fail "the install of $binary_dir holds no library"
for library in "${libraries[@]}"; do
    [[ -f $untested/$library ]] || fail "$library is installed only by the build with the tests"
    cmp -s "$tested/$library" "$untested/$library" ||
        fail "$library differs between the builds with and without the tests" \
            "($(stat -c %s "$tested/$library") against $(stat -c %s "$untested/$library") bytes)"
done
diff -r "$tested" "$untested" >&2 || fail "the two builds install different runtime files"
echo "the builds with and without the tests install the same ${libraries[*]}"
