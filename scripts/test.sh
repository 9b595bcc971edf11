#!/usr/bin/env bash
# The whole test suite, in the given preset (default: the normal build; asan, tsan; arm64 runs under
# qemu-aarch64), quietly: one progress line while the tests run, then each failure with its output, then
# ctest's summary. The whole ctest log is in build/<preset>/test.log.
#   bash scripts/test.sh [PRESET] [CTEST_ARGS...]     e.g. bash scripts/test.sh default -R Prefs
#   JOBS=N     parallel build jobs and parallel tests (default: every processor)
#   VERBOSE=1  ctest's own output as it goes
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
shift || true
bash scripts/build.sh "$preset"
jobs="${JOBS:-$(nproc)}"
log="build/$preset/test.log"
if [ "${VERBOSE:-0}" != 0 ]; then
  exec ctest --preset "$preset" -j "$jobs" "$@"
fi
start=$(date +%s)
printf 'testing (%s preset, %s at a time; log in %s) ... ' "$preset" "$jobs" "$log"
status=0
ctest --preset "$preset" -j "$jobs" "$@" >"$log" 2>&1 || status=$?
echo "done in $(( $(date +%s) - start )) s"
# ctest pads each result line with dots to its longest test name; the failures keep their output (the
# lines after a failed result up to the next test's line), the rest is summed up by ctest's last lines.
awk '
  function squeeze(line) { gsub(/ \.\.\.\.+ /, " ", line); gsub(/\.\.\.\.+/, " ", line); return line }
  /^ *Start +[0-9]+: / { showing = 0; next }
  /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
    showing = ($0 !~ / Passed / && $0 !~ /Skipped|Not Run.*Disabled/)
    if (showing) print squeeze($0)
    next
  }
  /^[0-9]+% tests passed/ { summary = 1 }
  summary { print squeeze($0); next }
  showing { print }
' "$log"
exit $status
