#!/usr/bin/env bash
# Builds the libFuzzer harnesses (clang 16, address and undefined-behaviour sanitizers; installed by
# scripts/setup.sh fuzz when missing) and runs each for
# SECONDS from the committed seed corpus (copied, so the tree's corpus stays as committed). Exits non-zero
# when a harness finds a crash, a sanitizer report, a leak or a hang; the reproducer is kept in build/fuzz.
# usage: scripts/fuzz.sh SECONDS [harness...]   (harnesses: level input prefs assets audio)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:?usage: scripts/fuzz.sh SECONDS [level|input|prefs|assets|audio]...}"
shift
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=(level input prefs assets audio)
targets=()
for h in "${harnesses[@]}"; do targets+=("fuzz_$h"); done
# build.sh installs the fuzzing compiler and its runtimes when they are missing.
JOBS="${FUZZ_BUILD_JOBS:-${JOBS:-$(nproc)}}" bash scripts/build.sh fuzz "${targets[@]}"
out=build/fuzz/runs
mkdir -p "$out"
# Leaks inside the libraries we link, each with its reason, are suppressed by tests/lsan.supp.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
status=0
for h in "${harnesses[@]}"; do
    corpus="$out/corpus-$h"
    rm -rf "$corpus"
    mkdir -p "$corpus" "$out/artifacts-$h"
    cp fuzz/corpus/"$h"/* "$corpus"/
    log="$out/$h.log"
    # Leak checks stay on; the per-input timeout catches hangs such as a blocking read.
    if build/fuzz/bin/fuzz_"$h" "$corpus" -dict=fuzz/kestrin.dict -max_total_time="$seconds" -timeout=20 \
        -rss_limit_mb=3072 -max_len=32768 -print_final_stats=1 -artifact_prefix="$out/artifacts-$h/" \
        >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
        echo "fuzz_$h: ${runs:-?} executions in ${seconds} s, no failure"
    else
        echo "fuzz_$h: FAILED (see $log and $out/artifacts-$h/)"
        tail -40 "$log"
        status=1
    fi
done
exit $status
