#!/bin/bash
# Compares the library's ABI with its committed baseline: the exported
# symbols, and through the debug information the layout of every type they
# use, Caesar's size and the offsets of its members included. Any difference
# fails, harmless ones and added symbols too: hosts allocate Caesar
# themselves, so its layout is as fixed as its names.
#   abi_test.sh LIBRARY BASELINE ABIDW ABIDIFF
# With CAESAR_UPDATE_ABI_BASELINE=1 it writes the baseline instead.
set -euo pipefail

library=$1 baseline=$2 abidw=$3 abidiff=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# What the baseline records: nothing that depends on where the library was
# built or on the libraries it happens to load.
dump() { "$abidw" --no-corpus-path --no-comp-dir-path --no-show-locs --no-elf-needed "$@"; }

dump --out-file "$work/current.abi" "$library"
# Without debug information only the names would be compared.
layout=$(grep -A9 "<class-decl name='Caesar' size-in-bits='[0-9]*'" "$work/current.abi" |
    grep -c "<data-member access='private' layout-offset-in-bits='[0-9]*'>" || true)
[[ $layout -eq 3 ]] || fail "$library: no layout of Caesar with three members in its debug information"

if [[ ${CAESAR_UPDATE_ABI_BASELINE:-} == 1 ]]; then
    cp "$work/current.abi" "$baseline"
    echo "wrote $baseline"
    exit 0
fi

# compare BASELINE: abidiff's report and status, against the library.
compare() { "$abidiff" --harmless "$1" "$library"; }

if ! compare "$baseline" >"$work/report"; then
    cat "$work/report" >&2
    fail "the ABI of $library differs from $baseline"
fi

# The guard itself: a baseline with another size of Caesar, another offset of
# its last member, or without one of the symbols (so that the library seems
# to add it) must each be told apart.
mutations=(
    "s/\\(<class-decl name='Caesar' size-in-bits='\\)[0-9]*'/\\18'/"
    "/<class-decl name='Caesar'/,/<\\/class-decl>/s/\\(layout-offset-in-bits='\\)[1-9][0-9]*'/\\11'/"
    "0,/<elf-symbol name='_ZN6Caesar[^']*'/{/<elf-symbol name='_ZN6Caesar[^']*'/d}"
)
for mutation in "${mutations[@]}"; do
    sed "$mutation" "$baseline" >"$work/mutated.abi"
    ! cmp -s "$work/mutated.abi" "$baseline" || fail "the mutation '$mutation' changed nothing"
    if compare "$work/mutated.abi" >/dev/null; then
        fail "abidiff does not notice the mutation '$mutation' of the baseline"
    fi
done
echo "the ABI of $(basename "$library") matches $(basename "$baseline")"
