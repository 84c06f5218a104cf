#!/bin/bash
# Checks that a Windows DLL holds no aligned vector move, which would fault
# on a 32-byte value that the compiler spilled to Win64's 16-byte-aligned
# stack.
#   check_unaligned_moves.sh LIBRARY OBJDUMP
set -euo pipefail

library=$1 objdump=$2

aligned=$("$objdump" -d -C --no-show-raw-insn "$library" |
    awk '/^[0-9a-f]+ </ {symbol = $0} /\tv?mov(dqa(32|64)?|ap[sd])[[:space:]]/ {if (symbol != shown) print shown = symbol; print}')
if [[ -n $aligned ]]; then
    echo "aligned vector moves in $library:" >&2
    echo "$aligned" >&2
    exit 1
fi
echo "no aligned vector move in $library"
