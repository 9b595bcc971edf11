#!/usr/bin/env bash
# The whole test suite, in the given preset (default: the normal build; arm64 runs under qemu-aarch64).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
bash scripts/build.sh "$preset"
ctest --preset "$preset"
