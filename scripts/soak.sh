#!/usr/bin/env bash
# A long run: the playthrough headless, its in-level part repeated for as long as asked, in one process.
# Prints the resident memory at the start, every minute and at the end, so that growth shows.
# usage: scripts/soak.sh MINUTES [preset]
set -euo pipefail
cd "$(dirname "$0")/.."
minutes="${1:?usage: scripts/soak.sh MINUTES [preset]}"
preset="${2:-default}"
exe="build/$preset/bin/kestrin"
[ -x "$exe" ] || bash scripts/build.sh "$preset" >/dev/null
work="$(mktemp -d /tmp/kestrin-soak.XXXXXX)"
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
# The playthrough, then walks through the level again and again (each pass 20 s of game time; 500 passes,
# after which the level runs on by itself: enemies, sounds and timers).
python3 - "$work/input.json" <<'PY'
import json, sys
steps = json.load(open("content/demo/playthrough.json"))["steps"]
for k in range(500):
    t = 40 + 20 * k
    steps.append({"from": t, "to": t + 6, "keys": ["w"]})
    steps.append({"from": t + 6, "to": t + 13, "keys": ["s", "left shift"]})
    steps.append({"from": t + 2, "to": t + 3, "mouse": [3, 0]})
json.dump({"steps": steps}, open(sys.argv[1], "w"))
PY
"$exe" --headless --frames 1000000000 --prefs "$work/prefs.db" --trace "$work/trace.jsonl" \
    --input "$work/input.json" Menu >"$work/account.txt" 2>&1 &
pid=$!
rss() { awk '/VmRSS/ {print $2}' "/proc/$pid/status"; }
sleep 5 # past start-up and the first scene loads
start=$(rss)
echo "soak: start VmRSS ${start} kB"
for ((m = 1; m <= minutes; m++)); do
    for ((s = 0; s < 60; s++)); do
        kill -0 "$pid" 2>/dev/null || { echo "soak: the run ended early"; tail -5 "$work/account.txt"; exit 1; }
        sleep 1
    done
    echo "soak: minute $m VmRSS $(rss) kB, frame $(tail -1 "$work/trace.jsonl" | sed 's/.*"frame":\([0-9]*\).*/\1/')"
done
end=$(rss)
loads=$(grep -c '"scene_activated"' "$work/trace.jsonl" || true)
echo "soak: end VmRSS ${end} kB after ${minutes} min (growth $((end - start)) kB; ${loads} scene activations)"
