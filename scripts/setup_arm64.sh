#!/usr/bin/env bash
# Installs what the arm64 build needs on a Debian 12 machine (the cross compiler, the user-mode emulator
# that runs the tests, and the arm64 builds of the libraries the build links): the arm64 part of setup.sh.
set -euo pipefail
exec bash "$(dirname "$0")/setup.sh" arm64
