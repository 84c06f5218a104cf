#!/bin/bash
# Builds the Debian packages the way a packager would (prefix /usr, Debian's
# hardening, one `cpack -G DEB`), checks them against Debian's policy for
# shared libraries and with lintian --pedantic (their copyright files, symbols
# file, no run path), builds them again in another directory under umask
# 0002 and compares the bytes, builds the source package in debian/ with
# dpkg-buildpackage and compares its packages with cpack's (and lintian
# --pedantic shows no tag at all), then installs them and builds and runs
# hosts against the installed library, and Python programs against the
# installed Python package where the build makes one. In CI (CI=true, as root) they are installed with
# apt-get and removed again; elsewhere they are unpacked with dpkg -x.
#   debian_packages_test.sh SOURCE_DIR CMAKE CPACK CXX VERSION [TOOLCHAIN_FILE PROCESSOR RUNNER...]
# With a toolchain file the packages are cross-built for PROCESSOR, with
# Debian's multiarch library directory as a packager would give it; they must
# be labelled and made for that target, their library packages must install
# beside the build machine's own, and the packaged command runs under RUNNER
# instead of hosts being built.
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
# Time stamps come from the changelog's entry, as dpkg-buildpackage takes them.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -STimestamp)
export SOURCE_DATE_EPOCH

# build_packages BUILD_DIR DEB_DIR CMAKE_ARGS...: configures, builds and packs
# the sources as a packager would; cpack must not warn.
build_packages() {
    local build=$1 debs=$2 log
    shift 2
    mkdir -p "$build"
    log=$build.log
    "$cmake" -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
        -DBUILD_TESTING=OFF -DCAESAR_DEBIAN_HARDENING=ON "$@" >"$log" 2>&1 ||
        { cat "$log" >&2; fail "configure $build"; }
    "$cmake" --build "$build" -j 2 >>"$log" 2>&1 || { cat "$log" >&2; fail "build $build"; }
    (cd "$build" && "$cpack" -G DEB -B "$debs" >"$log.cpack" 2>&1) ||
        { cat "$log.cpack" >&2; fail "cpack in $build"; }
    ! grep -i warning "$log.cpack" >&2 || fail "cpack -G DEB warns"
}
build_packages "$work/build" "$work/debs" "${target_options[@]}"
# The Python package is made where the build finds Python 3 and pybind11.
python_package=false
if grep -qx 'CAESAR_BUILD_PYTHON:BOOL=ON' "$work/build/CMakeCache.txt"; then
    python_package=true
    packages+=(python3-caesar)
fi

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
if $python_package; then
    python_dir=/usr/lib/python3/dist-packages/caesar
    extension=$python_dir/_caesar$(/usr/bin/python3 -c 'import sysconfig; print(sysconfig.get_config_var("EXT_SUFFIX"))')
    expect_files python3-caesar "$python_dir/__init__.py" "$python_dir/_caesar.pyi" "$python_dir/py.typed" \
        "$extension"
fi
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
for package in "$library_package" libcaesar-dev; do
    [[ $(field "$package" Multi-Arch) == same ]] || fail "$package is not Multi-Arch: same"
done
[[ $(field caesar Multi-Arch) == foreign ]] || fail "caesar is not Multi-Arch: foreign"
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
if $python_package; then
    # As dh_python3 writes them for an extension of this Python 3, with the
    # libraries' packages that dpkg-shlibdeps finds.
    python_minor=$(/usr/bin/python3 -c 'import sys; print(sys.version_info[1])')
    for dependency in "python3 (<< 3.$((python_minor + 1)))" "python3 (>= 3.$python_minor~)" python3:any \
        "$library_package (>= $version)"; do
        field python3-caesar Depends | tr ',' '\n' | sed 's/^ //' | grep -qxF "$dependency" ||
            fail "python3-caesar depends on '$(field python3-caesar Depends)', not on $dependency"
    done
    for runtime in libc6 libstdc++6; do
        depends python3-caesar | grep -qxF "$runtime" ||
            fail "python3-caesar depends on '$(field python3-caesar Depends)', not on $runtime"
    done
    [[ $(field python3-caesar Multi-Arch) == no ]] || fail "python3-caesar is Multi-Arch: $(field python3-caesar Multi-Arch)"
