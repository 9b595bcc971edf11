#!/usr/bin/env bash
# Keeps the game's output bit for bit across changes that mean to keep it: the scripted playthrough's trace and
# state dump (headless, at the default size), the same playthrough offscreen at 320x180 with its trace and a
# screenshot every 2 s of game time, and a screenshot of every shipped scene after 30 frames. Their SHA-256 sums
# are held against tests/golden/frames.sha256. A change that means to change them runs `--update` and commits
# the new sums with it.
#   bash scripts/golden.sh [--update]      (KESTRIN=path picks the executable; default build/default/bin/kestrin)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${KESTRIN:-build/default/bin/kestrin}
sums=tests/golden/frames.sha256
out=build/golden
rm -rf "$out"
mkdir -p "$out/headless" "$out/offscreen" "$out/scenes"
play=(--input content/demo/playthrough.json --seconds 40 --quiet)
"$bin" --headless "${play[@]}" --prefs "$out/headless/prefs.db" --trace "$out/headless/trace.jsonl" \
  --dump "$out/headless/dump.json" &
"$bin" --offscreen --size 320x180 "${play[@]}" --prefs "$out/offscreen/prefs.db" \
  --trace "$out/offscreen/trace.jsonl" --shots "$out/offscreen" --every 2 &
for scene in content/scenes/*.json; do
  name=$(basename "$scene" .json)
  "$bin" --offscreen --size 320x180 --frames 30 --quiet --prefs "$out/scenes/$name.db" \
    --screenshot "$out/scenes/$name.png" "$name" &
done
status=0
for job in $(jobs -p); do wait "$job" || status=1; done
if [ "$status" != 0 ]; then
  echo "golden: a run failed" >&2
  exit 1
fi
(cd "$out" && find . -name '*.png' -o -name '*.jsonl' -o -name 'dump.json' | LC_ALL=C sort | xargs sha256sum) \
  >"$out/frames.sha256"
if [ "${1:-}" = --update ]; then
  cp "$out/frames.sha256" "$sums"
  echo "golden: $(wc -l <"$sums") sums written to $sums"
  exit 0
fi
if ! diff -u "$sums" "$out/frames.sha256" >"$out/diff.txt"; then
  echo "golden: the output differs from $sums (the runs are in $out):" >&2
  grep '^[-+][0-9a-f]' "$out/diff.txt" | sed 's/^/  /' >&2
  exit 1
fi
echo "golden: all $(wc -l <"$sums") files are identical to $sums"
