// The web page as a player meets it, in headless Chromium: it starts and shows coopwell-sdl's
// first frame pixel for pixel, the keys and the touch buttons play, q and Esc do not end the
// game, the level-skip key lays out layout 2, sound starts with the first key, the 3D view
// draws the layout where the flat view has it (from level 9 the big duck and its cage too), and
// the page reports no error.
//
//   node web_test.js URL DESKTOP_FIRST_FRAME.ppm LAYOUTS_HEADER ARTIFACTS_DIR [RECORDING DIGEST]
//
// The desktop frame is coopwell-sdl's picture of a game's first frame at scale 1 (320 x 240).
// RECORDING, served beside the page, is played in the page, which must end on DIGEST (16 hex
// digits), the state digest that the desktop's verifier finds. COOPWELL_REPLAY_TOOL, when set,
// is the desktop's coopwell-replay, which checks the recordings the page saves.
// COOPWELL_WEB_PART=screen or games runs one part of the checks (see PARTS). Prints one line
// per check with the seconds it took, and "N passed, N failed" at the end; exits 1 when a
// check failed.
'use strict';

const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { Browser, sleep } = require('./cdp.js');

const [url, desktopPpm, layoutsHeader, artifacts, recording, recordedDigest] =
  process.argv.slice(2);
if (!url || !desktopPpm || !layoutsHeader || !artifacts || (recording && !recordedDigest)) {
  console.error('usage: node web_test.js URL DESKTOP_FIRST_FRAME.ppm LAYOUTS_HEADER ARTIFACTS ' +
    '[RECORDING DIGEST]');
  process.exit(2);
}

// ---- Pictures --------------------------------------------------------------------------------

function readPpm(file) {
  const buf = fs.readFileSync(file);
  const m = /^P6\s+(\d+)\s+(\d+)\s+(\d+)\s/.exec(buf.toString('latin1', 0, 64));
  if (!m || m[3] !== '255') throw new Error(file + ': not an 8-bit binary PPM');
  const width = Number(m[1]);
  const height = Number(m[2]);
  const rgb = buf.subarray(m[0].length);
  const data = Buffer.alloc(width * height * 4);
  for (let i = 0; i < width * height; i++) {
    data[4 * i] = rgb[3 * i];
    data[4 * i + 1] = rgb[3 * i + 1];
    data[4 * i + 2] = rgb[3 * i + 2];
    data[4 * i + 3] = 255;
  }
  return { width, height, data };
}

function writePpm(file, img) {
  const rgb = Buffer.alloc(img.width * img.height * 3);
  for (let i = 0; i < img.width * img.height; i++) {
    img.data.copy(rgb, 3 * i, 4 * i, 4 * i + 3);
  }
  fs.writeFileSync(file, Buffer.concat([Buffer.from(`P6\n${img.width} ${img.height}\n255\n`), rgb]));
}

function pixel(img, x, y) {
  const i = 4 * (y * img.width + x);
  return (img.data[i] << 16) | (img.data[i + 1] << 8) | img.data[i + 2];
}

// The same size and every pixel the same.
function sameImage(a, b) {
  return a.width === b.width && a.height === b.height && a.data.equals(b.data);
}

const GREEN = 0x00ff00;
const PURPLE = 0xff00ff;
const YELLOW = 0xffff00;
const CYAN = 0x00ffff;

// Pixels of a colour in a rectangle.
function count(img, colour, x0, y0, w, h) {
  let n = 0;
  for (let y = y0; y < y0 + h; y++) {
    for (let x = x0; x < x0 + w; x++) n += pixel(img, x, y) === colour ? 1 : 0;
  }
  return n;
}

// The flat picture at scale 1: map tile (c, r), row 0 at the bottom, is the 16 x 8 block at
// (16c, 236 - 8r); the score line is above row 24.
const tileX = (c) => 16 * c;
const tileY = (r) => 236 - 8 * r;

// One letter per map tile, by its most frequent colour other than black: g green, p purple,
// y yellow, c cyan, '.' black.
function tileLetter(img, c, r) {
  const counts = new Map();
  for (let y = tileY(r); y < tileY(r) + 8; y++) {
    for (let x = tileX(c); x < tileX(c) + 16; x++) {
      const p = pixel(img, x, y);
      if (p) counts.set(p, (counts.get(p) || 0) + 1);
    }
  }
  let best = 0;
  let bestN = 0;
  for (const [p, n] of counts) {
    if (n > bestN) [best, bestN] = [p, n];
  }
  return { [GREEN]: 'g', [PURPLE]: 'p', [YELLOW]: 'y', [CYAN]: 'c', 0: '.' }[best] || '?';
}

// The farmer's left edge: the leftmost yellow in map rows 1 to 4 outside the layout's egg
// tiles (-1 when he is not there).
function farmerX(img, layout) {
  for (let x = 0; x < 320; x++) {
    const c = x >> 4;
    for (let y = tileY(4); y < tileY(1) + 8; y++) {
      const r = (243 - y) >> 3;
      if (pixel(img, x, y) === YELLOW && (layout[24 - r] || '')[c] !== 'o') return x;
    }
  }
  return -1;
}

