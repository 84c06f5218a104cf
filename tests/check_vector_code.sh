#!/bin/bash
# Checks that the kernel that serves a target without SIMD kernels of its own
# was compiled to vector code that works on bytes throughout.
#   check_vector_code.sh ARCH LIBRARY OBJDUMP
# ARCH is aarch64 (the portable kernel, vectorised for the baseline) or s390x
# (the portable loop built for z13, the first machine with vectors).
#
# A loop is the code from a backward branch's target to the branch. At least
# one loop must use the vector registers, and no such loop may widen: a lane
# wider than a byte means the compiler spreads each vector of characters over
# several vectors, and the loop does several times the work.
set -euo pipefail

arch=$1 library=$2 objdump=$3

case $arch in
aarch64)
    kernel=rotatePortable
    vector='v[0-9]+\.16b'
    widening='\b([us]xtl2?|xtn2?)\b|\.(8h|4h|4s|2s|2d)\b'
    ;;
s390x)
    kernel=rotateS390xVx
    # Unpacking widens the elements, packing narrows them.
    vector='\bv(l|st)[[:space:]]+%v'
    widening='\bv(up[hl]|pk)[a-z]*\b'
    ;;
*)
    echo "check_vector_code.sh: no rules for architecture '$arch'" >&2
    exit 2
    ;;
esac

mapfile -t code < <("$objdump" -d -C --no-show-raw-insn "$library" |
    awk -v start="^[0-9a-f]+ <caesar::detail::$kernel[(]" '$0 ~ start {inside = 1; next} /^$/ {inside = 0} inside')
if ((${#code[@]} == 0)); then
    echo "$kernel not found in $library" >&2
    exit 1
fi

# Each instruction's address, and the address it branches back to, if any.
addresses=() backTo=()
for line in "${code[@]}"; do
    field=${line%%:*}
    here=$((16#${field//[[:space:]]/}))
    addresses+=("$here")
    target=-1
    if [[ $line =~ [[:space:],]([0-9a-f]+)\ \<caesar::detail::$kernel\( ]] &&
        ((16#${BASH_REMATCH[1]} <= here)); then
        target=$((16#${BASH_REMATCH[1]}))
    fi
    backTo+=("$target")
done

# The loops as index ranges; a jump back to shared exit code spans a loop
# too, so only the innermost ones, which hold no other, are kept.
starts=() ends=()
for ((end = 0; end < ${#code[@]}; ++end)); do
    ((backTo[end] >= 0)) || continue
    start=$end
    while ((start > 0 && addresses[start - 1] >= backTo[end])); do
        start=$((start - 1))
    done
    starts+=("$start") ends+=("$end")
done

vectorLoops=0 failed=0
for ((i = 0; i < ${#starts[@]}; ++i)); do
    start=${starts[i]} end=${ends[i]} innermost=1
    for ((j = 0; j < ${#starts[@]}; ++j)); do
        if ((j != i && starts[j] >= start && ends[j] <= end)); then
            innermost=0
        fi
    done
    ((innermost)) || continue
    body=$(printf '%s\n' "${code[@]:start:end - start + 1}")
    grep -qE -- "$vector" <<<"$body" || continue
    vectorLoops=$((vectorLoops + 1))
    where="$kernel's vector loop at $(printf '%x' "${addresses[start]}")"
    size=$((end - start + 1))
    if wide=$(grep -E -- "$widening" <<<"$body"); then
        echo "$where ($size instructions) widens beyond bytes:" >&2
        echo "$wide" >&2
        failed=1
    else
        echo "$where: $size instructions, bytes only"
    fi
done

if ((vectorLoops == 0)); then
    echo "$kernel in $library has no loop on /$vector/: not vectorised" >&2
    exit 1
fi
exit $failed
