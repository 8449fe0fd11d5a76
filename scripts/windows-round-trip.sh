#!/usr/bin/env bash
# ds521-preset built for Windows, run under Wine, against the Linux build of the same sources:
#   windows-round-trip.sh LINUX_TOOL WINDOWS_TOOL.exe
# `make` must write byte-identical preset files (CR LF exactly once per line), into a folder
# with a Chinese name given with a drive letter and backslashes, also over an existing file;
# `show` and `curve` must print the same; a refused file exits 1 with its reason and is kept.
set -euo pipefail
linux=$1
windows=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/aec-windows-round-trip.XXXXXX")
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
failures=0
fail() {
  echo "windows round trip: $*" >&2
  failures=$((failures + 1))
}
win() { "$here/wine-run.sh" "$windows" "$@"; }
# The Windows name of a path: Wine shows the Linux root as drive Z:.
winpath() { local p=$1; printf 'Z:%s' "${p//\//\\}"; }
# Standard output of the Windows tool is text: each line must end in exactly one CR LF.
crlf_once() {
  local file=$1 lines crs
  lines=$(tr -cd '\n' <"$file" | wc -c)
  crs=$(tr -cd '\r' <"$file" | wc -c)
  [ "$lines" -gt 0 ] && [ "$lines" -eq "$crs" ] && ! grep -q $'\r\r' "$file" && ! grep -qv $'\r$' "$file"
}

folder="$work/预设 文件夹"
mkdir -p "$folder"
cells="$work/cells.txt"
# Cells of every group, the extremes of a 32-bit value among them.
printf '%s\n' "0 0 1" "0 69 -2147483648" "1 0 100" "1 414 65535" "2 5 -7" "2 200 3" \
  "3 0 2147483647" "3 552 12" "1 9 0" >"$cells"

"$linux" make "$work/linux.dat" <"$cells"
win make "$(winpath "$folder/windows.dat")" <"$cells" || fail "make exited $?"
cmp "$work/linux.dat" "$folder/windows.dat" || fail "the Windows preset differs from the Linux one"
lines=$(tr -cd '\n' <"$work/linux.dat" | wc -c)
crs=$(tr -cd '\r' <"$work/linux.dat" | wc -c)
[ "$lines" -gt 1000 ] && [ "$lines" -eq "$crs" ] || fail "a preset line does not end in one CR LF"

# Over the existing file, with input lines ending in CR LF as a Windows editor writes them.
printf '1 0 7\r\n' | win make "$(winpath "$folder/windows.dat")" || fail "make over an existing file exited $?"
printf '1 0 7\n' | "$linux" make "$work/linux-again.dat"
cmp "$work/linux-again.dat" "$folder/windows.dat" || fail "the replaced Windows preset differs from the Linux one"
[ "$(ls -A "$folder")" = windows.dat ] || fail "left in the folder: $(ls -A "$folder")"

# show and curve print the same, each reading the other system's file.
"$linux" show "$folder/windows.dat" >"$work/show-linux.txt"
win show "$(winpath "$work/linux-again.dat")" >"$work/show-windows.txt" || fail "show exited $?"
crlf_once "$work/show-windows.txt" || fail "show's lines do not end in exactly one CR LF"
tr -d '\r' <"$work/show-windows.txt" | cmp - "$work/show-linux.txt" || fail "show prints differently"
for args in "--eq music --mode 1" "--eq effect --mode 2"; do
  # shellcheck disable=SC2086
  "$linux" curve "$work/linux-again.dat" $args >"$work/curve-linux.csv"
  # shellcheck disable=SC2086
  win curve "$(winpath "$folder/windows.dat")" $args >"$work/curve-windows.csv" || fail "curve $args exited $?"
  crlf_once "$work/curve-windows.csv" || fail "curve's lines do not end in exactly one CR LF"
  # The two C libraries may round a last digit differently: equal within 0.0015 dB and 0.15 Hz.
  tr -d '\r' <"$work/curve-windows.csv" | paste -d, - "$work/curve-linux.csv" | awk -F, '
    NR == 1 { next }
    { n = NF / 2; for (i = 1; i <= n; i++) { d = $i - $(i + n); if (d < 0) d = -d; if (d > 0.0015 + (i == 2) * 0.15) bad++ } }
    END { exit bad > 0 || NR != 257 }' || fail "curve $args prints differently"
done

# Refusals: exit 1, the reason on standard error, nothing changed.
printf 'not a preset\r\n' >"$folder/text.dat"
cp "$folder/windows.dat" "$folder/locked.dat"
chmod 0444 "$folder/locked.dat"
status=0
win show "$(winpath "$folder/text.dat")" >"$work/out.txt" 2>"$work/err.txt" || status=$?
[ "$status" -eq 1 ] && grep -q 'text.dat: line 1: "no" is not a hexadecimal number' "$work/err.txt" &&
  [ ! -s "$work/out.txt" ] ||
  fail "show of a text file: exit $status, $(cat "$work/err.txt")"
status=0
win make "$(winpath "$folder/locked.dat")" <"$cells" 2>"$work/err.txt" || status=$?
[ "$status" -eq 1 ] && grep -q "Permission denied" "$work/err.txt" ||
  fail "make onto a read-only file: exit $status, $(cat "$work/err.txt")"
cmp "$folder/windows.dat" "$folder/locked.dat" || fail "the read-only file was changed"

if [ "$failures" -gt 0 ]; then
  echo "windows round trip: $failures failure(s)" >&2
  exit 1
fi
echo "windows round trip: make, show and curve agree with the Linux build"
