#!/usr/bin/env bash
# The game's main job, headless: the scripted playthrough with a readable account of what happens. Builds
# only what it runs: the game and its small-shadow plugin.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh default kestrin REPlugin
mkdir -p build/demo
rm -f build/demo/prefs.db build/demo/prefs.db-wal build/demo/prefs.db-shm
exec build/default/bin/kestrin --headless --seconds 40 --input content/demo/playthrough.json \
  --prefs build/demo/prefs.db --trace build/demo/trace.jsonl --dump build/demo/dump.json "$@"
