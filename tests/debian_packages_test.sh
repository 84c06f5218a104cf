#!/bin/bash
# Builds the Debian packages the way a packager would (prefix /usr, one
# `cpack -G DEB`), checks them against Debian's policy for shared libraries
# and with lintian, then installs them and builds and runs hosts against the
# installed library. In CI (CI=true, as root) they are installed with apt-get
# and removed again; elsewhere they are unpacked with dpkg -x.
#   debian_packages_test.sh SOURCE_DIR CMAKE CPACK CXX VERSION [TOOLCHAIN_FILE PROCESSOR RUNNER...]
# With a toolchain file the packages are cross-built for PROCESSOR, with
# Debian's multiarch library directory as a packager would give it; they must
# be labelled and made for that target, and the packaged command runs under
# RUNNER instead of hosts being built.
set -euo pipefail

source_dir=$1 cmake=$2 cpack=$3 cxx=$4 version=$5
toolchain=${6:-} processor=${7:-}
runner=("${@:8}")
major=${version%%.*}
library_package=libcaesar$major
packages=("$library_package" libcaesar-dev caesar)

work=$(mktemp -d)
installed=false
cleanup() {
    if $installed; then
        DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "${packages[@]}" >/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The target: Debian architecture, multiarch tuple and ELF machine (readelf -h).
if [[ -n $toolchain ]]; then
    case $processor in
        aarch64) arch=arm64 multiarch=aarch64-linux-gnu machine=AArch64 ;;
        s390x) arch=s390x multiarch=s390x-linux-gnu machine="IBM S/390" ;;
        *) fail "no Debian architecture known for $processor" ;;
    esac
    target_options=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_LIBDIR="lib/$multiarch")
else
    arch=$(dpkg --print-architecture)
    target_options=(-DCMAKE_CXX_COMPILER="$cxx")
fi

