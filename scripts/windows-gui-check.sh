#!/usr/bin/env bash
# The Windows program under Wine against ds521-sim, beside the Linux program doing the same:
#   windows-gui-check.sh WINDOWS_BUILD LINUX_BUILD [SCREENSHOT_DIR]
# Each program runs on a display of its own (Xvfb with openbox), finds the simulator through
# --port (on Windows COM7, a link in the Wine prefix's dosdevices to the simulator's
# pseudo-terminal), and must go on-line; then one key press edits a parameter, and Ctrl+S saves
# a preset, and the Windows one must go off-line when the simulator ends. The frames the
# simulator received after the download and the preset files must be the same byte for byte.
# Screenshots of the Windows program, on-line, in English and Chinese, and of its lost line,
# go to SCREENSHOT_DIR when given. Prints online_wine_s: from starting Wine to the download's
# "Connection is successful!" box.
set -euo pipefail
win=$(cd "$1" && pwd) linux=$(cd "$2" && pwd)
shots=${3:-}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=$(mktemp -d /tmp/aec-wine-gui.XXXXXX)
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "windows-gui-check: $*" >&2
  exit 1
}
now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
# wait_for SECONDS COMMAND...: runs COMMAND until it succeeds, at most SECONDS.
wait_for() {
  local limit=$1 start
  shift
  start=$(date +%s)
  until "$@" >/dev/null 2>&1; do
    (($(date +%s) - start < limit)) || return 1
    sleep 0.1
  done
}

export AEC_WINEPREFIX=$win/wine-prefix WINEPREFIX=$win/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$root/scripts/wine-run.sh" cmd /c exit 0 >/dev/null 2>&1 || true  # the prefix, made once

start_display() {  # start_display NAME: sets display to the new display's number
  local fifo=$work/display.$1
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  pids+=($!)
  read -r display <"$fifo"
  DISPLAY=:$display openbox >/dev/null 2>&1 &
  pids+=($!)
}

start_sim() {  # start_sim NAME: the simulator with its log; sets device to its device
  local out=$work/$1.sim
  "$linux/bin/ds521-sim" --log "$work/$1.frames" >"$out" 2>&1 &
  sim_pid=$!
  pids+=("$sim_pid")
  wait_for 20 test -s "$out" || fail "ds521-sim did not start: $(cat "$out")"
  device=$(head -n 1 "$out")
}

# press TITLE KEY...: brings the visible window whose title matches TITLE to the front and
# types the keys into it, as the user would.
press() {
  local id
  id=$(xdotool search --onlyvisible --name "$1" | head -n 1)
  [ -n "$id" ] || return 1
  shift
  xdotool windowactivate --sync "$id" >/dev/null 2>&1 || xdotool windowfocus --sync "$id"
  xdotool key "$@"
}
rx_frames() { awk '$2 == "rx" { $1 = ""; $2 = ""; sub(/^ +/, ""); print }' "$1"; }
# new_frame LOG BEFORE OUT: the first received frame that BEFORE lacks, into OUT; the flow
# frames (address 0003: acknowledgements, presence probes) are no edit.
new_frame() {
  rx_frames "$1" | grep -vxF -f "$2" | grep -v '^FC A1 00 03 ' | head -n 1 >"$3"
  test -s "$3"
}

