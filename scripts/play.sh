#!/usr/bin/env bash
# The game's main job. With a display: the game's window at the Menu. Without one: the scripted playthrough
# offscreen, with a screenshot every 2 s of game time and the mix (mix.wav) under build/demo/, and its readable
# account. Builds only
# what it runs: the game and its small-shadow plugin.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh default kestrin REPlugin
mkdir -p build/demo
if [ -n "${SDL_VIDEODRIVER:-}${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${SDL_VIDEODRIVER:-}" != offscreen ] &&
   [ "${SDL_VIDEODRIVER:-}" != dummy ]; then
  exec build/default/bin/kestrin "$@"
fi
rm -f build/demo/prefs.db build/demo/prefs.db-wal build/demo/prefs.db-shm build/demo/shot_*.png
exec build/default/bin/kestrin --offscreen --seconds 40 --input content/demo/playthrough.json \
  --prefs build/demo/prefs.db --trace build/demo/trace.jsonl --dump build/demo/dump.json \
  --shots build/demo --every 2 --audio-out build/demo/mix.wav "$@"
