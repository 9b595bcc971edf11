#!/usr/bin/env bash
# Makes every sound clip the levels name, under content/audio/, from synthesis (sox) and speech (espeak-ng).
# The output is committed; the build never runs this. Runs are repeatable: sox's noise comes from a fixed
# seed (-R), dithering is off (-D), and the Vorbis streams get fixed serial numbers.
#
# Clips of up to 2.5 s are 16-bit PCM WAV (their lengths stay exact); longer loops are IMA ADPCM WAV to keep
# the content small; music is Ogg Vorbis. Everything is mono at 22050 Hz.
#
# Usage: scripts/make_sounds.sh [CONTENT_DIR]
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
OUT="${1:-$ROOT/content}/audio"
RATE=22050
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT

for tool in sox espeak-ng oggenc; do
    command -v "$tool" >/dev/null || { echo "make_sounds: $tool is needed" >&2; exit 1; }
done

SOX=(sox -R -D -V1)
# Each call runs in a command substitution, so the names come from mktemp rather than a counter.
tmpfile() { mktemp "$TMP/tXXXXXX.wav"; }

# synth LENGTH ARGS...: sox's synthesiser into a temp file, echoing its name.
synth() {
    local len="$1"; shift
    local f; f="$(tmpfile)"
    "${SOX[@]}" -n -r $RATE -c 1 -b 16 "$f" synth "$len" "$@"
    echo "$f"
}

# Speech: espeak-ng VOICE SPEED PITCH TEXT, resampled to mono 22050.
speak() {
    local voice="$1" speed="$2" pitch="$3" text="$4"
    local raw f; raw="$(tmpfile)"; f="$(tmpfile)"
    espeak-ng -v "$voice" -s "$speed" -p "$pitch" -w "$raw" "$text"
    "${SOX[@]}" "$raw" -r $RATE -c 1 -b 16 "$f"
    echo "$f"
}

