#!/usr/bin/env bash
# Makes the interface's fonts under content/fonts/ from Debian's free fonts, subset to what the game shows:
#   latin.ttf  DejaVu Sans: Basic Latin, Latin-1, Latin Extended-A, Cyrillic, common punctuation, the
#              geometric shapes (the dropdown arrows the interface draws itself), and every
#              other character the content's texts use that it has
#   cjk.ttf    WenQuanYi Micro Hei: CJK punctuation, the kana, full-width forms, and the Chinese and Japanese
#              characters the content's texts use
# The characters are gathered from every JSON file under the content folder (its strings and keys), so a
# text added to a level needs this script run again; the outputs are committed and the build never runs it.
#
# Needs (at font-making time only, never at run time; scripts/setup.sh fonts installs them): fonttools
# (pyftsubset), fonts-dejavu-core (DejaVuSans.ttf) and fonts-wqy-microhei (wqy-microhei.ttc).
#
# Usage: scripts/make_fonts.sh [CONTENT_DIR]
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
CONTENT="${1:-$ROOT/content}"
OUT="$CONTENT/fonts"
DEJAVU=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
WQY=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT

bash "$ROOT/scripts/setup.sh" fonts
command -v pyftsubset >/dev/null || { echo "make_fonts: pyftsubset (fonttools) is needed" >&2; exit 1; }
for f in "$DEJAVU" "$WQY"; do
    [[ -f "$f" ]] || { echo "make_fonts: $f is needed (fonts-dejavu-core, fonts-wqy-microhei)" >&2; exit 1; }
done
mkdir -p "$OUT"

# Every character of every string in the content's JSON, one code point a line in hex, sorted.
python3 - "$CONTENT" > "$TMP/used.txt" <<'PY'
import json, pathlib, sys
chars = set()
def walk(v):
    if isinstance(v, str):
        chars.update(v)
    elif isinstance(v, list):
        for x in v: walk(x)
    elif isinstance(v, dict):
        for k, x in v.items():
            chars.update(k)
            walk(x)
for p in sorted(pathlib.Path(sys.argv[1]).rglob("*.json")):
    try:
        walk(json.loads(p.read_text(encoding="utf-8")))
    except (ValueError, UnicodeDecodeError):
        pass  # a broken file is the content check's to report
for c in sorted(chars):
    if ord(c) >= 0x20:
        print("%04X" % ord(c))
PY

LATIN="U+0020-007E,U+00A0-017F,U+0400-045F,U+0490-0491,U+2010-2027,U+2030-203A,U+20AC,U+2122,U+2190-2193,U+25A0-25FF,U+FFFD"
CJK="U+3000-303F,U+3040-309F,U+30A0-30FF,U+FF00-FFEF"
USED="$(paste -sd, "$TMP/used.txt" | sed 's/\([0-9A-F]\+\)/U+\1/g')"

# No hinting and no layout but kerning: the interface reads outlines, the character map and kerning only.
COMMON=(--no-hinting --desubroutinize --layout-features=kern --name-IDs='*' --name-languages=0x409
        --drop-tables+=DSIG,GSUB,MATH --notdef-outline --recalc-bounds)
pyftsubset "$DEJAVU" --unicodes="$LATIN${USED:+,$USED}" "${COMMON[@]}" --output-file="$OUT/latin.ttf"
pyftsubset "$WQY" --font-number=0 --unicodes="$CJK${USED:+,$USED}" "${COMMON[@]}" \
    --output-file="$OUT/cjk.ttf"
# The licences travel with the fonts.
cat > "$OUT/README.md" <<'TXT'
# Fonts

Made by `scripts/make_fonts.sh` from Debian's packages; run it again after adding texts to the content.

- `latin.ttf`: a subset of DejaVu Sans (fonts-dejavu-core), under the Bitstream Vera licence with the
  DejaVu changes in the public domain (free to use, change and pass on; a changed font's name may not
  contain "Bitstream" or "Vera"; /usr/share/doc/fonts-dejavu-core/copyright).
- `cjk.ttf`: a subset of WenQuanYi Micro Hei (fonts-wqy-microhei), under the Apache License 2.0 or the
  GPL 3 with the font embedding exception (/usr/share/doc/fonts-wqy-microhei/copyright).
TXT
ls -l "$OUT"
