#!/usr/bin/env bash
# Installs what the arm64 build needs on a Debian 12 machine: the cross compiler, the user-mode emulator
# that runs the tests, and the arm64 builds of the libraries the build links, next to the amd64 ones
# (multiarch). Only what is missing is installed.
#
# Multiarch libraries must carry the same version for both architectures, so apt may first upgrade some
# installed amd64 packages (libc6 and the like) to the version the archive holds for arm64.
# Header-only libraries (GLM, nlohmann-json, CLI11) are architecture-independent: the native set-up's
# copies serve both builds.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

tools=(g++-aarch64-linux-gnu qemu-user)
libraries=(
  # physics, navigation, preferences, tests, benchmarks
  libbullet-dev libbullet3.24 librecast-dev librecast1 libsqlite3-dev libgtest-dev libgmock-dev libbenchmark-dev
  # window, input, renderer (GLES 3 through EGL/Mesa), meshes, images, inspector
  libsdl2-dev libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libtinygltf-dev libstb-dev libimgui-dev
  # sound
  libopenal-dev libsndfile1-dev)

sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

missing=()
for p in "${tools[@]}"; do installed "$p" || missing+=("$p"); done
for p in "${libraries[@]}"; do installed "$p:arm64" || missing+=("$p:arm64"); done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  $sudo_cmd dpkg --add-architecture arm64
fi
$sudo_cmd apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
