#!/usr/bin/env bash
# The whole test suite, in the given preset (default: the normal build).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
bash scripts/build.sh "$preset"
ctest --preset "$preset"
