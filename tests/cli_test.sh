#!/bin/bash
# Tests of the caesar command: its options, streaming and error paths.
#   cli_test.sh VERSION SYSTEM [EMULATOR...] CAESAR
# SYSTEM is the target's CMake system name; a cross build passes the command
# that runs its programs before the program itself.
set -uo pipefail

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

# --- Usage errors: status 2, a message, nothing on standard output ---------------
while IFS='|' read -r args message; do
    read -ra argv <<<"$args"
    run "${argv[@]}" hello
    expect_status 2 "caesar $args"
    [[ ! -s out ]] || fail "caesar $args: wrote to stdout on a usage error"
    expect_stderr_has "$message" "caesar $args"
    expect_stderr_has "Try 'caesar --help'" "caesar $args"
done <<'EOF'
-s abc|invalid shift 'abc'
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
--bogus|unrecognized option '--bogus'
--decoder|unrecognized option '--decoder'
EOF

# A shift with blanks around it, which strtol alone would accept.
for shift in ' 3' '3 ' ''; do
    run -s "$shift" hello
    expect_status 2 "caesar -s '$shift'"
    [[ ! -s out ]] || fail "caesar -s '$shift': wrote to stdout"
done

for option in -s --shift -ds; do
    "${caesar[@]}" "$option" </dev/null >out 2>err
    status=$?
    expect_status 2 "caesar $option with no argument"
    expect_stderr_has "requires an argument" "caesar $option with no argument"
done

# --- --help and --version ---------------------------------------------------------
run --help
expect_status 0 "--help"
grep -q '^Usage: caesar' out || fail "--help does not start with the usage line"
[[ ! -s err ]] || fail "--help wrote to stderr"
run --version
expect_status 0 "--version"
expect_stdout "caesar $version" "--version"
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

# --- Output that cannot be written ------------------------------------------------
"${caesar[@]}" big >/dev/full 2>err
status=$?
expect_status 1 "full device"
expect_stderr_has "write error: No space left on device" "full device"

# Wine hands a program whose standard output is closed a handle that accepts
# writes, so there the case cannot arise.
if [[ $system != Windows ]]; then
    "${caesar[@]}" hello >&- 2>err
    status=$?
    expect_status 1 "closed stdout"
    expect_stderr_has "write error" "closed stdout"
fi

# A reader that leaves early ends the command quietly.
"${caesar[@]}" big 2>err | head -c 10 >out
head -c 10 big.3 >big.3.head
cmp -s out big.3.head || fail "head after caesar saw other bytes"
[[ ! -s err ]] || fail "a reader that went away caused a message: $(cat err)"
(trap '' PIPE; "${caesar[@]}" big 2>err | head -c 10 >/dev/null)
[[ ! -s err ]] || fail "with SIGPIPE ignored, a reader that went away caused a message: $(cat err)"

if ((failures > 0)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all caesar command checks passed"
