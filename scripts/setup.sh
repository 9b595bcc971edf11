#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail
packages=(g++ cmake ninja-build pkg-config libbullet-dev librecast-dev nlohmann-json3-dev libglm-dev
          libsqlite3-dev libgtest-dev libgmock-dev libbenchmark-dev libbullet3.24 librecast1
          # window, input, renderer (GLES 3 through EGL/Mesa, offscreen too), meshes, images, fonts, inspector
          libsdl2-dev libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libtinygltf-dev libstb-dev libimgui-dev
          fonts-dejavu-core fonts-wqy-microhei
          # a virtual display, for the tests of a windowed run
          xvfb xauth
          # sound: OpenAL Soft with EFX, clip decoding, the content's sound scripts
          libopenal-dev libsndfile1-dev sox libsox-fmt-all espeak-ng vorbis-tools
          # command line
          libcli11-dev
          # the runtime libraries the game loads, by name (the -dev packages bring them, but say so)
          libsdl2-2.0-0 libopenal1 libsndfile1 libstb0 libogg0 libvorbis0a libvorbisenc2 libflac12 libopus0
          libmpg123-0 libmp3lame0 libsamplerate0 libpulse0 libasyncns0 libsndio7.0 libdecor-0-0
          libwayland-cursor0 libwayland-egl1)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
