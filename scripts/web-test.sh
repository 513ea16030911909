#!/usr/bin/env bash
# The browser test: builds the page (scripts/web.sh), serves it on loopback and plays it in Chromium
# (headless) and Firefox ESR (on an Xvfb display, where it has WebGL), both driven by puppeteer-core;
# a round played in the page is verified by the desktop's verifier, and the golden replays by the
# WebAssembly verifier under Node. The graphics device's scenes drawn through WebGL in each browser
# are compared with the desktop's drawing of them. The page's first download, its largest pictures
# fetched on demand, its offline play, a new build's cache and its installing are checked. Pictures
# A real board server serves the page at /play/ (under pg_virtualenv): a round played after joining
# is listed on the board and plays in the page from the board's link; nothing is sent before. Pictures
# of the menu and a round go to SPINDRIFT_WEB_SHOTS (a folder per browser) when it is set; the
# page's cost per frame in each browser is printed. SPINDRIFT_BROWSERS=chromium or =firefox runs one
# browser only.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh emscripten optipng chromium firefox-esr
scripts/web.sh
# The desktop program beside the data folder web.sh generated: its verifier checks the page's rounds,
# and the board server's, which serves the page in the board test.
cmake --build build/release -j "$(nproc)" --target spindrift spindrift-board
# The desktop's drawing of the scenes, to compare the page's with.
cmake -S . -B build/release-tests -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release-tests -j "$(nproc)" --target device_scenes
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
SPINDRIFT_PAGE="$(pwd)/build/web" SPINDRIFT_DESKTOP="$(pwd)/build/release/bin/spindrift" \
    SPINDRIFT_WASM_VERIFIER="$(pwd)/build/web-cmake/bin/spindrift-verify.js" \
    SPINDRIFT_DESKTOP_SCENES="$(pwd)/build/release-tests/bin/device_scenes" \
    SPINDRIFT_WEB_SCENES="$(pwd)/build/web-cmake/bin/device-scenes.js" \
    xvfb-run -a -s "-screen 0 1920x1080x24" \
    node --test --test-reporter=tap tests/web/play.test.mjs tests/web/verify.test.mjs tests/web/pixels.test.mjs \
        tests/web/offline.test.mjs
# The page on the world score board, against a real board on a PostgreSQL of its own. pg_virtualenv's
# throwaway clusters share a name, so runs on one machine take turns.
SPINDRIFT_PAGE="$(pwd)/build/web" SPINDRIFT_DESKTOP="$(pwd)/build/release/bin/spindrift" \
    SPINDRIFT_BOARD="$(pwd)/build/release/bin/spindrift-board" \
    flock /tmp/pg_virtualenv.lock pg_virtualenv xvfb-run -a -s "-screen 0 1920x1080x24" \
    node --test --test-reporter=tap tests/web/board.test.mjs
