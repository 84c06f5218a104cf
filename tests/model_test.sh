#!/bin/bash
# The committed English model is what the generator makes: regenerates it
# into the build tree and compares byte for byte. Installs nothing: where
# the generator's sources are missing, the test is skipped (status 77).
#
#     model_test.sh SOURCE_DIR OUTPUT
set -euo pipefail
source_dir=$1
output=$2
"$source_dir/scripts/make-model" --no-install "$output"
if ! cmp "$source_dir/analysis/english.model" "$output"; then
    echo "analysis/english.model differs from what scripts/make-model makes; rerun it and commit the result" >&2
    exit 1
fi