# run_program NAME LANGUAGE(E|C) DISPLAY PROGRAM...: one program from start to a saved preset.
run_program() {
  local name=$1 language=$2 display=$3
  shift 3
  export DISPLAY=:$display
  local started box
  started=$(now)
  AEC_STARTUP_TRACE=1 AEC_REPORT_SHOWN=1 "$@" >"$work/$name.out" 2>"$work/$name.err" &
  local program=$!
  pids+=("$program")
  wait_for 120 xdotool search --onlyvisible --name '^Information$' ||
    fail "$name: no 'Connection is successful!' box within 120 s; stderr: $(tail -n 20 "$work/$name.err")"
  box=$(now)
  echo "$name: download complete after $(seconds "$started" "$box") s"
  [ "$name" = windows-english ] && online_wine_s=$(seconds "$started" "$box")
  press '^Information$' Return
  local title='\[On-line\]'
  wait_for 30 xdotool search --onlyvisible --name "$title" || fail "$name: the caption never ends in [On-line]"
  xdotool search --onlyvisible --name '^Information$' >/dev/null 2>&1 && fail "$name: the box is still open"
  if [ -n "$shots" ] && [ "$name" != linux ]; then
    sleep 1  # the last repaint after the box closed; only the picture depends on it
    import -display ":$display" -window root "$shots/windows-wine-${name#windows-}.png"
  fi
  if [ "$language" = E ]; then
    # One edit from the keyboard, as both programs have the same focus chain: Tab to the next
    # control and step it up, until a control takes the step.
    local log=$work/$name.frames tries=0
    rx_frames "$log" >"$work/$name.before"
    until new_frame "$log" "$work/$name.before" "$work/$name.edit"; do
      ((++tries <= 8)) || fail "$name: eight Tab+Up sent no edit"
      press "$title" Tab Up
      wait_for 2 new_frame "$log" "$work/$name.before" "$work/$name.edit" || true
    done
    echo "$name: edit after $tries Tab+Up"
    # A preset saved through the program's own save command and file dialog.
    local file=$work/$name.dat path
    path=$file
    [ "$name" = linux ] || path="Z:${file//\//\\}"
    press "$title" ctrl+s
    wait_for 30 xdotool search --onlyvisible --name 'Save|保存|另存' || fail "$name: no save dialog"
    sleep 0.5  # the dialog takes its keyboard focus after it is mapped
    xdotool type --delay 20 "$path"
    xdotool key Return
    wait_for 30 test -s "$file" || fail "$name: no preset file $file"
  fi
  if [ "$name" = windows-english ]; then
    # The line goes away under the program (the simulator ends, its pseudo-terminal with it):
    # the port tells the program, which goes off-line and says why in an error box.
    kill "$sim_pid"
    wait_for 30 xdotool search --onlyvisible --name '\[Off-line\]' ||
      fail "$name: still not off-line 30 s after its line went away; stderr: $(tail -n 20 "$work/$name.err")"
    wait_for 30 xdotool search --onlyvisible --name '^Error$' || fail "$name: no error box for the lost line"
    if [ -n "$shots" ]; then
      sleep 1  # as above: the box's last repaint
      import -display ":$display" -window root "$shots/windows-wine-lost-line.png"
    fi
    echo "$name: off-line with an error box after its line went away"
  fi
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
}

online_wine_s= display= device= sim_pid=
start_display main
# The Linux program first: what the Windows one must match.
start_sim linux
linux_language=$linux/bin/mod.dat
[ -f "$linux_language" ] && cp -p "$linux_language" "$work/kept-mod.dat"
printf 'E\r\n' >"$linux_language"
run_program linux E "$display" "$linux/bin/audio-effect-controller" --port "$device"
if [ -f "$work/kept-mod.dat" ]; then cp -p "$work/kept-mod.dat" "$linux_language"; else rm -f "$linux_language"; fi

exe_dir=$win/bin
rm -f "$exe_dir/mod.dat"
for language in E C; do
  name=windows-english
  [ "$language" = C ] && name=windows-chinese
  start_sim "$name"
  ln -sfn "$device" "$WINEPREFIX/dosdevices/com7"
  # The remembered language beside the .exe, as a Windows user's installation has it.
  if [ "$language" = E ]; then printf 'E\r\n' >"$exe_dir/mod.dat"; else printf 'C\r\n' >"$exe_dir/mod.dat"; fi
  start_display "$name"
  run_program "$name" "$language" "$display" "$root/scripts/wine-run.sh" "$exe_dir/audio-effect-controller.exe" --port COM7
  grep -q 'aec-trace .* shown' "$work/$name.err" || fail "$name: no 'shown' milestone on stderr"
done
rm -f "$exe_dir/mod.dat"

linux_edit=$(cat "$work/linux.edit") windows_edit=$(cat "$work/windows-english.edit")
echo "the edit's frame: Linux $linux_edit, Windows $windows_edit"
[ -n "$linux_edit" ] && [ "$linux_edit" = "$windows_edit" ] || fail "the edit arrived as different frames"
cmp "$work/linux.dat" "$work/windows-english.dat" || fail "the presets saved on Linux and Windows differ"
echo "preset saved on Windows: $(stat -c %s "$work/windows-english.dat") bytes, identical to Linux's"
echo "online_wine_s=$online_wine_s"
