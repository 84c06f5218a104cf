#!/bin/bash
# pip's install of the package from a copy of the tree, as a user makes it
# on a machine with Debian's packages and no network: into a virtual
# environment that sees Debian's own modules (setuptools' wheel, pytest),
#   python3 -m venv --system-site-packages VENV
#   VENV/bin/pip install --no-build-isolation .
# then the package's whole suite against the installed package.
#   pip_install_test.sh SOURCE_DIR PYTHON CAESAR_COMMAND
set -euo pipefail

source_dir=$1 python=$2 command=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

tree=$work/caesar
mkdir -p "$tree"
tar -C "$source_dir" --exclude=./build --exclude=./.git --exclude='./obj-*' --exclude='*.egg-info' -cf - . |
    tar -C "$tree" -xf -
"$python" -m venv --system-site-packages "$work/venv"
(cd "$tree" && PIP_NO_INDEX=1 PIP_NO_CACHE_DIR=1 "$work/venv/bin/pip" install --no-build-isolation . \
    >"$work/pip.log" 2>&1) || { cat "$work/pip.log" >&2; fail "pip install --no-build-isolation ."; }

# From anywhere but the tree, the venv's package is the one imported.
cd "$work"
installed=$("$work/venv/bin/python" -c 'import caesar; print(caesar.__file__)')
[[ $installed == "$work/venv/lib/"*"/site-packages/caesar/__init__.py" ]] ||
    fail "the venv imports caesar from $installed"
CAESAR_COMMAND=$command PYTHONDONTWRITEBYTECODE=1 "$work/venv/bin/python" -m pytest -q -p no:cacheprovider \
    "$source_dir/python/tests" || fail "the suite against pip's install"
echo "pip installs the package into a virtual environment, offline, and the suite passes against it"
