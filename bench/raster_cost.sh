#!/usr/bin/env bash
# What the rasteriser costs the CPU per frame: a scene played offscreen minus the same frames played
# headless, as process CPU time (user + system), for this build and a reference build run alternately.
#
#   bash bench/raster_cost.sh [RUNS] [FRAMES]
#
# RUNS (default 3) pairs of runs, FRAMES (default 30) frames each. The environment sets BASE, the reference
# build's kestrin (e.g. built from an earlier commit in a worktree of its own), and may set NEW (default this
# tree's build/default), SCENE (default
# Facility), SIZE (default 1280x720) and LP_NUM_THREADS (default 1: one rasteriser thread, which a shared
# machine disturbs least). Every run starts from a fresh preferences file, so it plays the default quality
# level. Prints each run, the medians and the ratio new / base of the medians.
set -euo pipefail

runs=${1:-3}
frames=${2:-30}
here=$(cd "$(dirname "$0")/.." && pwd)
NEW=${NEW:-$here/build/default/bin/kestrin}
BASE=${BASE:?raster_cost: set BASE to the kestrin of a reference build}
SCENE=${SCENE:-Facility}
SIZE=${SIZE:-1280x720}
export LP_NUM_THREADS=${LP_NUM_THREADS:-1}

for b in "$NEW" "$BASE"; do
    [[ -x $b ]] || { echo "raster_cost: no kestrin binary at $b" >&2; exit 2; }
done
[[ $runs =~ ^[1-9][0-9]*$ && $frames =~ ^[1-9][0-9]*$ ]] || {
    echo "raster_cost: RUNS and FRAMES are whole numbers above 0" >&2
    exit 2
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Seconds of CPU (user + system) one run of the binary takes in a mode.
cpu() {
    local bin=$1 mode=$2 prefs=$work/prefs.db
    rm -f "$prefs"
    local args=(--headless)
    [[ $mode == offscreen ]] && args=(--offscreen --size "$SIZE")
    /usr/bin/time -f "%U %S" -o "$work/time" "$bin" "${args[@]}" --frames "$frames" --quiet \
        --prefs "$prefs" "$SCENE" >/dev/null 2>"$work/err" || {
        echo "raster_cost: $bin $mode failed:" >&2
        cat "$work/err" >&2
        exit 1
    }
    awk '{ printf "%.3f", $1 + $2 }' "$work/time"
}

# Milliseconds of rasteriser CPU per frame: offscreen minus headless.
per_frame() {
    local off head
    off=$(cpu "$1" offscreen)
    head=$(cpu "$1" headless)
    awk -v o="$off" -v h="$head" -v n="$frames" 'BEGIN { printf "%.1f", (o - h) * 1000 / n }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "$SCENE at $SIZE, $frames frames a run, LP_NUM_THREADS=$LP_NUM_THREADS"
echo "new:  $NEW"
echo "base: $BASE"
: >"$work/new"
: >"$work/base"
for ((i = 1; i <= runs; ++i)); do
    # Alternate which goes first, so a drift in the machine's load falls on both.
    if ((i % 2)); then order=(new base); else order=(base new); fi
    for which in "${order[@]}"; do
        bin=$NEW
        [[ $which == base ]] && bin=$BASE
        ms=$(per_frame "$bin")
        echo "$ms" >>"$work/$which"
        echo "run $i $which: $ms ms of CPU per frame"
    done
done
new=$(median <"$work/new")
base=$(median <"$work/base")
echo "median new:  $new ms per frame"
echo "median base: $base ms per frame"
awk -v n="$new" -v b="$base" 'BEGIN { if (b > 0) printf "ratio new / base: %.3f\n", n / b }'