fi
# The versions of the runtimes are the least that define every symbol version
# the package's objects need: glibc names its versions for its releases, and
# the build machine's libstdc++6 lists its own with the version that brought
# each, the same on every architecture.
libstdcxx_symbols=$(dpkg-query --control-path libstdc++6 symbols | head -1)
for package in "$library_package" caesar; do
    dpkg -x "$work/debs/${package}_${version}_$arch.deb" "$work/objects-$package"
    needed=$(find "$work/objects-$package" -type f \( -name '*.so.*' -o -path '*/bin/*' \) \
        -exec readelf --version-info --wide {} + | sed -n 's/.* Name: \([A-Z]*_[0-9.]*\) .*/\1/p' | sort -u)
    glibc=$(sed -n 's/^GLIBC_//p' <<<"$needed" | sort -V | tail -1)
    if [[ -z $glibc ]] || ! grep -qE "(^|, )libc6 \(>= $glibc\)(,|$)" <<<"$(field "$package" Depends)"; then
        fail "$package depends on '$(field "$package" Depends)', not on libc6 (>= $glibc)"
    fi
    libstdcxx=$(grep -E '^(GLIBCXX|CXXABI)_' <<<"$needed" |
        while read -r symbol_version; do
            awk -v v="$symbol_version" '$1 == v "@" v { print $2 }' "$libstdcxx_symbols"
        done | sort -V | tail -1)
    if [[ -z $libstdcxx ]] || ! grep -qE "(^|, )libstdc\+\+6 \(>= $libstdcxx\)(,|$)" <<<"$(field "$package" Depends)"; then
        fail "$package depends on '$(field "$package" Depends)', not on libstdc++6 (>= $libstdcxx)"
    fi
done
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
    license=$(awk '/^License: Expat$/ { n++; next } n == 2 && /^$/ { exit } n == 2' "$copyright" |
        sed 's/^ //; s/^\.$//')
    [[ $license == "$(sed -n '/^Permission is hereby granted/,$p' "$source_dir/LICENSE")" ]] ||
        fail "$package: the copyright file does not carry the licence of LICENSE"
done
# The command's copyright file is debian/copyright, which names every model's
# sources; the library packages' are Expat alone.
cmp -s "$root/usr/share/doc/caesar/copyright" "$source_dir/debian/copyright" ||
    fail "caesar's copyright file is not debian/copyright"
if $python_package; then
    cmp -s "$root/usr/share/doc/python3-caesar/copyright" "$source_dir/debian/copyright" ||
        fail "python3-caesar's copyright file is not debian/copyright"
