#!/usr/bin/env bash
# The web page against the desktop programs: its size against the budget, then web_test.js in
# headless Chromium, served the way ./play --web serves it, compared with coopwell-sdl's first
# frame at scale 1, and playing a recording to the digest that coopwell-replay finds.
#   web_test.sh [PART]   one part of web_test.js's checks (screen or games), with the checks
#                        here that go with it, in a browser and against a server of its own,
#                        so that the parts can run side by side; no PART: all of them
#   COOPWELL_WEB_DIR   the built page (build-web/web)
#   COOPWELL_BIN_DIR   the desktop build, for coopwell-replay
part=${1:-}
case $part in
  '' | screen | games) ;;
  *)
    echo "usage: web_test.sh [screen | games]" >&2
    exit 2
    ;;
esac
source "$(dirname "$0")/../e2e/lib.sh"
e2e_init "web${part:+-$part}"
e2e_need node python3 ffmpeg
[[ -x /usr/bin/chromium || -n "${COOPWELL_CHROMIUM:-}" ]] ||
  e2e_fail "chromium is not installed (tools/setup.sh --web)"
WEB_DIR=${COOPWELL_WEB_DIR:?the built page}
verifier=$COOPWELL_BIN_DIR/tools/replay/coopwell-replay
[[ -x $verifier ]] || e2e_fail "$verifier is not built"
recording=$COOPWELL_SRC_DIR/tests/replay/level1-all-eggs.cwr
desktop=$E2E_TMP/desktop.ppm
digest=
# The page's files, the desktop's first frame and the kept recording's digest go with the
# screen part, which compares the page with them.
if [[ $part != games ]]; then
  # ---- The folder and its size --------------------------------------------------------------
  # A static page: the page, the program, each with its gzipped copy, the manifest with its icons
  # and the service worker, and nothing else; the program well under a megabyte.
  BUDGET=$((512 * 1024))
  files=$(cd "$WEB_DIR" && find . -type f | sort | tr '\n' ' ')
  e2e_expect_eq "$files" "./coopwell.js ./coopwell.js.gz ./coopwell.wasm ./coopwell.wasm.gz \
./coopwell.webmanifest ./icon-192.png ./icon-512.png ./index.html ./index.html.gz ./sw.js " \
    "the page's files"
  for f in index.html coopwell.js coopwell.wasm; do
    gzip -dc "$WEB_DIR/$f.gz" | cmp -s - "$WEB_DIR/$f" || e2e_fail "$f.gz is not $f compressed"
  done
  size=$(($(stat -c %s "$WEB_DIR/coopwell.js") + $(stat -c %s "$WEB_DIR/coopwell.wasm")))
  ((size < BUDGET)) || e2e_fail "coopwell.js and coopwell.wasm are $size bytes, over $BUDGET"
  # The service worker names its cache after the page's files, so that a new build replaces it.
  joined=$(for f in index.html coopwell.js coopwell.wasm coopwell.webmanifest icon-192.png \
    icon-512.png; do sha256sum "$WEB_DIR/$f" | cut -c1-64; done | tr -d '\n')
  build=$(printf %s "$joined" | sha256sum | cut -c1-16)
  grep -q "^const CACHE = 'coopwell-$build';$" "$WEB_DIR/sw.js" ||
    e2e_fail "sw.js does not name its cache after the page's files ($build)"
  zipped=$(cat "$WEB_DIR"/*.gz | wc -c)
  e2e_note "coopwell.js + coopwell.wasm: $size bytes (budget $BUDGET);" \
    "the page gzipped: $zipped bytes"

  # ---- The desktop program's first frame at scale 1 ----------------------------------------
  # A game's first frame with no key held, drawn without a window by coopwell-replay render,
  # through the raster that draws coopwell-sdl's window (tests/e2e/render_test.sh holds the
  # two to the same pixels).
  printf 'version 2\nplayers 1\n0x00 0 1\n' | "$verifier" make "$E2E_TMP/still.cwr" \
    >"$E2E_TMP/still.out" 2>&1 || e2e_fail "a one-frame recording: $(cat "$E2E_TMP/still.out")"
  "$verifier" render "$E2E_TMP/still.cwr" "$E2E_TMP/desktop.png" >"$E2E_TMP/still.out" 2>&1 ||
    e2e_fail "its picture: $(cat "$E2E_TMP/still.out")"
  ffmpeg -v error -i "$E2E_TMP/desktop.png" -frames:v 1 -c:v ppm "$desktop" ||
    e2e_fail "cannot turn $E2E_TMP/desktop.png into $desktop"

  # ---- The recording and its digest, natively ----------------------------------------------
  "$verifier" verify "$recording" >"$E2E_TMP/verdict" ||
    e2e_fail "natively: $(cat "$E2E_TMP/verdict")"
  digest=$("$verifier" info "$recording" | sed -n 's/^final state digest //p')
  [[ $digest =~ ^[0-9a-f]{16}$ ]] || e2e_fail "no digest from $verifier info"
  e2e_note "natively: $(cat "$E2E_TMP/verdict"), digest $digest"
fi

# ---- The page in the browser -----------------------------------------------------------------
# The page's folder as it is, the recording beside it, a copy of the recording with one byte
# inverted, which its checksum gives away, and the page alone in broken/, without its program.
site=$E2E_TMP/site
byte=$(od -An -tu1 -j30 -N1 "$recording" | tr -d ' ')
if ! { mkdir "$site" && ln -s "$WEB_DIR"/* "$site/" && cp "$recording" "$site/recording.cwr" &&
  cp "$recording" "$site/damaged.cwr" &&
  printf '%b' "\\0$(printf %o $((255 - byte)))" |
  dd of="$site/damaged.cwr" bs=1 seek=30 conv=notrunc status=none &&
  mkdir "$site/broken" && cp "$WEB_DIR/index.html" "$site/broken/"; }; then
  e2e_fail "cannot lay out $site"
fi
"$COOPWELL_SRC_DIR/tools/serve-web" "$site" 0 >"$E2E_TMP/url" 2>"$E2E_TMP/serve.err" &
# The browser test stops the server at its end, to play the page offline, and puts a new
# service worker into the site.
export COOPWELL_SERVER_PID=$! COOPWELL_SITE=$site
e2e_track "$COOPWELL_SERVER_PID"
e2e_wait_until 10 test -s "$E2E_TMP/url"
url=$(head -1 "$E2E_TMP/url")
[[ $url == http://127.0.0.1:*/ ]] || e2e_fail "serve-web printed [$url]"
e2e_note "page served at $url"
# The games part plays no kept recording.
played=(recording.cwr "$digest")
[[ $part == games ]] && played=()
COOPWELL_WEB_PART=$part COOPWELL_REPLAY_TOOL=$verifier \
  NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH} timeout 420 node \
  "$COOPWELL_SRC_DIR/tests/web/web_test.js" "$url" "$desktop" \
  "$COOPWELL_SRC_DIR/tests/support/layouts.h" "$E2E_ARTIFACTS" "${played[@]}" ||
  e2e_fail "the page failed its checks in the browser"
