#!/usr/bin/env bash
# Instructions a frame of generated crowds, counted by callgrind, with and without Bullet and Detour.
# Each crowd is run headless twice (FRAMES and 2 x FRAMES frames) and the two counts are subtracted, so
# start-up and the load drop out and what remains is FRAMES steady frames after FRAMES frames of play.
# usage: scripts/profile_crowd.sh [FRAMES] [CHARACTERS...]   (defaults: 300 frames; 10 60 100 1000)
# Needs valgrind and python3.
set -euo pipefail
cd "$(dirname "$0")/.."
frames="${1:-300}"
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10 60 100 1000)
# KESTRIN_BIN: another build's bin folder (to compare two builds).
bin="${KESTRIN_BIN:-build/default/bin}"
exe="$bin/kestrin"
gen="$bin/make_crowd_scene"
[ -x "$exe" ] && [ -x "$gen" ] || bash scripts/build.sh default >/dev/null
command -v valgrind >/dev/null || { echo "profile_crowd: valgrind is not installed" >&2; exit 1; }
work="$(mktemp -d /tmp/kestrin-crowd.XXXXXX)"
trap 'rm -rf "$work"' EXIT

# Self cost by object file of a callgrind output: the lines under "ob=" without the call lines' costs.
by_object() {
    python3 - "$1" <<'PY'
import re, sys
names, cur, skip, cost = {}, None, False, {}
for line in open(sys.argv[1]):
    if line[:1].isdigit() or line[:1] in "+-*":
        if skip:
            skip = False
        else:
            parts = line.split()
            if len(parts) > 1:
                cost[cur] = cost.get(cur, 0) + int(parts[1])
        continue
    if line.startswith(("ob=", "cob=")):
        m = re.match(r"c?ob=\((\d+)\)(?: (.*))?", line.strip())
        if m.group(2) is not None:
            names[m.group(1)] = m.group(2)
        if line.startswith("ob="):
            cur = names[m.group(1)]
    elif line.startswith("calls="):
        skip = True
for k, v in cost.items():
    print(v, k)
PY
}

printf "%10s %14s %14s %14s %12s %12s\n" characters "all/frame" "outside/frame" "libs/frame" "outside/char" "all/char"
for n in "${sizes[@]}"; do
    "$gen" "$work/Crowd$n.json" "$n" >/dev/null
    for f in "$frames" "$((2 * frames))"; do
        valgrind --tool=callgrind --callgrind-out-file="$work/cg.$n.$f" "$exe" --headless --quiet \
            --frames "$f" --prefs "$work/prefs$n.$f.db" "$work/Crowd$n.json" >/dev/null 2>&1
        by_object "$work/cg.$n.$f" >"$work/ob.$n.$f"
    done
    python3 - "$work/ob.$n.$frames" "$work/ob.$n.$((2 * frames))" "$frames" "$n" <<'PY'
import re, sys
def load(p):
    d = {}
    for line in open(p):
        v, k = line.split(" ", 1)
        d[k.strip()] = int(v)
    return d
a, b, frames, n = load(sys.argv[1]), load(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4])
lib = re.compile(r"Bullet|LinearMath|Detour|Recast")
total = sum(b.get(k, 0) - a.get(k, 0) for k in b) / frames
libs = sum(b.get(k, 0) - a.get(k, 0) for k in b if lib.search(k)) / frames
print(f"{n:10d} {total:14,.0f} {total - libs:14,.0f} {libs:14,.0f} {(total - libs) / n:12,.0f} {total / n:12,.0f}")
PY
done
