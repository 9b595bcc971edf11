#!/usr/bin/env bash
# Installs the Debian packages that a part of the work needs, only those that are missing, quietly: one
# line on the terminal, apt's and dpkg's own output in build/setup.log (its end shown when the install fails).
#   bash scripts/setup.sh [PART...]     (default: build)
# Parts:
#   build   the game, its tests and benchmarks, the windowed-run tests' virtual display, the sound scripts
#   format  the formatter whose output the formatting check expects (its major version is pinned below)
#   fonts   what scripts/make_fonts.sh subsets the content's fonts from (the game itself reads only content/)
#   fuzz    the fuzzing compiler and its sanitizer and libFuzzer runtimes (the fuzz preset names clang-16)
#   arm64   the cross compiler, the user-mode emulator and the arm64 builds of the libraries the build links,
#           next to the amd64 ones (multiarch)
# Every part a script needs is asked for by that script itself, so a fresh machine needs nothing by hand.
set -euo pipefail
cd "$(dirname "$0")/.."


build=(g++ cmake ninja-build pkg-config libbullet-dev librecast-dev nlohmann-json3-dev libglm-dev
       libsqlite3-dev libgtest-dev libgmock-dev libbenchmark-dev libbullet3.24 librecast1
       # window, input, renderer (GLES 3 through EGL/Mesa, offscreen too), meshes, images, fonts, inspector
       libsdl2-dev libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libtinygltf-dev libstb-dev libimgui-dev
       # a virtual display, for the tests of a windowed run
       xvfb xauth
       # sound: OpenAL Soft with EFX, clip decoding, the content's sound scripts
       libopenal-dev libsndfile1-dev sox libsox-fmt-all espeak-ng vorbis-tools
       # command line
       libcli11-dev
       # the tests' own tools: what a run opens (strace), the package's dependencies and stripping
       strace dpkg-dev binutils
       # the runtime libraries the game loads, by name (the -dev packages bring them, but say so)
       libsdl2-2.0-0 libopenal1 libsndfile1 libstb0 libogg0 libvorbis0a libvorbisenc2 libflac12 libopus0
       libmpg123-0 libmp3lame0 libsamplerate0 libpulse0 libasyncns0 libsndio7.0 libdecor-0-0
       libwayland-cursor0 libwayland-egl1)
# The formatting check runs this exact major version (scripts/check_format.sh reads it here): another one
# formats some constructs differently and would fail code it never saw.
format=(clang-format-14)
# The fuzz preset names clang-16; its sanitizer and libFuzzer runtimes, and the archiver CMake finds beside it.
fuzz=(clang-16 libclang-rt-16-dev llvm-16)
fonts=(fonttools fonts-dejavu-core fonts-wqy-microhei)
arm64_tools=(g++-aarch64-linux-gnu gcc-aarch64-linux-gnu binutils-aarch64-linux-gnu qemu-user)
# Header-only libraries (GLM, nlohmann-json, CLI11) are architecture-independent: the native copies serve
# both builds.
arm64_libraries=(
  # physics, navigation, preferences, tests, benchmarks
  libbullet-dev libbullet3.24 librecast-dev librecast1 libsqlite3-dev libgtest-dev libgmock-dev libbenchmark-dev
  # window, input, renderer (GLES 3 through EGL/Mesa), meshes, images, inspector
  libsdl2-dev libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libtinygltf-dev libstb-dev libimgui-dev
  # sound
  libopenal-dev libsndfile1-dev)

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

parts=("$@")
[ ${#parts[@]} -gt 0 ] || parts=(build)
missing=()
foreign=false
for part in "${parts[@]}"; do
  case "$part" in
    build) for p in "${build[@]}"; do installed "$p" || missing+=("$p"); done ;;
    format) for p in "${format[@]}"; do installed "$p" || missing+=("$p"); done ;;
    fuzz) for p in "${fuzz[@]}"; do installed "$p" || missing+=("$p"); done ;;
    fonts) for p in "${fonts[@]}"; do installed "$p" || missing+=("$p"); done ;;
    arm64)
      for p in "${build[@]}" "${arm64_tools[@]}"; do installed "$p" || missing+=("$p"); done
      for p in "${arm64_libraries[@]}"; do
        installed "$p:arm64" || { missing+=("$p:arm64"); foreign=true; }
      done ;;
    *) echo "setup.sh: unknown part \"$part\" (build, format, fonts, fuzz, arm64)" >&2; exit 2 ;;
  esac
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
mkdir -p build
log=build/setup.log
printf 'installing %d packages (%s; log in %s) ... ' "${#missing[@]}" "${parts[*]}" "$log"
start=$(date +%s)
{
  echo "=== $(date -u '+%F %T') installing: ${missing[*]}"
  # Multiarch libraries must carry the same version for both architectures, so apt may first upgrade some
  # installed amd64 packages (libc6 and the like) to the version the archive holds for arm64.
  if $foreign && ! dpkg --print-foreign-architectures | grep -qx arm64; then
    "${sudo_cmd[@]}" dpkg --add-architecture arm64
  fi
  "${sudo_cmd[@]}" apt-get update -q &&
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends \
      -o Dpkg::Use-Pty=0 "${missing[@]}"
} >>"$log" 2>&1 || {
  echo "failed"
  echo "--- last lines of $log ---" >&2
  tail -n 30 "$log" >&2
  exit 1
}
echo "done in $(( $(date +%s) - start )) s"
