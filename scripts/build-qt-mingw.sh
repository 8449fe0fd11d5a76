#!/usr/bin/env bash
# Builds qtbase for 64-bit Windows from Debian's source package of the installed Qt, with
# Debian's MinGW-w64 and the installed Qt as host tools (moc, rcc, uic), and prints the folder
# it is installed in. The result is cached outside the checkout, one folder per Debian version:
#   ${AEC_QT_MINGW_CACHE:-$HOME/.cache/aec-qt-mingw}/<version>/qt   (bin/, lib/, plugins/ ...)
# A finished folder of the same version is reused; an unfinished one is built again.
#   AEC_QT_MINGW_JOBS   parallel jobs of the build (default: 6)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
cache=${AEC_QT_MINGW_CACHE:-$HOME/.cache/aec-qt-mingw}/$version
prefix=$cache/qt
if [ -f "$cache/complete" ]; then
  echo "$prefix"
  exit 0
fi

say() { echo "build-qt-mingw: $*" >&2; }
rm -rf "$cache"
mkdir -p "$cache/src"

# apt-get source needs deb-src lines; the images this runs on often carry only deb lines.
if ! grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  if [ "$(id -u)" -ne 0 ]; then
    say "no deb-src line in /etc/apt/sources.list*: add one for $(. /etc/os-release; echo "$VERSION_CODENAME") and run apt-get update"
    exit 1
  fi
  codename=$(. /etc/os-release; echo "$VERSION_CODENAME")
  cat >/etc/apt/sources.list.d/aec-deb-src.sources <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $codename $codename-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: $codename-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  apt-get update -qq
fi

start=$(date +%s)
(cd "$cache/src" && apt-get source -qq "qt6-base=$version" >&2)
src=$(find "$cache/src" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
[ -n "$src" ] || { say "apt-get source qt6-base=$version gave no source folder"; exit 1; }

# Only what the program needs: no SQL, D-Bus, OpenGL or printing; the third-party libraries
# are Qt's bundled copies (there are none for MinGW in Debian). The dfsg tarball lacks
# wintab.h, so tablet events are off; without OpenGL the Windows platform plugin builds only
# when OpenGL is not loaded at run time either (dynamicgl).
say "configuring $src"
cmake -S "$src" -B "$cache/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64-qt.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF -DFEATURE_printsupport=OFF \
  -DFEATURE_tabletevent=OFF -DFEATURE_dynamicgl=OFF -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF \
  -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_libpng=OFF \
  -DFEATURE_system_jpeg=OFF -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_md4c=OFF \
  -DFEATURE_freetype=ON -DFEATURE_harfbuzz=ON -DFEATURE_testlib=ON \
  -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF >"$cache/configure.log" 2>&1 \
  || { tail -n 40 "$cache/configure.log" >&2; say "configure failed (log: $cache/configure.log)"; exit 1; }
configured=$(date +%s)
say "configured in $((configured - start)) s; building"
cmake --build "$cache/build" --parallel "${AEC_QT_MINGW_JOBS:-6}" >"$cache/build.log" 2>&1 \
  || { tail -n 40 "$cache/build.log" >&2; say "build failed (log: $cache/build.log)"; exit 1; }
cmake --install "$cache/build" >"$cache/install.log" 2>&1 \
  || { tail -n 40 "$cache/install.log" >&2; say "install failed (log: $cache/install.log)"; exit 1; }
end=$(date +%s)
say "qtbase $version for MinGW built in $((end - start)) s (configure $((configured - start)) s)"
# The sources and objects are not needed any more; the installed Qt is.
rm -rf "$cache/src" "$cache/build"
touch "$cache/complete"
echo "$prefix"
