# Shared set-up of run.sh and test.sh: install what this machine lacks, then configure and
# build into the given folder. Sourced, not run; callers set -euo pipefail.

AEC_PACKAGES=(build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev
              libbenchmark-dev qt6-base-dev qt6-serialport-dev libfftw3-dev
              libqt6svg6             # the SVG icon engine: the program's icon
              qt6-translations-l10n  # Qt's own texts (buttons, file dialog) in Chinese
              fonts-wqy-microhei     # a CJK font: without it the Chinese texts show as boxes,
                                     # and the tests measure and draw them in it
              libudev-dev            # hot-plug events of serial adapters
              xvfb libx11-dev libxtst-dev libxdamage-dev  # the screen benchmarks: an X server,
                                     # input through XTest, changed pixels through X Damage
              qt6-httpserver-dev qt6-websockets-dev  # the web panel's server (ds521d)
              libqrencode-dev)       # the panel's address as a QR code
# Only for ./test.sh: a serial device server the tests put in front of the simulator,
# pdfinfo and pdftotext, which read the report's PDF, and zbarimg, which reads QR codes back.
AEC_TEST_PACKAGES=(ser2net poppler-utils zbar-tools)
# The fuzz build (./test.sh --fuzz): clang, its libFuzzer and sanitizer runtimes, and the
# symbolizer that puts names into sanitizer reports.
AEC_FUZZ_PACKAGES=(clang libclang-rt-14-dev llvm)
# The web panel's browser tests (part of ./test.sh; ./test.sh --browser runs them alone):
# Debian's Chromium and Node.js, which runs the pinned browser driver installed from
# tests/web/browser/package-lock.json.
AEC_BROWSER_PACKAGES=(chromium nodejs)
# The Windows cross build (./test.sh --windows): MinGW-w64 with POSIX threads, Wine to run what
# it builds, and GoogleTest's sources to build it with the same compiler.
AEC_WINDOWS_PACKAGES=(cmake ninja-build g++-mingw-w64-x86-64-posix wine64 googletest)
# The whole program for Windows (./test.sh --windows-gui): qtbase's Debian sources (dpkg-dev
# unpacks them), a linked pseudo-terminal pair for the serial port's tests (socat), a display
# for the program under Wine (Xvfb, xdotool, screenshots), and the NSIS installer.
AEC_WINDOWS_GUI_PACKAGES=(dpkg-dev socat xvfb xauth xdotool x11-utils imagemagick nsis
                          fonts-wqy-microhei)
# The Debian package (./test.sh --deb): dpkg-shlibdeps and lintian.
AEC_DEB_PACKAGES=(dpkg-dev fakeroot file lintian)

aec_missing_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  echo "${missing[@]}"
}

# aec_install PKG... : installs the missing ones as root, otherwise says what to run and stops.
aec_install() {
  local missing
  missing=$(aec_missing_packages "$@")
  [ -z "$missing" ] && return 0
  if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "This script installs Debian packages; on this system install: $missing" >&2
    return 0
  fi
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Run this once, then try again:" >&2
    echo "  sudo apt-get install -y --no-install-recommends $missing" >&2
    exit 1
  fi
  echo "Installing: $missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $missing
}

# aec_build DIR [cmake options...]
# aec_build DIR [CMAKE OPTIONS...]: configures and builds everything, or only the targets
# listed in AEC_BUILD_TARGETS (space-separated) when it is set.
aec_build() {
  local dir=$1
  shift
  cmake -S "$AEC_ROOT" -B "$AEC_ROOT/$dir" -G Ninja "$@" >/dev/null
  local targets=()
  [ -n "${AEC_BUILD_TARGETS:-}" ] && read -r -a targets <<<"$AEC_BUILD_TARGETS"
  if [ ${#targets[@]} -gt 0 ]; then
    cmake --build "$AEC_ROOT/$dir" --target "${targets[@]}"
  else
    cmake --build "$AEC_ROOT/$dir"
  fi
}

aec_jobs() {
  nproc 2>/dev/null || echo 2
}
