#!/usr/bin/env bash
# Installs what is missing, builds into build/ and runs the whole test suite.
#   ./test.sh             every test
#   ./test.sh --sanitize  core, eq and simulator tests once more under ASan + UBSan (build-asan/)
set -euo pipefail
AEC_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/setup.sh
source "$AEC_ROOT/scripts/setup.sh"

aec_install "${AEC_PACKAGES[@]}"

if [ "${1:-}" = "--sanitize" ]; then
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  aec_build build-asan -DCMAKE_BUILD_TYPE=Debug -DAEC_SANITIZE=ON -DAEC_WITH_UI=OFF -DAEC_WITH_BENCH=OFF
  ctest --test-dir "$AEC_ROOT/build-asan" --output-on-failure -j "$(aec_jobs)" -L 'core|eq|sim'
  exit 0
fi

aec_build build
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
ctest --test-dir "$AEC_ROOT/build" --output-on-failure -j "$(aec_jobs)"
