#!/usr/bin/env bash
# What the Orca screen reader says on the parameter window's music and system pages: the program
# (with its simulated processor) and Orca run on a virtual display with a session bus and the
# accessibility bus; Orca speaks through speech-dispatcher and espeak-ng into an ALSA null sink,
# and the lines it speaks are taken from its debug log.
#   scripts/orca-transcript.sh [OUT_DIR] [E|C]     (default build/orca, English)
# Needs: orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng at-spi2-core dbus-x11 xvfb
#        xdotool, and the program built in build/.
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
window=$(xdotool search --sync --onlyvisible --pid "${pids[-1]}" | head -1)
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
sleep 2

key() {  # key NAME [TIMES]: each press, then time for Orca to speak
  for _ in $(seq "${2:-1}"); do
    xdotool key --clearmodifiers "$1"
    sleep 0.6
  done
}
mark() { echo "=== $1" >>"$OUT/steps.log"; sleep 0.5; }
: >"$OUT/steps.log"

mark "music page: F10 and back, then Tab from the page tabs"
key F10; key Escape; key Escape
key Tab 7
mark "music page: Shift+Tab back to the page tabs"
key shift+Tab 7
mark "music page: Tab to the noise gate stepper (past the 50 band controls), Up"
key Tab 54; key Up
mark "system page: Ctrl+PageUp"
key ctrl+Prior
mark "system page: Tab through, Space on MUTE ON"
key Tab 9; key space; key Tab 4
sleep 2

# The speech lines, in order.
grep -a -E "SPEECH OUTPUT: '" "$OUT/orca-debug.log" | sed -E "s/.*SPEECH OUTPUT: '(.*)'.*/\1/" >"$OUT/speech.txt" || true
wc -l <"$OUT/speech.txt"
