# Sourced by run.sh and test.sh: installs what is missing from Debian's packages (Debian 12).
TB_PACKAGES="g++ cmake ninja-build pkg-config ca-certificates
 libsdl2-dev libepoxy-dev libgl1-mesa-dri libbullet-dev librecast-dev libopenal-dev
 libfreetype-dev libharfbuzz-dev libfontconfig-dev fonts-dejavu-core fonts-wqy-microhei fonts-thai-tlwg
 libglm-dev nlohmann-json3-dev libpugixml-dev nettle-dev libcurl4-openssl-dev libcpp-httplib-dev
 libpng-dev libnotify-dev libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth"

tb_install_deps() {
    local missing=""
    for p in $TB_PACKAGES; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing="$missing $p"
        fi
    done
    [ -z "$missing" ] && return 0
    echo "Installing:$missing"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then sudo="sudo"; else
            echo "These Debian packages are missing and I am not root:$missing" >&2
            return 1
        fi
    fi
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -q || return 1
    # shellcheck disable=SC2086
    $sudo apt-get install -y -q --no-install-recommends $missing || return 1
}

tb_configure() {  # tb_configure BUILD_DIR [cmake args...]
    local dir="$1"; shift
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        cmake -S "$TB_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" || return 1
    fi
}