// The eight layouts, row 24 first, from the tests' shared header.
function readLayouts(file) {
  const text = fs.readFileSync(file, 'utf8');
  const body = text.slice(text.indexOf('kPictures'), text.indexOf('\n};'));
  const layouts = body.split('{{').slice(1).map((block) =>
    [...block.replace(/\/\/.*$/gm, '').matchAll(/"([^"]*)"/g)].map((m) => m[1]));
  if (layouts.some((rows) => rows.length !== 25)) throw new Error(file + ': a layout without 25 rows');
  if (layouts.length !== 8) throw new Error(file + ': found ' + layouts.length + ' layouts');
  return layouts;
}

// What a player sees on tile (c, r) of a layout: the letter tileLetter gives.
function expectedLetter(layout, c, r) {
  const ch = (layout[24 - r] || '')[c] || ' ';
  if (ch === '=') return 'g';
  if (ch === 'H' || ch === '.') return 'p';
  if (ch === 'o') return 'y';
  return '.';
}

// Tiles where something moves over the map in the first seconds: the farmer's start, the cage
// and the big duck, and around each duck's start tile.
function movingTiles(layout) {
  const masks = [[6, 9, 1, 4], [0, 3, 20, 24]];
  layout.forEach((row, i) => {
    for (let c = 0; c < row.length; c++) {
      if (/[0-9]/.test(row[c])) masks.push([c - 1, c + 1, 24 - i - 1, 24 - i + 3]);
    }
  });
  return (c, r) => masks.some(([c0, c1, r0, r1]) => c >= c0 && c <= c1 && r >= r0 && r <= r1);
}

function mapDifferences(img, layout, masked) {
  const bad = [];
  for (let r = 1; r <= 24; r++) {
    for (let c = 0; c < 20; c++) {
      if (masked(c, r)) continue;
      const got = tileLetter(img, c, r);
      const want = expectedLetter(layout, c, r);
      if (got !== want) bad.push(`(${c},${r}) ${got} not ${want}`);
    }
  }
  return bad;
}

// The big duck's and the cage's sprites, read from the game's sprite source: rows of '#' ink.
function readSprites(file) {
  const text = fs.readFileSync(file, 'utf8');
  const drawn = (name) => {
    const start = text.indexOf('constexpr Sprite ' + name + ' = Draw({');
    if (start < 0) throw new Error(file + ': no ' + name);
    const block = text.slice(start, text.indexOf('});', start));
    return [...block.matchAll(/"([.#]+)"/g)].map((m) => m[1]);
  };
  const mirror = (rows) => rows.map((r) => [...r].reverse().join(''));
  const r1 = drawn('SPRITE_BIGDUCK_R1');
  const r2 = drawn('SPRITE_BIGDUCK_R2');
  return { bigDuck: [r1, r2, mirror(r1), mirror(r2)], cage: drawn('SPRITE_CAGE_OPEN'),
    score: drawn('SPRITE_SCORE') };
}

// The ink of a sprite with its top-left corner at playfield (x, y), as playfield points.
function inkPoints(rows, x, y) {
  const points = [];
  rows.forEach((row, r) => {
    for (let c = 0; c < row.length; c++) if (row[c] === '#') points.push([x + c, y - r]);
  });
  return points;
}

// Playfield point (x, y) in the flat picture at scale 1 (two pixels wide), and in the 3D view's
// flat camera at 640 x 480 (4 x 2 pixels, the middle one taken).
const flatAt = (img, x, y) => pixel(img, 2 * x, 243 - y) === YELLOW && pixel(img, 2 * x + 1, 243 - y) === YELLOW;
const view3dAt = (img, x, y) => {
  const px = 4 * x + 2;
  const py = 465 - 2 * y;
  return px >= 0 && px < img.width && py >= 0 && py < img.height && pixel(img, px, py) === YELLOW;
};

// Where the flat picture shows the big duck out of its cage: the first place where every ink
// pixel of one of its four sprites is yellow.
function findBigDuck(img, sprites) {
  for (const rows of sprites.bigDuck) {
    for (let y = 30; y < 240; y++) {
      for (let x = 0; x <= 144; x++) {
        if (x === 4 && y === 204) continue;  // caged
        const ink = inkPoints(rows, x, y);
        if (ink.every(([px, py]) => py >= 0 && flatAt(img, px, py))) return ink;
      }
    }
  }
  return null;
}

// The top of the farmer: the highest yellow row over columns x to x + 15 in map rows 1 to 6,
// outside the layout's egg tiles (-1 when none).
function farmerTop(img, layout, x) {
  for (let y = tileY(6); y < tileY(1) + 8; y++) {
    for (let px = Math.max(0, x); px < Math.min(320, x + 16); px++) {
      const r = (243 - y) >> 3;
      if (pixel(img, px, y) === YELLOW && (layout[24 - r] || '')[px >> 4] !== 'o') return y;
    }
  }
  return -1;
}

// ---- Checks ----------------------------------------------------------------------------------

let passed = 0;
let failed = 0;
// COOPWELL_WEB_ONLY (a regular expression) runs only the checks whose names it matches.
const only = process.env.COOPWELL_WEB_ONLY ? new RegExp(process.env.COOPWELL_WEB_ONLY) : null;
// The checks come in two parts of about equal length, each whole in itself (a check that needs
// what an earlier one left is in its part), so that each can run in a browser and against a
// server of its own, side by side with the other. COOPWELL_WEB_PART names the one to run;
// unset, both run in one browser, one after the other.
const PARTS = ['screen', 'games'];
const onlyPart = process.env.COOPWELL_WEB_PART || '';
if (onlyPart && !PARTS.includes(onlyPart)) {
  console.error(`COOPWELL_WEB_PART is "${onlyPart}", not one of ${PARTS.join(', ')}`);
  process.exit(2);
}
// The part the checks that follow belong to ('' for a check that every part makes).
let part = '';
function partOf(name) {
  if (name && !PARTS.includes(name)) throw new Error('no part ' + name);
  part = name;
}
async function check(name, fn) {
  if (only && !only.test(name)) return;
  if (onlyPart && part && part !== onlyPart) return;
  const t0 = Date.now();
  const took = () => ((Date.now() - t0) / 1000).toFixed(1) + ' s';
  try {
    const note = await fn();
    passed++;
    console.log('ok: [' + took() + '] ' + name + (note ? ' (' + note + ')' : ''));
  } catch (e) {
    failed++;
    console.log('FAIL: [' + took() + '] ' + name + ': ' + e.message);
  }
}
function expect(ok, what) {
  if (!ok) throw new Error(what);
}

async function main() {
  const layouts = readLayouts(layoutsHeader);
  const browser = await Browser.launch();
  const page = await browser.newPage();
  const frames = (p = page) => p.evaluate('Module._web_frames()');
  const picture = (p = page) => p.canvasPixels('#canvas');
  // The game state's digest in 16 hex digits.
  const digestIn = async (p) => {
    const half = async (high) =>
      ((await p.evaluate(`Module._web_digest(${high})`)) >>> 0).toString(16).padStart(8, '0');
    return (await half(1)) + (await half(0));
  };
  const keep = (img, name) => {
    fs.mkdirSync(artifacts, { recursive: true });
    writePpm(path.join(artifacts, 'web-' + name + '.ppm'), img);
  };

  // What reaches the speakers: the loudest sample of every buffer SDL hands to Web Audio.
  await page.addInitScript(`
    window.coopwellSound = { loudest: 0, buffers: 0 };
    const start = AudioBufferSourceNode.prototype.start;
    AudioBufferSourceNode.prototype.start = function (...args) {
      const d = this.buffer.getChannelData(0);
      let m = 0;
      for (let i = 0; i < d.length; i++) m = Math.max(m, Math.abs(d[i]));
      coopwellSound.loudest = Math.max(coopwellSound.loudest, m);
      coopwellSound.buffers++;
      return start.apply(this, args);
    };`);
  const sound = () => page.evaluate('coopwellSound');
  const atSize = (width, height, deviceScaleFactor = 1, mobile = false) =>
    page.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor, mobile });
  const load = async (address = url) => {
    await page.goto(address);
    await page.waitFor('document.body.dataset.ready === "1" && Module._web_frames() >= 1', 20);
  };
  const message = (p = page) => p.evaluate('document.getElementById("message").textContent');
  // The game is running when its frames go on: more than 3 in 300 ms (told as soon as they
  // have; a game that stands still takes the whole 300 ms to tell).
  const running = async () => {
    const n0 = await frames();
    for (const end = Date.now() + 300; ;) {
      const late = Date.now() >= end;
      if ((await frames()) > n0 + 3) return true;
      if (late) return false;
      await sleep(20);
    }
  };
  // Holds right until the farmer has walked more than 10 pixels, for 3 s at most: how far he
  // went (layout 1).
  const walkRight = async (p = page) => {
    const x0 = farmerX(await picture(p), layouts[0]);
    let x = x0;
    await p.keyDown('ArrowRight');
    for (const end = Date.now() + 3000; x - x0 <= 10 && Date.now() < end;) {
      await sleep(100);
      x = farmerX(await picture(p), layouts[0]);
    }
    await p.keyUp('ArrowRight');
    return x - x0;
  };
  // The save button's download: the page says it saved `frames` frames, and the desktop's
  // verifier (when given) plays the file to "replay verified" ending on `digest`. Returns the
  // verifier's line.
  const saveAndVerify = async (frames, digest) => {
    const downloads = path.join(artifacts, 'downloads');
    fs.rmSync(downloads, { recursive: true, force: true });
    fs.mkdirSync(downloads, { recursive: true });
    await browser.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    await page.click('#save');
    let saved = [];
    for (const end = Date.now() + 10000; !saved.length && Date.now() < end;) {
      await sleep(100);
      saved = fs.readdirSync(downloads).filter((f) => /^coopwell-[0-9-]+\.cwr$/.test(f));
    }
    expect(saved.length === 1, 'no recording saved: ' + fs.readdirSync(downloads).join(' '));
    const said = await message();
    expect(new RegExp(`^Saved ${saved[0]}: ${frames} frames`).test(said), `the page says "${said}"`);
    const tool = process.env.COOPWELL_REPLAY_TOOL;
    if (!tool) return 'not checked (no COOPWELL_REPLAY_TOOL)';
    const file = path.join(downloads, saved[0]);
    const verdict = execFileSync(tool, ['verify', file], { encoding: 'utf8' }).trim();
    expect(verdict.startsWith(`replay verified: ${frames} frames`), `the verifier: ${verdict}`);
    const info = execFileSync(tool, ['info', file], { encoding: 'utf8' });
    const recorded = (/^final state digest (\S+)$/m.exec(info) || [])[1];
    expect(recorded === digest, `the file ends on ${recorded}, the page on ${digest}`);
    return verdict;
  };
  // The requests for full screen the page made, the gamepad the tests hold, and (asked for)
  // a browser without WebGL.
  await page.addInitScript(`
    window.fullScreenAsked = 0;
    Element.prototype.requestFullscreen = function () {
      fullScreenAsked++;
      return Promise.resolve();
    };
    window.fakePad = { connected: true, axes: [0, 0, 0, 0],
      buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })) };
    navigator.getGamepads = () => [window.fakePad];
    if (location.search.includes('nostorage')) {
      Object.defineProperty(window, 'localStorage', { get() {
        throw new DOMException('storage is off', 'SecurityError');
      } });
    }
    if (location.search.includes('nowebgl')) {
      const get = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
        return /webgl/.test(type) ? null : get.call(this, type, ...rest);
      };
    }`);

  try {
    partOf('screen');
    let first;
    await check('the page starts and draws its first frame', async () => {
      const t0 = Date.now();
      await page.goto(url);
      await page.waitFor('document.body.dataset.ready === "1" && Module._web_frames() >= 1', 20);
      const ms = Date.now() - t0;
      first = await picture();
      keep(first, 'first-frame');
      expect(first.width === 320 && first.height === 240,
        `canvas is ${first.width} x ${first.height}, not 320 x 240`);
      const focused = await page.evaluate('document.activeElement && document.activeElement.id');
      expect(focused === 'canvas', 'the canvas has not the focus but ' + focused);
      return `${ms} ms to the first frame`;
    });

    await check('the first frame is coopwell-sdl\'s first frame at scale 1', async () => {
      const desktop = readPpm(desktopPpm);
      expect(desktop.width === 320 && desktop.height === 240,
        `desktop frame is ${desktop.width} x ${desktop.height}`);
      // Pixel for pixel in every 16 x 8 block, except where things move between the two
      // pictures (taken at other frames): a block with a duck in either picture, the big duck
      // in its cage and the clock's digits.
      const cage = (bx, r) => bx <= 3 && r >= 20;
      const duckIn = (img, bx, by) => count(img, CYAN, 16 * bx, 8 * by, 16, 8) > 0;
      let same = 0;
      const bad = [];
      for (let by = 0; by < 30; by++) {
        for (let bx = 0; bx < 20; bx++) {
          let differ = 0;
          for (let y = 8 * by; y < 8 * by + 8; y++) {
            for (let x = 16 * bx; x < 16 * bx + 16; x++) {
              differ += pixel(first, x, y) !== pixel(desktop, x, y) ? 1 : 0;
            }
          }
          if (!differ) {
            same++;
            continue;
          }
          // The map rows the block overlaps (map tiles start 4 rows into a block).
          const rows = [(243 - 8 * by) >> 3, (236 - 8 * by) >> 3];
          const clock = by < 6 && bx >= 12;
          if (clock || rows.some((r) => cage(bx, r))) continue;
          if (duckIn(first, bx, by) || duckIn(desktop, bx, by)) continue;
          bad.push(`block (${bx},${by})`);
        }
      }
      expect(bad.length === 0, bad.length + ' blocks differ: ' + bad.slice(0, 8).join(' '));
      expect(same >= 560, `only ${same} of 600 blocks are identical`);
      return `${same} of 600 blocks identical`;
    });

    // Where the picture and the buttons are, and the scale the picture has on the screen.
    const layout = () => page.evaluate(`(() => {
      const box = (el) => {
        const r = el.getBoundingClientRect();
        return [r.left, r.top, r.right, r.bottom];
      };
      const stage = document.getElementById('stage').getBoundingClientRect();
      const buttons = [...document.querySelectorAll('#bar button, #pad button')]
        .filter((b) => b.offsetParent);
      return { canvas: box(canvas), stage: [stage.width, stage.height], buttons: buttons.map(box),
        labels: buttons.map((b) => b.textContent), window: [innerWidth, innerHeight],
        dpr: devicePixelRatio, rendering: getComputedStyle(canvas).imageRendering };
    })()`);
    // The picture a whole multiple of 320 x 240 in device pixels, the largest that fits, and
    // the picture and every button inside the window.
    const checkLayout = (l, what) => {
      const [x0, y0, x1, y1] = l.canvas;
      const w = Math.round((x1 - x0) * l.dpr);
      const h = Math.round((y1 - y0) * l.dpr);
      const k = Math.max(1, Math.floor(Math.min(l.stage[0] * l.dpr / 320, l.stage[1] * l.dpr / 240)));
      expect(w === 320 * k && h === 240 * k,
        `${what}: the picture is ${w} x ${h} device pixels, not ${320 * k} x ${240 * k}`);
      expect(l.rendering === 'pixelated' || l.rendering === 'crisp-edges',
        'the picture is smoothed: ' + l.rendering);
      [l.canvas, ...l.buttons].forEach(([a, b, c, d], i) => {
        expect(a >= 0 && b >= 0 && c <= l.window[0] + 0.01 && d <= l.window[1] + 0.01,
          `${what}: ${i ? 'the button ' + l.labels[i - 1] : 'the picture'} is outside the ` +
          `window: ${[a, b, c, d].map(Math.round)}`);
      });
      return k;
    };

    await check('the picture fits the window as it shrinks and grows, buttons inside', async () => {
      const seen = [];
      const sizes = [[1920, 1100, true], [820, 640], [1920, 1100], [820, 640, true]];
      for (const [width, height, fresh] of sizes) {
        await atSize(width, height);
        if (fresh) await load(); else await sleep(300);
        const k = checkLayout(await layout(), `${width} x ${height}${fresh ? ', loaded' : ''}`);
        seen.push(k);
      }
      expect(seen[0] > seen[1], `shrinking the window kept the picture at ${seen[1]}x`);
      expect(seen[0] === seen[2], `grown back the picture is ${seen[2]}x, not ${seen[0]}x`);
      expect(seen[1] === seen[3], `shrunk the picture is ${seen[1]}x, loaded so ${seen[3]}x`);
      await page.send('Emulation.clearDeviceMetricsOverride');
      await load();
      return sizes.map(([w, h], i) => `${w}x${h}: ${seen[i]}x`).join(', ');
    });

    await check('at every device pixel ratio each game pixel is an equal square of device pixels',
      async () => {
        const notes = [];
        for (const dpr of [1, 1.25, 1.5, 2, 2.625, 3]) {
          await atSize(820, 640, dpr);
          await load();
          // Held, so the screenshot and the picture are of one frame.
          await page.evaluate('Module._web_set_paused(1)');
          const l = await layout();
          const k = checkLayout(l, `ratio ${dpr}`);
          const { data } = await page.send('Page.captureScreenshot', { format: 'png' });
          const [bad, x0, y0, sw, sh] = await page.evaluate(`(async () => {
            const img = new Image();
            img.src = 'data:image/png;base64,${data}';
            await img.decode();
            const read = (src, w, h) => {
              const c = document.createElement('canvas');
              c.width = w;
              c.height = h;
              const g = c.getContext('2d');
              g.drawImage(src, 0, 0);
              return g.getImageData(0, 0, w, h).data;
            };
            const shot = read(img, img.naturalWidth, img.naturalHeight);
            const game = read(canvas, 320, 240);
            const r = canvas.getBoundingClientRect();
            // Where the picture starts, in device pixels: as laid out, give or take one.
            const differing = (x0, y0) => {
              let bad = 0;
              for (let y = 0; y < 240 * ${k}; y++) {
                for (let x = 0; x < 320 * ${k}; x++) {
                  const s = 4 * ((y0 + y) * img.naturalWidth + x0 + x);
                  const g = 4 * (Math.floor(y / ${k}) * 320 + Math.floor(x / ${k}));
                  if (shot[s] !== game[g] || shot[s + 1] !== game[g + 1] ||
                      shot[s + 2] !== game[g + 2]) bad++;
                }
              }
              return bad;
            };
            let best = [Infinity];
            for (const dy of [0, -1, 1]) {
              for (const dx of [0, -1, 1]) {
                const x0 = Math.round(r.left * devicePixelRatio) + dx;
                const y0 = Math.round(r.top * devicePixelRatio) + dy;
                const bad = differing(x0, y0);
                if (bad < best[0]) best = [bad, x0, y0];
                if (!bad) break;
              }
              if (!best[0]) break;
            }
            return [...best, img.naturalWidth, img.naturalHeight];
          })()`);
          await page.evaluate('Module._web_set_paused(0)');
          const [w3, h3] = await page.evaluate('[view3d.width, view3d.height]');
          expect(w3 === 320 * k && h3 === 240 * k,
            `ratio ${dpr}: the 3D view draws ${w3} x ${h3}, not ${320 * k} x ${240 * k}`);
          expect(sw === Math.round(820 * dpr) && sh === Math.round(640 * dpr),
            `ratio ${dpr}: the screenshot is ${sw} x ${sh}`);
          expect(bad === 0, `ratio ${dpr}: ${bad} device pixels differ from the picture enlarged ` +
            `${k} times at (${x0}, ${y0})`);
          notes.push(`${dpr}: ${k}x`);
        }
        await page.send('Emulation.clearDeviceMetricsOverride');
        await load();
        return notes.join(', ');
      });

    await check('no sound before the first key', async () => {
      const n = await page.evaluate('Module._web_audio_callbacks()');
      expect(n === 0, `the audio callback ran ${n} times`);
    });

    await check('holding right walks the farmer; the grain at column 13 goes', async () => {
      const before = await picture();
      const x0 = farmerX(before, layouts[0]);
      expect(x0 >= 112 && x0 < 136, 'the farmer is not at his start: left edge ' + x0);
      expect(count(before, PURPLE, tileX(13), tileY(2), 16, 8) > 0, 'no grain at (13,2)');
      await page.keyDown('ArrowRight');
      let after;
      const end = Date.now() + 6000;
      do {
        await sleep(100);
        after = await picture();
      } while (count(after, PURPLE, tileX(13), tileY(2), 16, 8) > 0 && Date.now() < end);
      await page.keyUp('ArrowRight');
      keep(after, 'walked-right');
      expect(count(after, PURPLE, tileX(13), tileY(2), 16, 8) === 0,
        'the grain at (13,2) is still there');
      const x1 = farmerX(after, layouts[0]);
      expect(x1 > x0 + 40, `the farmer did not walk right: from ${x0} to ${x1}`);
      return `farmer from x ${x0} to ${x1}`;
    });

    await check('the audio callback runs once a key was pressed', async () => {
      await page.waitFor('Module._web_audio_callbacks() > 0', 5);
      const n0 = await page.evaluate('Module._web_audio_callbacks()');
      let n1 = n0;
      for (const end = Date.now() + 5000; n1 === n0 && Date.now() < end;) {
        await sleep(50);
        n1 = await page.evaluate('Module._web_audio_callbacks()');
      }
      expect(n1 > n0, `the callback stopped at ${n0}`);
      // The farmer's steps are heard.
      const { loudest, buffers } = await sound();
      expect(buffers > 0 && loudest > 0.1, `only silence played (${buffers} buffers)`);
      return `${n1} calls, loudest sample ${loudest.toFixed(2)}`;
    });

    await check('q and Esc do not end the game', async () => {
      const before = await page.evaluate('location.href');
      await page.tap('q');
      await page.tap('Escape');
      const n0 = await frames();
      await sleep(300);
      const n1 = await frames();
      expect(n1 > n0 + 3, `frames stopped at ${n0} (${n1})`);
      expect((await page.evaluate('location.href')) === before, 'the page went away');
    });

    await check('"l" lays out layout 2', async () => {
      await page.tap('l');
      const masked = movingTiles(layouts[1]);
      let bad;
      let img;
      const end = Date.now() + 5000;
      do {
        await sleep(100);
        img = await picture();
        bad = mapDifferences(img, layouts[1], masked);
      } while (bad.length && Date.now() < end);
      keep(img, 'layout-2');
      expect(bad.length === 0, bad.slice(0, 8).join('; '));
    });

    await check('the 3D view draws the layout where the flat view has it', async () => {
      // Back to layout 1 for a known map: the game restarts when its lives are gone, so
      // reload the page instead; in a window where the picture is twice its size, 640 x 480.
      await atSize(800, 700);
      await page.goto(url);
      await page.waitFor('document.body.dataset.ready === "1" && Module._web_frames() >= 1', 20);
      const flat = await picture();
      await page.evaluate('document.getElementById("view").click()');
      const shown = await page.evaluate(
        'getComputedStyle(document.getElementById("view3d")).display !== "none"');
      expect(shown, 'the 3D canvas is not shown');
      const n0 = await frames();
      await page.waitFor(`Module._web_frames() > ${n0 + 2}`, 5);
      const img = await page.canvasPixels('#view3d');
      keep(img, '3d-view');
      expect(img.width === 640 && img.height === 480, `3D canvas ${img.width} x ${img.height}`);
      let lit = 0;
      for (let i = 0; i < img.width * img.height; i++) lit += pixel(img, i % 640, (i / 640) | 0) ? 1 : 0;
      expect(lit > 0.02 * img.width * img.height, `only ${lit} pixels are not black`);
      // In the flat camera a wall tile's (c, r) front face covers (32c + 8, 451 - 16r).
      const moving = movingTiles(layouts[0]);
      const bad = [];
      let walls = 0;
      for (let r = 1; r <= 24; r++) {
        for (let c = 0; c < 20; c++) {
          if (moving(c, r)) continue;
          const wallFlat = tileLetter(flat, c, r) === 'g';
          const p = pixel(img, 32 * c + 8, 451 - 16 * r);
          const wall3d = p === GREEN;
          walls += wallFlat ? 1 : 0;
          if (wallFlat !== wall3d && p !== CYAN) bad.push(`(${c},${r}) ${p.toString(16)}`);
        }
      }
      expect(walls > 50, `only ${walls} wall tiles in the flat view`);
      expect(bad.length === 0, 'tiles differ: ' + bad.slice(0, 8).join(' '));
      await page.evaluate('document.getElementById("view").click()');
      const back = await page.evaluate(
        'getComputedStyle(document.getElementById("canvas")).display !== "none"');
      expect(back, 'the flat view did not come back');
      await page.send('Emulation.clearDeviceMetricsOverride');
      return `${walls} walls in both views, ${lit} lit pixels`;
    });

    await check('the 3D view draws the score line over its top band, upright when the camera turns, and the grain eaten counts there',
      async () => {
        const sprites = readSprites(path.join(process.env.COOPWELL_SRC_DIR, 'sprites',
          'spritedata.cpp'));
        await atSize(800, 700);
        await page.goto(url);
        await page.waitFor('document.body.dataset.ready === "1" && Module._web_frames() >= 1', 20);
        await page.evaluate('document.getElementById("view").click()');
        const shown = async () => {
          const n = await frames();
          await page.waitFor(`Module._web_frames() > ${n + 2}`, 5);
          return page.canvasPixels('#view3d');
        };
        // The band one letter a playfield unit (4 x 2 pixels at 640 x 480): units x0 to x1
        // across, rows r0 to r1 from the top; p purple, y yellow, . black.
        const band = (img, x0, x1, r0, r1) => {
          const rows = [];
          for (let r = r0; r < r1; r++) {
            let row = '';
            for (let x = x0; x < x1; x++) {
              const p = pixel(img, 4 * x + 2, 2 * r + 1);
              row += { [PURPLE]: 'p', [YELLOW]: 'y', 0: '.' }[p] || '?';
            }
            rows.push(row);
          }
          return rows.join('\n');
        };
        const flat = await shown();
        keep(flat, '3d-score-line');
        const label = sprites.score.map((row) => row.replace(/#/g, 'p')).join('\n');
        expect(band(flat, 0, 24, 0, 9) === label, 'no SCORE label at the top left:\n' + band(flat, 0, 24, 0, 9));
        // The hats of five lives under the score.
        const hats = band(flat, 27, 48, 9, 12);
        expect(hats === ['.y...y...y...y...y...', 'yyy.yyy.yyy.yyy.yyy..', '.....................'].join('\n'),
          'not five hats:\n' + hats);
        // Turned and tilted: the scene moves, the line stays (left of the bonus and the time,
        // which count down meanwhile).
        for (const key of ['i', 'f', 't']) await page.tap(key);
        const turned = await shown();
        keep(turned, '3d-score-line-turned');
        expect(band(turned, 0, 78, 0, 21) === band(flat, 0, 78, 0, 21), 'the score line moved with the camera');
        expect(band(turned, 0, 160, 30, 240) !== band(flat, 0, 160, 30, 240), 'the camera did not turn');
        // Right onto the grain beside the farmer: 50 points in the inked box of player 1.
        const box = (img) => band(img, 27, 58, 0, 9);
        const before = box(turned);
        await page.keyDown('ArrowRight');
        let after = turned;
        for (const end = Date.now() + 6000; box(after) === before && Date.now() < end;) {
          after = await shown();
        }
        await page.keyUp('ArrowRight');
        expect(box(after) !== before, 'the score did not change when the grain was eaten');
        await page.tap('i');
        await page.evaluate('document.getElementById("view").click()');
        await page.send('Emulation.clearDeviceMetricsOverride');
      });

    await check('the mute button silences the walking farmer; the game goes on', async () => {
      await page.click('#mute');
      expect(await page.evaluate('document.getElementById("mute").getAttribute("aria-pressed")')
        === 'true', 'the mute button is not pressed');
      // Buffers queued before the click may still play; what follows is silent.
      await sleep(400);
      await page.evaluate('coopwellSound.loudest = 0; coopwellSound.buffers = 0');
      const n0 = await page.evaluate('Module._web_audio_callbacks()');
      const x0 = farmerX(await picture(), layouts[0]);
      await page.keyDown('ArrowRight');
      await sleep(600);
      await page.keyUp('ArrowRight');
      const x1 = farmerX(await picture(), layouts[0]);
      const n1 = await page.evaluate('Module._web_audio_callbacks()');
      const { loudest, buffers } = await sound();
      expect(x1 > x0, `the farmer did not walk while muted: ${x0} then ${x1}`);
      expect(n1 > n0, 'the synthesiser stopped while muted');
      expect(buffers > 0 && loudest === 0, `${buffers} buffers, loudest ${loudest} while muted`);
      await page.click('#mute');
      expect(await page.evaluate('document.getElementById("mute").getAttribute("aria-pressed")')
        === 'false', 'the mute button did not come back up');
    });

    await check('at level 9 the 3D view has the big duck where the flat view has it, and its cage',
      async () => {
        const sprites = readSprites(path.join(process.env.COOPWELL_SRC_DIR, 'sprites',
          'spritedata.cpp'));
        await atSize(800, 700);
        await page.goto(url);
        await page.waitFor('document.body.dataset.ready === "1" && Module._web_frames() >= 1', 20);
        for (let i = 0; i < 8; i++) {
          await page.tap('l');
          await sleep(150);
        }
        await page.evaluate('document.getElementById("view").click()');
        // Out of its cage only from level 9 on; both views read at the same frame.
        let duck = null;
        let flat;
        let img;
        const end = Date.now() + 15000;
        while (!duck && Date.now() < end) {
          await sleep(100);
          [flat, img] = await page.canvasesPixels(['#canvas', '#view3d']);
          duck = findBigDuck(flat, sprites);
        }
        keep(flat, 'level-9-flat');
        keep(img, 'level-9-3d');
        expect(duck, 'the big duck never showed out of its cage in the flat view');
        const shown = duck.filter(([x, y]) => view3dAt(img, x, y)).length;
        expect(shown >= duck.length / 2,
          `the 3D view shows ${shown} of the big duck's ${duck.length} pixels`);
        const cage = inkPoints(sprites.cage, 0, 220);
        const bars = cage.filter(([x, y]) => view3dAt(img, x, y)).length;
        expect(bars >= cage.length / 2, `the 3D view shows ${bars} of the cage's ${cage.length} pixels`);
        await page.evaluate('document.getElementById("view").click()');
        await page.send('Emulation.clearDeviceMetricsOverride');
        return `big duck at (${duck[0]}): ${shown} of ${duck.length} pixels, cage ${bars} of ${cage.length}`;
      });

    await check('touch: a slide from one button to the next moves on, a lift anywhere stops, ' +
      'the rewind button held takes the walk back',
      async () => {
        await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
        const notes = [];
        // A phone upright and on its side: the picture and every button inside the screen,
        // the buttons clear of the picture, and no label spilling out of its button.
        for (const [width, height] of [[390, 844], [844, 390]]) {
          await atSize(width, height, 3, true);
          await load();
          const l = await layout();
          checkLayout(l, `touch ${width} x ${height}`);
          expect(l.labels.length >= 5, `${width} x ${height}: only ${l.labels.length} buttons`);
          const [cx0, cy0, cx1, cy1] = l.canvas;
          l.buttons.forEach(([a, b, c, d], n) => {
            expect(c <= cx0 || a >= cx1 || d <= cy0 || b >= cy1,
              `${width} x ${height}: the button ${l.labels[n]} lies over the picture`);
          });
          const spilt = await page.evaluate(`[...document.querySelectorAll('#pad button, #bar button')]
            .filter((b) => b.offsetParent && (b.scrollWidth > b.clientWidth + 1 ||
              b.scrollHeight > b.clientHeight + 1)).map((b) => b.textContent)`);
          expect(spilt.length === 0, `${width} x ${height}: labels spill out: ${spilt}`);
          notes.push(`${width}x${height}: ${Math.round((cx1 - cx0) * 3 / 320)}x`);
        }
        // The key help on a laptop with a touch screen, not on a phone.
        const help = () => page.evaluate(`[getComputedStyle(document.getElementById('keys'))
          .display !== 'none', getComputedStyle(document.getElementById('pad')).display !== 'none']`);
        await atSize(1280, 800);
        await load();
        const [laptopKeys, laptopPad] = await help();
        expect(laptopKeys && laptopPad, `touch laptop: key help ${laptopKeys}, pad ${laptopPad}`);
        await atSize(390, 844, 3, true);
        await load();
        const [phoneKeys] = await help();
        expect(!phoneKeys, 'the key help takes room on a phone');
        const [lx, ly] = await page.centre('#pad [aria-label=left]');
        const [ux, uy] = await page.centre('#pad [aria-label=up]');
        const [rx, ry] = await page.centre('#pad [aria-label=right]');
        const [px, py] = await page.centre('#canvas');
        const x0 = farmerX(await picture(), layouts[0]);
        await page.touch('touchStart', lx, ly);
        await sleep(400);
        const x1 = farmerX(await picture(), layouts[0]);
        for (const [x, y] of [[ux, uy], [rx, ry]]) await page.touch('touchMove', x, y);
        await sleep(700);
        const x2 = farmerX(await picture(), layouts[0]);
        // Off the buttons and lifted over the picture.
        await page.touch('touchMove', px, py);
        await page.touch('touchEnd', px, py);
        await sleep(150);
        const x3 = farmerX(await picture(), layouts[0]);
        await sleep(400);
        const x4 = farmerX(await picture(), layouts[0]);
        // The rewind button held: the walk right is taken back (after the time he stood,
        // which goes back first), no frame played forwards.
        const [bx, by] = await page.centre('#pad [aria-label=rewind]');
        await page.touch('touchStart', bx, by);
        const n5 = await frames();
        let x5 = x4;
        for (const end = Date.now() + 6000; x5 >= x4 && Date.now() < end;) {
          await sleep(100);
          x5 = farmerX(await picture(), layouts[0]);
        }
        const n6 = await frames();
        await page.touch('touchEnd', bx, by);
        let n7 = n6;
        for (const end = Date.now() + 5000; n7 <= n6 && Date.now() < end;) {
          await sleep(50);
          n7 = await frames();
        }
        await page.send('Emulation.setTouchEmulationEnabled', { enabled: false });
        await page.send('Emulation.clearDeviceMetricsOverride');
        expect(x1 < x0 - 5, `the finger on the left button did not walk left: ${x0} to ${x1}`);
        expect(x2 > x1 + 10, `sliding onto the right button did not walk right: ${x1} to ${x2}`);
        expect(x3 === x4, `the farmer walks on after the finger was lifted: ${x3} then ${x4}`);
        expect(x5 < x4 && n6 === n5, `the rewind button held: the farmer from ${x4} to ${x5}, ` +
          `${n6 - n5} frames played`);
        expect(n7 > n6, 'the game does not play on once the rewind button is let go');
        notes.push(`farmer ${x0} to ${x1} to ${x2}, stood at ${x4}, rewound to ${x5}`);
        return notes.join(', ');
      });

    await check('the buttons for the level skip and the 3D camera', async () => {
      await atSize(800, 700);
      await load();
      await page.click('#skip');
      const masked = movingTiles(layouts[1]);
      let bad;
      for (const end = Date.now() + 5000; Date.now() < end;) {
        await sleep(100);
        bad = mapDifferences(await picture(), layouts[1], masked);
        if (!bad.length) break;
      }
      expect(bad.length === 0, 'next level: ' + bad.slice(0, 4).join('; '));
      await page.click('#view');
      const hidden = await page.evaluate('document.getElementById("camera").hidden');
      expect(!hidden, 'no camera button in the 3D view');
      const drawn = async () => {
        const n0 = await frames();
        await page.waitFor(`Module._web_frames() > ${n0 + 2}`, 5);
      };
      await drawn();
      const before = await page.canvasPixels('#view3d');
      await page.click('#camera');
      await drawn();
      const after = await page.canvasPixels('#view3d');
      // The turned camera moves the walls off their flat places.
      let moved = 0;
      for (let r = 1; r <= 24; r++) {
        for (let c = 0; c < 20; c++) {
          const flatWall = pixel(before, 32 * c + 8, 451 - 16 * r) === GREEN;
          if (flatWall && pixel(after, 32 * c + 8, 451 - 16 * r) !== GREEN) moved++;
        }
      }
      expect(moved > 10, `the camera button moved ${moved} walls`);
      await page.click('#camera');
      await page.click('#view');
      await page.send('Emulation.clearDeviceMetricsOverride');
      return `${moved} walls moved by the turned camera`;
    });

    await check('a gamepad walks and jumps; its start button pauses and goes on', async () => {
      await load();
      const x0 = farmerX(await picture(), layouts[0]);
      await page.evaluate('fakePad.axes[0] = 1');
      await sleep(500);
      await page.evaluate('fakePad.axes[0] = 0');
      await sleep(100);
      const x1 = farmerX(await picture(), layouts[0]);
      expect(x1 > x0 + 10, `the stick did not walk the farmer right: ${x0} to ${x1}`);
      const top0 = farmerTop(await picture(), layouts[0], x1);
      await page.evaluate('fakePad.buttons[0].pressed = true');
      let highest = top0;
      for (let i = 0; i < 12; i++) {
        await sleep(50);
        const t = farmerTop(await picture(), layouts[0], x1 - 8);
        if (t >= 0) highest = Math.min(highest, t);
      }
      await page.evaluate('fakePad.buttons[0].pressed = false');
      expect(highest < top0 - 4, `button 0 did not make the farmer jump: top ${top0}, ${highest}`);
      await page.evaluate('fakePad.buttons[9].pressed = true');
      await sleep(100);
      await page.evaluate('fakePad.buttons[9].pressed = false');
      expect(!(await running()), 'start did not pause the game');
      await page.evaluate('fakePad.buttons[9].pressed = true');
      await sleep(100);
      await page.evaluate('fakePad.buttons[9].pressed = false');
      expect(await running(), 'start did not go on');
      return `walked ${x0} to ${x1}, jumped from row ${top0} to ${highest}`;
    });

    await check('keys: the browser keeps its own, Tab reaches the buttons, Enter presses them',
      async () => {
        await load();
        // Which keys the page keeps from the browser (cancels): only the game's.
        const cases = [
          ['F5', {}, true], ['F5', { ctrlKey: true }, false], ['F9', {}, true],
          ['Tab', {}, false], ['F12', {}, false], ['r', { ctrlKey: true }, false],
          ['+', { ctrlKey: true }, false], ['-', { ctrlKey: true }, false], ['q', {}, false],
          ['ArrowLeft', {}, true], [' ', {}, true], ['.', {}, true], ['z', {}, true],
        ];
        const wrong = [];
        for (const [key, mods, kept] of cases) {
          const cancelled = await page.evaluate(`(() => {
            const init = { key: ${JSON.stringify(key)}, bubbles: true, cancelable: true,
              ...${JSON.stringify(mods)} };
            const down = new KeyboardEvent('keydown', init);
            canvas.dispatchEvent(down);
            canvas.dispatchEvent(new KeyboardEvent('keyup', init));
            return down.defaultPrevented;
          })()`);
          if (cancelled !== kept) wrong.push(`${key}${mods.ctrlKey ? ' with Ctrl' : ''} ${cancelled ? 'cancelled' : 'passed on'}`);
        }
        expect(wrong.length === 0, wrong.join(', '));
        // Tab from the game to the first button, then Enter on the pause button.
        const focused = () => page.evaluate('document.activeElement.id || document.activeElement.tagName');
        await page.tap('Tab');
        const first = await focused();
        expect(first === 'view', `Tab from the game went to ${first}`);
        const visible = await page.evaluate(
          'getComputedStyle(document.activeElement).outlineStyle !== "none"');
        expect(visible, 'the focused button shows no focus');
        for (let i = 0; i < 8 && (await focused()) !== 'pause'; i++) await page.tap('Tab');
        expect((await focused()) === 'pause', 'Tab never reached the pause button');
        await page.tap('Enter');
        expect(!(await running()), 'Enter on the pause button did not pause');
        await page.tap('Enter');
        expect(await running(), 'Enter on the pause button did not go on');
        return `${cases.length} keys as they should be, Tab to ${first}`;
      });

    await check('p, a lost focus and a hidden tab pause under the banner; p and game keys go on',
      async () => {
        await load();
        const banner = () => page.evaluate(
          'getComputedStyle(document.getElementById("paused")).display !== "none"');
        await page.tap('p');
        expect(!(await running()), 'p did not stop the frames');
        expect(await banner(), 'no PAUSED banner');
        await page.tap('p');
        expect(await running(), 'p did not go on');
        expect(!(await banner()), 'the banner stayed');
        await page.evaluate('window.dispatchEvent(new Event("blur"))');
        expect(!(await running()), 'losing the focus did not pause');
        expect((await walkRight()) > 5, 'a game key did not go on and walk');
        await page.evaluate(`Object.defineProperty(document, 'hidden',
          { configurable: true, get: () => true });
          document.dispatchEvent(new Event('visibilitychange'))`);
        const hiddenRan = await running();
        await page.evaluate('delete document.hidden');
        expect(!hiddenRan, 'a hidden tab did not pause');
        await page.tap('p');
        expect(await running(), 'p did not go on after the hidden tab');
      });

    await check('F5 keeps the game in the browser\'s storage and F9 brings it back, picture and ' +
      'state; a damaged slot is refused and the game goes on', async () => {
      await load();
      await page.evaluate('localStorage.removeItem("coopwell-quicksave")');
      const said = (start) => page.waitFor(
        `document.getElementById("message").textContent.startsWith(${JSON.stringify(start)})`, 10);
      expect((await walkRight()) > 10, 'the farmer does not walk');
      await sleep(300);
      await page.tap('p');
      const digest = await digestIn(page);
      const shown = await picture();
      await page.tap('F5');
      await said('quicksave: saved in the browser\'s storage');
      expect(!(await running()), 'F5 ended the pause');
      const stored = await page.evaluate('localStorage.getItem("coopwell-quicksave")');
      expect(stored && stored.length > 100, 'nothing in the browser\'s storage');
      expect((await walkRight()) > 10, 'the farmer does not walk on after the save');
      await sleep(300);
      await page.tap('p');
      expect((await digestIn(page)) !== digest, 'the game did not change after the save');
      await page.tap('F9');
      await said('quickload: loaded the browser\'s storage');
      expect((await digestIn(page)) === digest, 'F9: not the state at the save');
      expect(sameImage(await picture(), shown), 'F9: not the picture at the save');
      // One byte changed (and base64 that is not), each refused; nothing changes.
      const refusals = [];
      for (const [what, text] of [
        ['a changed byte', `(() => { const b = atob(${JSON.stringify(stored)});
           return btoa(b.slice(0, 60) + String.fromCharCode(b.charCodeAt(60) ^ 1) + b.slice(61)); })()`],
        ['not base64', '"%%%"']]) {
        await page.evaluate(`localStorage.setItem("coopwell-quicksave", ${text});
          document.getElementById("message").textContent = ""`);
        await page.tap('F9');
        await said('quickload: ');
        const line = await message();
        expect(/damaged.*; the game goes on$/.test(line), `${what}: "${line}"`);
        refusals.push(`${what}: ${line}`);
        expect((await digestIn(page)) === digest, `${what}: the game changed`);
      }
      expect((await walkRight()) > 10, 'the game does not go on after a refused slot');
      return refusals.join('; ');
    });

    await check('the full-screen button and F11 ask for full screen', async () => {
      await load();
      await page.click('#full');
      const byButton = await page.evaluate('fullScreenAsked');
      await page.tap('F11');
      const byKey = await page.evaluate('fullScreenAsked');
      expect(byButton === 1, `the button asked ${byButton} times`);
      expect(byKey === 2, 'F11 did not ask');
    });

    await check('without WebGL the page says there is no 3D view, and the flat view plays on',
      async () => {
        await load(url + '?nowebgl');
        await page.click('#view');
        const text = await message();
        expect(/no WebGL/.test(text), `the page says "${text}"`);
        const flat = await page.evaluate(
          'getComputedStyle(canvas).display !== "none" && !document.body.classList.contains("three-d")');
        expect(flat, 'the flat view is gone');
        expect(await running(), 'the game stopped');
        return text;
      });

    await check('a recording that cannot be played is said so in the page; the game plays', async () => {
      const cases = [
        ['nothere.cwr', /^Cannot play the recording "nothere.cwr": 404 /],
        ['damaged.cwr', /^Cannot play the recording "damaged.cwr": damaged: checksum /],
        ['index.html', /^Cannot play the recording "index.html": not a coopwell recording/],
        ['', /^Cannot play the recording : \?replay= names no recording/],
        ['http://elsewhere.invalid/x.cwr', /: not a file beside the page/],
      ];
      const said = [];
      for (const [name, pattern] of cases) {
        await load(url + '?replay=' + encodeURIComponent(name));
        const text = await message();
        const error = await page.evaluate('document.getElementById("message").className');
        // The program itself is fetched; nothing else may be.
        const fetched = await page.evaluate(`performance.getEntriesByType('resource')
          .filter((e) => e.initiatorType === 'fetch' && !e.name.endsWith('/coopwell.wasm')).length`);
        expect(pattern.test(text), `?replay=${name}: the page says "${text}"`);
        expect(error === 'error', `?replay=${name}: the message is not shown as an error`);
        if (name === '' || name.startsWith('http')) expect(fetched === 0, `?replay=${name} fetched`);
        expect((await walkRight()) > 10, `?replay=${name}: the farmer does not walk`);
        said.push(text);
      }
      // The browser reports the missing file's 404 itself: that one was asked for.
      page.errors = page.errors.filter((e) => !/nothere\.cwr/.test(e));
      return said[1];
    });

    partOf('games');
    await check('a game played in the page, shared: its link plays it to the same digest, its ' +
      'saved file verifies on the desktop', async () => {
      await load();
      // Keys held and let go, a jump, a level skip, more walking.
      expect((await walkRight()) > 10, 'the farmer does not walk');
      await page.tap(' ');
      await page.keyDown('ArrowLeft');
      await sleep(400);
      await page.keyUp('ArrowLeft');
      await page.tap('l');
      await sleep(500);
      // Right held on layout 2 (walkRight reads the farmer's place against layout 1's eggs).
      await page.keyDown('ArrowRight');
      await sleep(1000);
      await page.keyUp('ArrowRight');
      // Paused, with no key changed since the last frames (a key let go between frames is in
      // the state until the next frame records it): no frame runs between the digest and the
      // recording taken.
      await sleep(300);
      await page.tap('p');
      const played = await frames();
      const digest = await digestIn(page);

      // Saved: the browser's download, checked by the desktop's verifier.
      const verdict = await saveAndVerify(played, digest);

      // Shared: the link the page copies, opened in a new page.
      const origin = new URL(url).origin;
      await browser.send('Browser.grantPermissions',
        { origin, permissions: ['clipboardReadWrite', 'clipboardSanitizedWrite'] });
      await page.send('Emulation.setFocusEmulationEnabled', { enabled: true });
      await page.click('#share');
      await page.waitFor('/^Link copied|did not let/.test(document.getElementById("message").textContent)', 10);
      const copied = await message();
      expect(/^Link copied: it plays these \d+ frames/.test(copied), `the page says "${copied}"`);
      const link = await page.evaluate('navigator.clipboard.readText()');
      expect(link.startsWith(url + '#') && /^[A-Za-z0-9_-]+$/.test(link.slice(url.length + 1)),
        `the link copied is "${link.slice(0, 80)}"`);
      const viewer = await browser.newPage();
      try {
        await viewer.goto(link);
        await viewer.waitFor('document.body.dataset.ready === "1"', 20);
        const playing = await message(viewer);
        expect(playing === 'Playing the game in the link\u2026', `the page says "${playing}"`);
        // Played at the game's pace: 30 ms a frame.
        await viewer.waitFor('Module._web_replay_status() >= 0', 30 + played * 0.1);
        const status = await viewer.evaluate('Module._web_replay_status()');
        const replayed = await digestIn(viewer);
        expect(status === 0 && replayed === digest,
          `status ${status}, digest ${replayed}, not ${digest}`);
        await viewer.waitFor('/^Replay/.test(document.getElementById("message").textContent)', 5);
        const end = await message(viewer);
        expect(end === `Replay verified: the game ended as recorded, after ${played} frames.`,
          `the page says "${end}"`);

        // Damaged links: each said so, and the game plays. Opened in the same tab, so only the
        // part after the # changes, as when a link is pasted there.
        const code = link.slice(url.length + 1);
        const middle = code.length >> 1;
        const other = code[middle] === 'A' ? 'B' : 'A';
        const cut = (n) => code.slice(0, n - ((n % 4) === 1 ? 1 : 0));
        const cases = [
          ['cut in the middle', cut(middle), /^damaged|^truncated|too short|checksum/],
          ['cut to 4n + 1 characters', code.slice(0, 4 * (middle >> 2) + 1), /^the link is cut short$/],
          ['one character changed', code.slice(0, middle) + other + code.slice(middle + 1), /checksum/],
          ['not base64url', code.slice(0, 10) + '@' + code.slice(10), /^it is not a recording written for a link \("@" at character 11\)$/],
          ['empty', '', /^the link has nothing after its #$/],
          ['not a recording', 'aGVsbG8gd29ybGQ', /not a coopwell recording/],
        ];
        const notes = [];
        for (const [what, hash, pattern] of cases) {
          await viewer.goto(url + '#' + hash);
          await viewer.waitFor('document.body.dataset.ready === "1" && Module._web_frames() >= 1', 20);
          const text = await message(viewer);
          const m = /^Cannot play the game in this link: (.*)\. The game starts instead\.$/.exec(text);
          expect(m && pattern.test(m[1]), `${what}: the page says "${text}"`);
          const shown = await viewer.evaluate('document.getElementById("message").className');
          expect(shown === 'error', `${what}: not shown as an error`);
          expect((await walkRight(viewer)) > 10, `${what}: the farmer does not walk`);
          notes.push(`${what}: ${m[1]}`);
        }
        expect(viewer.errors.length === 0, viewer.errors.join('\n'));
        return `${played} frames, digest ${digest}, ${verdict}, link of ${link.length} ` +
          `characters; ${notes.join('; ')}`;
      } finally {
        await viewer.send('Page.close').catch(() => {});
      }
    });

    await check('Backspace held runs the game back: the grain eaten is back and the farmer left ' +
      'of it in the flat and the 3D view, silently; let go, the game plays on, and the saved ' +
      'recording verifies with fewer frames than were played', async () => {
      // The 3D view at 640 x 480: a map tile (c, r) is the 32 x 16 block at (32c, 443 - 16r).
      await atSize(800, 700);
      await load();
      const grainAt = (img) => count(img, PURPLE, tileX(13), tileY(2), 16, 8);
      const grain3dAt = (img) => count(img, PURPLE, 32 * 13, 443 - 16 * 2, 32, 16);
      const start = await picture();
      expect(grainAt(start) > 0, 'no grain at (13,2) at the start');
      const notes = [];
      // Walks right until the grain is eaten, then holds Backspace until it is back with the
      // farmer left of it (shown in the view `view`: 'flat' or '3d').
      const eatAndTakeBack = async (view) => {
        await page.keyDown('ArrowRight');
        let img;
        for (const end = Date.now() + 8000; Date.now() < end;) {
          await sleep(100);
          img = await picture();
          if (!grainAt(img)) break;
        }
        await page.keyUp('ArrowRight');
        expect(!grainAt(img), `${view}: the grain at (13,2) is not eaten`);
        const walked = farmerX(img, layouts[0]);
        // The steps' last sounds die away; what follows the key is the rewind's.
        await sleep(400);
        await page.evaluate('coopwellSound.loudest = 0; coopwellSound.buffers = 0');
        await page.keyDown('Backspace');
        // Taken once the key is in: the program reads it before its next frame.
        const n0 = await frames();
        let back = false;
        let flat;
        let img3d;
        for (const end = Date.now() + 8000; !back && Date.now() < end;) {
          await sleep(100);
          [flat, img3d] = await page.canvasesPixels(['#canvas', '#view3d']);
          const x = farmerX(flat, layouts[0]);
          back = grainAt(flat) > 0 && x >= 0 && x < tileX(13) &&
            (view !== '3d' || grain3dAt(img3d) > 0);
        }
        const { loudest, buffers } = await sound();
        const n1 = await frames();
        await page.keyUp('Backspace');
        keep(flat, 'rewound-' + view);
        if (view === '3d') keep(img3d, 'rewound-3d-view');
        const rewound = farmerX(flat, layouts[0]);
        expect(back, `${view}: Backspace held, the grain is not back with the farmer left of it ` +
          `(farmer at ${rewound}, grain ${grainAt(flat)} pixels, in 3D ${grain3dAt(img3d)})`);
        expect(n1 === n0, `${view}: ${n1 - n0} frames were played forwards while rewinding`);
        expect(buffers > 0 && loudest === 0,
          `${view}: ${buffers} buffers, loudest sample ${loudest} while rewinding`);
        // Let go, the picture stays where it was taken back to.
        await sleep(300);
        const released = await picture();
        const stood = farmerX(released, layouts[0]);
        expect(grainAt(released) > 0 && stood <= rewound,
          `${view}: after Backspace was let go the farmer is at ${stood}, was ${rewound}`);
        notes.push(`${view}: walked to ${walked}, back to ${rewound}, ${buffers} silent buffers`);
      };
      await eatAndTakeBack('flat');
      // Plays on: he walks again, and eats the grain again.
      expect((await walkRight()) > 10, 'the game does not play on after the rewind');
      await page.evaluate('document.getElementById("view").click()');
      await eatAndTakeBack('3d');
      await page.evaluate('document.getElementById("view").click()');
      expect((await walkRight()) > 10, 'the game does not play on after the rewind in 3D');
      // Paused, so that no frame runs between the count, the digest and the recording.
      await sleep(300);
      await page.tap('p');
      const played = await frames();
      const digest = await digestIn(page);
      const bytes = await page.evaluate('Array.from(recordingBytes().subarray(12, 16))');
      const kept = (bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24) >>> 0;
      expect(kept < played, `the recording keeps ${kept} frames of ${played} played`);
      const verdict = await saveAndVerify(kept, digest);
      await page.tap('p');
      await page.send('Emulation.clearDeviceMetricsOverride');
      return `${notes.join('; ')}; ${played} frames played, ${verdict}`;
    });

    await check('best games: games played to their end enter the table in order, the last ' +
      'marked; an entry\'s recording plays in the page to replay verified and verifies on the ' +
      'desktop; a damaged table is said once, set aside and a new one begun', async () => {
      await atSize(1280, 800);
      const forget = `Object.keys(localStorage).filter((k) => k.startsWith('coopwell.scores'))
        .forEach((k) => localStorage.removeItem(k))`;
      await load();
      await page.evaluate(forget);
      await load();
      const table = () => page.evaluate('localStorage.getItem("coopwell.scores") || ""');
      const lines = async () => (await table()).split('\n').slice(1).filter(Boolean);
      // A quick game to its end: level skips (each pays its bonus, so more skips score more),
      // then the farmer walks left into the ducks until his lives are gone and the table
      // changes.
      const quickGame = async (skips, p = page) => {
        const before = await table();
        for (let i = 0; i < skips; i++) {
          await p.tap('l');
          await sleep(250);
        }
        // Left pressed anew every 1.5 s; the table looked at all the while.
        let after = before;
        for (const end = Date.now() + 150000; after === before && Date.now() < end;) {
          await p.keyDown('ArrowLeft');
          for (const hold = Date.now() + 1500; after === before && Date.now() < hold;) {
            await sleep(100);
            after = await table();
          }
          await p.keyUp('ArrowLeft');
        }
        expect(after !== before, `no game's end entered the table after ${skips} skips`);
      };
      await quickGame(1);
      await quickGame(2);
      const two = await lines();
      expect(two.length === 2, `the table holds ${two.length} entries: ${two.join(' | ')}`);
      const [best, second] = two.map((l) => l.split(' '));
      expect(Number(best[0]) > Number(second[0]), `out of order: ${two.join(' | ')}`);
      expect(best[4] === 'coopwell-web' && best[5] === 'assisted' && best[2] === '1/1',
        `the entry is ${two[0]}`);
      const shown = await page.evaluate(`[...document.querySelectorAll('#score-list li')]
        .map((li) => [li.className, li.firstChild.textContent])`);
      expect(shown.length === 2 && shown[0][0] === 'new' && shown[1][0] === '' &&
        shown[0][1].startsWith(best[0].padStart(8, '0') + ' level ' + best[1]),
        'the page shows ' + JSON.stringify(shown));
      const room = await page.evaluate(`(() => {
        const s = document.getElementById('scores').getBoundingClientRect();
        const c = document.getElementById('canvas').getBoundingClientRect();
        return s.width > 0 && s.left >= c.right && s.right <= innerWidth;
      })()`);
      expect(room, 'the table is not beside the picture');
      await page.screenshot(path.join(artifacts, 'web-best-games.png'));
      // The best game's recording, as stored, verifies on the desktop to its entry's score.
      const code = await page.evaluate(`localStorage.getItem('coopwell.scores/${best[6]}')`);
      expect(code, 'no recording stored for ' + best[6]);
      const tool = process.env.COOPWELL_REPLAY_TOOL;
      let verdict = 'not checked (no COOPWELL_REPLAY_TOOL)';
      if (tool) {
        const file = path.join(artifacts, 'best-game.cwr');
        fs.writeFileSync(file, Buffer.from(code, 'base64url'));
        verdict = execFileSync(tool, ['verify', file], { encoding: 'utf8' }).trim();
        expect(new RegExp(`^replay verified: \\d+ frames, score ${best[0]}, `).test(verdict),
          `the verifier: ${verdict}`);
      }
      // Watched in the page.
      // The page opens the game as a link: it loads anew (the mark tells the old one apart).
      await page.evaluate('window.before = 1; document.querySelector("#score-list li button").click()');
      await page.waitFor('!window.before && location.hash.length > 1 && document.body && ' +
        'document.body.dataset.ready === "1"', 20);
      await page.waitFor('Module._web_replay_status() >= 0', 120);
      await page.waitFor('/^Replay/.test(document.getElementById("message").textContent)', 5);
      const watched = await message();
      expect(/^Replay verified: the game ended as recorded, after \d+ frames\.$/.test(watched),
        `the page says "${watched}"`);
      expect((await lines()).length === 2, 'watching a game changed the table');

      // Two tabs: a game ended in another tab is kept when this one ends a game after it.
      await load(url);
      const other = await browser.newPage();
      try {
        await other.goto(url);
        await other.waitFor('document.body.dataset.ready === "1" && Module._web_frames() >= 1', 20);
        await other.send('Page.bringToFront');
        await quickGame(1, other);
      } finally {
        await other.send('Page.close').catch(() => {});
      }
      await page.send('Page.bringToFront');
      await quickGame(1);
      const four = await lines();
      expect(four.length === 4, `after a game in each of two tabs the table holds ${four.length}: ` +
        four.join(' | '));
      const stored = await page.evaluate(`Object.keys(localStorage)
        .filter((k) => k.startsWith('coopwell.scores/')).length`);
      expect(stored === 4, `${stored} recordings kept for 4 entries`);

      // Damaged: said once, set aside, a new table begun by the next game.
      const damaged = 'coopwell scores 1\nthis is not an entry\n';
      await page.evaluate(`localStorage.setItem('coopwell.scores', ${JSON.stringify(damaged)})`);
      await load(url);
      const said = await message();
      expect(/^The table of best games kept in this browser is damaged \(line 2: [^)]*\): it is set aside as coopwell\.scores\.damaged and a new one begun\.$/.test(said),
        `the page says "${said}"`);
      const aside = await page.evaluate('localStorage.getItem("coopwell.scores.damaged")');
      expect(aside === damaged, 'the damaged table was not kept aside: ' + JSON.stringify(aside));
      expect((await table()) === '', 'the damaged table is still in use');
      await quickGame(1);
      const fresh = await lines();
      expect(fresh.length === 1, 'the new table holds ' + fresh.join(' | '));
      await page.evaluate(forget);
      await page.send('Emulation.clearDeviceMetricsOverride');
      return `${two.join(' | ')}; ${verdict}; "${said}"`;
    });

    await check('settings: right bound to d walks right and the page keeps d from the browser; ' +
      'kept over a reload with mute; bad stored settings said, the defaults used', async () => {
      await load();
      await page.evaluate('localStorage.clear()');
      await load();
      // Whether the page keeps a key from the browser (cancels it), as the browser sends it.
      const cancels = (key) => page.evaluate(`(() => {
        const e = new KeyboardEvent('keydown', { key: ${JSON.stringify(key)}, bubbles: true,
          cancelable: true });
        canvas.dispatchEvent(e);
        canvas.dispatchEvent(new KeyboardEvent('keyup', { key: ${JSON.stringify(key)},
          bubbles: true, cancelable: true }));
        return e.defaultPrevented;
      })()`);
      // Holds a key for up to 3 s or until the farmer walked 10 pixels: how far he walked.
      const walkWith = async (key) => {
        const x0 = farmerX(await picture(), layouts[0]);
        let x = x0;
        await page.keyDown(key);
        for (const end = Date.now() + 3000; Math.abs(x - x0) <= 10 && Date.now() < end;) {
          await sleep(100);
          x = farmerX(await picture(), layouts[0]);
        }
        await page.keyUp(key);
        return x - x0;
      };
      const bound = (action) => page.evaluate(
        `document.querySelector('#set-keys td.bound[data-action="${action}"]').textContent`);
      expect(!(await cancels('d')), 'd is kept from the browser before it is bound');
      await page.click('#open-settings');
      await page.click('#set-keys button[data-action="right"][data-how="set"]');
      await page.tap('d');
      expect((await bound('right')) === 'd', `right is bound to "${await bound('right')}"`);
      await page.click('#open-settings');
      expect(await cancels('d'), 'd is not kept from the browser once bound');
      expect(!(await cancels('ArrowRight')), 'ArrowRight is kept from the browser, bound to nothing');
      const walked = await walkWith('d');
      expect(walked > 10, `d did not walk the farmer right (${walked})`);
      await sleep(300);  // d let go and taken in
      const arrow = await walkWith('ArrowRight');
      expect(arrow === 0, `ArrowRight still walks (${arrow})`);

      // Muted by its key, then the page loaded again: both kept; the farmer's steps silent.
      await page.tap('m');
      const stored = await page.evaluate('localStorage.getItem("coopwell.ini")');
      expect(/\[keys\]\nright = d\n/.test(stored) && /\[sound\]\nmute = yes\n/.test(stored),
        `the browser keeps "${stored}"`);
      await load();
      const muted = await page.evaluate('document.getElementById("mute").getAttribute("aria-pressed")');
      expect(muted === 'true', 'mute was not kept');
      expect((await bound('right')) === 'd', 'the binding was not kept');
      const again = await walkWith('d');
      expect(again > 10, `after the reload d did not walk right (${again})`);
      await page.waitFor('coopwellSound.buffers > 0', 5);
      const { loudest } = await sound();
      expect(loudest === 0, `muted, yet the loudest sample was ${loudest}`);

      // Stored text that is not settings, and settings with one bad line: each said, the
      // defaults stand for what was left out, and what is stored is left for the player.
      const cases = [
        ['{"keys": {"right": "d"}, garbage', /:1: not a setting/, 'ArrowRight'],
        ['[keys]\nright = d\nleft = nosuchkey\n', /:3: unknown key "nosuchkey" for left/, 'd'],
        ['[sound]\nvolume = loud\n[keys]\nright = period\nleft = period\n',
          /:2: bad value "loud" for volume.* \(and 1 more\)/, '.'],
      ];
      const said = [];
      for (const [text, pattern, right] of cases) {
        await page.evaluate(`localStorage.setItem('coopwell.ini', ${JSON.stringify(text)})`);
        await load();
        const m = await message();
        expect(/^The settings kept in this browser have faults, left out: the browser's settings/.test(m) &&
          pattern.test(m), `for ${JSON.stringify(text)} the page says "${m}"`);
        expect((await page.evaluate('document.getElementById("message").className')) === 'error',
          'the fault is not shown as an error');
        const w = await walkWith(right);
        expect(w > 10, `${JSON.stringify(text)}: ${right} does not walk right (${w})`);
        const kept = await page.evaluate('localStorage.getItem("coopwell.ini")');
        expect(kept === text, `${JSON.stringify(text)}: the stored text became "${kept}"`);
        said.push(m);
      }
      expect((await walkWith('ArrowLeft')) < -10, 'ArrowLeft does not walk left');
      await page.evaluate('localStorage.clear()');
      return `stored "${stored.replace(/\n/g, '\\n')}"; ${said[0]}`;
    });

    partOf('screen');
    await check('settings: the largest picture size and the volume applied and kept; a browser ' +
      'that keeps nothing says so and plays', async () => {
      await atSize(1920, 1100);
      await load();
      await page.evaluate('localStorage.clear()');
      await load();
      const scale = () => page.evaluate('document.body.dataset.scale');
      const fitted = await scale();
      // The loudest sample of the farmer's first steps.
      const steps = async () => {
        await walkRight();
        await page.waitFor('coopwellSound.buffers > 0', 5);
        return (await sound()).loudest;
      };
      const full = await steps();
      await load();
      const choose = (id, value) => page.evaluate(`(() => {
        const e = document.getElementById(${JSON.stringify(id)});
        e.value = ${JSON.stringify(value)};
        e.dispatchEvent(new Event('change'));
      })()`);
      await choose('set-scale', '2');
      const chosen = await scale();
      await choose('set-volume', '50');
      await load();
      const kept = await scale();
      const [x0, y0, x1, y1] = (await layout()).canvas;
      expect(x1 - x0 === 640 && y1 - y0 === 480, `at most 2x the picture is ${x1 - x0} x ${y1 - y0}`);
      const half = await steps();
      expect(fitted === '4' && chosen === '2' && kept === '2',
        `the picture: ${fitted}x fitted, ${chosen}x chosen, ${kept}x after a reload`);
      expect(full > 0.1 && Math.abs(half / full - 0.5) < 0.01,
        `the loudest step sample was ${full} at full volume, ${half} at volume 50`);
      await page.evaluate('localStorage.clear()');
      await page.send('Emulation.clearDeviceMetricsOverride');

      // No storage (a browser set to keep nothing): said at the start and at a change.
      await load(url + '?nostorage');
      const start = await message();
      expect(/^This browser keeps no settings for the page \(.+\); the defaults stand for them\.$/.test(start),
        `without storage the page says "${start}"`);
      await page.tap('m');
      const change = await message();
      expect(/^The settings cannot be kept in this browser \(.+\): they last until the page is closed\.$/.test(change),
        `a change without storage: the page says "${change}"`);
      expect((await page.evaluate('document.getElementById("mute").getAttribute("aria-pressed")')) === 'true',
        'without storage m does not mute');
      expect((await walkRight()) > 10, 'without storage the farmer does not walk');
      return `${fitted}x fitted, ${kept}x kept; loudest step sample ${full.toFixed(3)} at full ` +
        `volume, ${half.toFixed(3)} at 50; "${start}"`;
    });

    // The purple pixels in each of the four score boxes (the top 9 rows; box n from x = 54 + 68 n,
    // 62 wide): the box in play is inked with its digits cut out, another player's holds only
    // his digits, and there is none for a player who is not there.
    const scoreBoxes = (img) => [0, 1, 2, 3].map((n) => count(img, PURPLE, 54 + 68 * n, 0, 62, 9));
    const boxesAsThree = ([a, b, c, d]) => a > 250 && b > 0 && b < 200 && c === b && d === 0;
    await check('?players=3: three score boxes, the first inked; bad values said, one player; the ' +
      'players choice starts a game that records its players', async () => {
      await load();
      const one = scoreBoxes(await picture());
      await load(url + '?players=3');
      const three = scoreBoxes(await picture());
      keep(await picture(), 'players-3');
      expect(boxesAsThree(three), `purple in the boxes with three players: ${three}`);
      expect(one[0] === three[0] && one.slice(1).every((n) => n === 0),
        `purple in the boxes with one player: ${one}, with three: ${three}`);
      const chosen = await page.evaluate('playersChoice.value');
      expect(chosen === '3', `the players choice says ${chosen}`);

      const bad = ['0', '5', 'x', '22', '-1', '', '1.5', '%EF%BC%92'];
      const said = [];
      for (const value of bad) {
        await load(url + '?players=' + value);
        const text = await message();
        const shown = decodeURIComponent(value);
        expect(text === `?players= takes a number of players from 1 to 4, not "${shown}": one player.`,
          `?players=${value}: the page says "${text}"`);
        expect((await page.evaluate('document.getElementById("message").className')) === 'error',
          `?players=${value}: not shown as an error`);
        const boxes = scoreBoxes(await picture());
        expect(boxes.join() === one.join(), `?players=${value}: purple in the boxes ${boxes}`);
        expect((await page.evaluate('playersChoice.value')) === '1', `?players=${value}: not one player`);
        said.push(value);
      }
      expect((await walkRight()) > 10, 'after a bad ?players the farmer does not walk');

      // Chosen while playing: a new game of two, whose recording starts with it.
      await load();
      await walkRight();
      await page.evaluate('playersChoice.value = "2"; playersChoice.dispatchEvent(new Event("change"))');
      await page.waitFor('Module._web_frames() > 0', 5);
      await sleep(300);
      const two = scoreBoxes(await picture());
      expect(two[0] > 250 && two[1] > 0 && two[1] < 200 && two[2] === 0,
        `purple in the boxes after choosing two players: ${two}`);
      expect((await walkRight()) > 10, 'the new game does not play');
      await sleep(300);
      await page.tap('p');
      const digest = await digestIn(page);
      const tool = process.env.COOPWELL_REPLAY_TOOL;
      let verdict = 'not checked (no COOPWELL_REPLAY_TOOL)';
      if (tool) {
        const bytes = await page.evaluate(`(() => {
          const at = Module._web_recording();
          return Array.from(Module.HEAPU8.slice(at, at + Module._web_recording_size()));
        })()`);
        const file = path.join(artifacts, 'web-two-players.cwr');
        fs.writeFileSync(file, Buffer.from(bytes));
        const info = execFileSync(tool, ['info', file], { encoding: 'utf8' });
        expect(/^players 2$/m.test(info), `the recording is not of two players:\n${info}`);
        expect(info.includes('final state digest ' + digest), `the recording ends elsewhere:\n${info}`);
        verdict = execFileSync(tool, ['verify', file], { encoding: 'utf8' }).trim();
        expect(verdict.startsWith('replay verified'), verdict);
      }
      await page.tap('p');
      return `boxes ${three} with three, ${one} with one; ${said.length} bad values; two players ` +
        `chosen: ${two}, ${verdict}`;
    });

    if (recording) {
      await check('a recording plays in the page to the digest the desktop finds', async () => {
        await page.goto(url + '?timedemo=' + encodeURIComponent(recording));
        await page.waitFor('document.body.dataset.ready === "1" && ' +
          'Module._web_replay_status() >= 0', 120);
        const status = await page.evaluate('Module._web_replay_status()');
        const hex = async (high) =>
          ((await page.evaluate(`Module._web_digest(${high})`)) >>> 0).toString(16)
            .padStart(8, '0');
        const digest = (await hex(1)) + (await hex(0));
        const n = await frames();
        expect(digest === recordedDigest, `digest ${digest} after ${n} frames, ` +
          `not ${recordedDigest}`);
        expect(status === 0, `the page says the replay diverged (status ${status})`);
        await page.waitFor('/frames per second/.test(document.getElementById("message").textContent)', 5);
        const text = await message();
        const verdict = new RegExp(`^Replay verified: .* ${n} frames\\. Time demo: ${n} frames ` +
          'in [0-9.]+ s, [0-9]+ frames per second\\.$');
        expect(verdict.test(text), `the page says "${text}"`);
        return `${n} frames, digest ${digest}; "${text}"`;
      });
    }

    await check('a page whose program does not come says so', async () => {
      const before = page.errors.length;
      await page.goto(url + 'broken/');
      await page.waitFor('/Cannot load the game/.test(document.getElementById("message").textContent)', 10);
      // The browser's own reports of the missing files (the program, and the service worker
      // beside this copy of the page) were asked for.
      await sleep(500);
      page.errors = page.errors.filter((e, i) => i < before || !/404/.test(e));
      return await message();
    });

    await check('a new build\'s service worker replaces the cache of the old one', async () => {
      await load();
      await page.waitFor('navigator.serviceWorker.controller !== null', 20);
      const keys = () => page.evaluate('caches.keys().then((k) => k.join(" "))');
      const old = await keys();
      // The site as a new build leaves it: another worker, another name for its cache.
      const worker = path.join(process.env.COOPWELL_SITE, 'sw.js');
      const text = fs.readFileSync(worker, 'utf8');
      fs.unlinkSync(worker);
      fs.writeFileSync(worker, text.replace(/const CACHE = 'coopwell-([0-9a-f]+)'/,
        'const CACHE = \'coopwell-$1next\''));
      // A browser looks for a new worker when the page is opened; asked here at once.
      let now = old;
      let asked = '';
      const replaced = () => /^coopwell-[0-9a-f]+next$/.test(now);
      for (const end = Date.now() + 15000; !replaced() && Date.now() < end;) {
        await load();
        asked = await page.evaluate(`navigator.serviceWorker.getRegistration()
          .then((r) => r.update()).then(() => 'asked', (e) => String(e))`);
        await sleep(300);
        now = await keys();
      }
      expect(replaced(), `the caches are "${now}", were "${old}" (update: ${asked})`);
      expect(await running(), 'the game does not run');
      return `"${old}" became "${now}"`;
    });

    await check('installable, and once visited the page plays offline', async () => {
      await load();
      // The manifest as the browser reads it, and the worker in charge of the page.
      const manifest = await page.send('Page.getAppManifest');
      const errors = (manifest.errors || []).map((e) => e.message);
      expect(manifest.data && !errors.length, `the manifest: ${errors.join('; ') || 'none'}`);
      const parsed = JSON.parse(manifest.data);
      expect(parsed.icons.some((i) => i.sizes === '512x512'), 'no 512 x 512 icon');
      await page.waitFor('navigator.serviceWorker.controller !== null', 20);
      const cache = await page.evaluate('caches.keys().then((k) => k.join(" "))');
      const server = Number(process.env.COOPWELL_SERVER_PID);
      expect(server > 0, 'no server to stop (COOPWELL_SERVER_PID)');
      process.kill(server, 'SIGTERM');
      let gone = false;
      for (let i = 0; i < 50 && !gone; i++) {
        await sleep(100);
        try {
          process.kill(server, 0);
        } catch (e) {
          gone = true;
        }
      }
      expect(gone, 'the server did not stop');
      await load();
      expect(await running(), 'offline, the game does not run');
      const walked = await walkRight();
      expect(walked > 10, `offline, the farmer does not walk (${walked})`);
      return `cache ${cache}`;
    });

    partOf('');
    await check('the page reported no errors', async () => {
      await sleep(100);
      expect(page.errors.length === 0, page.errors.join('\n'));
    });
  } finally {
    await browser.close();
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main().catch((e) => {
  console.error('web_test: ' + (e.stack || e));
  process.exit(1);
});
