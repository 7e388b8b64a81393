#!/usr/bin/env bash
# The browser build's tests, after scripts/web has built it: the Node game's
# traces against the native build's (CTest), then the page in headless
# Chromium (playwright-core, pointed at the chromium on PATH, never a browser
# of its own). Prints the measured figures on a line with "web figures:".
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
echo "web: the Node game against the native build" >&2
ctest --test-dir build/web --output-on-failure -j3
echo "web: the page in headless Chromium" >&2
(
    cd tests/web
    # The lock file pins playwright-core; it never downloads a browser.
    if [ ! -d node_modules/playwright-core ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
        PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null
    fi
    # TAP: one line per test in a log, and the figures as "# web figures: ..." lines.
    node --test --test-reporter=tap page.test.mjs
)
