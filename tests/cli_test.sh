#!/bin/bash
# Tests of the caesar command: its options, streaming and error paths.
#   cli_test.sh VERSION SYSTEM [EMULATOR...] CAESAR
# SYSTEM is the target's CMake system name; a cross build passes the command
# that runs its programs before the program itself.
set -uo pipefail
export LC_ALL=C

version=$1
system=$2
shift 2
caesar=("$@")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# run ARGS... < input: leaves the exit status in $status and the streams in
# out and err.
run() {
    "${caesar[@]}" "$@" >out 2>err
    status=$?
}

expect_status() {
    local wanted=$1 what=$2
    [[ $status -eq $wanted ]] || fail "$what: exit status $status, expected $wanted; stderr: $(cat err)"
}

expect_stdout() {
    local wanted=$1 what=$2
    [[ $(cat out) == "$wanted" ]] || fail "$what: stdout '$(cat out)', expected '$wanted'"
}

# Windows ends each message with CR LF.
expect_stderr() {
    local wanted=$1 what=$2
    [[ $(tr -d '\r' <err) == "$wanted" ]] || fail "$what: stderr '$(cat err)', expected '$wanted'"
}

expect_stderr_has() {
    local wanted=$1 what=$2
    grep -qF -- "$wanted" err || fail "$what: stderr lacks '$wanted': $(cat err)"
}

# Every byte value, then a text whose size is no multiple of any chunk size.
printf "$(printf '\\%03o' $(seq 0 255))" >bytes
for _ in $(seq 5000); do cat bytes; done >big
printf 'The quick brown fox jumps over the lazy dog.\n' >>big
printf 'Hello, World!\n' >hello
printf 'xyz XYZ\n' >xyz

# --- Options that select the shift and the direction --------------------------
while IFS='|' read -r args input expected; do
    read -ra argv <<<"$args"
    run "${argv[@]}" <<<"$input"
    expect_status 0 "caesar $args"
    expect_stdout "$expected" "caesar $args"
done <<'EOF'
|Hello, World!|Khoor, Zruog!
-d|Khoor, Zruog!|Hello, World!
--decode|Khoor, Zruog!|Hello, World!
-s 13|Hello|Uryyb
-s13|Hello|Uryyb
--shift 13|Hello|Uryyb
--shift=13|Hello|Uryyb
--shift=+13|Hello|Uryyb
-s -3|Khoor|Hello
-s-3|Khoor|Hello
-ds 3|Khoor|Hello
-ds3|Khoor|Hello
-d -s 29|Khoor|Hello
-s 1 -s 2|abc|cde
-s 0|Same Text|Same Text
-s 26|Same Text|Same Text
-s 2147483647|abc|xyz
-s -2147483648|abc|cde
-d --shift=-2147483648|cde|abc
-|Hello|Khoor
--dec|Khoor|Hello
--sh 13|Hello|Uryyb
--d --sh=-1|Hello|Ifmmp
-d -- -|Khoor|Hello
EOF

# --- Files, in order, with - for standard input --------------------------------
run hello - xyz <<<"stdin"
expect_status 0 "files and stdin"
expect_stdout "$(printf 'Khoor, Zruog!\nvwglq\nabc ABC')" "files and stdin"

run xyz -d -s 1
expect_status 0 "options after a file"
expect_stdout "wxy WXY" "options after a file"

cp xyz ./-d
run -s 1 -- -d
expect_status 0 "-- ends the options"
expect_stdout "yza YZA" "-- ends the options"

# --- Streaming: long and binary input, byte for byte ----------------------------
# tr is an independent oracle for the two shifts it can spell easily.
"${caesar[@]}" big >big.3 || fail "encipher big input"
LC_ALL=C tr 'A-Za-z' 'D-ZA-Cd-za-c' <big >big.tr3
cmp -s big.3 big.tr3 || fail "big input, shift 3, differs from tr"
"${caesar[@]}" -s 13 <big >big.13 || fail "encipher big input from stdin"
LC_ALL=C tr 'A-Za-z' 'N-ZA-Mn-za-m' <big >big.tr13
cmp -s big.13 big.tr13 || fail "big input, shift 13, differs from tr"
"${caesar[@]}" -d big.3 >big.back || fail "decipher big input"
cmp -s big big.back || fail "big input does not survive a round trip"
"${caesar[@]}" -s 7 bytes | "${caesar[@]}" -d -s 7 >bytes.back || fail "binary round trip"
cmp -s bytes bytes.back || fail "binary input does not survive a round trip"
[[ $(wc -c <big.3) -eq $(wc -c <big) ]] || fail "big input changed length"

# Each line goes out as it arrives, while the writer keeps its end open, and
# the output of an earlier file is not held back meanwhile. The deadline only
# keeps a fault from hanging the test; wine can take long to start.
# wait_for TEXT: waits until out holds TEXT.
wait_for() {
    local deadline=$((SECONDS + 120))
    until [[ $(cat out) == "$1" ]]; do
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
}
mkfifo live
"${caesar[@]}" hello - <live >out 2>err &
pid=$!
exec 3>live
wait_for "Khoor, Zruog!" || fail "an earlier file's output waited for a later input"
printf 'Hello\n' >&3
wait_for "$(printf 'Khoor, Zruog!\nKhoor')" || fail "a line waited for the writer to close"
printf 'World\n' >&3
exec 3>&-
wait "$pid"
status=$?
expect_status 0 "input from a live writer"
expect_stdout "$(printf 'Khoor, Zruog!\nKhoor\nZruog')" "input from a live writer"

