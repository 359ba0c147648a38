#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it; arguments go to the game (./run.sh --help).
set -euo pipefail
TB_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$TB_ROOT/tools/deps.sh"
tb_install_deps
tb_configure "$TB_ROOT/build"
cmake --build "$TB_ROOT/build" --target tideborne -- -j"$(nproc)" >&2
exec "$TB_ROOT/build/tideborne" "$@"
