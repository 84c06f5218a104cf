#!/bin/bash
# The man page and the command agree on their options: every option that
# --help lists is described in the man page's OPTIONS, and every form of an
# option given there (-s N, --shift=N, --candidates[=N], ...) is one the
# command takes as written, with or without its argument as the page says.
#   man_page_test.sh MAN_PAGE [EMULATOR...] CAESAR
# A cross build passes the command that runs its programs before the program.
set -uo pipefail
export LC_ALL=C

man_page=$1
shift
caesar=("$@")

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The tag of each entry of OPTIONS (the line after .TP), rendered as the
# reader sees it: the font macros' arguments joined, quotes and font changes
# dropped, "\-" a hyphen.
tags=$(awk '
    /^\.SH / { in_options = ($2 == "OPTIONS"); next }
    in_options && tag {
        sub(/^\.[BIR]+ */, "")
        text = ""; quoted = 0
        for (i = 1; i <= length($0); i++) {
            c = substr($0, i, 1)
            if (c == "\"") quoted = !quoted
            else if (c != " " || quoted) text = text c
        }
        print text
    }
    { tag = in_options && /^\.TP/ }' "$man_page" | sed 's/\\f[BIRP]//g; s/\\-/-/g')
[[ -n $tags ]] || { echo "FAIL: no OPTIONS entries in $man_page" >&2; exit 1; }

# Each form of each tag on a line of its own: "-s N", "--shift N", "--shift=N".
forms=${tags//, /$'\n'}
# The options' names alone: "-s", "--shift".
names=$(sed -E 's/[ =[].*//' <<<"$forms" | sort -u)

# --- every option of --help is in the man page -----------------------------------
help=$("${caesar[@]}" --help | tr -d '\r')
[[ -n $help ]] || fail "--help printed nothing"
help_names=$(grep -E '^ +(-[[:alnum:]], )?--[[:alnum:]-]+' <<<"$help" |
    grep -oE '^ +(-[[:alnum:]], )?--[[:alnum:]-]+' | tr ',' '\n' | tr -d ' ' | sort -u)
[[ -n $help_names ]] || fail "--help lists no options"
for name in $help_names; do
    grep -qxF -- "$name" <<<"$names" || fail "--help lists $name, which the man page's OPTIONS lack"
done

# --- every option of the man page is taken as written ---------------------------------
# The messages the command gives for an option it does not know, or whose
# argument is not as it was given; any other outcome (a usage error for
# options that do not go together, say) means the option was taken.
not_taken="unrecognized option|invalid option|is ambiguous|doesn't allow an argument|requires an argument"
# taken FORM ARGS...: runs the command with ARGS and checks that it took them.
taken() {
    local form=$1 err
    shift
    err=$("${caesar[@]}" "$@" </dev/null 2>&1 >/dev/null | tr -d '\r')
    if grep -qE -- "$not_taken" <<<"$err"; then
        fail "the man page gives '$form', which the command does not take: $err"
    fi
}
while read -r form; do
    name=$(sed -E 's/[ =[].*//' <<<"$form")
    case $form in
        *'[='*) taken "$form" "$name"; taken "$form" "$name=1" ;;
        *=*) taken "$form" "$name=1" ;;
        *' '*) taken "$form" "$name" 1 ;;
        *) taken "$form" "$name" ;;
    esac
done <<<"$forms"

if ((failures > 0)); then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "the man page's options and the command's agree"
