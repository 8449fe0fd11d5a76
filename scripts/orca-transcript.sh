#!/usr/bin/env bash
# What the Orca screen reader says on the parameter window's music and system pages: the program
# (with its simulated processor) and Orca run on a virtual display with a session bus and the
# accessibility bus; Orca speaks through speech-dispatcher and espeak-ng into an ALSA null sink,
# and the lines it speaks are taken from its debug log.
#   scripts/orca-transcript.sh [OUT_DIR] [E|C]     (default build/orca, English)
# Needs: orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng at-spi2-core dbus-x11 xvfb
#        openbox xdotool, and the program built in build/.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
OUT=$(mkdir -p "${1:-$ROOT/build/orca}" && cd "${1:-$ROOT/build/orca}" && pwd)
LANGUAGE=${2:-E}
PROGRAM=$ROOT/build/bin/audio-effect-controller

# A home of its own: Orca's settings, the null sound card, the program's remembered language.
export HOME=$OUT/home XDG_RUNTIME_DIR=$OUT/run XDG_CONFIG_HOME=$OUT/home/.config
rm -rf "$HOME" "$XDG_RUNTIME_DIR"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" && mkdir -m 700 -p "$XDG_RUNTIME_DIR"
printf 'pcm.!default {type null}\nctl.!default {type hw card 0}\n' >"$HOME/.asoundrc"
export SPEECHD_ADDRESS=unix_socket:$XDG_RUNTIME_DIR/speechd.sock

pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap cleanup EXIT

exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>"$OUT/xvfb.log")
read -r display <&3
export DISPLAY=:$display
openbox >"$OUT/openbox.log" 2>&1 &  # a window manager: window activation, as on a desktop
pids+=($!)
eval "$(dbus-launch --sh-syntax)"
pids+=("$DBUS_SESSION_BUS_PID")
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$OUT/at-spi.log" 2>&1 &
pids+=($!)
speech-dispatcher --spawn --socket-path "$XDG_RUNTIME_DIR/speechd.sock" --log-dir "$OUT" >"$OUT/speechd.out" 2>&1 || true
sleep 1
orca --replace --debug-file="$OUT/orca-debug.log" >"$OUT/orca.out" 2>&1 &
pids+=($!)
sleep 6

# The program in the chosen language, connected to its simulated processor.
work=$OUT/program && rm -rf "$work" && mkdir -p "$work" && cp "$PROGRAM" "$work/"
printf '%s\r\n' "$LANGUAGE" >"$work/mod.dat"
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 "$work/audio-effect-controller" --demo >"$OUT/program.log" 2>&1 &
pids+=($!)
sleep 8
# "Connection is successful!" first: Enter closes it.
xdotool search --sync --name '^Information$' >/dev/null
sleep 1
xdotool key Return
sleep 2

key() {  # key NAME [TIMES [PAUSE]]: each press, then time for Orca to speak
  for _ in $(seq "${2:-1}"); do
    xdotool key --clearmodifiers "$1"
    sleep "${3:-1}"
  done
}
mark() { echo "=== $1" >>"$OUT/steps.log"; sleep 0.5; }
: >"$OUT/steps.log"

mark "F10 opens the menu bar, Escape twice leaves it"
key F10; key Escape; key Escape
mark "music page: Ctrl+PageDown and Ctrl+PageUp, back on the page tabs; Tab to the first band"
key ctrl+Next; key ctrl+Prior
key Tab 4
mark "music page: on past the band controls to the noise gate stepper; Up; Tab to the high-pass"
key Tab 50 0.3; sleep 2; key Tab; key Up; key Tab
mark "music page: from the page tabs Shift+Tab to the strip's phase buttons; Space on Cen Phase"
key ctrl+Next; key ctrl+Prior
key shift+Tab 2; key space; key shift+Tab
mark "system page: Ctrl+PageUp, then Tab through to MUTE; Space on MUTE ON; on to the volumes"
key ctrl+Prior
key Tab 16; key space; key Tab 8
sleep 2

# The speech lines, in order.
grep -a -E "SPEECH OUTPUT: '" "$OUT/orca-debug.log" | sed -E "s/.*SPEECH OUTPUT: '(.*)'.*/\1/" >"$OUT/speech.txt" || true
wc -l <"$OUT/speech.txt"
