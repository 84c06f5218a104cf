#!/bin/bash
# The committed models are what the generator makes: regenerates all nine
# into the build tree and compares each byte for byte. Installs nothing:
# where the generator's sources are missing, the test is skipped (status 77).
#
#     model_test.sh SOURCE_DIR OUTPUT_DIR
set -euo pipefail
source_dir=$1
output=$2
"$source_dir/scripts/make-model" --no-install "$output"
status=0
for model in "$output"/*.model; do
    name=$(basename "$model")
    if ! cmp "$source_dir/analysis/$name" "$model"; then
        echo "analysis/$name differs from what scripts/make-model makes; rerun it and commit the result" >&2
        status=1
    fi
done
exit $status