# --- Usage errors: status 2, the standard message, nothing on standard output ---
# expect_usage_error MESSAGE WHAT: the message, under the command's own name
# whatever its file is called, then the hint, and nothing else.
expect_usage_error() {
    local message=$1 what=$2
    expect_status 2 "$what"
    [[ ! -s out ]] || fail "$what: wrote to stdout on a usage error"
    local lines
    mapfile -t lines < <(tr -d '\r' <err)
    [[ ${#lines[@]} -eq 2 && ${lines[0]} == "caesar: $message"* &&
        ${lines[1]} == "Try 'caesar --help' for more information." ]] ||
        fail "$what: stderr '$(cat err)', expected 'caesar: $message' and the hint"
}

while IFS='|' read -r args message; do
    read -ra argv <<<"$args"
    run "${argv[@]}" hello
    expect_usage_error "$message" "caesar $args"
done <<'EOF'
-s abc|invalid shift 'abc': expected a whole number within the range of int
-s 1.5|invalid shift '1.5'
-s 3abc|invalid shift '3abc'
-s 0x10|invalid shift '0x10'
--shift=|invalid shift ''
-s 2147483648|invalid shift '2147483648'
-s -2147483649|invalid shift '-2147483649'
-s 99999999999999999999|invalid shift '99999999999999999999'
-s +|invalid shift '+'
-x|invalid option -- 'x'
-dx|invalid option -- 'x'
-xd|invalid option -- 'x'
--decode -xd|invalid option -- 'x'
--bogus|unrecognized option '--bogus'
--decoder|unrecognized option '--decoder'
--bogus=3|unrecognized option '--bogus=3'
--decode=1|option '--decode' doesn't allow an argument
--dec=1|option '--decode' doesn't allow an argument
--help=1|option '--help' doesn't allow an argument
--vers=|option '--version' doesn't allow an argument
--c|option '--c' is ambiguous; possibilities: '--crack' '--candidates' '--crib'
--cr|option '--cr' is ambiguous; possibilities: '--crack' '--crib'
--crack=1|option '--crack' doesn't allow an argument
--verbose=1|option '--verbose' doesn't allow an argument
--crack --candidates|options '--crack' and '--candidates' cannot be combined
--candidates=3 --crack|options '--crack' and '--candidates' cannot be combined
--crack -d|options '--crack' and '--decode' cannot be combined
-d --candidates|options '--candidates' and '--decode' cannot be combined
--crack -s 3|options '--crack' and '--shift' cannot be combined
--candidates --shift=0|options '--candidates' and '--shift' cannot be combined
--sample=hello|option '--sample' needs '--crack' or '--candidates'
-v --sample=hello -d|option '--sample' needs '--crack' or '--candidates'
--crib=flag|option '--crib' needs '--crack' or '--candidates'
--lines|option '--lines' needs '--crack' or '--candidates'
-d -s 3 --lines|option '--lines' needs '--crack' or '--candidates'
--language=de|option '--language' needs '--crack' or '--candidates'
-d --language=auto|option '--language' needs '--crack' or '--candidates'
--crack --language=xx|invalid language 'xx': expected en, de, fr, es, it, pt, nl, pl, sv or auto
--candidates --language=|invalid language ''
--crack --language=DEU|invalid language 'DEU'
--crack --language=ÉN|invalid language
--crack --language=english|invalid language 'english'
--crack --sample=hello --language=de|options '--sample' and '--language' cannot be combined
--language=auto --candidates --sample=-|options '--sample' and '--language' cannot be combined
-d --crib=|option '--crib' needs '--crack' or '--candidates'
--crack --sample=- -|standard input cannot be both the sample ('--sample=-') and an input ('-')
--candidates --sample=- -- -|standard input cannot be both the sample ('--sample=-') and an input ('-')
--candidates=0|invalid number of candidates '0': expected a whole number from 1 up
--crack --jobs=2|option '--jobs' needs '--lines'
-d --jobs=2|option '--jobs' needs '--lines'
--crack --lines --jobs=0|invalid number of jobs '0': expected a whole number from 1 up
--crack --lines --jobs=four|invalid number of jobs 'four'
--crack --lines --jobs=|invalid number of jobs ''
--candidates=-1|invalid number of candidates '-1'
--candidates=|invalid number of candidates ''
--candidates=two|invalid number of candidates 'two'
--candidates=2.5|invalid number of candidates '2.5'
--candidates=-2147483648|invalid number of candidates '-2147483648'
EOF

# Standard input, under any of its names, can be the sample or an input but
# not both; none of it is read then. A regular file is read afresh under
# each name, so there only "-" is standard input.
if [[ $system != Windows ]]; then
    while IFS='|' read -r args message; do
        read -ra argv <<<"$args"
        printf 'Khoor\n' | {
            "${caesar[@]}" "${argv[@]}" >out 2>err
            echo $? >status.pipe
            cat >rest
        }
        status=$(cat status.pipe)
        expect_usage_error "$message" "caesar $args from a pipe"
        [[ $(cat rest) == Khoor ]] || fail "caesar $args from a pipe read standard input: '$(cat rest)'"
    done <<'EOF'
--crack --sample=- /dev/stdin|standard input cannot be both the sample ('--sample=-') and an input ('/dev/stdin')
--candidates --sample=/dev/stdin -|standard input cannot be both the sample ('--sample=/dev/stdin') and an input ('-')
--crack --sample=/dev/stdin hello /proc/self/fd/0|standard input cannot be both the sample ('--sample=/dev/stdin') and an input ('/proc/self/fd/0')
--crack --lines --sample=/proc/self/fd/0|option '--sample=/proc/self/fd/0' reads the sample from standard input: name the FILEs to break
EOF
    run --crack --sample=/dev/stdin /dev/stdin <hello
    expect_status 0 "--sample=/dev/stdin and the input /dev/stdin, a regular file"
    expect_stdout "Hello, World!" "--sample=/dev/stdin and the input /dev/stdin, a regular file"
fi

# A shift with blanks around it, which strtol alone would accept.
for shift in ' 3' '3 ' ''; do
    run -s "$shift" hello
    expect_usage_error "invalid shift '$shift'" "caesar -s '$shift'"
done

# Option values, and words taken for options, are quoted in messages as odd
# file names are, so that their control bytes cannot reach the terminal.
odd_arguments=($'-s\e[31mX' $'--shift=\001' $'--candidates=\e' $'-\e' $'--\e[0m')
odd_messages=("invalid shift ''\$'\\033''[31mX': expected a whole number within the range of int"
    "invalid shift ''\$'\\001'" "invalid number of candidates ''\$'\\033'"
    "invalid option -- ''\$'\\033'" "unrecognized option '--'\$'\\033''[0m'")
for i in "${!odd_arguments[@]}"; do
    run "${odd_arguments[i]}" hello
    expect_usage_error "${odd_messages[i]}" "caesar with the odd argument ${odd_messages[i]}"
    ! LC_ALL=C grep -q $'[\001-\010\016-\037\177]' err || fail "a control byte in the message: $(cat -v err)"
done

# An option that lacks its argument is the last word of the command line.
while IFS='|' read -r option message; do
    run hello "$option" </dev/null
    expect_usage_error "$message" "caesar $option with no argument"
done <<'EOF'
-s|option requires an argument -- 's'
-ds|option requires an argument -- 's'
--shift|option '--shift' requires an argument
--sh|option '--shift' requires an argument
--sample|option '--sample' requires an argument
--crib|option '--crib' requires an argument
--language|option '--language' requires an argument
EOF

# --- --help and --version ---------------------------------------------------------
run --help
expect_status 0 "--help"
grep -q '^Usage: caesar' out || fail "--help does not start with the usage line"
[[ ! -s err ]] || fail "--help wrote to stderr"
grep -q '^With no FILE, or when FILE is -, read standard input' out ||
    fail "--help does not say what - means"
grep -q -- '-- ends them' out || fail "--help does not say what -- does"
grep -q -- 'rank the shifts from the first 64 KiB of the FILEs' out ||
    fail "--help does not give the size of the part that --crack ranks"
for phrase in 'ATTACKATDAWN' 'ATTAC KATDA WN' "don't" 'final newline or not' '--crib=TEXT' \
    'may be repeated, all must match' 'no language' 'a FILE of - is standard input' \
    'at most the first 16 MiB of its FILE'; do
    grep -qF -- "$phrase" out || fail "--help does not say '$phrase'"
done
for option in --version --vers; do
    run $option
    expect_status 0 "$option"
    expect_stdout "caesar $version
Copyright (C) 2026 The Caesar authors
License MIT: <https://opensource.org/license/mit>.
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law." "$option"
done
# The man page names the version --version gives, and the release's date,
# both from the build; nothing of them is left for the build to fill in.
man_page=${CAESAR_MAN_PAGE:-}
if [[ -f $man_page ]]; then
    [[ $(head -n 1 "$man_page") == ".TH CAESAR 1 \"${CAESAR_RELEASE_DATE:-}\" \"caesar $version\" \"User Commands\"" ]] ||
        fail "the man page's title line: $(head -n 1 "$man_page")"
    [[ $CAESAR_RELEASE_DATE =~ ^2[0-9]{3}-[01][0-9]-[0-3][0-9]$ ]] ||
        fail "the release date '$CAESAR_RELEASE_DATE' is no YYYY-MM-DD"
    ! grep -q '@' "$man_page" || fail "the man page has a value left unset: $(grep '@' "$man_page")"
elif [[ $system != Windows ]]; then
    fail "no man page at '$man_page' (CAESAR_MAN_PAGE)"
fi
# --help acts at once, as in the GNU tools: what follows is not looked at.
run --help --bogus
expect_status 0 "--help before an unknown option"
grep -q '^Usage: caesar' out || fail "--help before an unknown option: no usage"
"${caesar[@]}" --help >/dev/full 2>err
status=$?
expect_status 1 "--help to a full device"

# --- Inputs that cannot be read ---------------------------------------------------
run hello missing xyz
expect_status 1 "missing file"
expect_stdout "$(printf 'Khoor, Zruog!\nabc ABC')" "the files around a missing one"
expect_stderr_has "caesar: missing: No such file or directory" "missing file"

mkdir adir
run adir hello
expect_status 1 "directory"
expect_stdout "Khoor, Zruog!" "the file after a directory"
if [[ $system == Windows ]]; then
    expect_stderr_has "caesar: adir: Permission denied" "directory"
else
    expect_stderr_has "caesar: adir: Is a directory" "directory"
fi

# Standard output is flushed before each message, so that in one file the
# message stands where the failure happened.
"${caesar[@]}" hello missing xyz >log 2>&1
tr -d '\r' <log >log.lf
[[ $(cat log.lf) == "$(printf 'Khoor, Zruog!\ncaesar: missing: No such file or directory\nabc ABC')" ]] ||
    fail "output and message out of order in one file: $(cat log)"

# A closed standard input cannot be read, as with cat: the files around it
# keep descriptors of their own and are not taken for it. Wine hands a
# program whose standard input is closed a handle that reads as empty.
if [[ $system != Windows ]]; then
    run hello - xyz <&-
    expect_status 1 "caesar hello - xyz with standard input closed"
    expect_stdout "$(printf 'Khoor, Zruog!\nabc ABC')" "caesar hello - xyz with standard input closed"
    expect_stderr "caesar: -: Bad file descriptor" "caesar hello - xyz with standard input closed"
    run --crack - hello <&-
    expect_status 1 "caesar --crack - hello with standard input closed"
    expect_stdout "Hello, World!" "caesar --crack - hello with standard input closed"
    expect_stderr "caesar: -: Bad file descriptor" "caesar --crack - hello with standard input closed"
fi

# --- File names in messages: plain ones as they are, odd ones quoted for the shell
# with their odd bytes escaped, as the GNU tools show them. Windows allows no
# control characters in file names, so there only the name is compared, and
# wine recodes bytes outside ASCII, so those are left out there.
names=('' 'a b' $'a\nb' $'tab\there' $'\001' $'\n' "it's" "it's (1)" 'a:b' '#x' 'x#' '$HOME'
    plain-name.txt)
quoted=("''" "'a b'" "'a'\$'\\n''b'" "'tab'\$'\\t''here'" "''\$'\\001'" "''\$'\\n'" '"it'"'"'s"'
    "'it'\\''s (1)'" "'a:b'" "'#x'" 'x#' "'\$HOME'" plain-name.txt)
if [[ $system != Windows ]]; then
    names+=($'\xff' 'caf'$'\xc3\xa9')
    quoted+=("''\$'\\377'" "'caf'\$'\\303\\251'")
fi
for i in "${!names[@]}"; do
    run "${names[i]}" </dev/null
    expect_status 1 "missing file named ${quoted[i]}"
    if [[ $system == Windows ]]; then
        grep -qF -- "caesar: ${quoted[i]}: " err || fail "name ${quoted[i]} shown as: $(cat err)"
    else
        expect_stderr "caesar: ${quoted[i]}: No such file or directory" "name ${quoted[i]}"
    fi
done
if [[ $system != Windows ]]; then
    # Characters that the locale can print are shown as they are.
    LC_ALL=C.UTF-8 "${caesar[@]}" 'café' 2>err
    expect_stderr "caesar: café: No such file or directory" "a name in UTF-8"
fi

# --- An input that is also standard output ---------------------------------------
# Appending to a file it reads would have the command read its own output
# without end: that input is refused, the others are still done. A limit on
# the file size keeps a fault from filling the disk.
cp hello same
(ulimit -f 4096 && "${caesar[@]}" xyz same xyz >>same 2>err)
status=$?
expect_status 1 "caesar xyz same xyz >>same"
expect_stderr "caesar: same: input file is output file" "caesar xyz same xyz >>same"
[[ $(cat same) == "$(printf 'Hello, World!\nabc ABC\nabc ABC')" ]] ||
    fail "caesar xyz same xyz >>same left: $(head -c 100 same)"
cp hello same
(ulimit -f 4096 && "${caesar[@]}" - <same >>same 2>err)
status=$?
expect_status 1 "caesar - <same >>same"
expect_stderr "caesar: -: input file is output file" "caesar - <same >>same"
cmp -s same hello || fail "caesar - <same >>same changed the file"
# The shell empties the file before the command starts: nothing to read.
cp hello same
"${caesar[@]}" same >same 2>err
status=$?
expect_status 0 "caesar same >same"
[[ ! -s same && ! -s err ]] || fail "caesar same >same: file '$(cat same)', stderr '$(cat err)'"
# Nor is an input read at its end: appending to an empty file it reads.
: >same
"${caesar[@]}" same >>same 2>err
status=$?
expect_status 0 "caesar same >>same, same empty"
[[ ! -s same && ! -s err ]] || fail "caesar same >>same, same empty: file '$(cat same)', stderr '$(cat err)'"
# Output that lands where the input has been read already cannot be read back:
# the file is rewritten in place. Windows cannot tell this from appending.
if [[ $system != Windows ]]; then
    cp hello same
    "${caesar[@]}" same 1<>same 2>err
    status=$?
    expect_status 0 "caesar same 1<>same"
    [[ $(cat same) == "Khoor, Zruog!" ]] || fail "caesar same 1<>same left: $(cat same)"
fi

# Output that lands ahead of where the input is read would be read back,
# though nothing appends: the two bytes written first move the output past
# the start of the input.
cp hello same
(ulimit -f 4096 && { printf 'ab' && "${caesar[@]}" xyz same; } 1<>same 2>err)
status=$?
expect_status 1 "caesar same 1<>same, the output ahead of the input"
expect_stderr "caesar: same: input file is output file" "caesar same 1<>same, the output ahead"
[[ $(cat same) == "$(printf 'ababc ABC\nld!')" ]] || fail "caesar same 1<>same, the output ahead, left: $(head -c 100 same)"
cp hello same
(ulimit -f 4096 && { printf 'ab' && "${caesar[@]}" -; } <same 1<>same 2>err)
status=$?
expect_status 1 "caesar - <same 1<>same, the output ahead of the input"
expect_stderr "caesar: -: input file is output file" "caesar - <same 1<>same, the output ahead"

# --- Output that cannot be written ------------------------------------------------
"${caesar[@]}" big >/dev/full 2>err
status=$?
expect_status 1 "full device"
expect_stderr_has "write error: No space left on device" "full device"

# A closed standard output is an error only once something is written to it.
"${caesar[@]}" </dev/null >&- 2>err
status=$?
expect_status 0 "empty input, closed stdout"
[[ ! -s err ]] || fail "empty input, closed stdout: $(cat err)"
# Wine hands a program whose standard output is closed a handle that accepts
# writes, so there the case cannot arise.
if [[ $system != Windows ]]; then
    "${caesar[@]}" hello >&- 2>err
    status=$?
    expect_status 1 "closed stdout"
    expect_stderr_has "write error" "closed stdout"
    "${caesar[@]}" <hello >&- 2>err
    status=$?
    expect_status 1 "input from stdin, closed stdout"
    expect_stderr "caesar: write error: Bad file descriptor" "input from stdin, closed stdout"
fi

# A reader that leaves early ends the command quietly.
"${caesar[@]}" big 2>err | head -c 10 >out
head -c 10 big.3 >big.3.head
cmp -s out big.3.head || fail "head after caesar saw other bytes"
[[ ! -s err ]] || fail "a reader that went away caused a message: $(cat err)"
(trap '' PIPE; "${caesar[@]}" big 2>err | head -c 10 >/dev/null)
[[ ! -s err ]] || fail "with SIGPIPE ignored, a reader that went away caused a message: $(cat err)"

# --- Breaking an unknown shift: --crack, --candidates and --sample ---------------
# decipher_tr SHIFT: deciphers standard input with tr, an oracle independent
# of the command.
upper=ABCDEFGHIJKLMNOPQRSTUVWXYZ
lower=abcdefghijklmnopqrstuvwxyz
decipher_tr() {
    local s=$(($1 % 26))
    LC_ALL=C tr 'A-Za-z' "${upper:26-s}${upper:0:26-s}${lower:26-s}${lower:0:26-s}"
}
# How --candidates shows the start of a text in the C locale: its first 60
# characters (a UTF-8 sequence, or a byte that starts none), each control a
# space and each other that is not printable ASCII a '?'.
preview_of() {
    perl -0777 -ne 'my @c = /([\x00-\x7f]|[\xc2-\xf4][\x80-\xbf]*|[\x80-\xff])/gs;
        print map { /^[\x20-\x7e]$/ ? $_ : /^[\x00-\x1f\x7f]$/ ? " " : "?" }
            @c[0 .. ($#c < 59 ? $#c : 59)]'
}
# The shift that --crack -v reported in err, or nothing.
reported_shift() {
    tr -d '\r' <err | sed -n 's/^caesar: shift \([0-9]*\) (probability [01]\.[0-9][0-9][0-9])$/\1/p'
}

# Short messages, which letter frequencies alone get wrong, each deciphered
# as caesar -d -s SHIFT does.
while IFS='|' read -r shift plain; do
    printf '%s\n' "$plain" >message
    "${caesar[@]}" -s "$shift" message >message.secret
    run --crack -v message.secret
    expect_status 0 "--crack on '$plain'"
    expect_stdout "$plain" "--crack on '$plain'"
    [[ $(reported_shift) == "$shift" ]] || fail "--crack -v on '$plain': stderr '$(cat err)'"
done <<'EOF'
11|Meet me at the old bridge at noon
19|Attack at dawn
4|Hello, World!
25|zebra
1|Caesar
13|The die is cast
EOF

# The forms messages come in: letters run together or in groups of five,
# contractions and possessives, and no final newline, where the last word
# is still a whole one. Each is deciphered as caesar -d -s SHIFT does, and
# English is never judged to read as no language.
while IFS='|' read -r shift ending plain; do
    if [[ $ending == newline ]]; then
        printf '%s\n' "$plain"
    else
        printf '%s' "$plain"
    fi | "${caesar[@]}" -s "$shift" >message.secret
    what="--crack on '$plain' ($ending at the end)"
    run --crack -v message.secret
    expect_status 0 "$what"
    expect_stdout "$plain" "$what"
    [[ $(reported_shift) == "$shift" && $(wc -l <err) -eq 1 ]] || fail "$what: stderr '$(cat err)'"
    decipher_tr "$shift" <message.secret >expected
    cmp -s out expected || fail "$what: not as caesar -d -s $shift"
done <<'EOF'
11|newline|ATTACKATDAWN
11|none|ATTACKATDAWN
11|newline|ATTAC KATDA WN
11|none|MEETM EATTH EOLDB RIDGE ATNOO N
3|none|sorry
3|newline|sorry
7|newline|don't
7|none|don't
7|newline|I'm late
7|none|the dog's bone
5|newline|It's five o'clock
EOF

# A first part that fills its bound may stop inside a word: its last
# letters are read as the start of one. Here the bound falls after "under"
# of "understanding", which reads as the start of a word in no other shift.
{ head -c 65531 /dev/zero | tr '\0' 7 && printf 'understanding\n'; } | "${caesar[@]}" -s 9 >cut.secret
run --crack -v cut.secret
expect_status 0 "--crack, a word cut at the bound"
[[ $(reported_shift) == 9 ]] || fail "--crack, a word cut at the bound: stderr '$(cat err)'"

# A text longer than the first part, over three inputs of which one is
# standard input and one is missing. The shift is chosen once, from the
# first 64 KiB, which span two inputs: the last input, enciphered with
# another shift, is still deciphered with the first one.
paragraph="The committee met again on Tuesday morning to discuss the new bridge over the river. \
Most of the members agreed that the old one could not carry the weight of the trucks for much \
longer, but nobody wanted to pay for a new one. After two hours of talk they decided to ask the \
town for more money and to meet again next month."
for _ in $(seq 250); do printf '%s\n' "$paragraph"; done >english
"${caesar[@]}" -s 11 english >english.11
head -c 40000 english.11 >part1
tail -c +40001 english.11 | head -c 40000 >part2
tail -c +80001 english | "${caesar[@]}" -s 5 >part3
run --crack -v part1 missing - part3 <part2
expect_status 1 "--crack over three inputs and a missing one"
expect_stderr "caesar: missing: No such file or directory
caesar: shift 11 (probability 1.000)" "--crack over three inputs and a missing one"
cat part1 part2 part3 | decipher_tr 11 >expected
cmp -s out expected || fail "--crack over three inputs: not deciphered with shift 11 throughout"
"${caesar[@]}" -d -s 11 part1 - part3 <part2 >expected
cmp -s out expected || fail "--crack over three inputs differs from caesar -d -s 11"

# Whatever shift it chooses for binary input, that shift deciphers all of it.
run --crack -v big.3
expect_status 0 "--crack on binary input"
shift=$(reported_shift)
if [[ -n $shift ]]; then
    "${caesar[@]}" -d -s "$shift" big.3 >expected
    cmp -s out expected || fail "--crack on binary input differs from caesar -d -s $shift"
else
    fail "--crack -v on binary input: stderr '$(cat err)'"
fi

# Once the first part is in, the rest goes out as it arrives.
mkfifo live.crack
: >out
"${caesar[@]}" --crack - <live.crack >out 2>err &
pid=$!
exec 3>live.crack
head -c 70000 english.11 >&3
deadline=$((SECONDS + 120))
until [[ $(wc -c <out) -eq 70000 ]] || ((SECONDS >= deadline)); do
    sleep 0.1
done
[[ $(wc -c <out) -eq 70000 ]] || fail "--crack held back the input after the first part"
tail -c +70001 english.11 >&3
exec 3>&-
wait "$pid"
status=$?
expect_status 0 "--crack from a live writer"
cmp -s out english || fail "--crack from a live writer: wrong output"

# Input without letters passes through unchanged; every shift is as likely.
printf '1234 5678\n\000\377\303\251 !?\n' >noletters
expected_list=$(for s in $(seq 0 25); do printf '%d\t0.0385\t%s\n' "$s" "$(preview_of <noletters)"; done)
empty_list=$(for s in $(seq 0 25); do printf '%d\t0.0385\t\n' "$s"; done)
run --crack -v noletters
expect_status 0 "--crack without letters"
cmp -s out noletters || fail "--crack changed input without letters"
expect_stderr "caesar: no letters" "--crack -v without letters"
run --candidates noletters
expect_status 0 "--candidates without letters"
expect_stdout "$expected_list" "--candidates without letters"
run --crack </dev/null
expect_status 0 "--crack on empty input"
[[ ! -s out && ! -s err ]] || fail "--crack on empty input: '$(cat out)', '$(cat err)'"
run --candidates </dev/null
expect_status 0 "--candidates on empty input"
expect_stdout "$empty_list" "--candidates on empty input"

# The list: each shift once, best first, the probabilities with four places
# summing to 1, each preview the first 60 characters as that shift
# deciphers them.
printf 'Caf\303\251\tau lait,\tplease, and\177 a croissant with butter for the table by the window.\nThanks\n' |
    "${caesar[@]}" -s 9 >menu.9
run --candidates menu.9
expect_status 0 "--candidates"
cp out list
while IFS=$'\t' read -r shift probability rest; do
    [[ $shift =~ ^[0-9]+$ && $shift -le 25 && $probability =~ ^[01]\.[0-9]{4}$ ]] ||
        fail "--candidates line '$shift $probability $rest'"
    printf '%s\t%s\t%s\n' "$shift" "$probability" "$(decipher_tr "$shift" <menu.9 | preview_of)"
done <list >expected
cmp -s list expected || fail "--candidates lines differ from their shifts' previews: $(diff list expected)"
[[ $(cut -f1 list | sort -n | tr '\n' ' ') == "$(seq 0 25 | tr '\n' ' ')" ]] ||
    fail "--candidates does not list each shift once: $(cut -f1 list | tr '\n' ' ')"
[[ $(head -c 2 list) == $'9\t' ]] || fail "--candidates: the best shift is not 9: $(head -1 list)"

# In a UTF-8 locale a preview shows the text's characters as they are, its
# controls as their pictures, and what is no UTF-8, or would break the line
# or play tricks on the terminal, as U+FFFD; lengths count characters. (wine
# recodes bytes outside ASCII.)
[[ $system == Windows ]] || while IFS='|' read -r plain shown; do
    printf '%b' "$plain" | "${caesar[@]}" -s 5 >preview.secret
    LC_ALL=C.UTF-8 "${caesar[@]}" --candidates preview.secret >out 2>err
    line=$(grep -m1 $'^5\t' out | cut -f3)
    [[ $line == "$shown" ]] || fail "--candidates preview of '$plain' in UTF-8: '$line', expected '$shown'"
    ! LC_ALL=C grep -q $'[\001-\010\012-\037\177]' out || fail "--candidates sent a control byte: $(cat -v out)"
done <<'EOF'
Zażółć gęślą jaźń|Zażółć gęślą jaźń
Grüße aus München, la estación|Grüße aus München, la estación
a\tb\r\033[31mred\177|a␉b␍␛[31mred␡
bad \377 byte \302\233 C1, \342\200\256 override|bad � byte � C1, � override
żżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżż|żżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżżż
EOF
# The C locale cannot show them: one '?' each.
printf 'Caf\303\251 \342\202\254 \360\237\230\200!' | "${caesar[@]}" -s 5 >preview.secret
run --candidates preview.secret
[[ $(grep -m1 $'^5\t' out | cut -f3) == 'Caf? ? ?!' ]] || fail "--candidates preview in the C locale: $(cat out)"
cut -f2 list | sort -rn -c || fail "--candidates: not best first"
awk -F'\t' '{ sum += $2 } END { exit !(sum > 0.998 && sum < 1.002) }' list ||
    fail "--candidates: the probabilities do not sum to 1"
for count in 1 5 26 27 2147483648 99999999999999999999999; do
    run --candidates=$count menu.9
    expect_status 0 "--candidates=$count"
    wanted=$((count < 26 ? count : 26))
    expect_stdout "$(head -n $wanted list)" "--candidates=$count"
done
run --cand=2 missing menu.9
expect_status 1 "--candidates with a missing file"
expect_stdout "$(head -n 2 list)" "--candidates with a missing file"
expect_stderr "caesar: missing: No such file or directory" "--candidates with a missing file"

# --crib: only the shifts whose deciphered text holds every crib, ASCII
# letters in any case and every other byte as it is; an empty crib, as a
# pattern for grep, is everywhere. "vruub" is "sorry" with shift 3, "mills"
# with shift 9, and "nsmmt" (5) or "ebdde" (22) with no word in sight.
printf 'vruub\n' >sorry.3
while IFS='|' read -r cribs expected; do
    read -ra argv <<<"$cribs"
    run --crack -v "${argv[@]}" sorry.3
    expect_status 0 "--crack $cribs"
    expect_stdout "$expected" "--crack $cribs"
    [[ $(wc -l <err) -eq 1 ]] || fail "--crack -v $cribs: stderr '$(cat err)'"
done <<'EOF'
--crib=mill|mills
--crib=MILL|mills
--crib=LlS|mills
--crib=s --crib=i|mills
--crib=so --crib=rry|sorry
--crib=|sorry
--crib= --crib=ills|mills
--crib=mills --crib=mills|mills
EOF
# With --candidates the list holds exactly the shifts whose text has the
# crib, in the order of the full list, their probabilities summing to 1.
run --candidates menu.9
cp out list.all
for crib in e Ea 'e ' ',' ', ' 'lait,'; do
    run --candidates --crib="$crib" menu.9
    expect_status 0 "--candidates --crib='$crib'"
    cp out list.crib
    while IFS=$'\t' read -r shift _; do
        if decipher_tr "$shift" <menu.9 | grep -qiF -- "$crib"; then
            printf '%s\n' "$shift"
        fi
    done <list.all >expected
    [[ $(cut -f1 list.crib) == "$(cat expected)" ]] ||
        fail "--candidates --crib='$crib' lists $(cut -f1 list.crib | tr '\n' ' ')"
    awk -F'\t' '{ sum += $2 } END { exit !(sum > 0.998 && sum < 1.002) }' list.crib ||
        fail "--candidates --crib='$crib': the probabilities do not sum to 1"
done
run --candidates=1 --crib=mills sorry.3
expect_stdout "$(printf '9\t1.0000\tmills ')" "--candidates=1 --crib=mills"
# No shift matching is an error, with nothing on standard output, whether
# no shift has one crib or no shift has them all.
while IFS='|' read -r mode cribs message; do
    read -ra argv <<<"$cribs"
    run "$mode" "${argv[@]}" sorry.3
    expect_status 1 "$mode $cribs, matching no shift"
    [[ ! -s out ]] || fail "$mode $cribs, matching no shift: wrote '$(cat out)'"
    expect_stderr "caesar: no shift gives a text containing $message" "$mode $cribs, matching no shift"
done <<'EOF'
--crack|--crib=flag|'flag'
--candidates|--crib=flag|'flag'
--crack|--crib=s!|'s!'
--crack|--crib=sorry --crib=mills|'sorry' and 'mills'
--candidates=3|--crib=so --crib=mi --crib=ll|'so', 'mi' and 'll'
--crack|--crib=flag --crib=|'flag' and ''
EOF
run --crack --crib=$'\e[31m' sorry.3
expect_stderr "caesar: no shift gives a text containing ''\$'\\033''[31m'" "an odd crib, quoted"

# When even the best shift reads as no language, --crack and --candidates
# say so once, before their output, which stays the same. Random letters and
# bytes come from a fixed generator, so that the test always sees the same.
random_bytes() {
    local count=$1 state=12345 i
    for ((i = 0; i < count; i++)); do
        state=$(((state * 1103515245 + 12345) % 2147483648))
        printf '\\%03o' $(((state >> 16) % 256))
    done
}
printf "$(random_bytes 600)" >random.bin
LC_ALL=C tr -dc a-z <random.bin | head -c 40 >random.letters
[[ $(wc -c <random.letters) -eq 40 ]] || fail "too few random letters: $(cat random.letters)"
base64 <random.bin | head -c 200 >random.base64
cp "${caesar[-1]}" program.bin
no_english="caesar: no shift makes this read as English"
for input in random.letters random.base64 random.bin program.bin; do
    run --crack -v "$input"
    expect_status 0 "--crack on $input"
    shift=$(reported_shift)
    expect_stderr "caesar: shift $shift (probability $(tr -d '\r' <err | sed -n 's/.*probability \(.*\))$/\1/p'))
$no_english" "--crack -v on $input"
    "${caesar[@]}" -d -s "${shift:-0}" "$input" >expected
    cmp -s out expected || fail "--crack on $input differs from caesar -d -s $shift"
    run --candidates=2 "$input"
    expect_status 0 "--candidates on $input"
    expect_stderr "$no_english" "--candidates on $input"
    [[ $(wc -l <out) -eq 2 ]] || fail "--candidates=2 on $input: $(cat out)"
done
# English is not so judged, long or short, with a crib or not.
for args in english.11 menu.9 '--crib=bridge english.11'; do
    read -ra argv <<<"$args"
    run --candidates=1 "${argv[@]}"
    expect_status 0 "--candidates $args"
    [[ ! -s err ]] || fail "--candidates $args: stderr '$(cat err)'"
done
# Nineteen letters are too few to judge.
head -c 19 random.letters >random.19
run --crack random.19
[[ ! -s err ]] || fail "--crack judged 19 random letters: '$(cat err)'"

# --language: each built-in model breaks its own language, and auto finds
# the language and says which with -v.
while IFS='|' read -r code name text; do
    printf '%s\n' "$text" | "${caesar[@]}" -s 11 >language.11
    run --crack --language="$code" language.11
    expect_status 0 "--crack --language=$code"
    expect_stdout "$text" "--crack --language=$code"
    run --crack -v --language=auto language.11
    expect_stdout "$text" "--crack --language=auto on $name"
    tr -d '\r' <err | grep -qx "caesar: shift 11 (probability [01]\.[0-9]\{3\}), $name (probability [01]\.[0-9][0-9])" ||
        fail "--crack -v --language=auto on $name: '$(cat err)'"
    run --candidates=1 --language=auto language.11
    [[ $(cut -f1 out) == 11 ]] || fail "--candidates --language=auto on $name: $(cat out)"
done <<'EOF'
de|German|Der Zug fährt morgen früh um acht Uhr ab
fr|French|Nous partirons demain matin avant le lever du soleil
es|Spanish|Mañana saldremos temprano hacia la estación de tren
it|Italian|Domani mattina partiremo presto per la stazione
pt|Portuguese|Amanhã vamos sair cedo para a estação de comboios
nl|Dutch|Morgen vertrekken we vroeg naar het station
pl|Polish|Jutro rano wyjeżdżamy wcześnie na dworzec
sv|Swedish|Vi reser tidigt i morgon bitti till stationen
en|English|We leave early tomorrow morning for the station
EOF
# A code's letters in any case name the same language.
printf 'Der Zug fährt morgen früh um acht Uhr ab\n' | "${caesar[@]}" -s 11 >language.11
for code in DE De dE AUTO Auto; do
    run --crack --language="$code" language.11
    expect_status 0 "--crack --language=$code"
    expect_stdout "Der Zug fährt morgen früh um acht Uhr ab" "--crack --language=$code"
done
run --crack -v --language=AUTO language.11
expect_stderr_has "), German (probability" "--crack -v --language=AUTO"
# The judgement names the languages the shifts were ranked in.
for args in '--language=auto|any of the built-in languages' '--language=de|German' \
    '--language=en|English'; do
    run --crack "${args%%|*}" random.letters
    expect_stderr "caesar: no shift makes this read as ${args#*|}" "--crack ${args%%|*} on random letters"
done

# --- Each line on its own: --lines ------------------------------------------------
# A file of lines, each enciphered with its own shift (0 leaves it plain):
# --crack --lines gives back the plain lines, each exactly as caesar -d -s
# SHIFT gives it, lines without letters and plain ones unchanged, and a last
# line without a line end still without one, as sed keeps it. -v says each
# line's shift, one message a line, in order.
lines_plain=() lines_shifts=()
: >lines.secret
while IFS='|' read -r shift plain; do
    lines_plain+=("$plain") lines_shifts+=("$shift")
    printf '%s\n' "$plain" | "${caesar[@]}" -s "$shift" >>lines.secret
done <<'EOF'
13|Meet me at the old bridge at noon
0|This line was never enciphered at all
5|Attack at dawn
0|1234 -- 5678
7|The quick brown fox jumps over the lazy dog
0|
22|Bring the maps and all of the keys
3|Why did the chicken cross the road? To get to the other side.
EOF
head -c -1 lines.secret >lines.unended
expected_lines=$(printf '%s\n' "${lines_plain[@]}")
run --crack --lines -v lines.unended
expect_status 0 "--crack --lines"
expect_stdout "$expected_lines" "--crack --lines"
[[ $(tail -c 1 out) == . ]] || fail "--crack --lines added a line end to the last line"
# A line without letters has no shift to choose: -v says so.
wanted_err=""
for i in "${!lines_shifts[@]}"; do
    if [[ ${lines_plain[i]} == *[A-Za-z]* ]]; then
        wanted_err+="line $((i + 1)): shift ${lines_shifts[i]}"$'\n'
    else
        wanted_err+="caesar: line $((i + 1)): no letters"$'\n'
    fi
done
[[ $(tr -d '\r' <err | sed 's/^caesar: \(line [0-9]*: shift [0-9]*\) (probability [01]\.[0-9]\{3\})$/\1/') == "${wanted_err%$'\n'}" ]] ||
    fail "--crack --lines -v: stderr '$(cat err)'"
i=0
while IFS= read -r line; do
    [[ $(printf '%s' "$line" | decipher_tr "${lines_shifts[i]}") == "${lines_plain[i]}" ]] ||
        fail "--crack --lines: line $((i + 1)) is not as caesar -d -s ${lines_shifts[i]} gives it"
    i=$((i + 1))
done <lines.secret
# Both streams into one file: each message just before its line.
"${caesar[@]}" --crack --lines -v lines.secret >both 2>&1
[[ $(tr -d '\r' <both | sed -n '1p;2p;15p;16p') == "caesar: line 1: shift 13 (probability 1.000)
${lines_plain[0]}
caesar: line 8: shift 3 (probability 1.000)
${lines_plain[7]}" ]] || fail "--crack --lines -v into one file: $(cat both)"
# With auto, the language too.
run --crack --lines -v --language=auto lines.secret
expect_stdout "$expected_lines" "--crack --lines --language=auto"
tr -d '\r' <err | sed -n 1p |
    grep -qx 'caesar: line 1: shift 13 (probability [01]\.[0-9]\{3\}), English (probability [01]\.[0-9][0-9])' ||
    fail "--crack --lines -v --language=auto: $(cat err)"

# A file of one line breaks as --crack breaks it: the same output, and the
# same shift, probability, language and judgement that no shift reads as a
# language in -v, but for the line's number; a line rich in rare letters, a
# plain line of another language under English, an option's text under
# Portuguese, a flag, and French elisions plain and enciphered; plain
# messages of other languages that one language alone took for enciphered.
while IFS='|' read -r shift options text; do
    read -ra argv <<<"$options"
    printf '%s\n' "$text" | "${caesar[@]}" -s "$shift" >one.secret
    run --crack -v "${argv[@]}" one.secret
    cp out one.crack
    crack_err=$(tr -d '\r' <err | sed 's/^caesar: /caesar: line 1: /')
    run --crack --lines -v "${argv[@]}" one.secret
    cmp -s out one.crack || fail "--lines ${argv[*]} on one line: '$(cat out)', --crack gives '$(cat one.crack)'"
    [[ $(tr -d '\r' <err) == "$crack_err" ]] ||
        fail "--lines -v ${argv[*]} on one line: '$(cat err)', --crack -v gives '$crack_err'"
    [[ $(cat one.crack) == "$text" ]] || fail "--crack ${argv[*]}: '$(cat one.crack)', expected '$text'"
done <<'EOF'
4|--language=en|the jazz quiz was fizzy and buzzy
4|--language=auto|the jazz quiz was fizzy and buzzy
0|--language=en|Wszystkiego najlepszego z okazji urodzin!
0|--language=auto|Wszystkiego najlepszego z okazji urodzin!
0|--language=en|Przyjdziesz dzisiaj?
0|--language=en|Hej, hur mår du?
0|--language=it|Hej, hur mår du?
5|--language=pt|-k, --sign-keyid=key-id
7|--language=auto|THM{r0t_13}
0|--language=auto|J'arrive
11|--language=auto|Je t'aime
EOF

# A thread of plain lines and ROT13 spoilers: its short replies, which
# alone read better in other shifts, come back with the thread's shifts.
: >thread.secret
thread_plain=""
while IFS='|' read -r shift plain; do
    printf '%s\n' "$plain" | "${caesar[@]}" -s "$shift" >>thread.secret
    thread_plain+="$plain"$'\n'
done <<'EOF'
0|Has anyone solved the last puzzle yet?
13|The answer is hidden in the second verse.
0|I still cannot see it, can you give a hint?
13|Read the first letter of every line.
0|Thanks, that makes a lot of sense now.
13|The treasure is buried under the old oak tree.
0|ok
13|lol
0|wow
13|brb
0|yes
13|thx
EOF
for options in --language=en --language=auto; do
    run --crack --lines "$options" thread.secret
    expect_stdout "${thread_plain%$'\n'}" "--crack --lines $options on a thread"
done

# Lines ranked on several processors come out as on one, messages and all:
# the thread and the lines above, many times over, so that each read holds
# many lines.
for _ in $(seq 40); do cat thread.secret lines.secret; echo; done >many.secret
for options in "--crack -v" "--candidates=3" "--crack -v --language=auto --crib=e"; do
    # shellcheck disable=SC2086 # the options are words
    run $options --lines --jobs=1 many.secret
    mv out one.out
    mv err one.err
    for jobs in 3 16; do
        # shellcheck disable=SC2086
        run $options --lines --jobs=$jobs many.secret
        cmp -s out one.out && cmp -s err one.err ||
            fail "$options --lines --jobs=$jobs differs from --jobs=1"
    done
done

# A language is named only with grounds: not for Cyrillic, Greek, digits or
# nothing.
for text in 'Привет, как дела?' 'Γειά σου κόσμε' '12345' ''; do
    printf '%s' "$text" >plain.txt
    run --crack -v --language=auto plain.txt
    tr -d '\r' <err | grep -q -e ', [A-Z][a-z]* (probability' &&
        fail "--crack -v --language=auto names a language for '$text': $(cat err)"
done
printf 'Bonjour tout le monde\n' | "${caesar[@]}" -s 3 >french.secret
run --crack -v --language=auto french.secret
tr -d '\r' <err | grep -q ', French (probability' || fail "--crack -v --language=auto on French: $(cat err)"

# --candidates=N --lines: LINE, SHIFT, PROBABILITY and PREVIEW, N a line.
run --candidates=2 --lines lines.secret
expect_status 0 "--candidates=2 --lines"
[[ $(wc -l <out) -eq 16 ]] || fail "--candidates=2 --lines: $(cat out)"
[[ $(cut -f1 out | uniq | tr '\n' ' ') == "1 2 3 4 5 6 7 8 " ]] ||
    fail "--candidates=2 --lines: line numbers $(cut -f1 out | tr '\n' ' ')"
[[ $(awk -F'\t' 'NR % 2 == 1 { print $2 }' out | tr '\n' ' ') == "13 0 5 0 7 0 22 3 " ]] ||
    fail "--candidates=2 --lines: best shifts $(cut -f2 out | tr '\n' ' ')"
[[ $(sed -n 1p out) == "$(printf '1\t13\t1.0000\t%s' "${lines_plain[0]}")" ]] ||
    fail "--candidates=2 --lines: first line '$(sed -n 1p out)'"

# --crib: only a line whose shifts give it is deciphered; the others pass
# unchanged. No line at all: the message, and status 1.
run --crack --lines -v --crib=dawn lines.secret
expect_status 0 "--crack --lines --crib=dawn"
expect_stdout "$(sed -n 1,2p lines.secret && printf '%s\n' "${lines_plain[2]}" && sed -n '4,$p' lines.secret)" \
    "--crack --lines --crib=dawn"
[[ $(tr -d '\r' <err | sed -n 1p) == "caesar: line 1: no shift gives a text containing 'dawn'" ]] ||
    fail "--crack --lines -v --crib=dawn: $(cat err)"
# Each line goes out as it is decided, before a later one could match, so
# when none does, every line has passed as read: status 1 and the message
# after them, as documented, with -v a message a line before it.
for verbose in "" -v; do
    run --crack --lines $verbose --crib=zebra lines.secret
    expect_status 1 "--crack --lines $verbose, a crib in no line"
    cmp -s out lines.secret || fail "--crack --lines $verbose, a crib in no line: lines changed"
    [[ $(tr -d '\r' <err | tail -n 1) == "caesar: no shift gives a text containing 'zebra'" ]] ||
        fail "--crack --lines $verbose, a crib in no line: $(cat err)"
done
expect_stderr_has "caesar: line 4: no letters" "--crack --lines -v, a crib in no line"
# A line without letters holds a crib as it stands.
run --crack --lines --crib=1234 lines.secret
expect_status 0 "--crack --lines --crib=1234, held by a line without letters"
cmp -s out lines.secret || fail "--crack --lines --crib=1234: lines changed"

# A line longer than the bound is decided from its first 64 KiB and
# deciphered whole with that shift; the next line has its own. So too when
# the line's end is the last byte of the bound, where the line is decided
# whole, or the first byte past it, where it comes after the decision.
for _ in $(seq 300); do printf '%s ' "$paragraph"; done >long.line
for size in 65535 65536 "$(wc -c <long.line)"; do
    what="--crack --lines, a line of $size bytes and its line end"
    { head -c "$size" long.line && printf '\nThe next line is short\n'; } >long.plain
    { head -1 long.plain | "${caesar[@]}" -s 11 && tail -1 long.plain | "${caesar[@]}" -s 4; } >long.secret
    run --crack --lines -v long.secret
    expect_status 0 "$what"
    cmp -s out long.plain || fail "$what: wrong output"
    [[ $(tr -d '\r' <err | cut -d' ' -f2-5) == "line 1: shift 11
line 2: shift 4" ]] || fail "$what -v: $(cat err)"
done

# Each line goes out as soon as it is complete.
# Until a writer opens the pipe the command has not opened its output
# either, so `out` would still hold the last command's.
mkfifo live.lines
: >out
"${caesar[@]}" --crack --lines - <live.lines >out 2>err &
pid=$!
exec 3>live.lines
sed -n 1p lines.secret >&3
wait_for "${lines_plain[0]}" || fail "--crack --lines held back a complete line: '$(cat out)'"
sed -n 2p lines.secret >&3
exec 3>&-
wait "$pid"
status=$?
expect_status 0 "--crack --lines from a live writer"
expect_stdout "$(printf '%s\n' "${lines_plain[@]:0:2}")" "--crack --lines from a live writer"

run --crack --lines </dev/null
[[ $status -eq 0 && ! -s out && ! -s err ]] ||
    fail "--crack --lines on empty input: $status '$(cat out)' '$(cat err)'"

# Nothing readable, nothing ranked: only the errors, and no shift reported.
for args in '--candidates missing other' '--crack -v missing' '--candidates --crib=x missing' \
    '--crack -v adir'; do
    read -ra argv <<<"$args"
    run "${argv[@]}"
    expect_status 1 "caesar $args"
    [[ ! -s out ]] || fail "caesar $args: wrote '$(cat out)'"
    ! tr -d '\r' <err | grep -qv -e '^caesar: missing: ' -e '^caesar: other: ' -e '^caesar: adir: ' ||
        fail "caesar $args: stderr '$(cat err)'"
done
# An empty input is readable: it has its 26 equal shifts.
run --candidates missing - </dev/null
expect_status 1 "--candidates missing - with empty standard input"
expect_stdout "$empty_list" "--candidates missing - with empty standard input"
# A number after --candidates, as a word of its own, is a FILE, as with any
# optional argument; where no such file exists, a hint says how to give the
# number, before the file's error. A file of that name is read as named.
while IFS='|' read -r args hint; do
    read -ra argv <<<"$args"
    run "${argv[@]}" <hello
    expect_status 1 "caesar $args"
    expect_stderr "${hint:+caesar: $hint$'\n'}caesar: ${argv[1]}: No such file or directory" "caesar $args"
done <<'EOF'
--candidates 3|'3' after '--candidates' is read as a FILE; for that many candidates, write '--candidates=3'
--cand +12 hello|'+12' after '--candidates' is read as a FILE; for that many candidates, write '--candidates=+12'
--candidates three|
--candidates=2 3|
EOF
cp hello 3
run --candidates 3
expect_status 0 "--candidates 3, a file named 3"
[[ ! -s err && $(wc -l <out) -eq 26 ]] || fail "--candidates 3, a file named 3: '$(cat err)'"
rm 3

# The shifts are ranked on exactly the first 64 KiB, and no input beyond
# them is opened: a letter just past them changes nothing, one just within
# them does.
head -c 65536 /dev/zero | tr '\0' 7 >digits
{ cat digits && printf 'Wkh glh lv fdvw\n'; } >late.secret
run --candidates late.secret missing
expect_status 0 "--candidates, letters only after the first part"
expect_stdout "$(for s in $(seq 0 25); do printf '%d\t0.0385\t%s\n' "$s" "$(preview_of <digits)"; done)" \
    "--candidates, letters only after the first part"
[[ ! -s err ]] || fail "--candidates opened an input after the first part: $(cat err)"
run --crack -v late.secret
expect_stderr "caesar: no letters" "--crack, letters only after the first part"
cmp -s out late.secret || fail "--crack, letters only after the first part: not passed through"
{ head -c 65535 digits && printf 'Wkh glh lv fdvw\n'; } >early.secret
run --candidates=1 early.secret
[[ $(cut -f2 out) != 0.0385 ]] || fail "--candidates did not rank the last byte of the first part"
# Nor is a crib beyond them seen.
run --crack --crib=die late.secret
expect_status 1 "--crack, a crib beyond the first part"
expect_stderr "caesar: no shift gives a text containing 'die'" "--crack, a crib beyond the first part"

# A model of the language of a sample breaks what the English one cannot:
# German openings, with a sample of German text (the first half of the
# held-out German man pages).
german=${CAESAR_GERMAN_TEXTS:-}
if [[ -f $german/de.txt ]]; then
    head -n "$(($(wc -l <"$german/de.txt") / 2))" "$german/de.txt" >german.sample
    for opening in 'Es gibt' 'Der Befehl' 'Zu Hause'; do
        printf '%s\n' "$opening" | "${caesar[@]}" -s 7 >proverb.7
        run --crack proverb.7
        [[ $(cat out) != "$opening" ]] || fail "the English model broke '$opening'"
        run --crack -v --sample german.sample proverb.7
        expect_status 0 "--crack --sample on '$opening'"
        expect_stdout "$opening" "--crack --sample on '$opening'"
        [[ $(reported_shift) == 7 ]] || fail "--crack --sample -v on '$opening': '$(cat err)'"
        run --candidates=1 --sample=german.sample proverb.7
        [[ $(cut -f1,3 out) == "$(printf '7\t%s ' "$opening")" ]] ||
            fail "--candidates --sample on '$opening': $(cat out)"
        run --crack --sample=- proverb.7 <german.sample
        expect_status 0 "--crack --sample=- on '$opening'"
        expect_stdout "$opening" "--crack --sample=- on '$opening'"
    done
    # A crib picks among the sample model's shifts too, here one it ranks
    # low, which is then the only one.
    printf 'Es gibt\n' | "${caesar[@]}" -s 12 >proverb.12
    run --crack --sample=german.sample --crib=FHAS proverb.12
    expect_status 0 "--crack --sample --crib"
    expect_stdout "Dr fhas" "--crack --sample --crib"
    run --candidates --sample=german.sample --crib=fhas proverb.12
    expect_stdout "$(printf '13\t1.0000\tDr fhas ')" "--candidates --sample --crib"
    run --candidates --sample=german.sample --crib=flag proverb.12
    expect_status 1 "--candidates --sample --crib=flag"
    expect_stderr "caesar: no shift gives a text containing 'flag'" "--candidates --sample --crib=flag"
    run --crack --sample=german.sample random.letters
    expect_stderr "caesar: no shift makes this read as the sample's language" \
        "--crack --sample on random letters"
    # A sample that is one text over and over, its last copy cut inside a
    # word, is judged as that text once: the same list, the same messages.
    head -c 19000 german.sample >german.once
    for _ in $(seq 900); do cat german.once; done >german.repeated
    printf 'Morgen fahren wir mit dem Zug nach Hamburg und besuchen unsere Freunde am Hafen\n' |
        "${caesar[@]}" -s 7 >journey.7
    for mode in --crack -v --candidates; do
        "${caesar[@]}" $mode --sample=german.once journey.7 >once.out 2>once.err
        run $mode --sample=german.repeated journey.7
        cmp -s out once.out && cmp -s err once.err ||
            fail "$mode --sample of a text repeated: '$(cat err)' '$(head -n 2 out)', once: '$(cat once.err)' '$(head -n 2 once.out)'"
    done
elif [[ ${CI:-} == true ]]; then
    fail "set CAESAR_GERMAN_TEXTS to a directory with German text as de.txt"
else
    echo "the --sample checks are left out: no German text at '$german'" \
        "(scripts/evaluation-texts writes it from manpages-de)"
fi

# A sample that cannot serve: status 2, nothing on standard output.
: >empty.sample
printf '1234 5678\n\303\244\303\266\n' >digits.sample
while IFS='|' read -r sample message; do
    run --crack --sample="$sample" hello
    expect_status 2 "--sample=$sample"
    [[ ! -s out ]] || fail "--sample=$sample: wrote to stdout"
    expect_stderr "caesar: $message" "--sample=$sample"
done <<'EOF'
missing|missing: cannot read the sample: No such file or directory
empty.sample|empty.sample: the sample is empty
digits.sample|digits.sample: the sample has no letters A-Z or a-z
EOF
run --candidates --sample=adir hello
expect_status 2 "--sample of a directory"
expect_stderr_has "caesar: adir: cannot read the sample: " "--sample of a directory"
run --crack --sample=- </dev/null
expect_usage_error "option '--sample=-' reads the sample from standard input: name the FILEs to break" \
    "--sample=- with no FILE"
run --crack --sample=- hello </dev/null
expect_status 2 "--sample=- from an empty standard input"
expect_stderr "caesar: -: the sample is empty" "--sample=- from an empty standard input"

# A sample is read up to its bound of 16 MiB and no further: a sample of
# zero bytes there has no letters, whatever comes after, and one endless
# sample is refused as soon as the bound is read. The time limit only keeps
# a fault from hanging the test.
bound=$((16 * 1024 * 1024))
{ head -c $bound /dev/zero && printf 'letters\n'; } >zeros.sample
head -c $((bound - 1)) zeros.sample >zeros.short
printf 'abc\n' >>zeros.short
run --crack --sample=zeros.sample hello
expect_status 2 "--sample, letters just past the bound"
expect_stderr "caesar: zeros.sample: the sample has no letters A-Z or a-z" \
    "--sample, letters just past the bound"
run --crack --sample=zeros.short hello
expect_status 0 "--sample, a letter just within the bound"
# Windows names no /dev/zero: there it comes in only as standard input.
samples=(-)
[[ $system == Windows ]] || samples+=(/dev/zero)
for sample in "${samples[@]}"; do
    timeout 120 "${caesar[@]}" --crack --sample="$sample" hello </dev/zero >out 2>err
    status=$?
    expect_status 2 "--sample=$sample from /dev/zero"
    expect_stderr "caesar: $sample: the sample has no letters A-Z or a-z" "--sample=$sample from /dev/zero"
done

# The errors of any input and output.
cp hello same
(ulimit -f 4096 && "${caesar[@]}" --crack xyz same >>same 2>err)
status=$?
expect_status 1 "caesar --crack xyz same >>same"
expect_stderr "caesar: same: input file is output file" "caesar --crack xyz same >>same"
# An input that is also the output, where the output could overtake the
# reading: refused before any of it is read, whatever the offsets, so that
# the file keeps what it held. --lines and --candidates write more than they
# read, and so do the messages of -v --lines; --crack writes an earlier
# input's bytes before those of one opened while it reads ahead. Each case:
# the file copied in, the command, and what the command writes before the
# rest of the file as it was.
printf 'Khoor zruog\n' >short.secret
head -n 3 english.11 >start.11
head -n 3 english >start.plain
printf 'caesar: same: input file is output file\n' >same.refused
: >nothing
while IFS='|' read -r source command written; do
    cp "$source" same
    ln -sf same same.link
    (ulimit -f 4096 && eval "\"\${caesar[@]}\" $command") >out 2>err
    status=$?
    expect_status 1 "caesar $command"
    grep -qE -e '^caesar: (-|same|same.link): input file is output file' err same ||
        fail "caesar $command: stderr '$(cat err)'"
    # Windows ends the message in the file with CR LF.
    cmp -s <(tr -d '\r' <same) <(cat "$written" && tail -c +$(($(wc -c <"$written") + 1)) "$source") ||
        fail "caesar $command left $(wc -c <same) bytes: $(head -c 100 same)"
done <<'EOF'
short.secret|--candidates --lines same 1<>same|nothing
short.secret|--candidates=1 --lines same.link 1<>same|nothing
short.secret|--candidates --lines - <same 1<>same|nothing
short.secret|--crack --lines same 1<>same|nothing
short.secret|--crack --lines -v same 1<>same 2>&1|same.refused
short.secret|--candidates same 1<>same|nothing
english.11|--crack start.11 same 1<>same|start.plain
english.11|--crack --lines start.11 same 1<>same|start.plain
EOF
# Where the output only follows the reading, the file is rewritten in place.
# Windows cannot tell this from appending.
if [[ $system != Windows ]]; then
    cp english.11 same
    "${caesar[@]}" --crack same 1<>same 2>err
    status=$?
    expect_status 0 "caesar --crack same 1<>same"
    cmp -s same english || fail "caesar --crack same 1<>same: not deciphered in place"
fi
for mode in --crack --candidates; do
    "${caesar[@]}" $mode english.11 >/dev/full 2>err
    status=$?
    expect_status 1 "$mode to a full device"
    expect_stderr "caesar: write error: No space left on device" "$mode to a full device"
done
# After a failed write nothing more is written or said: one message a run,
# also where -v says something of each line, whose first line's message
# comes before the write that fails.
full="caesar: write error: No space left on device"
while IFS='|' read -r args file before; do
    read -ra argv <<<"$args"
    "${caesar[@]}" "${argv[@]}" "$file" >/dev/full 2>err
    status=$?
    expect_status 1 "caesar $args $file to a full device"
    expect_stderr "${before:+$before$'\n'}$full" "caesar $args $file to a full device"
done <<'EOF'
--crack --lines|lines.secret|
--crack --lines -v|lines.secret|caesar: line 1: shift 13 (probability 1.000)
--candidates --lines|lines.secret|
--crack -v|english.11|caesar: shift 11 (probability 1.000)
EOF

# --- Memory that runs out and stays out ------------------------------------------
# With operator new failing from its Nth call on, for every N up to the
# number of calls a run makes, the command ends as when memory runs out:
# what it wrote before stands, then "caesar: out of memory" and status 1,
# never an abort. The preloaded library that fails the calls exists where
# the command runs on Linux without an emulator.
failing_new=${CAESAR_FAILING_NEW:-}
# ASan wants to come first among the libraries; the test's one comes first.
asan_options=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0
# out_of_memory_sweep ARGS...: the sweep for one command line.
out_of_memory_sweep() {
    "${caesar[@]}" "$@" >sweep.out 2>sweep.err </dev/null
    CAESAR_COUNT_NEW_TO=sweep.count ASAN_OPTIONS=$asan_options LD_PRELOAD=$failing_new \
        "${caesar[@]}" "$@" >/dev/null 2>&1 </dev/null
    local calls n
    calls=$(cat sweep.count)
    ((calls > 0)) || fail "caesar $*: no allocation counted"
    for ((n = 1; n <= calls; n++)); do
        CAESAR_FAIL_NEW_FROM=$n ASAN_OPTIONS=$asan_options LD_PRELOAD=$failing_new \
            "${caesar[@]}" "$@" >oom.out 2>oom.err </dev/null
        status=$?
        local what="caesar $* with allocation $n of $calls failing"
        expect_status 1 "$what"
        [[ $(tail -n 1 oom.err) == "caesar: out of memory" ]] || fail "$what: stderr $(cat oom.err)"
        head -n -1 oom.err >oom.before
        cmp -s oom.before <(head -c "$(wc -c <oom.before)" sweep.err) ||
            fail "$what: stderr $(cat oom.err)"
        cmp -s oom.out <(head -c "$(wc -c <oom.out)" sweep.out) || fail "$what: other output"
    done
}
if [[ -n $failing_new ]]; then
    out_of_memory_sweep -s 5 hello missing xyz
    out_of_memory_sweep -s $'\e'
    out_of_memory_sweep --help
    out_of_memory_sweep --crack -v english.11
    out_of_memory_sweep --candidates=3 --sample=english menu.9
fi

# Memory stays that of a short input however long the stream: a 210 MB pipe.
if [[ ${CAESAR_MEASURE_MEMORY:-0} == 1 ]]; then
    if [[ -x /usr/bin/time ]]; then
        size=210000000
        /usr/bin/time -f %M -o rss.short "${caesar[@]}" --crack english.11 >/dev/null
        yes "$(head -n 1 english.11)" | head -c $size |
            /usr/bin/time -f %M -o rss.long "${caesar[@]}" --crack | cksum >long.cracked
        yes "$paragraph" | head -c $size | cksum >long.plain
        cmp -s long.cracked long.plain || fail "--crack on a long stream: wrong output"
        short=$(tail -n 1 rss.short)
        long=$(tail -n 1 rss.long)
        ((long <= short + 4096)) ||
            fail "--crack on a long stream: max RSS $long KiB, on a short input $short KiB"
        # A model built from a sample of 16 MiB takes a few times that at
        # most, and an endless sample no more than its first 16 MiB.
        if [[ -f german.sample ]]; then
            for _ in $(seq $((bound / $(wc -c <german.sample) + 1))); do cat german.sample; done |
                head -c $bound >sample.bounded
            /usr/bin/time -f %M -o rss.sample "${caesar[@]}" --crack --sample=sample.bounded hello >/dev/null
            (cat sample.bounded && yes) |
                /usr/bin/time -f %M -o rss.endless "${caesar[@]}" --crack --sample=- hello >/dev/null
            sample=$(tail -n 1 rss.sample)
            endless=$(tail -n 1 rss.endless)
            ((sample <= short + 4 * bound / 1024)) ||
                fail "--sample of 16 MiB: max RSS $sample KiB, without a sample $short KiB"
            ((endless <= sample + 4096)) ||
                fail "an endless --sample: max RSS $endless KiB, 16 MiB of it $sample KiB"
        fi
        # No text repeats in 16 MiB of distinct words, each of six letters,
        # nor in 16 MiB of one-letter words drawn at random: still at most
        # four times their size.
        awk 'BEGIN { a = "abcdefghijklmnopqrstuvwxyz"
            for (i = 0; i < 2400000; i++) { w = ""; n = i
                for (k = 0; k < 6; k++) { w = substr(a, n % 26 + 1, 1) w; n = int(n / 26) }
                printf "%s ", w } }' | head -c $bound >distinct.sample
        awk 'BEGIN { srand(1); a = "abcdefghijklmnopqrstuvwxyz"
            for (i = 0; i < 8388608; i++) printf "%s ", substr(a, int(rand() * 26) + 1, 1) }' \
            >letters.sample
        for sample in distinct.sample letters.sample; do
            /usr/bin/time -f %M -o rss.words "${caesar[@]}" --crack --sample=$sample hello >/dev/null
            words=$(tail -n 1 rss.words)
            ((words <= short + 4 * bound / 1024)) ||
                fail "--sample=$sample of 16 MiB: max RSS $words KiB, without a sample $short KiB"
        done
    else
        fail "measuring memory needs GNU time (/usr/bin/time)"
    fi
fi

if ((failures > 0)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all caesar command checks passed"
