#!/bin/bash
# Makes the Windows zip with cpack, unpacks it into an empty directory, and
# uses it as a Windows host developer would with nothing else at hand: builds
# a host with the MinGW toolchain through find_package against the unpacked
# tree, and runs that host (which catches an exception thrown inside the C++
# runtime DLL) and caesar.exe under wine with only the zip's bin directory to
# load DLLs from. The zip's DLLs carry no debug sections, its README.txt
# names the compiler's version, every file and every option of the command,
# its documents are in CRLF, it carries the licences of what it holds, the
# same zip comes under another umask, and an MSVC host is refused.
#   windows_zip_test.sh SOURCE_DIR BUILD_DIR CMAKE CPACK TOOLCHAIN_FILE VERSION CXX OBJDUMP WINEPREFIX WINE...
set -euo pipefail

source_dir=$1 build_dir=$2 cmake=$3 cpack=$4 toolchain=$5 version=$6 cxx=$7 objdump=$8 wine_prefix=$9
shift 9
wine=("$@")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

name=caesar-$version-win64
(cd "$work" && "$cpack" -G ZIP --config "$build_dir/CPackConfig.cmake" -B "$work/zip" \
    >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; fail "cpack"; }
zip=$work/zip/$name.zip
[[ -f $zip ]] || fail "cpack made no $name.zip: $(ls "$work/zip")"

mkdir "$work/unpacked"
(cd "$work/unpacked" && "$cmake" -E tar xf "$zip") || fail "the zip does not unpack"
top=$work/unpacked/$name
[[ -d $top ]] || fail "the zip has no top directory $name"
for file in bin/libcaesar.dll bin/caesar.exe bin/libstdc++-6.dll bin/libgcc_s_seh-1.dll \
    bin/libwinpthread-1.dll lib/libcaesar.dll.a include/Caesar.h lib/cmake/Caesar/CaesarConfig.cmake \
    lib/cmake/Caesar/CaesarConfigVersion.cmake lib/cmake/Caesar/CaesarTargets.cmake lib/pkgconfig/caesar.pc \
    LICENSE README.txt licenses/caesar.txt licenses/GPL-2.txt licenses/GPL-3.txt \
    licenses/libstdc++-6.dll.txt licenses/libgcc_s_seh-1.dll.txt licenses/libwinpthread-1.dll.txt; do
    [[ -f $top/$file ]] || fail "the zip lacks $file"
done
# The documents, for Windows, in CRLF: every line ends so.
for file in README.txt LICENSE $(cd "$top" && echo licenses/*.txt); do
    ! grep -q $'[^\r]$' "$top/$file" || fail "the zip's $file has a line without CRLF"
done
cmp -s <(tr -d '\r' <"$top/LICENSE") "$source_dir/LICENSE" || fail "the zip's LICENSE is not the project's"
cmp -s <(tr -d '\r' <"$top/licenses/caesar.txt") "$source_dir/debian/copyright" ||
    fail "the zip's licenses/caesar.txt is not debian/copyright"
grep -qF "$version" "$top/README.txt" || fail "the zip's README does not name version $version"
# README.txt names every file of bin\, lib\ (the CMake package by its
# directory) and licenses\ (by a pattern), with Windows's separators.
for file in $(cd "$top" && find bin lib -type f ! -path 'lib/cmake/*' | tr / '\\') 'lib\cmake\Caesar\' \
    'licenses\caesar.txt' 'licenses\*.dll.txt' 'licenses\GPL-*.txt' LICENSE; do
    grep -qF -- "$file" "$top/README.txt" || fail "the zip's README.txt does not list $file"
done

# The same zip again under umask 0002, without SOURCE_DATE_EPOCH: its files
# and the PE time stamps that strip writes take the changelog's time.
(cd "$work" && umask 0002 && env -u SOURCE_DATE_EPOCH "$cpack" -G ZIP --config "$build_dir/CPackConfig.cmake" \
    -B "$work/zip-again" >"$work/cpack-again.log" 2>&1) || { cat "$work/cpack-again.log" >&2; fail "cpack again"; }
cmp "$zip" "$work/zip-again/$name.zip" >&2 || fail "the zip differs under umask 0002 without SOURCE_DATE_EPOCH"
changelog_time=$(TZ=UTC date -d "@$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -STimestamp)" '+%a %b %e %T %Y')
for binary in bin/caesar.exe bin/libcaesar.dll; do
    # The file header's stamp, not the export directory's.
    headers=$(TZ=UTC "$objdump" -p "$top/$binary")
    stamp=$(grep -m1 '^Time/Date' <<<"$headers" | sed 's/^Time\/Date[[:space:]]*//')
    [[ $stamp == "$changelog_time" ]] || fail "$binary is stamped $stamp, not $changelog_time"
done

# The DLLs and programs without debug sections; the zip small for it.
for binary in "$top"/bin/*.dll "$top"/bin/*.exe; do
    ! "$objdump" -h "$binary" | grep -F .debug_ >&2 || fail "${binary##*/} has debug sections"
