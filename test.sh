#!/usr/bin/env bash
# Installs what is missing, builds into build/ and runs the whole test suite.
#   ./test.sh                 every test, the web panel's in headless Chromium included
#   ./test.sh --sanitize      core, eq and simulator tests once more under ASan + UBSan (build-asan/)
#   ./test.sh --sanitize-all  every test, windows included (offscreen), under ASan + UBSan (build-asan-all/)
#   ./test.sh --fuzz          the fuzz targets built with clang (build-fuzz/): their seeds and kept
#                             crash inputs replayed, then each target fuzzed for AEC_FUZZ_SECONDS (20)
#   ./test.sh --browser       only the web panel in headless Chromium at phone size, against ds521d
#                             and ds521-sim (tests/web/browser, its driver pinned in package-lock.json)
#   ./test.sh --windows       core, eq and ds521-preset cross-built for Windows (build-windows/) and
#                             their tests run under Wine, then ds521-preset's files and output
#                             compared with the Linux build's
#   ./test.sh --windows-gui   the whole program for Windows on a qtbase built from Debian's sources
#                             (cached), its tests and the program under Wine, and its installer
#                             (build-windows-gui/; scripts/windows-gui.sh)
#   ./test.sh --deb           the Debian package of the Linux build (build-deb/), checked by lintian
set -euo pipefail
AEC_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/setup.sh
source "$AEC_ROOT/scripts/setup.sh"

if [ "${1:-}" = "--windows-gui" ]; then
  exec "$AEC_ROOT/scripts/windows-gui.sh"
fi
if [ "${1:-}" = "--deb" ]; then
  exec "$AEC_ROOT/scripts/build-deb.sh"
fi

if [ "${1:-}" = "--windows" ]; then
  aec_install "${AEC_WINDOWS_PACKAGES[@]}" "${AEC_PACKAGES[@]}"
  # The Linux tool, whose files the Windows one must match byte for byte.
  AEC_BUILD_TARGETS=ds521-preset aec_build build
  aec_build build-windows -DCMAKE_TOOLCHAIN_FILE="$AEC_ROOT/cmake/mingw-w64-x86_64.cmake" \
    -DAEC_GTEST_SOURCE_DIR=/usr/src/googletest -DAEC_WITH_UI=OFF -DAEC_WITH_BENCH=OFF
  jobs=$(aec_jobs)
  ctest --test-dir "$AEC_ROOT/build-windows" --output-on-failure -j "$((jobs < 8 ? jobs : 8))"
  "$AEC_ROOT/scripts/windows-round-trip.sh" "$AEC_ROOT/build/bin/ds521-preset" \
    "$AEC_ROOT/build-windows/bin/ds521-preset.exe"
  exit 0
fi

aec_install "${AEC_PACKAGES[@]}" "${AEC_TEST_PACKAGES[@]}"

# The browser tests' Chromium and Node.js, and the pinned driver (npm ci again only when the
# lock file changed).
aec_browser_setup() {
  aec_install "${AEC_BROWSER_PACKAGES[@]}"
  command -v npm >/dev/null 2>&1 || aec_install npm
  local dir=$AEC_ROOT/tests/web/browser
  if ! cmp -s "$dir/package-lock.json" "$dir/node_modules/.aec-package-lock.json"; then
    (cd "$dir" && npm ci --no-audit --no-fund)
    cp "$dir/package-lock.json" "$dir/node_modules/.aec-package-lock.json"
  fi
}

# Any sanitizer report ends the program with an error, so the test that ran it fails.
aec_sanitizer_env() {
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  # Leaks inside system libraries the windows load (fonts, ...), never in our code.
  export LSAN_OPTIONS=suppressions=$AEC_ROOT/scripts/lsan.supp:print_suppressions=0
}

if [ "${1:-}" = "--sanitize" ]; then
  aec_sanitizer_env
  aec_build build-asan -DCMAKE_BUILD_TYPE=Debug -DAEC_SANITIZE=ON -DAEC_WITH_UI=OFF -DAEC_WITH_BENCH=OFF
  ctest --test-dir "$AEC_ROOT/build-asan" --output-on-failure -j "$(aec_jobs)" -L 'core|eq|sim'
  exit 0
fi

if [ "${1:-}" = "--sanitize-all" ]; then
  aec_sanitizer_env
  export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
  aec_build build-asan-all -DCMAKE_BUILD_TYPE=Debug -DAEC_SANITIZE=ON -DAEC_WITH_BENCH=OFF
  # Address and leak reports of every process, the programs the tests start included, land
  # in files here: a report that a test did not notice still fails the run.
  reports=$AEC_ROOT/build-asan-all/sanitizer-reports
  rm -rf "$reports"
  mkdir -p "$reports"
  status=0
  ASAN_OPTIONS=$ASAN_OPTIONS:log_path=$reports/asan \
    ctest --test-dir "$AEC_ROOT/build-asan-all" --output-on-failure -j "$(aec_jobs)" || status=$?
  if [ -n "$(ls -A "$reports")" ]; then
    cat "$reports"/*
    echo "sanitizer reports above (in $reports)" >&2
    exit 1
  fi
  exit "$status"
fi

if [ "${1:-}" = "--fuzz" ]; then
  aec_install "${AEC_FUZZ_PACKAGES[@]}"
  cmake -S "$AEC_ROOT" -B "$AEC_ROOT/build-fuzz" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DAEC_FUZZ=ON -DAEC_WITH_UI=OFF -DAEC_WITH_BENCH=OFF >/dev/null
  cmake --build "$AEC_ROOT/build-fuzz" --target fuzz_receive fuzz_download fuzz_preset fuzz_language fuzz_telnet fuzz_eq fuzz_webmessage fuzz_paneltransport
  ctest --test-dir "$AEC_ROOT/build-fuzz" --output-on-failure -L fuzz
  for target in receive download preset language telnet eq webmessage paneltransport; do
    log=$AEC_ROOT/build-fuzz/fuzz/$target.log
    echo "Fuzzing $target for ${AEC_FUZZ_SECONDS:-20} s (log: $log)"
    if ! "$AEC_ROOT/fuzz/run.sh" "$target" "${AEC_FUZZ_SECONDS:-20}" >"$log" 2>&1; then
      tail -n 80 "$log"
      echo "fuzz target $target found a fault; the input is in build-fuzz/fuzz/artifacts/$target/" >&2
      exit 1
    fi
    grep -E '^#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units' "$log"
  done
  exit 0
fi

if [ "${1:-}" = "--browser" ]; then
  aec_browser_setup
  AEC_BUILD_TARGETS="ds521d ds521-sim" aec_build build
  AEC_BIN=$AEC_ROOT/build/bin "$AEC_ROOT/tests/web/browser/run.sh"
  exit 0
fi

aec_browser_setup
aec_build build
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
ctest --test-dir "$AEC_ROOT/build" --output-on-failure -j "$(aec_jobs)"
