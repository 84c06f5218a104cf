# Shared by the scripts: package installation and build settings.

# Number of parallel jobs for builds and tests.
jobs=$(nproc 2>/dev/null || echo 2)

# ensure_packages PACKAGE...: installs with apt-get whichever of the Debian
# packages are missing. Needs root (or sudo) only when something is missing.
ensure_packages() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    ((${#missing[@]} == 0)) && return 0

    local sudo=()
    if [[ $(id -u) -ne 0 ]]; then
        if ! command -v sudo >/dev/null; then
            echo "missing packages: ${missing[*]}; install them as root" >&2
            return 1
        fi
        sudo=(sudo)
    fi
    echo "installing: ${missing[*]}"
    if [[ -z ${CAESAR_APT_UPDATED:-} ]]; then
        "${sudo[@]}" apt-get update -qq || return 1
        CAESAR_APT_UPDATED=1
    fi
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq \
        "${missing[@]}" || return 1
}
