#!/usr/bin/env bash
# Configures and builds one preset (default, asan, tsan, fuzz, or arm64: cross-compiled), after installing
# what that preset needs (scripts/setup.sh),
# quietly: one progress line, the whole build log in
# build/<preset>/build.log, shown when the build fails.
#   bash scripts/build.sh [PRESET] [TARGET...]     every target unless some are named
#   JOBS=N     parallel build jobs (default: every processor)
#   VERBOSE=1  show the build as it goes instead of the progress line
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
shift || true
jobs="${JOBS:-$(nproc)}"
case "$jobs" in
  ''|*[!0-9]*|0) echo "build.sh: JOBS must be a whole number above 0 (got \"$jobs\")" >&2; exit 2 ;;
esac
case "$preset" in
  arm64) bash scripts/setup.sh arm64 ;;
  fuzz) bash scripts/setup.sh build fuzz ;;
  *) bash scripts/setup.sh build ;;
esac
mkdir -p "build/$preset"
log="build/$preset/build.log"
targets=()
for t in "$@"; do targets+=(--target "$t"); done
what="${*:-everything}"
if [ "${VERBOSE:-0}" != 0 ]; then
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs" "${targets[@]}"
  exit
fi
start=$(date +%s)
printf 'building %s (%s preset, %s jobs; log in %s) ... ' "$what" "$preset" "$jobs" "$log"
if ! { cmake --preset "$preset" && cmake --build --preset "$preset" -j "$jobs" "${targets[@]}"; } >"$log" 2>&1; then
  echo "failed"
  # The first error is what matters; the end of the log shows where the build stopped.
  grep -n -m 20 -E "error|Error|FAILED" "$log" >&2 || true
  echo "--- last lines of $log ---" >&2
  tail -n 40 "$log" >&2
  exit 1
fi
echo "done in $(( $(date +%s) - start )) s"
