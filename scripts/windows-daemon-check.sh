#!/usr/bin/env bash
# ds521d.exe under Wine against ds521-sim on COM6 (a link in the prefix's dosdevices to the
# simulator's pseudo-terminal), serving the web panel on loopback; a client on Linux loads the
# page, opens the WebSocket, waits for the link to go on-line and sends one edit, which must
# reach the simulator as the desktop's frame for it:
#   windows-daemon-check.sh WINDOWS_BUILD LINUX_BUILD
set -euo pipefail
win=$(cd "$1" && pwd)
linux=$(cd "$2" && pwd)
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX=${AEC_WINEPREFIX:-$win/wine-prefix}
fail() {
  echo "windows-daemon-check: $*" >&2
  exit 1
}
command -v python3 >/dev/null || fail "python3 is needed for the WebSocket client"
[ -f "$win/bin/ds521d.exe" ] || fail "$win/bin/ds521d.exe is missing"
work=$(mktemp -d /tmp/aec-daemon-check.XXXXXX)
sim_pid= daemon_pid=
trap '[ -z "$daemon_pid" ] || kill "$daemon_pid" 2>/dev/null || true; [ -z "$sim_pid" ] || kill "$sim_pid" 2>/dev/null || true; rm -rf "$work"' EXIT

"$linux/bin/ds521-sim" --log "$work/frames.log" >"$work/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do [ -s "$work/sim.out" ] && break; sleep 0.1; done
device=$(head -n 1 "$work/sim.out")
[ -e "$device" ] || fail "ds521-sim gave no device: $(cat "$work/sim.out")"
ln -sfn "$device" "$WINEPREFIX/dosdevices/com6"

AEC_WINEPREFIX=$WINEPREFIX "$root/scripts/wine-run.sh" "$win/bin/ds521d.exe" --port COM6 --serve 127.0.0.1:0 \
  >"$work/daemon.out" 2>&1 &
daemon_pid=$!
url=
for _ in $(seq 600); do
  url=$(sed -n 's/^web panel: \(http[^ ]*\).*/\1/p' "$work/daemon.out" | head -n 1)
  [ -n "$url" ] && break
  kill -0 "$daemon_pid" 2>/dev/null || fail "ds521d.exe ended: $(cat "$work/daemon.out")"
  sleep 0.1
done
[ -n "$url" ] || fail "ds521d.exe printed no address: $(cat "$work/daemon.out")"
echo "ds521d.exe under Wine serves $url"

python3 - "$url" <<'EOF'
# The page, then a raw WebSocket (RFC 6455, masked frames): the state, on-line, one edit.
import base64, json, os, socket, struct, sys, time, urllib.parse, urllib.request

url = urllib.parse.urlparse(sys.argv[1])
page = urllib.request.urlopen(sys.argv[1], timeout=60)
assert page.status == 200, page.status
assert page.headers["Content-Security-Policy"], "no Content-Security-Policy"
assert b"<html" in page.read(), "no page"
s = socket.create_connection((url.hostname, url.port), timeout=60)
key = base64.b64encode(os.urandom(16)).decode()
origin = f"http://{url.hostname}:{url.port}"
s.sendall((f"GET /ws HTTP/1.1\r\nHost: {url.hostname}:{url.port}\r\nOrigin: {origin}\r\nUpgrade: websocket\r\n"
           f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
buf = b""
while b"\r\n\r\n" not in buf:
    buf += s.recv(65536)
head, buf = buf.split(b"\r\n\r\n", 1)
assert head.startswith(b"HTTP/1.1 101 "), head


def message():
    global buf
    while True:
        if len(buf) >= 2:
            n, h = buf[1] & 0x7F, 2
            if n == 126:
                n, h = (struct.unpack(">H", buf[2:4])[0], 4) if len(buf) >= 4 else (None, 0)
            elif n == 127:
                n, h = (struct.unpack(">Q", buf[2:10])[0], 10) if len(buf) >= 10 else (None, 0)
            if n is not None and len(buf) >= h + n:
                opcode, payload, buf = buf[0] & 0x0F, buf[h:h + n], buf[h + n:]
                assert opcode == 1, f"opcode {opcode}"
                return json.loads(payload)
        chunk = s.recv(65536)
        assert chunk, "the server closed the WebSocket"
        buf += chunk


def send(obj):
    p, m = json.dumps(obj).encode(), os.urandom(4)
    length = bytes([0x80 | len(p)]) if len(p) < 126 else bytes([0x80 | 126]) + struct.pack(">H", len(p))
    s.sendall(bytes([0x81]) + length + m + bytes(b ^ m[i % 4] for i, b in enumerate(p)))


online, deadline = False, time.time() + 120
while not online and time.time() < deadline:
    m = message()
    if m["type"] == "state":
        online = m["link"]["online"]
    elif m["type"] == "link":
        online = m["online"]
assert online, "not on-line"
send({"type": "set", "address": 0x0206, "index": 140, "id": 1})  # Mic-EQ band 3 gain
while (m := message())["type"] not in ("ok", "refused"):
    pass
assert m["type"] == "ok", m
print("page, WebSocket, on-line and one edit: fine")
EOF
# The edit as the desktop sends it: FC A1, address, value, checksum.
for _ in $(seq 100); do grep -q ' rx FC A1 02 06 00 8C 31' "$work/frames.log" && break; sleep 0.1; done
grep -q ' rx FC A1 02 06 00 8C 31' "$work/frames.log" || fail "the edit did not reach the simulator: $(tail -n 5 "$work/frames.log")"
echo "the edit reached ds521-sim as FC A1 02 06 00 8C 31"