done
# The command's bulk is its nine built-in language models; the rest, the
# runtime DLLs above all, stays small.
rest_size=$(python3 -c '
import sys, zipfile
print(sum(entry.compress_size for entry in zipfile.ZipFile(sys.argv[1]).infolist()
          if not entry.filename.endswith("/bin/caesar.exe")))' "$zip")
((rest_size < 2500000)) || fail "the zip holds $rest_size bytes besides the command"

# The compiler's whole version, as the package that holds it gives it when
# there is one (Debian's MinGW-w64 GCC tells only its major version itself).
compiler_version=$("$cxx" -dumpfullversion)
if owner=$(dpkg-query --search "$(realpath "$(command -v "$cxx")")" 2>/dev/null); then
    compiler_version=$(dpkg-query --show --showformat='${Version}' "${owner%%:*}" |
        sed -E 's/^[0-9]+://; s/^([0-9]+(\.[0-9]+)*).*/\1/')
fi
grep -qF "GCC $compiler_version," "$top/README.txt" ||
    fail "the zip's README does not name GCC $compiler_version: $(grep -o 'GCC [^,]*' "$top/README.txt")"

# run_windows WINEPATH PROGRAM ARGS...: runs a Windows program whose DLLs can
# come only from beside it and from WINEPATH.
run_windows() {
    local dll_path=$1
    shift
    env -u WINEPATH ${dll_path:+WINEPATH="$dll_path"} WINEPREFIX="$wine_prefix" WINEDEBUG=-all \
        "${wine[@]}" "$@"
}

consumer=$work/consumer
"$cmake" -S "$source_dir/tests/consumer" -B "$consumer" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCaesar_DIR="$top/lib/cmake/Caesar" \
    >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; fail "configure the host"; }
"$cmake" --build "$consumer" >"$work/build.log" 2>&1 ||
    { cat "$work/build.log" >&2; fail "build the host"; }
grep -rqF --include='*.rsp' --include='*.txt' "$top/lib/libcaesar.dll.a" "$consumer/CMakeFiles" ||
    fail "the host was not linked with the zip's import library"
# An MSVC host (MSVC set on the command line stands for that compiler) is
# refused at configure time, with the reason, not at link time.
if "$cmake" -S "$source_dir/tests/consumer" -B "$work/msvc" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCaesar_DIR="$top/lib/cmake/Caesar" -DMSVC=ON >"$work/msvc.log" 2>&1; then
    fail "the zip's CMake package accepts an MSVC host"
fi
grep -qF "exports GCC's C++ names" "$work/msvc.log" || { cat "$work/msvc.log" >&2; fail "the MSVC host is refused without the reason"; }
exe=$(find "$consumer" -name consumer.exe | head -1)
[[ -n $exe ]] || fail "no consumer.exe"

# Without the zip's DLLs the host must not start: wine has none of its own.
if run_windows "" "$exe" >/dev/null 2>&1; then
    fail "the host ran without the zip's DLLs, so the test cannot tell whether they suffice"
fi
output=$(run_windows "$top/bin" "$exe" | tr -d '\r') || fail "the host failed with the zip's DLLs"
[[ $output == "Nggnpx ng qnja" ]] || fail "the host printed '$output'"

output=$(echo "Attack at dawn" | run_windows "" "$top/bin/caesar.exe" -s 13 | tr -d '\r') ||
    fail "caesar.exe failed"
[[ $output == "Nggnpx ng qnja" ]] || fail "caesar.exe printed '$output'"

# README.txt shows the whole usage: every long option the command knows.
options=$(run_windows "" "$top/bin/caesar.exe" --help | tr -d '\r' | grep -oE -- '--[a-z]+' | sort -u)
[[ -n $options ]] || fail "caesar.exe --help lists no options"
for option in $options; do
    grep -qF -- "$option" "$top/README.txt" || fail "the zip's README does not show $option"
done
echo "$name.zip alone serves a MinGW host and runs caesar.exe"
