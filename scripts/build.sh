#!/usr/bin/env bash
# Installs the dependencies and builds everything into build/ (binaries in build/bin/).
# RUVEX_WERROR=ON makes every compiler warning an error.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRUVEX_WERROR="${RUVEX_WERROR:-OFF}" >/dev/null
cmake --build build -j "$(nproc)"
