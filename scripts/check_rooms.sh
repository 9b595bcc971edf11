#!/usr/bin/env bash
# Fails when the engine layer's files stop standing on floors: a file (a header with its source, or a source of
# its own) that includes one which includes it back, however far round; a facility header that includes
# engine.h (facilities are handed what they use; the engine is the components' way in); a backend source that
# opens a file (the engine's assets layer reads files and hands backends plain data; the preference store is the
# one backend whose job is its file); app/run_modes.cpp naming a backend (the backend table picks them).
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
for f in src/platform/*.h src/platform/*.cpp; do
  from=$(basename "${f%.*}")
  echo "$from $from" >>"$edges"
  { grep -oE '^#include "platform/[a-z_0-9]+\.h"' "$f" || true; } | sed -E 's/.*platform\/([a-z_0-9]+)\.h"/\1/' |
    while read -r to; do
      if [ "$to" != "$from" ]; then echo "$to $from" >>"$edges"; fi
    done
done
if ! tsort "$edges" >/dev/null 2>"$edges.err"; then
  echo "src/platform: files that include each other, round a loop:"
  # tsort names each loop's files after a line of its own; one loop a line here.
  awk '/input contains a loop/ { if (l != "") print "  " l; l = ""; next }
       { sub(/^tsort: /, ""); l = (l == "" ? $0 : l " <- " $0) } END { if (l != "") print "  " l }' "$edges.err"
  status=1
fi
rm -f "$edges.err"
for h in src/platform/*.h; do
  [ "$h" = src/platform/engine.h ] && continue
  if grep -qE '^#include "platform/engine\.h"' "$h"; then
    echo "$h includes platform/engine.h"
    status=1
  fi
done
while IFS= read -r hit; do
  echo "a backend opens a file: $hit"
  status=1
done < <(grep -rnE 'std::(i|o)?fstream|fopen\(|(fs|std::filesystem)::(canonical|exists|is_regular_file|file_size|last_write_time)|stbi_load\b|stbi_load\(|stbi_write_png|SDL_RWFromFile|alutLoad' \
  src/backends --include='*.cpp' --include='*.h' | grep -v '^src/backends/sqlite/' || true)
while IFS= read -r hit; do
  echo "app/run_modes.cpp names a backend: $hit"
  status=1
done < <(grep -nE '#include "backends/|Sdl|Gl[A-Z]|MakeGl|OpenAl|ImGui|Null[A-Z][a-z]+Backend' app/run_modes.cpp || true)
exit $status
