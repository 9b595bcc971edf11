#!/usr/bin/env bash
# Fails when a source folder includes a layer it may not use: gameplay folders include the engine layer and
# the gameplay folders they link (src/CMakeLists.txt) only, never backends/; the engine layer includes no
# gameplay folder and no backend.
set -euo pipefail
cd "$(dirname "$0")/.."
declare -A allowed=(
  [platform]="platform"
  [player]="platform player"
  [audio]="platform audio"
  [characters]="platform characters player"
  [progress]="platform progress"
  [scripting]="platform scripting"
  [rendering]="platform rendering"
)
status=0
for folder in "${!allowed[@]}"; do
  while IFS= read -r line; do
    file=${line%%:*}
    inc=$(sed -E 's/.*#include "([a-z_]+)\/.*/\1/' <<<"$line")
    if [[ " ${allowed[$folder]} " != *" $inc "* ]]; then
      echo "layer violation: $file includes $inc/ (src/$folder may use: ${allowed[$folder]})"
      status=1
    fi
  done < <(grep -rnE '^#include "[a-z_]+/' "src/$folder" --include='*.h' --include='*.cpp' || true)
done
# Engine-layer public headers hold no third-party header but GLM (json_util.h and level_internal.h are the
# layer's own internals, included by its sources only).
while IFS= read -r line; do
  case "$line" in src/platform/json_util.h:* | src/platform/level_internal.h:*) continue ;; esac
  echo "platform header includes a third-party header: $line"
  status=1
done < <(grep -nE '^#include <(nlohmann|SDL|GL|GLES|EGL|AL|sndfile|bullet|Bullet|Recast|Detour|sqlite|btBullet|tiny_gltf|stb_|imgui|CLI)' src/platform/*.h || true)
for f in $(grep -rlE '#include "platform/(json_util|level_internal)\.h"' src --include='*.cpp' --include='*.h' | grep -v '^src/platform/' || true); do
  echo "$f includes an engine-layer internal header"
  status=1
done
exit $status
