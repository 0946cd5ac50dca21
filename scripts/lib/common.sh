# shellcheck shell=bash
# Shared by the scripts: the Debian packages the project needs, and the build.

QUENBY_PACKAGES=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-base-private-dev libgl-dev qt6-translations-l10n
    libcurl4-openssl-dev libcpp-httplib-dev libzip-dev libsqlite3-dev nlohmann-json3-dev libsodium-dev libmicrohttpd-dev
    libstemmer-dev libhyphen-dev hyphen-fr espeak-ng
    libpq-dev postgresql haproxy
    libgtest-dev libbenchmark-dev
    fonts-liberation fonts-dejavu-core
    zip desktop-file-utils appstream libxml2-dev zlib1g-dev
    xvfb xauth xdotool shellcheck
    libreoffice-calc-nogui chromium
)

# Installs whatever of QUENBY_PACKAGES (and the extra names given) is missing.
ensure_packages() {
    local missing=()
    local pkg
    for pkg in "${QUENBY_PACKAGES[@]}" "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing missing packages: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

build_jobs() { nproc 2>/dev/null || echo 2; }

# Configures and builds the tree of a preset of CMakePresets.json: build_preset NAME [cmake options...]
build_preset() {
    local preset=$1
    shift
    cmake --preset "$preset" "$@"
    cmake --build --preset "$preset" -j"$(build_jobs)"
}

# Configures and builds a tree of its own: build_tree DIR [cmake options...]
build_tree() {
    local dir=$1
    shift
    cmake -S . -B "$dir" "$@"
    cmake --build "$dir" -j"$(build_jobs)"
}
