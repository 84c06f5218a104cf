#!/bin/bash
# Compares the names a shared library exports with the expected list.
#   check_exports.sh LIBRARY READER CXXFILT EXPECTED
# READER is nm for an ELF shared object, objdump for a DLL. The constructor
# and destructor each appear twice in the list (complete and base object), so
# the comparison keeps duplicates.
set -euo pipefail

library=$1 reader=$2 cxxfilt=$3 expected=$4

if [[ $library == *.dll ]]; then
    # The name pointer table of the export directory: "[   0] name".
    mangled=$("$reader" -p "$library" |
        sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] //p')
else
    mangled=$("$reader" -D --defined-only --format=posix "$library" | awk '{print $1}')
fi
if [[ -z $mangled ]]; then
    echo "no exported names found in $library" >&2
    exit 1
fi
actual=$(printf '%s\n' "$mangled" | "$cxxfilt" | LC_ALL=C sort)
wanted=$(LC_ALL=C sort "$expected")

if [[ $actual != "$wanted" ]]; then
    echo "exported names of $library differ from $expected (< expected, > actual):" >&2
    diff <(printf '%s\n' "$wanted") <(printf '%s\n' "$actual") >&2 || true
    exit 1
fi
echo "$(printf '%s\n' "$mangled" | wc -l) exported names, as expected"
