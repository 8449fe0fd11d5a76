#!/usr/bin/env bash
# ./test.sh --deb: the Debian package of the Linux build, built with Debian's hardening flags
# (dpkg-buildflags) into build-deb/, then checked by lintian; any error or warning fails.
# Prints the package's path and lintian's full output (information tags included).
set -euo pipefail
AEC_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/setup.sh
source "$AEC_ROOT/scripts/setup.sh"
aec_install "${AEC_PACKAGES[@]}" "${AEC_DEB_PACKAGES[@]}"

# Every hardening feature, bindnow included; the flags as a Debian package build has them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CFLAGS=$(dpkg-buildflags --get CFLAGS)
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CFLAGS CXXFLAGS LDFLAGS
dir=$AEC_ROOT/build-deb
aec_build build-deb -DCMAKE_BUILD_TYPE=None -DAEC_WITH_BENCH=OFF
rm -f "$dir"/*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
deb=$(ls "$dir"/*.deb)
echo "package: $deb ($(stat -c %s "$deb") bytes)"
dpkg-deb --field "$deb" Package Version Depends Recommends
echo "lintian:"
lintian --info --display-info --pedantic --fail-on error,warning "$deb" && status=0 || status=$?
[ "$status" = 0 ] && echo "lintian: no error or warning"
exit "$status"
