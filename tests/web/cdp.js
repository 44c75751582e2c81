// A small client of Chromium's DevTools protocol for the browser tests: starts headless
// Chromium with a fresh profile, opens a page and offers the few commands the tests use
// (evaluate, keys, pointer events, screenshots), and keeps every error the page reports.
'use strict';

const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const WebSocket = require('ws');

// Running as root needs --no-sandbox; the rest keeps Chromium from reaching for the network
// or a GPU. SwiftShader gives WebGL without a GPU.
const FLAGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--mute-audio',
  '--window-size=800,600', '--remote-debugging-port=0',
];

class Browser {
  static async launch(executable) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'coopwell-chromium-'));
    const proc = spawn(executable || process.env.COOPWELL_CHROMIUM || '/usr/bin/chromium',
      [...FLAGS, '--user-data-dir=' + profile, 'about:blank'],
      { stdio: ['ignore', 'ignore', 'pipe'], detached: true });
    // Chromium runs in a process group of its own: ended with this script however it ends
    // (a failed check, an exception, a timeout's signal).
    process.on('exit', () => {
      try {
        process.kill(-proc.pid, 'SIGKILL');
      } catch (e) {
        // Already gone.
      }
    });
    for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => process.exit(1));
    const url = await new Promise((resolve, reject) => {
      let seen = '';
      const timer = setTimeout(() => reject(new Error('Chromium did not start:\n' + seen)), 30000);
      proc.stderr.on('data', (chunk) => {
        seen += chunk;
        const m = /DevTools listening on (ws:\S+)/.exec(seen);
        if (m) {
          clearTimeout(timer);
          resolve(m[1]);
        }
      });
      proc.on('exit', (code) => reject(new Error('Chromium exited (' + code + '):\n' + seen)));
    });
    const ws = new WebSocket(url, { perMessageDeflate: false, maxPayload: 256 * 1024 * 1024 });
    await new Promise((resolve, reject) => {
      ws.once('open', resolve);
      ws.once('error', reject);
    });
    return new Browser(proc, ws, profile);
  }

  constructor(proc, ws, profile) {
    this.proc = proc;
    this.ws = ws;
    this.profile = profile;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    ws.on('message', (data) => {
      const msg = JSON.parse(data);
      if (msg.id !== undefined) {
        const p = this.pending.get(msg.id);
        this.pending.delete(msg.id);
        if (!p) return;
        if (msg.error) {
          p.reject(new Error(p.method + ': ' + msg.error.message));
        } else {
          p.resolve(msg.result);
        }
      } else {
        for (const l of this.listeners) l(msg);
      }
    });
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    const msg = { id, method, params };
    if (sessionId) msg.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject, method });
      this.ws.send(JSON.stringify(msg));
    });
  }

  async newPage() {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(this, sessionId);
    this.listeners.push((msg) => {
      if (msg.sessionId === sessionId) page.onEvent(msg);
    });
    await page.send('Runtime.enable');
    await page.send('Log.enable');
    await page.send('Page.enable');
    return page;
  }

  async close() {
    try {
      await Promise.race([this.send('Browser.close'), sleep(3000)]);
    } catch (e) {
      // Closing anyway.
    }
    this.ws.close();
    if (this.proc.exitCode === null) {
      const exited = new Promise((resolve) => this.proc.once('exit', resolve));
      this.proc.kill('SIGKILL');
      await exited;
    }
    // Its helper processes too: they share its process group.
    try {
      process.kill(-this.proc.pid, 'SIGKILL');
    } catch (e) {
      // All gone already.
    }
    fs.rmSync(this.profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  }
}

// Windows key codes, which the page's SDL reads from keyCode.
const KEYS = {
  ArrowRight: 39, ArrowLeft: 37, ArrowUp: 38, ArrowDown: 40, ' ': 32, Escape: 27,
  '.': 190, ',': 188, Tab: 9, Enter: 13, F5: 116, F9: 120, F11: 122, Backspace: 8,
};

class Page {
  constructor(browser, sessionId) {
    this.browser = browser;
    this.sessionId = sessionId;
    this.errors = [];
    this.console = [];
  }

  send(method, params = {}) { return this.browser.send(method, params, this.sessionId); }

  onEvent(msg) {
    const p = msg.params;
    if (msg.method === 'Runtime.exceptionThrown') {
      const d = p.exceptionDetails;
      const e = d.exception || {};
      this.errors.push('exception: ' + d.text + ' ' + (e.description || JSON.stringify(e.value)) +
        (d.url ? ' (' + d.url + ':' + d.lineNumber + ')' : ''));
    } else if (msg.method === 'Runtime.consoleAPICalled') {
      const text = p.args.map((a) => (a.value !== undefined ? a.value : a.description)).join(' ');
      this.console.push(p.type + ': ' + text);
      if (p.type === 'error' || p.type === 'assert') this.errors.push('console: ' + text);
    } else if (msg.method === 'Log.entryAdded' && p.entry.level === 'error') {
      this.errors.push('log: ' + p.entry.text + (p.entry.url ? ' (' + p.entry.url + ')' : ''));
    }
  }