fi
# shellcheck source=scripts/languages.sh
source "$source_dir/scripts/languages.sh"
for entry in "${languages[@]}"; do
    read -r _ name text list _ <<<"$entry"
    sources=$(awk -v files="Files: analysis/$name.model" '$0 == files { found = 1; next }
        found && /^$/ { exit } found' "$source_dir/debian/copyright")
    for package in "$text" "$list"; do
        grep -qE "^ $package [^ ]+: .*, [^ ]" <<<"$sources" ||
            fail "debian/copyright does not name $package among the sources of $name.model"
    done
done
for package in "$library_package" libcaesar-dev; do
    [[ $(grep -E '^(Files|License):' "$root/usr/share/doc/$package/copyright" | sort -u | xargs) == \
        "Files: * License: Expat" ]] || fail "$package: the copyright file names more than the Expat licence"
done
# gzip -9n: no name, no time stamp, maximum compression (header bytes 3-8).
for file in "$root/usr/share/man/man1/caesar.1.gz" "$root/usr/share/doc/caesar/changelog.gz"; do
    [[ $(od -An -tx1 -j3 -N6 "$file" | tr -d ' \n') == "000000000002" ]] ||
        fail "$file is not compressed with gzip -9n"
done
zcat "$root/usr/share/doc/caesar/changelog.gz" | head -1 | grep -qF "caesar ($version)" ||
    fail "the changelog has no entry for $version"

# --- lintian and hardening --------------------------------------------------------------
lintian_output=$(lintian --pedantic --display-info --fail-on error,warning "${debs[@]}" 2>"$work/lintian.log") ||
    { echo "$lintian_output" >&2; cat "$work/lintian.log" >&2; fail "lintian reports errors or warnings"; }
if [[ -n $lintian_output ]]; then
    printf 'lintian, informational tags only:\n%s\n' "$lintian_output"
fi
! grep -F hardening- <<<"$lintian_output" >&2 || fail "lintian finds hardening missing"
readelf -h "$root/usr/bin/caesar" | grep -qE '^ *Type: *DYN' || fail "the packaged caesar is not PIE"
# The library is in a directory the loader searches: no run path, as
# Debian's policy asks.
! readelf -d "$root/usr/bin/caesar" | grep -E 'RPATH|RUNPATH' >&2 || fail "the packaged caesar has a run path"
[[ $(dpkg-deb --info "${debs[0]}" symbols) == "$(cat "$source_dir/debian/$library_package.symbols")" ]] ||
    fail "$library_package does not carry debian/$library_package.symbols"
hardened=("$root/usr/bin/caesar" "$root$libdir/libcaesar.so.$version")
if $python_package; then
    hardened+=("$root$extension")
fi
for object in "${hardened[@]}"; do
    readelf -d "$object" | grep -qE 'FLAGS.*\bNOW\b' || fail "$object is not linked with -z now"
    readelf -lW "$object" | grep -q GNU_RELRO || fail "$object has no RELRO segment"
done

# --- caesar.pc under /usr: plain system directories ---------------------------------------
pc_file=$root$libdir/pkgconfig/caesar.pc
pc() { PKG_CONFIG_PATH=${pc_file%/*} pkg-config "$@"; }
[[ $(pc --variable=libdir caesar) == "$libdir" && $(pc --variable=includedir caesar) == /usr/include ]] ||
    fail "caesar.pc gives libdir $(pc --variable=libdir caesar), includedir $(pc --variable=includedir caesar)"
if [[ -z $toolchain ]]; then
    # Both are the system's own, so the flags name the library alone and a
    # user's own -L stays in front of the system directory.
    [[ $(pc --cflags --libs caesar | xargs) == -lcaesar ]] ||
        fail "pkg-config --cflags --libs caesar gives '$(pc --cflags --libs caesar)'"
fi

# --- a cross build: objects for the target, the command runs there ----------------------
if [[ -n $toolchain ]]; then
    [[ $libdir == "/usr/lib/$multiarch" ]] || fail "the library is in $libdir, not /usr/lib/$multiarch"
    for object in "$root$libdir/libcaesar.so.$version" "$root/usr/bin/caesar"; do
        readelf -h "$object" | grep -qE "^ *Machine: *$machine\$" ||
            fail "$object is not for $machine: $(readelf -h "$object" | grep Machine)"
    done
    [[ $(echo 'Attack at dawn' | env LD_LIBRARY_PATH="$root$libdir" "${runner[@]}" "$root/usr/bin/caesar" -s 13) == \
        "Nggnpx ng qnja" ]] ||
        fail "the packaged caesar does not run on $processor"

    # The library packages of the target and of the build machine, installed
    # side by side into one root: dpkg refuses a shared file that differs.
    build_arch=$(dpkg --print-architecture)
    build_packages "$work/native" "$work/native-debs" \
        -DCMAKE_CXX_COMPILER="$(dpkg-architecture -qDEB_BUILD_GNU_TYPE)-g++"
    both=$work/multiarch
    mkdir -p "$both/var/lib/dpkg/info" "$both/var/lib/dpkg/updates" "$both/var/lib/dpkg/triggers"
    : >"$both/var/lib/dpkg/status"
    in_root=(dpkg --root="$both" --force-not-root)
    "${in_root[@]}" --add-architecture "$arch"
    "${in_root[@]}" --force-depends -i \
        "$work/native-debs/${library_package}_${version}_$build_arch.deb" \
        "$work/native-debs/libcaesar-dev_${version}_$build_arch.deb" \
        "$work/debs/${library_package}_${version}_$arch.deb" "$work/debs/libcaesar-dev_${version}_$arch.deb" \
        >"$work/multiarch.log" 2>&1 || { cat "$work/multiarch.log" >&2; fail "the two architectures conflict"; }
    for package in "$library_package" libcaesar-dev; do
        for architecture in "$build_arch" "$arch"; do
            [[ $(dpkg-query --root="$both" -W -f '${db:Status-Abbrev}' "$package:$architecture") == "ii " ]] ||
                fail "$package:$architecture is not installed beside the other architecture"
        done
    done
    build_multiarch=$(dpkg-architecture -qDEB_BUILD_MULTIARCH)
    for dir in "$build_multiarch" "$multiarch"; do
        [[ -f $both/usr/lib/$dir/libcaesar.so.$version && -f $both/usr/lib/$dir/pkgconfig/caesar.pc ]] ||
            fail "the root lacks the library or caesar.pc in /usr/lib/$dir"
    done

    echo "the three $arch Debian packages pass lintian, hold $machine objects, depend on" \
        "the target's runtimes, and install beside the $build_arch library packages"
    exit 0
fi

# --- reproducible: the same packages from another build directory and umask -----------
# and without SOURCE_DATE_EPOCH, which then comes from the changelog.
(umask 0002 && unset SOURCE_DATE_EPOCH &&
    build_packages "$work/elsewhere/deeper/build" "$work/debs-again" "${target_options[@]}")
for deb in "${debs[@]}"; do
    cmp "$deb" "$work/debs-again/${deb##*/}" >&2 ||
        fail "${deb##*/} differs when built in another directory, under umask 0002"
done

# --- the source package: dpkg-buildpackage over a copy of the tree ------------------------
# It builds in the tree and writes the packages beside it.
tree=$work/source/caesar
mkdir -p "$tree"
tar -C "$source_dir" --exclude=./build --exclude=./.git --exclude='./obj-*' -cf - . | tar -C "$tree" -xf -
(cd "$tree" && unset SOURCE_DATE_EPOCH && DEB_BUILD_OPTIONS=parallel=2 \
    dpkg-buildpackage -b -us -uc >"$work/dpkg-buildpackage.log" 2>&1) ||
    { tail -50 "$work/dpkg-buildpackage.log" >&2; fail "dpkg-buildpackage -b"; }
changes=$work/source/caesar_${version}_$arch.changes
dh_debs=()
for package in "${packages[@]}" "$library_package-dbgsym" caesar-dbgsym; do
    dh_debs+=("$work/source/${package}_${version}_$arch.deb")
    [[ -f ${dh_debs[-1]} ]] || fail "dpkg-buildpackage made no ${dh_debs[-1]##*/}: $(ls "$work/source")"
done
lintian_output=$(lintian --pedantic --display-info --fail-on error,warning,info,pedantic "$changes" 2>&1) ||
    { echo "$lintian_output" >&2; fail "lintian --pedantic reports tags on the source package's packages"; }
# The same files as cpack's packages, with the same control data but for the
# CMake build type's name in the file of the imported target.
# The archive's root, which only some tars write, holds nothing.
listing() { dpkg-deb -c "$1" | awk '$6 != "./" { print $1, $2, $6 }' | sed 's/CaesarTargets-[a-z]*\.cmake/CaesarTargets-CONFIG.cmake/' | sort; }
for package in "${packages[@]}"; do
    diff <(listing "$work/debs/${package}_${version}_$arch.deb") \
        <(listing "$work/source/${package}_${version}_$arch.deb") >&2 ||
        fail "$package: dpkg-buildpackage and cpack give other files"
    fields=(Section Priority Maintainer Multi-Arch Description)
    # dh_python3 gives the Python package's dependencies on Python.
    if [[ $package == python3-caesar ]]; then
        fields+=(Depends)
    fi
    for field in "${fields[@]}"; do
        [[ $(dpkg-deb --field "$work/source/${package}_${version}_$arch.deb" "$field" | tr ',' '\n' | sed 's/^ //' | sort) == \
            "$(field "$package" "$field" | tr ',' '\n' | sed 's/^ //' | sort)" ]] ||
            fail "$package: dpkg-buildpackage and cpack give another $field:" \
                "$(dpkg-deb --field "$work/source/${package}_${version}_$arch.deb" "$field") and $(field "$package" "$field")"
    done
done
dh_root=$work/dh-root
dpkg -x "$work/source/caesar_${version}_$arch.deb" "$dh_root"
! readelf -d "$dh_root/usr/bin/caesar" | grep -E 'RPATH|RUNPATH' >&2 || fail "dpkg-buildpackage's caesar has a run path"
[[ $(dpkg-deb --info "${dh_debs[0]}" symbols) == "$(cat "$source_dir/debian/$library_package.symbols")" ]] ||
    fail "dpkg-buildpackage's $library_package does not carry debian/$library_package.symbols"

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

# shellcheck disable=SC2046
"$cxx" -std=c++11 -Wall -Wextra -Werror "$source_dir/tests/cxx11_host.cpp" -o "$work/pc_host" \
    "${compile_flags[@]}" $(PKG_CONFIG_PATH=${stage:+${pc_file%/*}} pkg-config --cflags --libs caesar) ||
    fail "pkg-config host: build"
"${run_env[@]}" "$work/pc_host" || fail "pkg-config host: run"

"$cmake" -S "$source_dir/tests/consumer" -B "$work/consumer" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$stage/usr" >"$work/consumer.log" 2>&1 ||
    { cat "$work/consumer.log" >&2; fail "find_package host: configure"; }
"$cmake" --build "$work/consumer" >>"$work/consumer.log" 2>&1 ||
    { cat "$work/consumer.log" >&2; fail "find_package host: build"; }
grep -qF "Caesar_DIR:PATH=$stage$libdir/cmake/Caesar" "$work/consumer/CMakeCache.txt" ||
    fail "find_package did not find the packaged CMake package"
[[ $("${run_env[@]}" "$work/consumer/consumer") == "Nggnpx ng qnja" ]] || fail "find_package host: run"

# The command finds the library where the loader looks, or where it is told.
[[ $(echo 'Attack at dawn' | "${run_env[@]}" "$stage/usr/bin/caesar" -s 13) == "Nggnpx ng qnja" ]] ||
    fail "the packaged caesar does not run"

# Debian's python3 imports the package from dist-packages, the library beside.
if $python_package; then
    python_env=("${run_env[@]}")
    if [[ -n $stage ]]; then
        python_env=(env LD_LIBRARY_PATH="$root$libdir" PYTHONPATH="$root/usr/lib/python3/dist-packages")
    fi
    [[ $(cd "$work" && "${python_env[@]}" /usr/bin/python3 -c '
import caesar
assert caesar.__file__.startswith("'"$stage"'/usr/lib/python3/dist-packages/caesar/"), caesar.__file__
found = caesar.crack(caesar.encode("Attack at dawn, the ship sails", 13), language="auto")
print(caesar.encode("Attack at dawn", 13), found.shift, found.language, found.text)') == \
        "Nggnpx ng qnja 13 en Attack at dawn, the ship sails" ]] || fail "the packaged Python package does not run"
fi

echo "the ${#packages[@]} Debian packages pass lintian, install, and serve every kind of host"
