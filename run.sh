#!/usr/bin/env bash
# Installs what is missing, builds into build/ and starts the program. Arguments go to it.
set -euo pipefail
AEC_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/setup.sh
source "$AEC_ROOT/scripts/setup.sh"

aec_install "${AEC_PACKAGES[@]}"
aec_build build

BIN="$AEC_ROOT/build/bin"
if [ -x "$BIN/audio-effect-controller" ]; then
  exec "$BIN/audio-effect-controller" "$@"
fi
echo "The window program is not part of this build yet. Built so far:"
ls "$BIN"
[ -x "$BIN/ds521-preset" ] && "$BIN/ds521-preset" --help
exit 0
