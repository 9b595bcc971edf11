#!/usr/bin/env bash
# Fails when a C or C++ file of the repository is not as clang-format leaves it. The formatter's major
# version is pinned (scripts/setup.sh installs it): another version formats some constructs differently.
#   bash scripts/check_format.sh          check
#   bash scripts/check_format.sh --fix    format the files in place
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh format
formatter=$(sed -n 's/^format=(\(clang-format-[0-9]*\))$/\1/p' scripts/setup.sh)
[ -n "$formatter" ] || { echo "check_format.sh: no pinned formatter in scripts/setup.sh" >&2; exit 2; }
if [ "${1:-}" = --fix ]; then
  git ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 "$formatter" -i
  exit
fi
git ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 "$formatter" --dry-run -Werror
echo "formatting: $(git ls-files '*.cpp' '*.h' '*.c' | wc -l) files as $formatter leaves them"
