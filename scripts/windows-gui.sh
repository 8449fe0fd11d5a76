#!/usr/bin/env bash
# ./test.sh --windows-gui: the whole program for Windows, tried under Wine.
#  1. qtbase for MinGW from Debian's sources, cached (scripts/build-qt-mingw.sh);
#  2. the program, ds521-ctl, ds521-preset, ds521d and every test that runs there, cross-built into
#     build-windows-gui/ with the program's own Win32 serial port, the Qt DLLs beside them;
#  3. those tests under Wine, the serial port's on two COM ports joined by socat and on a third
#     whose far end goes away;
#  4. the program under Wine and Xvfb against ds521-sim, beside the Linux program
#     (scripts/windows-gui-check.sh), off-line when the simulator ends, and ds521d serving the
#     web panel to a client on Linux (scripts/windows-daemon-check.sh);
#  5. the installer, built with NSIS and tried silently (scripts/windows-installer.sh).
set -euo pipefail
AEC_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/setup.sh
source "$AEC_ROOT/scripts/setup.sh"
aec_install "${AEC_WINDOWS_PACKAGES[@]}" "${AEC_WINDOWS_GUI_PACKAGES[@]}" "${AEC_PACKAGES[@]}"

started=$(date +%s)
qt=$("$AEC_ROOT/scripts/build-qt-mingw.sh")
echo "qtbase for MinGW ready in $(($(date +%s) - started)) s: $qt"

# The simulator and the Linux programs the Windows ones are compared with.
AEC_BUILD_TARGETS="ds521-sim audio-effect-controller ds521-ctl ds521-preset" aec_build build

dir=build-windows-gui
# One Wine server for the whole run, its prefix made first. Wine's own services start with the
# first program and hold that program's standard output while they run: started here with
# none, they hold nothing that the test discovery or the tests' runner waits on.
prefix=$AEC_ROOT/$dir/wine-prefix
mkdir -p "$AEC_ROOT/$dir"
AEC_WINEPREFIX=$prefix "$AEC_ROOT/scripts/wine-run.sh" cmd /c exit 0 </dev/null >/dev/null 2>&1 || true
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true  # the one made with the prefix: 30 s only
WINEPREFIX=$prefix "$wineserver" -w 2>/dev/null || true
WINEPREFIX=$prefix "$wineserver" -p </dev/null >/dev/null 2>&1
AEC_WINEPREFIX=$prefix "$AEC_ROOT/scripts/wine-run.sh" cmd /c exit 0 </dev/null >/dev/null 2>&1 || true
pair=$(mktemp -d /tmp/aec-com-pair.XXXXXX)
socat_pid= vanish_pid=
stop_socats() {
  local p
  for p in $socat_pid $vanish_pid; do kill "$p" 2>/dev/null || true; done
}
trap 'WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true; stop_socats; rm -rf "$pair"' EXIT
# Test discovery runs the test programs while building: their DLLs must already be there.
"$AEC_ROOT/scripts/windows-deploy.sh" "$AEC_ROOT/$dir/bin" "$qt"
"$AEC_ROOT/scripts/windows-deploy.sh" "$AEC_ROOT/$dir/tests" "$qt" --tests
export AEC_QT_MINGW_PREFIX=$qt
aec_build "$dir" -DCMAKE_TOOLCHAIN_FILE="$AEC_ROOT/cmake/mingw-w64-x86_64-qt.cmake" \
  -DCMAKE_PREFIX_PATH="$qt" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DAEC_GTEST_SOURCE_DIR=/usr/src/googletest -DAEC_WITH_BENCH=OFF

# Two COM ports joined back to back for the serial port's tests: socat links two
# pseudo-terminals, the prefix maps COM8 and COM9 to them.
socat pty,raw,echo=0,link="$pair/a" pty,raw,echo=0,link="$pair/b" 2>"$pair/socat.log" &
socat_pid=$!
for _ in $(seq 100); do [ -e "$pair/a" ] && [ -e "$pair/b" ] && break; sleep 0.1; done
ln -sfn "$(readlink -f "$pair/a")" "$prefix/dosdevices/com8"
ln -sfn "$(readlink -f "$pair/b")" "$prefix/dosdevices/com9"
# COM10, a line that goes away under the port: its far end takes the first byte it receives
# and ends (head exits, socat with it, and the pseudo-terminal loses its other end).
socat pty,raw,echo=0,link="$pair/v" SYSTEM:'head -c 1 >/dev/null' 2>"$pair/socat-vanish.log" &
vanish_pid=$!
for _ in $(seq 100); do [ -e "$pair/v" ] && break; sleep 0.1; done
ln -sfn "$(readlink -f "$pair/v")" "$prefix/dosdevices/com10"
jobs=$(aec_jobs)
# Left out under Wine, and why (each fails there as on the first run of this script):
#  - the window tests that measure texts (and the port box's, which shortens a name that does
#    not fit): they are made for the CJK font the Linux tests draw in, and Wine's fonts are
#    wider, so labels and values overflow their boxes there;
#  - the port-list test that names a port both by name and by its Linux path (/dev/ttyS7);
#  - the icon test, which needs Qt's SVG icon engine: qtsvg is not built for Windows here;
#  - the report test, which reads the PDF with pdfinfo and pdftotext, Linux programs;
#  - the focus ring's pixel count, drawn in Wine's wider font: the captions of the input radio
#    buttons and the bypass button cover 4 of the ring's pixels there.
wine_excluded='LayoutFit|SmallScreen|ChartLabels\.NoLabelCoversAnotherOrAMarker|KeyScaleMarksAreAsLarge'
wine_excluded+='|BypassCaptionsTakeTheirPlaces|PortListTest\.EveryPortIsListedAndTriedOnce'
wine_excluded+='|PortComboBox\.ALongPathIsShortened|DeferredIcons\.DrawWhatTheIconsMadeAtOnceDraw'
wine_excluded+='|PresetExchangeTest\.TheReportIsAPdfOfEveryModeInTheLanguageShown'
wine_excluded+='|FocusRing\.EveryKindOfControlChangesByThreeToOneOverATwoPixelPerimeter'
AEC_TEST_COM_PAIR="COM8 COM9" AEC_TEST_VANISHING_COM=COM10 QT_QPA_PLATFORM=offscreen \
  ctest --test-dir "$AEC_ROOT/$dir" --output-on-failure -j "$((jobs < 6 ? jobs : 6))" -E "$wine_excluded"
stop_socats

"$AEC_ROOT/scripts/windows-gui-check.sh" "$AEC_ROOT/$dir" "$AEC_ROOT/build" "${AEC_SCREENSHOTS:-}"
AEC_WINEPREFIX=$prefix "$AEC_ROOT/scripts/windows-daemon-check.sh" "$AEC_ROOT/$dir" "$AEC_ROOT/build"
if [ -x "$AEC_ROOT/scripts/windows-installer.sh" ]; then
  "$AEC_ROOT/scripts/windows-installer.sh" "$AEC_ROOT/$dir"
fi
echo "--windows-gui done in $(($(date +%s) - started)) s"