# --- one build, one cpack -G DEB ---------------------------------------------------
build=$work/build
"$cmake" -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DBUILD_TESTING=OFF "${target_options[@]}" >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log" >&2; fail "configure"; }
"$cmake" --build "$build" -j 2 >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; fail "build"; }
(cd "$build" && "$cpack" -G DEB -B "$work/debs" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log" >&2; fail "cpack"; }

debs=()
for package in "${packages[@]}"; do
    deb=$work/debs/${package}_${version}_$arch.deb
    [[ -f $deb ]] || fail "cpack made no $(basename "$deb"): $(ls "$work/debs")"
    debs+=("$deb")
done
[[ $(find "$work/debs" -maxdepth 1 -name '*.deb' | wc -l) -eq ${#packages[@]} ]] ||
    fail "cpack made other packages too: $(ls "$work/debs")"

# --- contents, modes and owners ------------------------------------------------------
# files PACKAGE: the package's paths, one a line, without the leading ".".
files() { dpkg-deb -c "$work/debs/${1}_${version}_$arch.deb" | awk '{print substr($6, 2)}'; }

libdir=$(files "$library_package" | grep "/libcaesar\.so\.$version\$" | xargs dirname)
[[ $libdir == /usr/lib* ]] || fail "$library_package has no libcaesar.so.$version under /usr/lib"
# expect_files PACKAGE FILE...: the package holds each FILE, and its documents.
expect_files() {
    local package=$1 listing file
    shift
    listing=$(files "$package")
    for file in "$@" "/usr/share/doc/$package/copyright" "/usr/share/doc/$package/changelog.gz"; do
        grep -qxF -- "$file" <<<"$listing" || fail "$package lacks $file"
    done
}
expect_files "$library_package" "$libdir/libcaesar.so.$major" "$libdir/libcaesar.so.$version"
expect_files libcaesar-dev /usr/include/Caesar.h "$libdir/libcaesar.so" \
    "$libdir/cmake/Caesar/CaesarConfig.cmake" "$libdir/cmake/Caesar/CaesarConfigVersion.cmake" \
    "$libdir/cmake/Caesar/CaesarTargets.cmake" "$libdir/pkgconfig/caesar.pc"
expect_files caesar /usr/bin/caesar /usr/share/man/man1/caesar.1.gz
shared=$(for package in "${packages[@]}"; do files "$package" | grep -v '/$'; done | sort | uniq -d)
[[ -z $shared ]] || fail "files in more than one package: $shared"
[[ $(dpkg-deb -c "$work/debs/libcaesar-dev_${version}_$arch.deb" | awk '$6 ~ /libcaesar\.so$/ {print $8}') == \
    "libcaesar.so.$major" ]] || fail "libcaesar.so does not point at libcaesar.so.$major"

for deb in "${debs[@]}"; do
    # Owner root, directories 755, files 644, programs 755, links as they are.
    bad=$(dpkg-deb -c "$deb" | awk '
        $2 != "root/root" { print; next }
        $1 ~ /^d/ && $1 != "drwxr-xr-x" { print; next }
        $1 ~ /^-/ && $6 ~ /^\.\/usr\/bin\// && $1 != "-rwxr-xr-x" { print; next }
        $1 ~ /^-/ && $6 !~ /^\.\/usr\/bin\// && $1 != "-rw-r--r--" { print }')
    [[ -z $bad ]] || fail "$(basename "$deb"): wrong mode or owner: $bad"
done

# --- control data ----------------------------------------------------------------------
control() { dpkg-deb --info "$work/debs/${1}_${version}_$arch.deb" "$2"; }
[[ $(control "$library_package" shlibs) == "libcaesar $major $library_package (>= $version)" ]] ||
    fail "shlibs of $library_package: $(control "$library_package" shlibs)"
[[ $(control "$library_package" triggers) == "activate-noawait ldconfig" ]] ||
    fail "$library_package does not activate the ldconfig trigger"
maintainer_scripts=$(dpkg-deb --ctrl-tarfile "${debs[0]}" | tar t | grep -E 'post|pre' || true)
[[ -z $maintainer_scripts ]] || fail "$library_package has maintainer scripts: $maintainer_scripts"
field() { dpkg-deb --field "$work/debs/${1}_${version}_$arch.deb" "$2"; }
[[ $(field libcaesar-dev Depends) == "$library_package (= $version)" ]] ||
    fail "libcaesar-dev depends on '$(field libcaesar-dev Depends)'"
grep -qF "$library_package (>= $version)" <<<"$(field caesar Depends)" ||
    fail "caesar depends on '$(field caesar Depends)'"
# The runtimes are the target's own packages: plain names, no cross
# toolchain's copies, no other architecture's.
depends() { field "$1" Depends | tr ',' '\n' | awk '{ print $1 }'; }
for package in "$library_package" caesar; do
    for runtime in libc6 libstdc++6; do
        depends "$package" | grep -qxF "$runtime" ||
            fail "$package depends on '$(field "$package" Depends)', not on $runtime"
    done
    ! depends "$package" | grep -qE ':|-cross$' || fail "$package depends on '$(field "$package" Depends)'"
done
depends caesar | grep -qxF libgcc-s1 || fail "caesar depends on '$(field caesar Depends)', not on libgcc-s1"
grep -qE '(^|, )libc6 \(>= ' <<<"$(field "$library_package" Depends)" ||
    fail "$library_package does not depend on a version of libc6"
for package in "${packages[@]}"; do
    [[ $(field "$package" Architecture) == "$arch" ]] ||
        fail "$package is for '$(field "$package" Architecture)', not $arch"
done

# --- documentation ---------------------------------------------------------------------
root=$work/root
for deb in "${debs[@]}"; do dpkg -x "$deb" "$root"; done
for package in "${packages[@]}"; do
    copyright=$root/usr/share/doc/$package/copyright
    head -1 "$copyright" | grep -q '^Format: .*copyright-format/1.0/' ||
        fail "$package: the copyright file is not in the machine-readable format"
    # The stand-alone licence paragraph, unfolded, is LICENSE's permission notice.
    license=$(awk '/^License: Expat$/ { n++; next } n == 2' "$copyright" | sed 's/^ //; s/^\.$//')
    [[ $license == "$(sed -n '/^Permission is hereby granted/,$p' "$source_dir/LICENSE")" ]] ||
        fail "$package: the copyright file does not carry the licence of LICENSE"
done
# gzip -9n: no name, no time stamp, maximum compression (header bytes 3-8).
for file in "$root/usr/share/man/man1/caesar.1.gz" "$root/usr/share/doc/caesar/changelog.gz"; do
    [[ $(od -An -tx1 -j3 -N6 "$file" | tr -d ' \n') == "000000000002" ]] ||
        fail "$file is not compressed with gzip -9n"
done
zcat "$root/usr/share/doc/caesar/changelog.gz" | head -1 | grep -qF "caesar ($version)" ||
    fail "the changelog has no entry for $version"

# --- lintian ---------------------------------------------------------------------------
lintian_output=$(lintian --display-info --fail-on error,warning "${debs[@]}" 2>"$work/lintian.log") ||
    { echo "$lintian_output" >&2; cat "$work/lintian.log" >&2; fail "lintian reports errors or warnings"; }
if [[ -n $lintian_output ]]; then
    printf 'lintian, informational tags only:\n%s\n' "$lintian_output"
fi

# --- a cross build: objects for the target, the command runs there ----------------------
if [[ -n $toolchain ]]; then
    [[ $libdir == "/usr/lib/$multiarch" ]] || fail "the library is in $libdir, not /usr/lib/$multiarch"
    for object in "$root$libdir/libcaesar.so.$version" "$root/usr/bin/caesar"; do
        readelf -h "$object" | grep -qE "^ *Machine: *$machine\$" ||
            fail "$object is not for $machine: $(readelf -h "$object" | grep Machine)"
    done
    [[ $(echo 'Attack at dawn' | "${runner[@]}" "$root/usr/bin/caesar" -s 13) == "Nggnpx ng qnja" ]] ||
        fail "the packaged caesar does not run on $processor"
    echo "the three $arch Debian packages pass lintian, hold $machine objects and depend on" \
        "the target's runtimes"
    exit 0
fi

# --- hosts against the installed packages ---------------------------------------------
if [[ ${CI:-} == true && $(id -u) -eq 0 ]]; then
    installed=true
    (cd "$work/debs" && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
        "${debs[@]/#$work\/debs\//./}" >"$work/apt.log" 2>&1) ||
        { cat "$work/apt.log" >&2; fail "apt-get install"; }
    ldconfig -p | grep -qF "libcaesar.so.$major " || fail "the loader's cache lacks libcaesar.so.$major"
    stage="" compile_flags=() run_env=()
else
    stage=$root compile_flags=(-I"$root/usr/include" -L"$root$libdir")
    run_env=(env LD_LIBRARY_PATH="$root$libdir")
fi

"$cxx" -std=c++11 -Wall -Wextra -Werror "$source_dir/tests/cxx11_host.cpp" -o "$work/plain_host" \
    "${compile_flags[@]}" -lcaesar || fail "plain g++ -lcaesar host: build"
"${run_env[@]}" "$work/plain_host" || fail "plain g++ -lcaesar host: run"

"$cmake" -S "$source_dir/tests/consumer" -B "$work/consumer" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$stage/usr" >"$work/consumer.log" 2>&1 ||
    { cat "$work/consumer.log" >&2; fail "find_package host: configure"; }
"$cmake" --build "$work/consumer" >>"$work/consumer.log" 2>&1 ||
    { cat "$work/consumer.log" >&2; fail "find_package host: build"; }
grep -qF "Caesar_DIR:PATH=$stage$libdir/cmake/Caesar" "$work/consumer/CMakeCache.txt" ||
    fail "find_package did not find the packaged CMake package"
[[ $("${run_env[@]}" "$work/consumer/consumer") == "Nggnpx ng qnja" ]] || fail "find_package host: run"

# The command finds the library by itself, wherever the packages are unpacked.
[[ $(echo 'Attack at dawn' | "$stage/usr/bin/caesar" -s 13) == "Nggnpx ng qnja" ]] ||
    fail "the packaged caesar does not run"

echo "the three Debian packages pass lintian, install, and serve both kinds of host"
