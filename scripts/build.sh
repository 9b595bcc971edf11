#!/usr/bin/env bash
# Configures and builds one preset (default, asan, or arm64: cross-compiled, with its own set-up).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
if [ "$preset" = arm64 ]; then bash scripts/setup_arm64.sh; else bash scripts/setup.sh; fi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
