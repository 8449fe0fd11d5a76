#!/usr/bin/env bash
# Puts what a Windows program built on our MinGW Qt needs to run beside it:
#   windows-deploy.sh DEST QT_PREFIX [--tests]
# MinGW's C++ runtime, the Qt DLLs, the platform and style plugins, Qt's Chinese texts and a
# qt.conf that finds them there (the folder layout of a Windows installation). --tests adds
# QtTest and the offscreen platform the test programs use.
set -euo pipefail
dest=$1 qt=$2
tests=${3:-}
mkdir -p "$dest/platforms" "$dest/styles" "$dest/imageformats" "$dest/translations"
gcc_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
install -m 644 "$gcc_dir/libstdc++-6.dll" "$gcc_dir/libgcc_s_seh-1.dll" \
  /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$dest/"
install -m 644 "$qt"/bin/Qt6{Core,Gui,Network,Widgets}.dll "$dest/"
install -m 644 "$qt/plugins/platforms/qwindows.dll" "$dest/platforms/"
install -m 644 "$qt"/plugins/styles/*.dll "$dest/styles/"
install -m 644 "$qt"/plugins/imageformats/q{ico,gif,jpeg}.dll "$dest/imageformats/" 2>/dev/null || true
install -m 644 /usr/share/qt6/translations/qtbase_zh_CN.qm "$dest/translations/"
if [ "$tests" = --tests ]; then
  install -m 644 "$qt/bin/Qt6Test.dll" "$dest/"
  install -m 644 "$qt/plugins/platforms/qoffscreen.dll" "$qt/plugins/platforms/qminimal.dll" "$dest/platforms/"
fi
printf '[Paths]\r\nPrefix=.\r\nPlugins=.\r\nTranslations=translations\r\n' >"$dest/qt.conf"
