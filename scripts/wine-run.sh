#!/usr/bin/env bash
# Runs a Windows program under Wine: wine-run.sh PROGRAM.exe [ARGS...]. The Wine prefix is
# AEC_WINEPREFIX, else wine-prefix/ in the build folder the program lies in; it is created on
# first use without any window or question (also as root, and with no display).
set -euo pipefail
program=$1
if [ -z "${AEC_WINEPREFIX:-}" ]; then
  dir=$(cd "$(dirname "$program")" && pwd)
  while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
  [ "$dir" = / ] && dir=$(cd "$(dirname "$program")" && pwd)
  AEC_WINEPREFIX=$dir/wine-prefix
fi
export WINEPREFIX=$AEC_WINEPREFIX WINEDEBUG=-all
# No offer to install Mono or Gecko: nothing here needs .NET or a browser engine.
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=$(command -v wine64 || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      "$wine" wineboot -i >/dev/null 2>&1 || true
      wineserver=$(command -v wineserver || true)
      [ -n "$wineserver" ] || wineserver=/usr/lib/wine/wineserver
      "$wineserver" -w || true
    fi
  ) 9>"$WINEPREFIX.lock"
  [ -f "$WINEPREFIX/system.reg" ] || { echo "wine-run.sh: could not create the Wine prefix $WINEPREFIX" >&2; exit 1; }
fi
# Tests start many short programs at once: a server that lingers between them saves each its
# start, and none arrives just as the last one's server shuts down.
wineserver=$(command -v wineserver || true)
[ -n "$wineserver" ] || wineserver=/usr/lib/wine/wineserver
"$wineserver" -p30 >/dev/null 2>&1 || true
exec "$wine" "$@"
