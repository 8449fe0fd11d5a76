#!/usr/bin/env bash
# Installs what is missing, builds into build/ and starts the program. Arguments go to it.
set -euo pipefail
AEC_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/setup.sh
source "$AEC_ROOT/scripts/setup.sh"

aec_install "${AEC_PACKAGES[@]}"
# Only what is started here: the program (its simulated processor is built into it) and the
# preset tool named below when there is no window program. ./test.sh builds everything.
if grep -q 'AEC_WITH_UI:BOOL=OFF' "$AEC_ROOT/build/CMakeCache.txt" 2>/dev/null; then
  AEC_BUILD_TARGETS="ds521-preset ds521-sim" aec_build build
else
  AEC_BUILD_TARGETS="audio-effect-controller" aec_build build
fi

BIN="$AEC_ROOT/build/bin"
if [ -x "$BIN/audio-effect-controller" ]; then
  # Without arguments: the simulated processor, so that the program is seen working at once.
  [ $# -eq 0 ] && set -- --demo
  if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    case " $* " in
      *" --version "* | *" --help "* | *" --help-all "* | *" -h "* | *" -v "*) ;;  # they print and end
      *) echo "No display found (DISPLAY is not set); starting offscreen. Stop with Ctrl+C." >&2 ;;
    esac
    export QT_QPA_PLATFORM=offscreen
  fi
  exec "$BIN/audio-effect-controller" "$@"
fi
echo "The window program is not part of this build yet. Built so far:"
ls "$BIN"
[ -x "$BIN/ds521-preset" ] && "$BIN/ds521-preset" --help
exit 0
