#!/usr/bin/env bash
# Runs one fuzz target of build-fuzz/ (./test.sh --fuzz builds it) for a while, on its seeds,
# the corpus kept in fuzz/corpus/, the kept crash inputs and the corpus it grew before.
#   fuzz/run.sh TARGET SECONDS [libFuzzer options...]     TARGET: receive, download, preset, language, telnet, eq, webmessage or paneltransport
# A crash input lands in build-fuzz/fuzz/artifacts/TARGET/; keep it as a regression case in
# fuzz/regressions/TARGET/ once it is fixed. New inputs go to build-fuzz/fuzz/corpus/TARGET/;
# fold them into fuzz/corpus/TARGET/ with
#   build-fuzz/fuzz/fuzz_TARGET -merge=1 fuzz/corpus/TARGET build-fuzz/fuzz/corpus/TARGET
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${AEC_FUZZ_BUILD:-$root/build-fuzz}
target=${1:?target: receive, download, preset, language, telnet, eq, webmessage or paneltransport}
seconds=${2:?seconds}
shift 2

case $target in
  receive | download) max_len=16384 ;;
  preset) max_len=4096 ;;  # a whole file is 30 KB; the replay test reads the whole ones
  language) max_len=256 ;;
  telnet) max_len=4096 ;;
  eq) max_len=4096 ;;
  webmessage) max_len=8192 ;;  # twice the message limit, so that the limit itself is crossed
  paneltransport) max_len=16384 ;;  # a request head of the limit, and frames over the message limit
  *) echo "unknown fuzz target $target" >&2; exit 2 ;;
esac

corpus=$build/fuzz/corpus/$target
artifacts=$build/fuzz/artifacts/$target
mkdir -p "$corpus" "$artifacts"
inputs=("$corpus" "$build/fuzz/seeds/$target")
for kept in corpus regressions; do
  [ -d "$root/fuzz/$kept/$target" ] && inputs+=("$root/fuzz/$kept/$target")
done

"$build/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=$max_len -print_final_stats=1 \
  -artifact_prefix="$artifacts/" "$@" "${inputs[@]}"
