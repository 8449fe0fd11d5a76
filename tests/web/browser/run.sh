#!/bin/sh
# The browser tests as ctest runs them (web_browser_tests): skipped (77) where Node.js, Chromium
# or the pinned driver is missing; ./test.sh installs all three first.
cd "$(dirname "$0")" || exit 1
command -v node >/dev/null 2>&1 || { echo "Node.js is not installed: skipped"; exit 77; }
[ -x "${AEC_CHROMIUM:-/usr/bin/chromium}" ] || { echo "Chromium is not installed: skipped"; exit 77; }
[ -d node_modules/playwright-core ] || { echo "no playwright-core: run 'npm ci' here (./test.sh does): skipped"; exit 77; }
exec node --test --test-concurrency=1
