// One small set of a user's actions over two ways of driving a browser, so that the
// same checks run in every engine:
//   firefox: Debian's Firefox ESR through puppeteer-core over WebDriver BiDi, headless;
//   webkit:  WebKitGTK's MiniBrowser through WebKitWebDriver (W3C WebDriver, spoken
//            with plain fetch), on a private Xvfb display.
// Nothing here downloads a browser.
//
// Keys are named as in KeyboardEvent.key ('Tab', 'Enter', 'Escape', 'ArrowDown', 'a'),
// with 'Space' for the space bar; a chord joins its keys with '+' ('Control+a',
// 'Alt+h', 'Control+Shift+c').
import { spawn, execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const FIREFOX_BINARIES = ['/usr/lib/firefox-esr/firefox-esr', '/usr/bin/firefox-esr'];
const WEB_ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

function chordParts(chord) {
  // A lone '+' is a key of its own.
  if (chord === '+' || !chord.includes('+')) return [chord];
  return chord.split('+');
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Polls a page function until it returns a true value; gives the last value back.
async function poll(driver, fn, args, timeout, interval = 100) {
  const end = Date.now() + timeout;
  for (;;) {
    const got = await driver.evaluate(fn, ...args);
    if (got || Date.now() >= end) return got;
    await sleep(interval);
  }
}

// ---- Firefox: puppeteer-core over WebDriver BiDi ---------------------------------------

// The space bar by its KeyboardEvent.key, which puppeteer's WebDriver BiDi keyboard takes.
const PUPPETEER_KEYS = { Space: ' ' };

class PuppeteerDriver {
  constructor(browser, page, profile) {
    this.engine = 'firefox';
    this.browser = browser;
    this.page = page;
    this.profile = profile;
  }

  static async launch({ language }) {
    const binary = FIREFOX_BINARIES.find((b) => existsSync(b));
    if (!binary) throw new Error('no Firefox ESR (Debian package firefox-esr)');
    // A fresh profile each run; root needs nothing more in headless mode.
    const profile = mkdtempSync(path.join(os.tmpdir(), 'zavcalc-firefox-'));
    const browser = await puppeteer.launch({
      browser: 'firefox',
      executablePath: binary,
      headless: true,
      userDataDir: profile,
      extraPrefsFirefox: {
        'intl.accept_languages': language,
        'intl.locale.requested': language,
        // A quiet browser: no update checks, reports or first-run pages.
        'app.update.enabled': false,
        'browser.shell.checkDefaultBrowser': false,
        'datareporting.policy.dataSubmissionEnabled': false,
        'toolkit.telemetry.reportingpolicy.firstRun': false,
      },
      env: { ...process.env, MOZ_HEADLESS: '1', MOZ_CRASHREPORTER_DISABLE: '1' },
    });
    const [page] = await browser.pages();
    await page.setViewport({ width: 800, height: 500 });
    return new PuppeteerDriver(browser, page, profile);
  }

  async version() {
    return this.browser.version();
  }

  onPageError(handler) {
    this.page.on('pageerror', (error) => handler(error.message));
  }

  async goto(url) {
    await this.page.goto(url, { waitUntil: 'load' });
  }

  async reload() {
    await this.page.reload({ waitUntil: 'load' });
  }

  async evaluate(fn, ...args) {
    const got = await this.page.evaluate(fn, ...args);
    return got === undefined ? null : got;
  }

  waitFor(fn, args = [], timeout = 10000) {
    return poll(this, fn, args, timeout);
  }

  async click(selector, { button = 'left' } = {}) {
    await this.page.click(selector, { button });
  }

  // Presses each key or chord in turn.
  async keys(...chords) {
    const keyboard = this.page.keyboard;
    for (const chord of chords) {
      const parts = chordParts(chord).map((k) => PUPPETEER_KEYS[k] || k);
      const key = parts.pop();
      for (const m of parts) await keyboard.down(m);
      await keyboard.press(key);
      for (const m of parts.reverse()) await keyboard.up(m);
    }
  }

  async type(text) {
    await this.page.keyboard.type(text);
  }

  // Clicks each element in turn and presses its keys.
  async clickAndKeys(steps) {
    for (const [selector, chords] of steps) {
      await this.click(selector);
      await this.keys(...chords);
    }
  }

  async close() {
    try {
      await this.browser.close();
    } finally {
      rmSync(this.profile, { recursive: true, force: true });
    }
  }
}

// ---- WebKit: WebKitWebDriver and MiniBrowser ---------------------------------------------

// WebDriver's code points for the keys that are not characters.
const WEBDRIVER_KEYS = {
  Backspace: '\uE003', Tab: '\uE004', Enter: '\uE007', Shift: '\uE008', Control: '\uE009',
  Alt: '\uE00A', Escape: '\uE00C', Space: ' ', ArrowLeft: '\uE012', ArrowUp: '\uE013',
  ArrowRight: '\uE014', ArrowDown: '\uE015', Delete: '\uE017', F4: '\uE034', F10: '\uE03A',
  Meta: '\uE03D',
};

function webdriverKey(name) {
  if (WEBDRIVER_KEYS[name]) return WEBDRIVER_KEYS[name];
  if ([...name].length === 1) return name;
  throw new Error(`no WebDriver code for the key ${name}`);
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// A private X display: Xvfb picks a free number and writes it to the pipe.
function startXvfb() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp', '-noreset'],
    { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  let stderr = '';
  xvfb.stderr.on('data', (d) => { stderr += d; });
  return new Promise((resolve, reject) => {
    xvfb.stdio[3].setEncoding('utf8');
    xvfb.stdio[3].once('data', (text) => resolve({ xvfb, display: `:${text.trim()}` }));
    xvfb.once('error', reject);
    xvfb.once('exit', (code) => reject(new Error(`Xvfb exited with ${code}: ${stderr.trim()}`)));
  });
}

function miniBrowserPath() {
  const candidates = ['/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser',
    '/usr/lib/aarch64-linux-gnu/webkit2gtk-4.1/MiniBrowser'];
  const found = candidates.find((c) => existsSync(c));
  if (found) return found;
  const listed = execFileSync('dpkg', ['-L', 'libwebkit2gtk-4.1-0'], { encoding: 'utf8' })
    .split('\n').find((l) => l.endsWith('/MiniBrowser'));
  if (!listed) throw new Error('no MiniBrowser (Debian package libwebkit2gtk-4.1-0)');
  return listed;
}

// WebDriver's key actions for chords.
function keyActions(chords) {
  const actions = [];
  for (const chord of chords) {
    // A capital letter with Shift held, as a user types it: after a right-button click
    // WebKitGTK's automation stops adding the Shift itself and types "n" for "N".
    const parts = (/^[A-Z]$/.test(chord) ? ['Shift', chord] : chordParts(chord)).map(webdriverKey);
    for (const k of parts) actions.push({ type: 'keyDown', value: k });
    for (const k of parts.reverse()) actions.push({ type: 'keyUp', value: k });
  }
  return actions;
}

class WebDriverError extends Error {}

class WebKitDriver {
  constructor() {
    this.engine = 'webkit';
    this.children = [];
    this.pageErrors = null;
  }

  static async launch({ language }) {
    const driver = new WebKitDriver();
    try {
      await driver.start(language);
    } catch (error) {
      await driver.close();
      throw error;
    }
    return driver;
  }

  async start(language) {
    let display = process.env.ZAVCALC_DISPLAY;
    if (!display) {
      const x = await startXvfb();
      this.children.push(x.xvfb);
      display = x.display;
    }
    const port = await freePort();
    const env = { ...process.env, DISPLAY: display, LANGUAGE: language.replace('-', '_'),
      LANG: `${language.replace('-', '_')}.UTF-8`,
      // No GPU under Xvfb: software drawing, without the compositor's start-up probing.
      WEBKIT_DISABLE_COMPOSITING_MODE: '1', LIBGL_ALWAYS_SOFTWARE: '1' };
    delete env.WAYLAND_DISPLAY;
    const webdriver = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'],
      { stdio: ['ignore', 'ignore', 'pipe'], env });
    this.children.push(webdriver);
    webdriver.stderr.setEncoding('utf8');
    webdriver.stderr.on('data', (d) => { if (process.env.ZAVCALC_ENGINE_DEBUG) process.stderr.write(d); });
    this.base = `http://127.0.0.1:${port}`;
    // The driver listens shortly after it starts.
    const end = Date.now() + 10000;
    for (;;) {
      try {
        await fetch(`${this.base}/status`);
        break;
      } catch (error) {
        if (Date.now() > end || webdriver.exitCode !== null) throw new Error(`WebKitWebDriver did not start: ${error.message}`);
        await sleep(100);
      }
    }
    const session = await this.command('POST', '/session', {
      capabilities: { alwaysMatch: {
        'webkitgtk:browserOptions': { binary: miniBrowserPath(), args: ['--automation'] },
        pageLoadStrategy: 'normal',
      } },
    }, true);
    this.session = session.sessionId;
    this.capabilities = session.capabilities;
    await this.command('POST', '/window/rect', { width: 800, height: 600 });
  }

  async version() {
    return `${this.capabilities.browserName}/${this.capabilities.browserVersion}`;
  }

  // WebDriver classic has no event for a page's uncaught errors: the page's own error
  // events are gathered in the page and read after each load.
  onPageError(handler) {
    this.pageErrors = handler;
  }

  async command(method, what, body, top = false) {
    const url = top ? `${this.base}${what}` : `${this.base}/session/${this.session}${what}`;
    const response = await fetch(url, {
      method,
      headers: { 'content-type': 'application/json; charset=utf-8' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const reply = await response.json();
    if (!response.ok) {
      throw new WebDriverError(`${method} ${what}: ${reply.value && reply.value.error}: ${reply.value && reply.value.message}`);
    }
    return reply.value;
  }

  async watchErrors() {
    if (!this.pageErrors) return;
    await this.evaluate(() => {
      if (window.zavcalcTestErrors) return;
      window.zavcalcTestErrors = [];
      window.addEventListener('error', (e) => window.zavcalcTestErrors.push(e.message));
      window.addEventListener('unhandledrejection', (e) => window.zavcalcTestErrors.push(String(e.reason)));
    });
  }

  async reportErrors() {
    if (!this.pageErrors) return;
    const errors = await this.evaluate(() => (window.zavcalcTestErrors || []).splice(0));
    for (const e of errors || []) this.pageErrors(e);
  }

  async goto(url) {
    await this.command('POST', '/url', { url });
    await this.watchErrors();
  }

  async reload() {
    await this.reportErrors().catch(() => {});
    await this.command('POST', '/refresh', {});
    await this.watchErrors();
  }

  // Runs a function in the page (its source text; the arguments as JSON). A promise it
  // returns is waited for.
  async evaluate(fn, ...args) {
    const script = `return Promise.resolve((${fn}).apply(null, arguments)).then((v) => v === undefined ? null : v);`;
    return this.command('POST', '/execute/sync', { script, args });
  }

  waitFor(fn, args = [], timeout = 10000) {
    return poll(this, fn, args, timeout);
  }

  async element(selector) {
    const found = await this.command('POST', '/element', { using: 'css selector', value: selector });
    return found[WEB_ELEMENT];
  }

  async click(selector, { button = 'left' } = {}) {
    const id = await this.element(selector);
    if (button === 'left') {
      await this.command('POST', `/element/${id}/click`, {});
      return;
    }
    const b = { middle: 1, right: 2 }[button];
    await this.command('POST', '/actions', { actions: [{
      type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
      actions: [{ type: 'pointerMove', origin: { [WEB_ELEMENT]: id }, x: 0, y: 0 },
        { type: 'pointerDown', button: b }, { type: 'pointerUp', button: b }],
    }] });
    await this.command('DELETE', '/actions');
  }

  // Every key and chord in one request: WebDriver's actions, as real key presses.
  async keys(...chords) {
    await this.command('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions: keyActions(chords) }] });
  }

  // Clicks each element in turn and presses its keys, all in one request: the mouse and
  // the keyboard take turns, each pausing while the other acts. Much faster than a
  // request per click and per field under WebDriver classic.
  async clickAndKeys(steps) {
    const centres = await this.evaluate((selectors) => selectors.map((sel) => {
      const r = document.querySelector(sel).getBoundingClientRect();
      return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];
    }), steps.map(([selector]) => selector));
    const mouse = [];
    const keyboard = [];
    steps.forEach(([, chords], i) => {
      const [x, y] = centres[i];
      const pointer = [{ type: 'pointerMove', origin: 'viewport', x, y, duration: 0 },
        { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }];
      const keys = keyActions(chords);
      mouse.push(...pointer, ...keys.map(() => ({ type: 'pause', duration: 0 })));
      keyboard.push(...pointer.map(() => ({ type: 'pause', duration: 0 })), ...keys);
    });
    await this.command('POST', '/actions', { actions: [
      { type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: mouse },
      { type: 'key', id: 'keyboard', actions: keyboard },
    ] });
  }

  async type(text) {
    await this.keys(...[...text]);
  }

  async close() {
    if (this.session) {
      await this.reportErrors().catch(() => {});
      await Promise.race([this.command('DELETE', '').catch(() => {}), sleep(5000)]);
      this.session = null;
    }
    for (const child of this.children.reverse()) {
      if (child.exitCode === null && child.signalCode === null) {
        const gone = new Promise((resolve) => child.once('exit', resolve));
        child.kill('SIGTERM');
        await Promise.race([gone, sleep(3000)]);
        if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
      }
    }
    this.children = [];
  }
}

export const ENGINES = ['firefox', 'webkit'];

export async function launchEngine(engine, { language = 'en-GB' } = {}) {
  if (engine === 'firefox') return PuppeteerDriver.launch({ language });
  if (engine === 'webkit') return WebKitDriver.launch({ language });
  throw new Error(`no engine called ${engine} (${ENGINES.join(', ')})`);
}
