#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through ctest.
set -euo pipefail
TB_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$TB_ROOT/tools/deps.sh"
tb_install_deps
tb_configure "$TB_ROOT/build"
cmake --build "$TB_ROOT/build" -- -j"$(nproc)"
cd "$TB_ROOT/build"
ctest --output-on-failure -j"$(nproc)" "$@"