  // Runs `source` in every document this page loads, before the document's own scripts.
  addInitScript(source) {
    return this.send('Page.addScriptToEvaluateOnNewDocument', { source });
  }

  async goto(url) {
    const loaded = new Promise((resolve) => {
      const l = (msg) => {
        if (msg.sessionId === this.sessionId && msg.method === 'Page.loadEventFired') resolve();
      };
      this.browser.listeners.push(l);
    });
    await this.send('Page.navigate', { url });
    await loaded;
  }

  // The value of a JavaScript expression in the page (promises awaited).
  async evaluate(expression) {
    const r = await this.send('Runtime.evaluate',
      { expression, awaitPromise: true, returnByValue: true });
    if (r.exceptionDetails) {
      throw new Error('in the page: ' + (r.exceptionDetails.exception
        ? r.exceptionDetails.exception.description : r.exceptionDetails.text));
    }
    return r.result.value;
  }

  // Polls an expression until it is true; fails after `seconds`.
  async waitFor(expression, seconds = 10) {
    const end = Date.now() + seconds * 1000;
    for (;;) {
      if (await this.evaluate(expression)) return;
      if (Date.now() > end) throw new Error('timed out waiting for: ' + expression);
      await sleep(20);
    }
  }

  // A key as a person presses it: key name as KeyboardEvent.key has it (a letter, '.', ' ',
  // ArrowRight, Escape...).
  async key(type, key) {
    const letter = /^[a-z]$/.test(key);
    const code = letter ? key.toUpperCase().charCodeAt(0) : KEYS[key];
    if (code === undefined) throw new Error('no key code for ' + key);
    const params = { type, key, windowsVirtualKeyCode: code, nativeVirtualKeyCode: code };
    if (type === 'keyDown' && key.length === 1) params.text = key;
    if (type === 'keyDown' && key === 'Enter') params.text = '\r';
    if (key === 'Tab' || key === 'Enter') params.code = key;
    await this.send('Input.dispatchKeyEvent', params);
  }

  keyDown(key) { return this.key('keyDown', key); }
  keyUp(key) { return this.key('keyUp', key); }
  async tap(key) {
    await this.keyDown(key);
    await sleep(60);
    await this.keyUp(key);
  }

  // A mouse click in the middle of an element, as a person clicks.
  async click(selector) {
    const [x, y] = await this.evaluate(`(() => {
      const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
      return [r.left + r.width / 2, r.top + r.height / 2];
    })()`);
    const base = { x, y, button: 'left', clickCount: 1 };
    await this.send('Input.dispatchMouseEvent', { type: 'mousePressed', ...base });
    await this.send('Input.dispatchMouseEvent', { type: 'mouseReleased', ...base });
  }

  // A finger: type touchStart, touchMove or touchEnd at (x, y) in CSS pixels (the page must
  // have touch emulation on).
  touch(type, x, y) {
    return this.send('Input.dispatchTouchEvent',
      { type, touchPoints: type === 'touchEnd' ? [] : [{ x, y, id: 1 }] });
  }

  // The middle of an element, in CSS pixels.
  centre(selector) {
    return this.evaluate(`(() => {
      const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
      return [r.left + r.width / 2, r.top + r.height / 2];
    })()`);
  }

  // A canvas's pixels as { width, height, data: Buffer of RGBA }. A WebGL canvas is copied
  // through a 2D one.
  async canvasPixels(selector) {
    const b64 = await this.evaluate(`(() => {
      const src = document.querySelector(${JSON.stringify(selector)});
      const c = document.createElement('canvas');
      c.width = src.width; c.height = src.height;
      const g = c.getContext('2d');
      g.drawImage(src, 0, 0);
      const d = g.getImageData(0, 0, c.width, c.height).data;
      let s = '';
      for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
      return JSON.stringify([c.width, c.height, btoa(s)]);
    })()`);
    const [width, height, data] = JSON.parse(b64);
    return { width, height, data: Buffer.from(data, 'base64') };
  }

  // Several canvases' pixels read in one go, so that no game frame runs between them.
  async canvasesPixels(selectors) {
    const json = await this.evaluate(`JSON.stringify(${JSON.stringify(selectors)}.map((sel) => {
      const src = document.querySelector(sel);
      const c = document.createElement('canvas');
      c.width = src.width; c.height = src.height;
      const g = c.getContext('2d');
      g.drawImage(src, 0, 0);
      const d = g.getImageData(0, 0, c.width, c.height).data;
      let s = '';
      for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
      return [c.width, c.height, btoa(s)];
    }))`);
    return JSON.parse(json).map(([width, height, data]) =>
      ({ width, height, data: Buffer.from(data, 'base64') }));
  }

  async screenshot(file) {
    const { data } = await this.send('Page.captureScreenshot', { format: 'png' });
    fs.writeFileSync(file, Buffer.from(data, 'base64'));
  }
}

function sleep(ms) { return new Promise((resolve) => setTimeout(resolve, ms)); }

module.exports = { Browser, Page, sleep };
