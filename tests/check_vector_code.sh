#!/bin/bash
# Checks that the portable rotation kernel was compiled to vector code.
#   check_vector_code.sh LIBRARY OBJDUMP CXXFILT PATTERN
# PATTERN is an extended regular expression for the target's vector
# registers, such as v[0-9]+\.16b for NEON.
set -euo pipefail

library=$1 objdump=$2 cxxfilt=$3 pattern=$4

code=$("$objdump" -d "$library" | "$cxxfilt" |
    awk '/^[0-9a-f]+ <caesar_detail::rotatePortable/ {inside = 1; next} /^$/ {inside = 0} inside')
if [[ -z $code ]]; then
    echo "rotatePortable not found in $library" >&2
    exit 1
fi
count=$(grep -cE -- "$pattern" <<<"$code" || true)
if ((count == 0)); then
    echo "rotatePortable in $library has no instruction on /$pattern/: not vectorised" >&2
    exit 1
fi
echo "rotatePortable uses vector registers in $count instructions"