# Levelling: every clip of a kind is brought to that kind's RMS level (dBFS over the whole clip) so the
# levels' volumes, not the accidents of synthesis, set the balance; no peak goes above the ceiling (a little
# lower for ADPCM and Vorbis, whose coding errors overshoot). TRIM=DB before a clip keeps it that much under its kind.
RMS_MUSIC=-16
RMS_AMBIENCE=-18
RMS_VOICE=-14
RMS_EFFECT=-16
PEAK_CEILING=-1
PEAK_CEILING_ADPCM=-1.5
PEAK_CEILING_OGG=-2
kind_rms() {
    case "$1" in
        music/*) echo $RMS_MUSIC ;;
        audio/atmosphere/* | audio/zones/* | audio/ambient/* | audio/random/* | audio/cues/* | \
            characters/standard/patrol.wav) echo $RMS_AMBIENCE ;;
        characters/civilian/* | characters/enemy/* | characters/standard/alert.wav | scripting/decon_voice.wav)
            echo $RMS_VOICE ;;
        *) echo $RMS_EFFECT ;;
    esac
}
# level IN PATH LENGTH: echoes a file with IN's gain set for its kind. The gain is rounded to 0.01 dB so the
# measurement's last digits never change the bytes.
level() {
    local in="$1" path="$2" len="$3"
    local ceiling=$PEAK_CEILING
    awk "BEGIN{exit !($len > 2.5)}" && ceiling=$PEAK_CEILING_ADPCM
    case "$path" in *.ogg) ceiling=$PEAK_CEILING_OGG ;; esac
    local stats; stats="$("${SOX[@]}" "$in" -n stats 2>&1)"
    local rms pk
    rms="$(awk '/^RMS lev dB/{print $4}' <<<"$stats")"
    pk="$(awk '/^Pk lev dB/{print $4}' <<<"$stats")"
    local gain
    gain="$(awk -v t="$(kind_rms "$path")" -v trim="${TRIM:-0}" -v r="$rms" -v p="$pk" -v c="$ceiling" \
        'BEGIN{ if (r == "-inf" || p == "-inf") { print "0.00"; exit }
                g = t + trim - r; if (p + g > c) g = c - p; printf "%.2f", g }')"
    local f; f="$(tmpfile)"
    "${SOX[@]}" "$in" "$f" gain "$gain"
    echo "$f"
}

# clip IN PATH LENGTH EFFECTS...: writes IN, normalised then through EFFECTS and levelled for its kind, as
# the clip PATH (as level data names it), exactly LENGTH seconds long.
clip() {
    local in="$1" path="$2" len="$3"; shift 3
    local dest
    case "$path" in
        audio/*) dest="$OUT/${path#audio/}" ;;
        *) dest="$OUT/$path" ;;
    esac
    mkdir -p "$(dirname "$dest")"
    local f; f="$(tmpfile)"
    "${SOX[@]}" "$in" -r $RATE -c 1 -b 16 "$f" norm -3 "$@" pad 0 "$len" trim 0 "$len"
    f="$(level "$f" "$path" "$len")"
    case "$path" in
        *.ogg) oggenc -Q -q 1 -s 20261223 -o "$dest" "$f" ;;
        *)
            if awk "BEGIN{exit !($len > 2.5)}"; then
                "${SOX[@]}" "$f" -e ima-adpcm "$dest"
            else
                "${SOX[@]}" "$f" -b 16 -e signed-integer "$dest"
            fi
            ;;
    esac
}

mix() { local f; f="$(tmpfile)"; "${SOX[@]}" -m "$@" "$f"; echo "$f"; }
# Joins files end to end.
cat_() { local f; f="$(tmpfile)"; "${SOX[@]}" "$@" "$f"; echo "$f"; }
# Applies effects to a file, into a new file.
fx() { local in="$1"; shift; local f; f="$(tmpfile)"; "${SOX[@]}" "$in" "$f" "$@"; echo "$f"; }

# ---- Interface ------------------------------------------------------------------------------------------
clip "$(synth 0.2 sine 1320-880)" ui/select.wav 0.2 fade q 0.002 0.2 0.17 vol 0.35
clip "$(mix "$(synth 0.15 square 2200)" "$(synth 0.15 whitenoise)")" ui/click.wav 0.15 \
    highpass 1200 fade q 0.001 0.15 0.14

# ---- Music ----------------------------------------------------------------------------------------------
# Menu: a slow minor pad over a low drone, breathing with a tremolo.
pad() { # LENGTH NOTE...
    local len="$1"; shift
    local parts=()
    for note in "$@"; do parts+=("$(synth "$len" sawtooth "$note" lowpass 900 vol 0.3)"); done
    mix "${parts[@]}"
}
m1="$(pad 8 %-21 %-9 %-6 %-2)"
m2="$(pad 8 %-26 %-14 %-10 %-7)"
m3="$(pad 8 %-23 %-11 %-8 %-4)"
m4="$(pad 8 %-21 %-9 %-5 %-2)"
menu="$(cat_ "$m1" "$m2" "$m3" "$m4")"
menu="$(fx "$menu" tremolo 0.25 40 fade h 1.5 32 1.5 reverb 60 50 80)"
bell="$(fx "$(synth 2 pluck %3 pluck %10)" fade l 0 2 1.9 vol 0.25 pad 3.5 26.5 reverb 70)"
clip "$(mix "$menu" "$bell")" music/menu_theme.ogg 32 gain -3

# Level: a low pulse and a dissonant drone with a distant metallic ping.
drone="$(mix "$(synth 48 sawtooth %-33 lowpass 300 vol 0.5)" "$(synth 48 sawtooth %-32.7 lowpass 300 vol 0.4)" \
    "$(synth 48 sine %-20 tremolo 0.1 80 vol 0.3)")"
beat="$(fx "$(synth 0.6 sine 55 fade l 0 0.6 0.55)" pad 0 0.9 repeat 31)"
ping="$(fx "$(synth 3 pluck %7)" fade l 0 3 2.9 vol 0.15 pad 6 0 repeat 4 reverb 80)"
clip "$(mix "$drone" "$beat" "$ping")" music/facility_theme.ogg 48 fade h 2 48 2

# ---- Footsteps on the six surfaces ----------------------------------------------------------------------
# step SURFACE VARIANT LENGTH: each surface has its own body; the variants differ in pitch and colour.
step() {
    local surface="$1" v="$2" len="$3"
    local shift=$(((v - 2) * 120))
    local body
    case "$surface" in
        concrete)
            # Heel and toe: two short scuffs of grit over a soft thud.
            local heel toe
            heel="$(synth "$len" pinknoise highpass 500 lowpass 5000 fade t 0.002 0.13 0.12)"
            toe="$(fx "$(synth "$len" pinknoise highpass 700 lowpass 6000 fade t 0.002 0.1 0.09 vol 0.6)" pad 0.08 0)"
            body="$(mix "$heel" "$toe" "$(synth "$len" sine 90 fade l 0 0.08 0.075 vol 0.4)")"
            ;;
        grass)
            body="$(synth "$len" whitenoise highpass 1800 lowpass 7000 tremolo 35 90)"
            body="$(fx "$body" fade q 0.03 0.3 0.22)"
            ;;
        dirt)
            body="$(mix "$(synth "$len" brownnoise lowpass 1400)" "$(synth "$len" sine 70 fade l 0 0.1 0.09)")"
            body="$(fx "$body" fade q 0.005 0.2 0.18)"
            ;;
        metal)
            body="$(mix "$(synth "$len" sine 880 fade l 0 "$len" "$len" vol 0.4)" \
                "$(synth "$len" sine 1370 fade l 0 0.3 0.3 vol 0.3)" \
                "$(synth "$len" sine 2290 fade l 0 0.2 0.2 vol 0.2)" \
                "$(synth "$len" pinknoise lowpass 4000 fade l 0.001 0.05 0.049)")"
            ;;
        water)
            body="$(mix "$(synth "$len" whitenoise bandpass 1400 1.2o fade q 0.01 "$len" 0.45)" \
                "$(synth 0.08 sine 600-1500 pad 0.12 0 vol 0.4)" "$(synth 0.06 sine 900-2000 pad 0.22 0 vol 0.3)")"
            ;;
        wood)
            body="$(mix "$(synth "$len" sine 190 fade l 0 0.14 0.13)" "$(synth "$len" sine 430 fade l 0 0.07 0.07 vol 0.6)" \
                "$(synth "$len" pinknoise lowpass 1800 fade l 0.001 0.05 0.049 vol 0.7)")"
            ;;
    esac
    echo "$(fx "$body" pitch "$shift")"
}
for surface in concrete grass dirt metal water wood; do
    case "$surface" in grass | wood) len=0.45 ;; metal) len=0.5 ;; water) len=0.6 ;; *) len=0.4 ;; esac
    for v in 1 2 3; do
        clip "$(step "$surface" "$v" "$len")" "player/steps/${surface}_$v.wav" "$len"
    done
    # Characters walk heavier: the same surfaces a little lower.
    clen=0.4
    [ "$surface" = water ] && clen=0.5
    clip "$(step "$surface" 1 "$clen")" "characters/steps/${surface}_1.wav" "$clen" pitch -300
    if [ "$surface" = concrete ]; then
        clip "$(step concrete 3 "$clen")" characters/steps/concrete_2.wav "$clen" pitch -250
    fi
done

# ---- Breathing ------------------------------------------------------------------------------------------
# breath LENGTH PERIOD COLOUR: breaths of band-passed noise, in and out, one per PERIOD.
breath() {
    local len="$1" period="$2" colour="$3"
    local one; one="$(synth "$period" pinknoise bandpass "$colour" 1.5o fade q $(awk "BEGIN{print $period*0.35}") "$period" $(awk "BEGIN{print $period*0.5}"))"
    local reps; reps=$(awk "BEGIN{print int($len/$period)}")
    fx "$one" repeat "$reps"
}
clip "$(breath 1.6 0.4 1100)" player/breath/run_1.wav 1.6
clip "$(breath 1.7 0.425 1000)" player/breath/run_2.wav 1.7
clip "$(breath 1.5 0.375 1250)" player/breath/run_3.wav 1.5
TRIM=-4 clip "$(breath 1.0 1.0 700)" player/breath/stay_1.wav 1.0
TRIM=-4 clip "$(breath 1.1 1.1 650)" player/breath/stay_2.wav 1.1

# ---- Enemies --------------------------------------------------------------------------------------------
growl() { # LENGTH TEXT PITCHSHIFT
    local len="$1" text="$2" shift="$3"
    local v; v="$(speak en+m3 90 0 "$text")"
    local rough; rough="$(synth "$len" brownnoise tremolo 28 70 lowpass 900 vol 0.5)"
    mix "$(fx "$v" pitch "$shift" overdrive 18 lowpass 2500)" "$rough"
}
clip "$(growl 1.2 "graah" -900)" characters/enemy/attack_1.wav 1.2 reverb 30 fade q 0.01 1.2 0.4
clip "$(growl 1.1 "hyaaa" -800)" characters/enemy/attack_2.wav 1.1 reverb 30 fade q 0.01 1.1 0.4
clip "$(growl 1.4 "rrroaah" -1000)" characters/enemy/attack_3.wav 1.4 reverb 40 fade q 0.01 1.4 0.5
clip "$(growl 4.0 "hmmm... hhhh... mmm" -1100)" characters/enemy/voice_idle.wav 4.0 reverb 50 vol 0.7
clip "$(growl 3.0 "ghaa ghaa hhaaa" -900)" characters/enemy/voice_chase.wav 3.0 tremolo 6 40 reverb 40
clip "$(mix "$(synth 5 sawtooth 60 lowpass 400 tremolo 0.4 60)" "$(synth 5 sine 120 vol 0.3)")" \
    characters/standard/patrol.wav 5.0 gain -6
clip "$(mix "$(speak en+m7 150 20 "Target sighted.")" "$(synth 2 square 880 tremolo 4 100 vol 0.15)")" \
    characters/standard/alert.wav 2.0 overdrive 6 highpass 300
clip "$(mix "$(synth 0.8 pinknoise lowpass 1500)" "$(synth 0.8 sine 70 vol 0.8)")" characters/standard/hit.wav 0.8 \
    fade l 0.001 0.8 0.75 overdrive 10

# ---- Civilians ------------------------------------------------------------------------------------------
clip "$(speak en+f3 170 80 "No! No, please! Help me!")" characters/civilian/fear.wav 3.0 tremolo 9 30 reverb 20
clip "$(speak en+f4 80 99 "aaaaaaaah")" characters/civilian/death.wav 2.0 pitch 300 bend 0.3,-700,1.2 reverb 40 \
    fade q 0.01 2 0.6

# ---- Game over ------------------------------------------------------------------------------------------
# The black screen: a slow, heavy heartbeat (lub-dub: a thump of low noise over a sine) under a ringing tone.
beat() { mix "$(synth 0.16 sine "$1" fade l 0 0.16 0.14)" "$(synth 0.16 pinknoise lowpass 450 fade l 0.002 0.12 0.11 vol 0.7)"; }
heart="$(fx "$(mix "$(beat 62)" "$(fx "$(beat 50)" pad 0.24 0 vol 0.7)")" pad 0 0.6 repeat 6)"
clip "$(mix "$heart" "$(synth 6 sine 1550 fade h 2 6 2 vol 0.02)")" characters/gameover/black_screen.wav 6.0 \
    fade h 0 6 2

# ---- Atmosphere, zones and ambient sources --------------------------------------------------------------
clip "$(mix "$(synth 12 sine 50 vol 0.6)" "$(synth 12 sine 100 vol 0.3)" "$(synth 12 sine 150 vol 0.15)" \
    "$(synth 12 brownnoise lowpass 250 vol 0.4)")" audio/atmosphere/facility_hum.wav 12.0 tremolo 0.2 15 gain -6
# Machinery: a thumping piston over a geared whine.
piston="$(fx "$(mix "$(synth 0.5 sine 70 fade l 0 0.3 0.28)" "$(synth 0.5 pinknoise lowpass 600 fade l 0 0.25 0.24)")" \
    repeat 15)"
clip "$(mix "$piston" "$(synth 8 sawtooth 180 lowpass 1200 tremolo 3 30 vol 0.3)" "$(synth 8 sine 720 vol 0.05)")" \
    audio/zones/lab_machinery.wav 8.0 gain -4
clip "$(synth 6 brownnoise lowpass 700 highpass 60 tremolo 0.35 35)" audio/zones/vent_drone.wav 6.0
# Drips: plinks at uneven moments, with a wet echo.
plink() { fx "$(synth 0.1 sine "$1" fade l 0 0.1 0.09)" pad "$2" 0; }
clip "$(mix "$(plink 1800-900 0.3)" "$(plink 1500-700 1.45)" "$(plink 2000-1000 2.2)" "$(plink 1700-800 3.6)" \
    "$(synth 5 brownnoise lowpass 300 vol 0.05)")" audio/ambient/dripping_water.wav 5.0 reverb 60 50 100
clip "$(synth 4 whitenoise highpass 2500 tremolo 0.5 20)" audio/ambient/pipe_hiss.wav 4.0
# Steam leaking from a pipe; then the distant cues, a scream and a groan of metal.
clip "$(speak en+f2 70 99 "aaaaaaaaaa")" audio/cues/distant_scream.wav 2.5 pitch 500 lowpass 2500 reverb 90 50 100 \
    fade q 0.05 2.5 1
clip "$(mix "$(synth 3 sawtooth 55-38 lowpass 500 vol 0.6)" "$(synth 3 sine 310-270 tremolo 5 50 vol 0.3)")" \
    audio/cues/metal_groan.wav 3.0 reverb 70 fade q 0.3 3 1
for i in 1 2 3; do
    case $i in 1) len=1.2 ;; 2) len=1.4 ;; 3) len=0.9 ;; esac
    clip "$(synth "$len" whitenoise bandpass $((1500 + 400 * i)) 1.5o tremolo $((7 * i)) 70)" \
        "audio/random/radio_static_$i.wav" "$len" overdrive 8
done

# ---- Scripted moments -----------------------------------------------------------------------------------
clip "$(synth 1.5 sine 220-660 vol 0.5)" scripting/cinematic_in.wav 1.5 fade q 0.2 1.5 0.6 reverb 50
clip "$(synth 1.5 sine 660-220 vol 0.5)" scripting/cinematic_out.wav 1.5 fade q 0.2 1.5 0.6 reverb 50
# The decontamination chamber: its voice, the spray, the door and the all-clear.
clip "$(speak en+m1 140 35 "Decontamination in progress. Please stand still.")" scripting/decon_voice.wav 4.0 \
    highpass 300 lowpass 3400 overdrive 4 reverb 30
clip "$(synth 6 pinknoise highpass 800 lowpass 6000 tremolo 0.8 15)" scripting/decon_spray.wav 6.0 \
    fade q 0.4 6 0.8 gain -12
clip "$(synth 2 whitenoise bandpass 3000 2o fade q 0.05 2 1.2)" scripting/door_hiss.wav 2.0 gain -9
clip "$(cat_ "$(synth 0.4 sine 880 fade q 0.01 0.4 0.1)" "$(synth 0.4 sine 1320 fade q 0.01 0.4 0.1)" \
    "$(synth 1.7 sine 1760 fade q 0.01 1.7 1.2)")" scripting/alarm_clear.wav 2.5 vol 0.4

echo "make_sounds: clips written under $OUT"
