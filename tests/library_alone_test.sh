#!/bin/bash
# A host that adds the sources as a subdirectory, as the README shows, builds
# the library and nothing of the analysis or its models, with the compiler
# and toolchain file of this build: nothing of them is configured, so that
# neither their time nor their tools (a model preparer for the machine that
# builds) is asked of such a host.
#
#     library_alone_test.sh SOURCE_DIR CMAKE CXX [TOOLCHAIN_FILE]
set -euo pipefail
source_dir=$1 cmake=$2 cxx=$3 toolchain=${4:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

options=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$cxx" -DCAESAR_SOURCE_DIR="$source_dir")
[[ -z $toolchain ]] || options+=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")
"$cmake" -S "$source_dir/tests/consumer" -B "$work/consumer" "${options[@]}" >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log" >&2; fail "configure the consumer"; }
"$cmake" --build "$work/consumer" --parallel 2 >"$work/build.log" 2>&1 ||
    { cat "$work/build.log" >&2; fail "build the consumer"; }
[[ ! -e $work/consumer/caesar/analysis ]] || fail "the analysis was configured for a host of the library alone"
! grep -q 'analysis\|model' "$work/build.log" || fail "the build of the consumer compiled the analysis:
$(grep 'analysis\|model' "$work/build.log")"
