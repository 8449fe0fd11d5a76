#!/usr/bin/env bash
# Builds the Windows installer from a Windows build whose bin/ holds the programs and their
# DLLs (scripts/windows-deploy.sh), then tries it silently under Wine:
#   windows-installer.sh WINDOWS_BUILD
# installed (files, Start-menu entry, uninstall entry), the installed program started on a
# display until it has painted its window, uninstalled, and nothing of it left. Prints the
# installer's path and size.
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
out=$build/installer
stage=$out/stage
rm -rf "$stage"
mkdir -p "$stage"
fail() {
  echo "windows-installer: $*" >&2
  exit 1
}

# What the user gets: the four programs and what they need, nothing a test left behind.
cp -a "$build/bin/." "$stage/"
find "$stage" \( -name mod.dat -o -name '*.log' \) -delete
for program in audio-effect-controller ds521-ctl ds521-preset ds521d; do
  [ -f "$stage/$program.exe" ] || fail "$build/bin/$program.exe is missing"
done
# Without the debugging symbols (the build keeps them, and so does MinGW's C++ runtime), which
# are most of the files' size and of no use on the user's machine.
find "$stage" -type f \( -name '*.exe' -o -name '*.dll' \) -exec x86_64-w64-mingw32-strip --strip-unneeded {} +

# The file lists the script includes: install each file, and remove each again.
win() { printf '%s' "${1//\//\\}"; }
{
  find "$stage" -type d | sort | while read -r d; do
    rel=${d#"$stage"}
    echo "SetOutPath \"\$INSTDIR$(win "$rel")\""
    find "$d" -maxdepth 1 -type f | sort | while read -r f; do echo "File \"$f\""; done
  done
  echo 'SetOutPath "$INSTDIR"'
} >"$out/files.nsh"
{
  (cd "$stage" && find . -type f | sort) | while read -r f; do echo "Delete \"\$INSTDIR\\$(win "${f#./}")\""; done
  (cd "$stage" && find . -mindepth 1 -type d | sort -r) | while read -r d; do echo "RMDir \"\$INSTDIR\\$(win "${d#./}")\""; done
} >"$out/unfiles.nsh"

setup=$out/audio-effect-controller-$version-setup.exe
makensis -V2 -DVERSION="$version" -DFILES="$out/files.nsh" -DUNFILES="$out/unfiles.nsh" \
  -DOUTFILE="$setup" "$root/packaging/windows/installer.nsi"
echo "installer: $setup, $(stat -c %s "$setup") bytes"

# A Wine prefix of its own, kept between runs: a program's first start in a new prefix waits
# over a minute for Wine to set up its fonts. Each run ends with nothing of the program left.
export WINEPREFIX=$out/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Nothing left running in the prefix from an earlier run (its desktop bound to a display gone).
"$(command -v wineserver || echo /usr/lib/wine/wineserver)" -k 2>/dev/null || true
# Every Wine program here runs on one display with a window manager: Wine's desktop process
# starts with the first program and stays on that program's display; without a manager on it
# Wine waits long for one.
fifo=$(mktemp -u /tmp/aec-installer-display.XXXXXX)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
read -r display <"$fifo"
rm -f "$fifo"
DISPLAY=:$display openbox >/dev/null 2>&1 &
wm=$!
export DISPLAY=:$display
trap 'kill "$wm" "$xvfb" 2>/dev/null || true' EXIT
run() { AEC_WINEPREFIX=$WINEPREFIX "$root/scripts/wine-run.sh" "$@"; }
run cmd /c exit 0 >/dev/null 2>&1 || true
wait_for() {  # wait_for SECONDS COMMAND...
  local limit=$1 start
  shift
  start=$(date +%s)
  until "$@" >/dev/null 2>&1; do
    (($(date +%s) - start < limit)) || return 1
    sleep 0.2
  done
}
dir="$WINEPREFIX/drive_c/Program Files/Audio Effect Controller"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Audio Effect Controller"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\AudioEffectController'

# A run that failed half-way left its installation: gone first, so that this one starts clean.
if [ -f "$dir/uninstall.exe" ]; then
  run 'C:\Program Files\Audio Effect Controller\uninstall.exe' /S
  wait_for 60 test ! -e "$dir" || rm -rf "$dir"
fi
rm -rf "$dir" "$menu"
run "$setup" /S
for f in $(cd "$stage" && find . -type f); do
  cmp -s "$stage/$f" "$dir/$f" || fail "installed ${f#./} differs from the staged one or is missing"
done
[ -f "$dir/uninstall.exe" ] || fail "no uninstaller"
[ -f "$menu/Audio Effect Controller.lnk" ] || fail "no Start-menu entry in $menu"
run reg query "$key" /v UninstallString >/dev/null || fail "no uninstall entry $key"
echo "installed: $(cd "$stage" && find . -type f | wc -l) files, Start-menu entry, uninstall entry"

# The installed program starts and paints its frame.
trace=$out/installed-program.err
# wine-run.sh itself in the background (not the run function), so that $! is the program.
AEC_STARTUP_TRACE=1 AEC_REPORT_SHOWN=1 AEC_WINEPREFIX=$WINEPREFIX "$root/scripts/wine-run.sh" \
  'C:\Program Files\Audio Effect Controller\audio-effect-controller.exe' 2>"$trace" >/dev/null &
program=$!
shown=0
wait_for 300 grep -q 'aec-trace .* shown' "$trace" && shown=1
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
[ "$shown" = 1 ] || fail "the installed program did not paint its window: $(tail -n 20 "$trace")"
echo "the installed program started and painted its window"

# The uninstaller copies itself away and removes the folder from there: wait for that.
run 'C:\Program Files\Audio Effect Controller\uninstall.exe' /S
wait_for 60 test ! -e "$dir" || fail "left after uninstalling: $(cd "$dir" && find . | head -n 20)"
[ ! -e "$menu" ] || fail "the Start-menu folder is left"
if run reg query "$key" >/dev/null 2>&1; then fail "the uninstall entry is left"; fi
echo "uninstalled: nothing left (folder, Start-menu entry, uninstall entry)"
