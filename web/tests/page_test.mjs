// The calculator page in headless Chromium (the system's, /usr/bin/chromium), driven as
// a user would: keys and clicks.
//
//   node page_test.mjs --page build/web --known-answers testing/known_answers.tsv
//
// Serves the folder with web/serve.py on a free port, and checks: the known answers
// typed into the page, the error box, Reset and a style change keeping the reference,
// the About box, paste and copy-all, the Tab order against the window's design, the
// decimal comma under a German browser language, a reload served by the service worker
// once the server is gone, and an axe-core audit. Exit status 1 on any failure.
import { spawn, spawnSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import {
  BUILD_WATCH, INSTALL_END, PAGE_BUILDS, WATCH_INSTALL, cacheOf, makeBuildB, pageScriptOf, replaceFolder,
} from './next_build.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
const { values: args } = parseArgs({
  options: {
    page: { type: 'string' },
    'known-answers': { type: 'string' },
    only: { type: 'string' },
  },
});
const require = createRequire(import.meta.url);
const axeSource = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

let failures = 0;
let checks = 0;
function check(ok, message) {
  checks += 1;
  if (!ok) {
    failures += 1;
    console.log(`FAIL ${message}`);
  }
}
function equal(got, want, message) {
  check(JSON.stringify(got) === JSON.stringify(want),
    `${message}\n  want ${JSON.stringify(want)}\n  got  ${JSON.stringify(got)}`);
}

// The error box's text: a full stop after a last character that sorts above ".".
function errorBoxText(message) {
  const bytes = Buffer.from(message, 'utf8');
  return bytes.length && bytes[bytes.length - 1] > 0x2e ? `${message}.` : message;
}

// ---- the server and the browser -----------------------------------------------

function startServer(folder, options = []) {
  const server = spawn('/usr/bin/python3', [path.join(root, 'web', 'serve.py'), folder, '--port', '0', '--quiet', ...options],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    server.stdout.setEncoding('utf8');
    server.stdout.once('data', (line) => {
      const match = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(line);
      if (match) resolve({ server, url: match[0] });
      else reject(new Error(`server said: ${line}`));
    });
    server.once('exit', (code) => reject(new Error(`server exited with ${code}`)));
  });
}

function stopServer(server) {
  return new Promise((resolve) => {
    if (server.exitCode !== null) {
      resolve();
      return;
    }
    server.once('exit', resolve);
    server.kill('SIGTERM');
  });
}

const profiles = [];
async function launch(language = 'en-GB') {
  const profile = mkdtempSync(path.join(os.tmpdir(), 'zavcalc-chromium-'));
  profiles.push(profile);
  return puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      `--lang=${language}`, `--accept-lang=${language}`],
    env: { ...process.env, LANGUAGE: language.replace('-', '_'), LANG: `${language.replace('-', '_')}.UTF-8` },
  });
}

async function openPage(browser, url) {
  const page = await browser.newPage();
  await page.setViewport({ width: 800, height: 500 });
  page.on('pageerror', (error) => check(false, `page error: ${error.message}`));
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true', { timeout: 15000 });
  return page;
}

// ---- a user's actions ---------------------------------------------------------------

const value = (page, id) => page.$eval(`#${id}`, (e) => e.value);
const values = (page, ids) => Promise.all(ids.map((id) => value(page, id)));
const focused = (page) => page.evaluate(() => document.activeElement && document.activeElement.id);

// Clicks into the field, selects what it holds and types the new text over it.
async function typeInto(page, id, text) {
  await page.click(`#${id}`, { clickCount: 3 });
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyA');
  await page.keyboard.up('Control');
  await page.keyboard.press('Backspace');
  if (text !== '') await page.keyboard.type(text);
  const got = await value(page, id);
  check(got === text, `typing ${JSON.stringify(text)} into ${id} left ${JSON.stringify(got)}`);
}

async function choose(page, id) {
  if (!(await page.$eval(`#${id}`, (e) => e.checked))) await page.click(`#${id}`);
}

async function errorBox(page) {
  return page.evaluate(() => {
    const box = document.getElementById('ErrorBox');
    return box.open ? { caption: document.getElementById('ErrorBox-caption').textContent,
      text: document.getElementById('ErrorText').textContent } : null;
  });
}

const CONVERT_RESULTS = ['zavlat1', 'zavlon1'];
// The tool's order: each coordinate's letter after its seconds.
const OFFSET_RESULTS = ['zav_off_lat', 'zav_off_long', 'GoutLatd', 'GoutLatm', 'GoutLats', 'GoutLatns',
  'GoutLond', 'GoutLonm', 'GoutLons', 'GoutLonew'];

const ENTRY_FIELDS = ['latd1', 'latm1', 'lats', 'lond1', 'lonm1', 'lons', 'latd2', 'latm2', 'lond2', 'lonm2',
  'off_brg', 'off_dist'];
const CLEARED_RESULTS = ['zavlat1', 'zavlon1', 'zav_off_lat', 'zav_off_long', 'GoutLatd', 'GoutLatm', 'GoutLats',
  'GoutLond', 'GoutLonm', 'GoutLons'];

// One known answer's command, entered as a user would, and the texts shown after it.
async function enter(page, command) {
  if (command[0] === 'convert') {
    const dms = command[1] === 'dms';
    await choose(page, dms ? 'ddmmss' : 'ddmmmm');
    const f = command.slice(2);
    const fields = dms
      ? [['latd1', f[0]], ['latm1', f[1]], ['lats', f[2]], ['Lat_pickBox', f[3]],
        ['lond1', f[4]], ['lonm1', f[5]], ['lons', f[6]], ['Lon_pickBox', f[7]]]
      : [['latd2', f[0]], ['latm2', f[1]], ['Lat_pickBox', f[2]],
        ['lond2', f[3]], ['lonm2', f[4]], ['Lon_pickBox', f[5]]];
    for (const [id, text] of fields) await typeInto(page, id, text);
    await page.click('#Calcllbtn');
    return CONVERT_RESULTS;
  }
  await choose(page, { ft: 'Feet_btn', m: 'Metres_btn', nm: 'Miles_btn' }[command[1]]);
  await typeInto(page, 'off_brg', command[2]);
  await typeInto(page, 'off_dist', command[3]);
  // The offset reads the latitude picker's text.
  await typeInto(page, 'Lat_pickBox', command[4]);
  await page.click('#offcalc_btn');
  return OFFSET_RESULTS;
}

function knownAnswers(file) {
  return readFileSync(file, 'utf8').split('\n').map((text, i) => ({ text, line: i + 1 }))
    .filter(({ text }) => text !== '' && !text.startsWith('#'))
    .map(({ text, line }) => {
      const fields = text.split('\t');
      const arrow = fields.indexOf('=>');
      const expected = fields.slice(arrow + 1);
      const error = expected.length === 1 && expected[0].startsWith('ERROR: ') ? expected[0].slice(7) : null;
      return { line, name: fields[0], command: fields.slice(1, arrow), expected, error };
    });
}

// ---- the checks ---------------------------------------------------------------------

async function checkKnownAnswers(page, cases, { separator = '.' } = {}) {
  for (const c of cases) {
    const where = `known_answers.tsv:${c.line} (${c.name})`;
    const results = c.command[0] === 'convert' ? CONVERT_RESULTS : OFFSET_RESULTS;
    const before = await values(page, results);
    // Under a comma language the numbers are written with a comma (error cases are
    // run only with the full stop, whose messages quote the texts as written).
    const command = c.command.map((f) => f.replaceAll('.', separator));
    if (completedLetters(command).length) {
      // A lower-case hemisphere letter is the tool's own case ("n" is no N there); the
      // page's picker makes it its item as it is left, as the window's does, so the
      // page answers as for the item.
      await enter(page, command.map((f) => (completedLetters([f]).length ? f.toUpperCase() : f)));
      const asItem = c.error === null ? await values(page, results) : null;
      if (c.error !== null) await page.keyboard.press('Enter');
      await enter(page, command);
      equal(await values(page, results), asItem, `${where}: typed ${completedLetters(command)}, the page answers as for the item`);
      equal(await values(page, ['Lat_pickBox', 'Lon_pickBox']).then((v) => v.some((t) => completedLetters([t]).length)), false,
        `${where}: the pickers hold their items after Calculate`);
      continue;
    }
    await enter(page, command);
    if (c.error !== null) {
      const box = await errorBox(page);
      equal(box, { caption: 'Zav_calc', text: errorBoxText(c.error) }, `${where}: the error box`);
      // Enter closes the box; the focus goes back to the button that was pressed.
      await page.keyboard.press('Enter');
      equal(await errorBox(page), null, `${where}: Enter closes the error box`);
      equal(await focused(page), c.command[0] === 'convert' ? 'Calcllbtn' : 'offcalc_btn',
        `${where}: the focus after the error box`);
      equal(await values(page, results), before, `${where}: the results after an error`);
    } else {
      equal(await errorBox(page), null, `${where}: no error box`);
      equal(await values(page, results), c.expected.map((t) => t.replaceAll('.', separator)), `${where}: results`);
    }
  }
}

async function checkStartState(page) {
  equal(await values(page, ['latd2', 'latm2', 'lond2', 'lonm2', 'latd1', 'latm1', 'lats', 'off_brg', 'off_dist']),
    ['0', '0', '0', '0', '0', '0', '0', '0', '0'], 'start: every entry field shows 0');
  equal(await page.$$eval('#latd1, #latm1, #lats, #lond1, #lonm1, #lons', (es) => es.map((e) => e.disabled)),
    [true, true, true, true, true, true], 'start: the DD MM SS fields are greyed');
  equal(await values(page, ['Lat_pickBox', 'Lon_pickBox', 'GoutLatns', 'GoutLonew']), ['N', 'E', ' ', ' '],
    'start: pickers and letter fields');
  equal(await page.$$eval('input[type=radio]:checked', (es) => es.map((e) => e.id)), ['ddmmmm'],
    'start: DD MM.MM selected, no unit');
  await page.click('#Calcllbtn');
  equal(await values(page, CONVERT_RESULTS), ['0.0000', '0.0000'], 'start: converting the start texts');
}

// The hemisphere pickers: Up and Down step through the items, the arrow button opens
// the list and a click chooses, and any typed text stays as typed.
async function checkPickers(page) {
  await page.focus('#Lon_pickBox');
  await page.keyboard.press('ArrowDown');
  equal(await value(page, 'Lon_pickBox'), 'W', 'Down in the longitude picker: E to W');
  await page.keyboard.press('ArrowUp');
  equal(await value(page, 'Lon_pickBox'), 'E', 'Up in the longitude picker: W to E');
  await page.click('#Lat_pickBox + .arrow');
  equal(await page.$eval('#Lat_pickBox', (e) => e.getAttribute('aria-expanded')), 'true', 'the arrow opens the list');
  const [south] = await page.$$('xpath/.//*[@id="Lat_pickBox-list"]/li[text()="S"]');
  await south.click();
  equal([await value(page, 'Lat_pickBox'), await page.$eval('#Lat_pickBox-list', (e) => e.hidden)], ['S', true],
    'a click on S chooses it and closes the list');
  await page.keyboard.down('Alt');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.up('Alt');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('Enter');
  equal(await value(page, 'Lat_pickBox'), 'N', 'Alt+Down, Up and Enter choose N');
  await typeInto(page, 'Lat_pickBox', 'n');
  equal(await value(page, 'Lat_pickBox'), 'n', 'a typed letter is the picker\'s text while it is typed');
  // Leaving the picker, or Enter, makes a text that is an item but for its case the item,
  // as the window's pickers do; anything else stays as typed.
  await page.keyboard.press('Tab');
  equal(await value(page, 'Lat_pickBox'), 'N', 'n, then Tab: N');
  await typeInto(page, 'Lon_pickBox', 'w');
  await page.keyboard.press('Enter');
  equal(await value(page, 'Lon_pickBox'), 'W', 'w, then Enter: W');
  await typeInto(page, 'Lat_pickBox', 'nx');
  await page.keyboard.press('Tab');
  equal(await value(page, 'Lat_pickBox'), 'nx', 'nx, then Tab: as typed');
  await typeInto(page, 'Lat_pickBox', 'N');
  await typeInto(page, 'Lon_pickBox', 'E');
}

// The texts a command types into the pickers that the pickers make their items.
const PICKER_ITEMS = ['N', 'S', 'E', 'W'];
const completedLetters = (command) => command.filter((f) => f.length === 1 && f !== f.toUpperCase()
  && PICKER_ITEMS.includes(f.toUpperCase()));

// Reset and a change of style clear the fields but keep the reference position: an
// offset right after either gives the same texts as right after the conversion.
async function checkResetKeepsReference(page) {
  await enter(page, ['convert', 'dms', '51', '28', '40', 'N', '0', '0', '5.31', 'W']);
  await enter(page, ['offset', 'nm', '90', '1', 'N']);
  const after = await values(page, OFFSET_RESULTS);
  check(after[0] !== '', 'an offset after a conversion shows results');
  const letters = await values(page, ['GoutLatns', 'GoutLonew']);

  await page.click('#Reset_btn');
  equal(await values(page, ENTRY_FIELDS), ENTRY_FIELDS.map(() => '0'), 'Reset: every entry field 0');
  equal(await values(page, CLEARED_RESULTS), CLEARED_RESULTS.map(() => ''), 'Reset: every result but the letters empty');
  equal(await values(page, ['GoutLatns', 'GoutLonew']), letters, 'Reset keeps the two letter fields');
  equal(await page.$eval('#ddmmss', (e) => e.checked), true, 'Reset keeps the style');
  await enter(page, ['offset', 'nm', '90', '1', 'N']);
  equal(await values(page, OFFSET_RESULTS), after, 'the offset after Reset starts from the same reference');

  await enter(page, ['convert', 'dms', '51', '28', '40', 'N', '0', '0', '5.31', 'W']);
  await page.click('#ddmmmm');
  equal(await values(page, ENTRY_FIELDS), ENTRY_FIELDS.map(() => '0'), 'a style change: every entry field 0');
  equal(await values(page, CLEARED_RESULTS), CLEARED_RESULTS.map(() => ''), 'a style change: results empty');
  equal(await page.$eval('#latd1', (e) => e.disabled), true, 'DD MM.MM greys the DD MM SS fields');
  await enter(page, ['offset', 'nm', '90', '1', 'N']);
  equal(await values(page, OFFSET_RESULTS), after, 'the offset after a style change starts from the same reference');

  // Choosing the style already selected changes nothing.
  await typeInto(page, 'latd2', '12');
  await page.click('#ddmmmm');
  equal(await value(page, 'latd2'), '12', 'clicking the selected style leaves the fields');
}

async function checkErrorBoxKeys(page) {
  await choose(page, 'ddmmmm');
  await typeInto(page, 'latm2', 'abc');
  await page.focus('#Calcllbtn');
  await page.keyboard.press('Space');
  equal(await errorBox(page), { caption: 'Zav_calc', text: "'abc' is not a valid floating point value." },
    'Space on Calculate: the error box');
  equal(await page.$eval('#ErrorBox', (e) => e.matches(':modal')), true, 'the error box is modal');
  // Its message and OK lie wholly inside it, whatever the message's length.
  const inside = await page.evaluate(() => {
    const box = document.getElementById('ErrorBox').getBoundingClientRect();
    return ['ErrorText', 'ErrorOK'].map((id) => {
      const r = document.getElementById(id).getBoundingClientRect();
      return r.left >= box.left && r.right <= box.right && r.top >= box.top && r.bottom <= box.bottom;
    });
  });
  equal(inside, [true, true], 'the error box holds its message and OK');
  await page.keyboard.press('Escape');
  equal(await errorBox(page), null, 'Esc closes the error box');
  equal(await focused(page), 'Calcllbtn', 'the focus returns after Esc');
  // No distance unit: the offset's own error.
  await page.evaluate(() => {
    for (const id of ['Feet_btn', 'Metres_btn', 'Miles_btn']) document.getElementById(id).checked = false;
  });
  await page.focus('#offcalc_btn');
  await page.keyboard.press('Enter');
  const box = await errorBox(page);
  check(box !== null && box.caption === 'Zav_calc' && box.text !== '', 'Enter on the lower Calculate with no unit shows an error');
  await page.click('#ErrorOK');
  equal(await focused(page), 'offcalc_btn', 'the focus returns after OK');
  // A user who moves on at once after closing the box (a click in a field right after
  // OK or Esc) keeps the focus where they put it: nothing gives it back later.
  for (const close of ['ok', 'escape']) {
    await page.focus('#offcalc_btn');
    await page.keyboard.press('Enter');
    check((await errorBox(page)) !== null, `the error box is open again (${close})`);
    if (close === 'escape') await page.keyboard.press('Escape');
    const after = await page.evaluate(async (how) => {
      if (how === 'ok') document.getElementById('ErrorOK').click();
      document.getElementById('off_brg').focus();
      await new Promise((resolve) => { setTimeout(resolve, 200); });
      return document.activeElement && document.activeElement.id;
    }, close);
    equal(after, 'off_brg', `the focus stays where it was moved after the error box closed (${close})`);
  }
}

async function checkAbout(page) {
  await page.focus('#off_brg');
  await page.click('#Help1');
  await page.click('#About1');
  const about = await page.evaluate(() => {
    const box = document.getElementById('TAboutBox');
    return { open: box.open, caption: document.getElementById('TAboutBox-caption').textContent,
      product: document.getElementById('AboutBox-Label1').textContent };
  });
  equal(about, { open: true, caption: 'About ZavCalc', product: 'ZavCalc' }, 'Help > About opens the About box');
  equal(await focused(page), 'AboutBox-OKButton', 'the About box focuses OK');
  await page.keyboard.press('Enter');
  equal(await page.$eval('#TAboutBox', (e) => e.open), false, 'Enter closes the About box');
  equal(await focused(page), 'off_brg', 'the focus returns after the About box');
  // The keyboard way: Alt+H, then the item.
  await page.keyboard.down('Alt');
  await page.keyboard.press('KeyH');
  await page.keyboard.up('Alt');
  equal(await focused(page), 'About1', 'Alt+H opens Help at About');
  await page.keyboard.press('Enter');
  equal(await page.$eval('#TAboutBox', (e) => e.open), true, 'Enter on About opens the box');
  await page.keyboard.press('Escape');
  equal(await page.$eval('#TAboutBox', (e) => e.open), false, 'Esc closes the About box');
}

// Faults a review found: a paste of megabytes kept out of the module, the error box
// measuring its text in its own font where the computed `font` shorthand is "" (as in
// Firefox), and its "…" cut never splitting a character written as two UTF-16 units.
async function checkReviewFaults(browser, url) {
  const page = await browser.newPage();
  await page.setViewport({ width: 800, height: 500 });
  page.on('pageerror', (error) => check(false, `page error: ${error.message}`));
  await page.evaluateOnNewDocument(() => {
    Object.defineProperty(CSSStyleDeclaration.prototype, 'font', { get: () => '', configurable: true });
    // Every text that reaches the paste reader, by its length.
    let make;
    Object.defineProperty(window, 'createZavCalcCore', {
      configurable: true,
      set: (f) => { make = f; },
      get: () => make && ((...options) => make(...options).then((core) => {
        window.pastedLengths = [];
        window.pasteLimit = core.longestPastedText;
        for (const name of ['readPastedPosition', 'readPastedOffset']) {
          const read = core[name];
          core[name] = (text, separator) => { window.pastedLengths.push(text.length); return read(text, separator); };
        }
        return core;
      })),
    });
  });
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true', { timeout: 15000 });
  equal(await page.evaluate(() => getComputedStyle(document.body).font), '', 'the shorthand reads "" here');

  const context = page.browserContext();
  await context.overridePermissions(url, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  const pasteInto = async (id, text) => {
    await page.evaluate((t) => navigator.clipboard.writeText(t), text);
    await page.click(`#${id}`, { clickCount: 3 });
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyA');
    await page.keyboard.press('KeyV');
    await page.keyboard.up('Control');
  };
  const limit = await page.evaluate(() => window.pasteLimit);
  check(limit > 40, `the reader's limit is known (${limit})`);
  for (const [id, text, read] of [
    ['latd2', `51 28 40 N 0 0 5.31 W${' '.repeat(limit - 21)}`, true],
    ['latd2', `51 28 40 N 0 0 5.31 W${' '.repeat(limit - 20)}`, false],
    ['off_brg', `090 5 nm ${'\u{1F600}'.repeat(limit - 9)}`, true],
    ['off_brg', `090 5 nm ${'\u{1F600}'.repeat(limit - 8)}`, false],
    ['off_dist', '9'.repeat(1e6), false],
  ]) {
    await page.evaluate(() => { window.pastedLengths = []; });
    await pasteInto(id, text);
    const lengths = await page.evaluate(() => window.pastedLengths);
    equal(lengths.length > 0, read, `a paste of ${[...text].length} code points into ${id} ${read ? 'reaches' : 'stays out of'} the reader`);
  }

  // Texts long enough to be cut, of two-unit characters at every offset.
  const lone = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;
  await choose(page, 'ddmmmm');
  const texts = [];
  for (const count of [150, 151, 173, 201, 240]) {
    for (const lead of ['', 'a', 'ab']) texts.push(`${lead}${'\u{1F600}'.repeat(count)}`);
  }
  // On a wide screen too, where the box keeps some of the quoted text after the cut.
  for (const [at, text] of texts.entries()) {
    await page.setViewport({ width: at % 2 ? 1600 : 800, height: 500 });
    await page.$eval('#latm2', (e, t) => { e.value = t; }, text);
    await page.click('#Calcllbtn');
    const shown = await page.$eval('#ErrorText', (e) => e.textContent);
    check(shown.includes('\u2026') && !lone.test(shown), `the error box's cut keeps every character whole (${shown.length} units)`);
    // The box is measured in its own font: the message fits inside it.
    const fits = await page.evaluate(() => {
      const box = document.getElementById('ErrorBox').getBoundingClientRect();
      const text = document.getElementById('ErrorText');
      const range = document.createRange();
      range.selectNodeContents(text);
      const lines = new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size;
      return lines === 1 && text.getBoundingClientRect().right <= box.right;
    });
    check(fits, 'the error box holds its message on one line, measured from the longhand font properties');
    await page.keyboard.press('Escape');
  }
  await page.close();
}

// Slips a reader makes that a user would see: plain Ctrl+C on a partly selected result,
// Ctrl+C in a shortened error box, the About box's title bar, a buddied label's click.
async function checkReaderSlips(page, context, url) {
  await context.overridePermissions(url, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  await enter(page, ['convert', 'dms', '51', '28', '40', 'N', '0', '0', '5.31', 'W']);
  const latitude = await value(page, 'zavlat1');
  await page.evaluate(() => navigator.clipboard.writeText('nothing yet'));
  await page.focus('#zavlat1');
  await page.evaluate(() => document.getElementById('zavlat1').setSelectionRange(1, 4));
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyC');
  await page.keyboard.up('Control');
  await page.waitForFunction(() => navigator.clipboard.readText().then((t) => t !== 'nothing yet'), { timeout: 3000 })
    .catch(() => {});
  equal(await page.evaluate(() => navigator.clipboard.readText()), latitude.slice(1, 4),
    'plain Ctrl+C in a result copies its selection only');

  await choose(page, 'ddmmmm');
  const long = `1${'2'.repeat(400)}x`;
  await page.click('#latm2', { clickCount: 3 });
  await page.evaluate((t) => { document.getElementById('latm2').value = t; }, long);
  await page.click('#Calcllbtn');
  const shown = await page.$eval('#ErrorText', (e) => e.textContent);
  check(shown.includes('\u2026'), 'a long message is shortened in the box');
  await page.evaluate(() => navigator.clipboard.writeText('nothing yet'));
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyC');
  await page.keyboard.up('Control');
  const full = errorBoxText(`'${long}' is not a valid floating point value`);
  await page.waitForFunction((t) => navigator.clipboard.readText().then((c) => c === t), { timeout: 3000 }, full)
    .catch(() => {});
  equal(await page.evaluate(() => navigator.clipboard.readText()), full, "Ctrl+C in the error box copies the whole message");
  await page.keyboard.press('Escape');
  await typeInto(page, 'latm2', '0');

  // The About box whole in view, title bar included, on a short screen too.
  for (const height of [500, 300]) {
    await page.setViewport({ width: 800, height });
    await page.click('#Help1');
    await page.click('#About1');
    const where = await page.evaluate(() => {
      const box = document.getElementById('TAboutBox').getBoundingClientRect();
      const caption = document.querySelector('#TAboutBox .caption').getBoundingClientRect();
      const ok = document.getElementById('AboutBox-OKButton').getBoundingClientRect();
      // The caption at the box's top, not scrolled away by the focus on OK.
      return { captionInView: caption.top >= 0 && caption.bottom <= innerHeight && Math.abs(caption.top - box.top) <= 1.5,
        okInView: ok.bottom <= innerHeight + 0.5 || box.height > innerHeight, okInBox: ok.bottom <= box.bottom + 0.5 };
    });
    equal(where, { captionInView: true, okInView: true, okInBox: true }, `the About box's title bar in view (${height} px high)`);
    await page.keyboard.press('Escape');
  }
  await page.setViewport({ width: 800, height: 500 });

  // A buddied label's click focuses its field.
  const buddied = await page.$$eval('label[for]', (es) => es.map((e) => [e.id, e.htmlFor]));
  check(buddied.length >= 6, `the form's buddied labels (${buddied.length})`);
  for (const [label, field] of buddied.filter(([l]) => !l.startsWith('AboutBox-'))) {
    await page.click(`#${label}`);
    equal(await focused(page), field, `a click on ${label} focuses ${field}`);
  }
}

// The generator stops on a design that would give two controls one id, and on one that
// lacks a control the page's script works with (a rename in Designer), or has it as
// another kind of control, naming it; and on a page script that names a control itself.
function checkGeneratorStops() {
  for (const [what, file, from, to, named, said = ''] of [
    ['a doubled id', 'zavcalc.ui', 'name="Label3"', 'name="Label2"', 'Label2'],
    ['a control the script needs, renamed', 'zavcalc.ui', 'name="off_dist"', 'name="off_distance"', 'off_dist',
      'offsetEntry.distance'],
    ['an option the script needs, renamed', 'zavcalc.ui', 'name="Miles_btn"', 'name="NautMiles_btn"', 'Miles_btn',
      'units.nauticalMiles'],
    ['a result field the script needs, renamed', 'zavcalc.ui', 'name="GoutLats"', 'name="GoutLatSec"', 'GoutLats',
      'offsetResults.latSeconds'],
    ['a menu action the script needs, renamed', 'zavcalc.ui', 'name="About1"', 'name="AboutItem"', 'About1',
      'actions.about'],
    ["the About box's button, renamed", 'Zavcalc_about.ui', 'name="OKButton"', 'name="CloseButton"', 'OKButton',
      'aboutOK'],
    ['a result field made a label', 'zavcalc.ui', 'class="QLineEdit" name="zavlat1"', 'class="QLabel" name="zavlat1"',
      'zavlat1', 'to be a QLineEdit, not a QLabel'],
  ]) {
    const work = mkdtempSync(path.join(os.tmpdir(), 'zavcalc-ui-'));
    profiles.push(work);
    cpSync(path.join(root, 'ui'), path.join(work, 'ui'), { recursive: true });
    const ui = path.join(work, 'ui', file);
    const renamed = /name="(\w+)"/.exec(to)[1];
    writeFileSync(ui, readFileSync(ui, 'utf8').replaceAll(from, to).replaceAll(`>${named}<`, `>${renamed}<`));
    const made = spawnSync('/usr/bin/python3', [path.join(root, 'web', 'generate.py'), '--source-dir', work,
      '--out', path.join(work, 'out')], { encoding: 'utf8' });
    check(made.status !== 0 && made.stderr.includes(named) && made.stderr.includes(said),
      `${what} stops the generator, naming ${named} ${said} (${made.status}: ${made.stderr.trim()})`);
  }
  // The script's own copy of a control's name, where it should take the page's.
  const work = mkdtempSync(path.join(os.tmpdir(), 'zavcalc-web-'));
  profiles.push(work);
  cpSync(path.join(root, 'web'), work,
    { recursive: true, filter: (source) => path.relative(path.join(root, 'web'), source) !== 'tests' });
  const script = path.join(work, 'zavcalc-page.js');
  const source = readFileSync(script, 'utf8');
  writeFileSync(script, source.replace('$(buttons.convert)', "$('Calcllbtn')"));
  const made = spawnSync('/usr/bin/python3', [path.join(work, 'generate.py'), '--source-dir', root,
    '--out', path.join(work, 'out')], { encoding: 'utf8' });
  check(source.includes('$(buttons.convert)') && made.status !== 0 && made.stderr.includes('names Calcllbtn'),
    `a control's name in the script stops the generator (${made.status}: ${made.stderr.trim()})`);
}

const openMenus = (page) => page.$$eval('.menutitle[aria-expanded=true]', (es) => es.map((e) => e.id));

// A key as a keyboard layout sends it: the character it types and its place.
async function sendKey(page, { key, code, keyCode, alt = false }) {
  const cdp = await page.createCDPSession();
  const text = key.length === 1 && !alt ? key : '';
  for (const type of ['keyDown', 'keyUp']) {
    await cdp.send('Input.dispatchKeyEvent', { type: type === 'keyDown' && text ? 'keyDown' : type, key, code,
      text: type === 'keyDown' ? text : undefined, windowsVirtualKeyCode: keyCode, modifiers: alt ? 1 : 0 });
  }
  await cdp.detach();
}

// The menus by keyboard: the shortcuts by the key's letter wherever the layout types
// another character, F10 and the arrow keys along the bar, Esc giving the focus back,
// and an item's underlined letter typed in either case.
async function checkMenuKeys(page) {
  const layouts = [
    { what: "a Mac's Option+H, which types \u02d9", key: '\u02d9', code: 'KeyH', keyCode: 72 },
    { what: 'Alt+H on a Cyrillic layout', key: '\u0440', code: 'KeyH', keyCode: 72 },
    { what: 'Alt+H on a layout that has H elsewhere', key: 'h', code: 'KeyJ', keyCode: 72 },
  ];
  for (const layout of layouts) {
    await page.focus('#off_dist');
    await sendKey(page, { ...layout, alt: true });
    equal([await openMenus(page), await focused(page)], [['Help1'], 'About1'], `${layout.what} opens Help at About`);
    await page.keyboard.press('Escape');
    equal([await openMenus(page), await focused(page)], [[], 'off_dist'], `${layout.what}, then Esc: the focus back`);
  }
  // Not a shortcut: an H typed without Alt.
  await page.focus('#off_dist');
  await sendKey(page, { key: '\u02d9', code: 'KeyH', keyCode: 72 });
  equal(await openMenus(page), [], 'the key without Alt opens no menu');

  await page.focus('#off_brg');
  await page.keyboard.down('Alt');
  await page.keyboard.press('KeyF');
  await page.keyboard.up('Alt');
  equal([await openMenus(page), await focused(page)], [['File1'], 'Exit1'], 'Alt+F opens File at Exit');
  await page.keyboard.press('Escape');
  equal([await openMenus(page), await focused(page)], [[], 'off_brg'], 'Alt+F, then Esc: the focus back');

  await page.focus('#off_brg');
  await page.keyboard.press('F10');
  equal([await openMenus(page), await focused(page)], [[], 'File1'], 'F10 goes to the menu bar');
  await page.keyboard.press('ArrowLeft');
  equal(await focused(page), 'Help1', 'F10, then Left: the last title');
  await page.keyboard.press('ArrowRight');
  equal(await focused(page), 'File1', 'Right from the last title: the first');
  await page.keyboard.press('Escape');
  equal([await openMenus(page), await focused(page)], [[], 'off_brg'], 'F10, then Esc: the focus back');

  // The bar reached by Tab: Enter opens the menu, Esc closes it back onto its title.
  await page.focus('#File1');
  await page.keyboard.press('Enter');
  equal([await openMenus(page), await focused(page)], [['File1'], 'Exit1'], 'Enter on a title opens its menu');
  await page.keyboard.press('Escape');
  equal([await openMenus(page), await focused(page)], [[], 'File1'], 'Esc in a menu reached by Tab: back on its title');

  // The underlined letter, typed lowercase, in the open File menu: Exit, which in a
  // browser tab starts the calculator afresh.
  await page.keyboard.down('Alt');
  await page.keyboard.press('KeyF');
  await page.keyboard.up('Alt');
  const [navigated] = await Promise.all([
    page.waitForNavigation({ waitUntil: 'load', timeout: 5000 }).then(() => true, () => false),
    page.keyboard.press('x'),
  ]);
  check(navigated, 'x in the open File menu chooses Exit');
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true', { timeout: 15000 });
}

// The Tab key visits the controls in the window's designed order: the .ui file's tab
// stops, less what the window skips (greyed fields, fields that take the focus only
// by a click, and in an option group every option but the selected one, or the first
// while none is).
async function checkTabOrder(page, extra = [], where = '') {
  const ui = readFileSync(path.join(root, 'ui', 'zavcalc.ui'), 'utf8');
  const stops = [...ui.matchAll(/<tabstop>(\w+)<\/tabstop>/g)].map((m) => m[1]);
  const clickOnly = [...ui.matchAll(/<widget class="\w+" name="(\w+)">(?:(?!<widget)[\s\S])*?<enum>Qt::ClickFocus<\/enum>/g)]
    .map((m) => m[1]);
  const state = await page.evaluate((ids) => Object.fromEntries(ids.map((id) => {
    const e = document.getElementById(id);
    return [id, { disabled: e.disabled, radio: e.type === 'radio', checked: e.checked, group: e.name }];
  })), stops);
  const groupHasChecked = (group) => stops.some((id) => state[id].group === group && state[id].checked);
  const firstOf = (group) => stops.find((id) => state[id].group === group);
  const expected = stops.filter((id) => !state[id].disabled && !clickOnly.includes(id) &&
    (!state[id].radio || state[id].checked || (!groupHasChecked(state[id].group) && firstOf(state[id].group) === id)))
    .concat(extra);
  check(clickOnly.length >= 4, `the .ui file's click-only fields were found (${clickOnly})`);

  // The menu bar comes first, as one stop, then the form in its designed order.
  expected.unshift('File1');
  await page.evaluate(() => document.activeElement && document.activeElement.blur());
  const seen = [];
  for (let i = 0; i < expected.length; i += 1) {
    await page.keyboard.press('Tab');
    seen.push(await focused(page));
  }
  equal(seen, expected, `the Tab order ${where}`.trim());
  // Shift+Tab from the form's first stop goes back to the bar, at the title last visited.
  await page.focus('#File1');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Escape');
  await page.focus(`#${expected[1]}`);
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  equal(await focused(page), 'Help1', 'Shift+Tab into the menu bar: the title last visited');
  // Arrow keys move within an option group and choose, as in the window.
  await page.focus('#ddmmmm');
  await page.keyboard.press('ArrowUp');
  equal([await focused(page), await page.$eval('#ddmmss', (e) => e.checked)], ['ddmmss', true],
    'Up in the style group chooses DD MM SS');
  equal(await page.$eval('#latd1', (e) => e.disabled), false, 'choosing by arrow key runs the style handler');
}

// The accessible names: every control the window names has the same name here.
async function checkAccessibleNames(page) {
  const ui = readFileSync(path.join(root, 'ui', 'zavcalc.ui'), 'utf8');
  const named = [...ui.matchAll(/<widget class="\w+" name="(\w+)">\s*<property name="accessibleName">\s*<string>([^<]*)<\/string>/g)];
  check(named.length > 20, 'the .ui file names its controls');
  const snapshot = await page.accessibility.snapshot({ interestingOnly: false });
  const names = new Set();
  (function walk(node) {
    if (node.name) names.add(node.name);
    (node.children || []).forEach(walk);
  })(snapshot);
  for (const [, id, name] of named) {
    check([...names].some((n) => n.includes(name)), `${id}: no control named ${JSON.stringify(name)} in the accessibility tree`);
  }
  // A name holds the caption a user sees (WCAG 2.5.3), and a <label for> names a control.
  const spoken = await page.evaluate(() => {
    const visible = (e) => e.textContent.replace(/\s+/g, ' ').trim();
    const pairs = [...document.querySelectorAll('label[for]')].map((l) => {
      const target = document.getElementById(l.htmlFor);
      return [l.id, visible(l), target ? target.localName : 'nothing', target && (target.getAttribute('aria-label') || visible(l))];
    });
    for (const b of document.querySelectorAll('button.push, label.option')) {
      const control = b.localName === 'label' ? b.querySelector('input') : b;
      pairs.push([control.id, visible(b), control.localName, control.getAttribute('aria-label') || visible(b)]);
    }
    return pairs;
  });
  check(spoken.length > 15, 'captions and their controls were found');
  for (const [id, caption, element, name] of spoken) {
    check(['input', 'button', 'select', 'textarea'].includes(element), `${id}: a <label for> names a ${element}`);
    check(String(name).toLowerCase().includes(caption.toLowerCase()), `${id}: its name ${JSON.stringify(name)} holds its caption ${JSON.stringify(caption)}`);
  }
  // A result that appears after Calculate is announced.
  await choose(page, 'ddmmmm');
  await typeInto(page, 'latd2', '12');
  await page.click('#Calcllbtn');
  const heard = await page.$eval('#Announcer', (e) => e.textContent);
  const shownNow = await values(page, CONVERT_RESULTS);
  check(shownNow.every((t) => t && heard.includes(t)), `the conversion's results are announced (${heard})`);
}

async function checkCopyAll(page, context, url) {
  await context.overridePermissions(url, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  await page.click('#Reset_btn');
  await enter(page, ['convert', 'dms', '51', '28', '40', 'N', '0', '0', '5.31', 'W']);
  await enter(page, ['offset', 'nm', '90', '1', 'N']);
  const convert = await values(page, ['zavlat1', 'zavlon1']);
  const offset = await values(page, ['zav_off_lat', 'zav_off_long', 'GoutLatd', 'GoutLatm', 'GoutLats', 'GoutLatns',
    'GoutLond', 'GoutLonm', 'GoutLons', 'GoutLonew']);
  const want = `${convert.join('\t')}\n${offset.join('\t')}\n`;

  await page.evaluate(() => navigator.clipboard.writeText('nothing yet'));
  await page.focus('#off_brg');
  await page.keyboard.down('Control');
  await page.keyboard.down('Shift');
  await page.keyboard.press('KeyC');
  await page.keyboard.up('Shift');
  await page.keyboard.up('Control');
  await page.waitForFunction((w) => navigator.clipboard.readText().then((t) => t === w), { timeout: 3000 }, want)
    .catch(() => {});
  equal(await page.evaluate(() => navigator.clipboard.readText()), want, 'Ctrl+Shift+C copies every result');

  await page.evaluate(() => navigator.clipboard.writeText('nothing yet'));
  await page.click('#zav_off_lat', { button: 'right' });
  const items = await page.$$eval('#FieldMenu .menuitem', (es) => es.map((e) => e.textContent));
  check(items.includes('Copy all results'), `the result field's menu offers Copy all results (${items})`);
  const [item] = await page.$$('xpath/.//*[@id="FieldMenu"]/button[text()="Copy all results"]');
  if (item) await item.click();
  await page.waitForFunction((w) => navigator.clipboard.readText().then((t) => t === w), { timeout: 3000 }, want)
    .catch(() => {});
  equal(await page.evaluate(() => navigator.clipboard.readText()), want, "the field menu's Copy all results");

  // A new conversion: the offset's results still shown belong to the earlier position,
  // so Copy all results copies the new position alone and says so; a new offset joins it.
  await enter(page, ['convert', 'dms', '33', '56', '19.2', 'S', '151', '10', '37.2', 'E']);
  const newConvert = await values(page, CONVERT_RESULTS);
  await page.evaluate(() => navigator.clipboard.writeText('nothing yet'));
  const copyAllKeys = async () => {
    await page.keyboard.down('Control');
    await page.keyboard.down('Shift');
    await page.keyboard.press('KeyC');
    await page.keyboard.up('Shift');
    await page.keyboard.up('Control');
  };
  const clipboardBecomes = (w) => page.waitForFunction((t) => navigator.clipboard.readText().then((c) => c === t),
    { timeout: 3000 }, w).catch(() => {});
  await page.focus('#off_brg');
  await copyAllKeys();
  await clipboardBecomes(`${newConvert.join('\t')}\n`);
  equal(await page.evaluate(() => navigator.clipboard.readText()), `${newConvert.join('\t')}\n`,
    'after a new conversion, Copy all results copies the position alone');
  equal(await page.$eval('#Announcer', (e) => [e.getAttribute('role'), e.textContent]),
    ['status', "Copied the position only: the offset's results are from an earlier position."],
    'and says so to a screen reader');
  equal(await values(page, ['zav_off_lat', 'zav_off_long']), offset.slice(0, 2), 'the earlier offset stays shown');
  await enter(page, ['offset', 'nm', '90', '1', 'S']);
  const newOffset = await values(page, OFFSET_RESULTS);
  await page.focus('#off_brg');
  await copyAllKeys();
  await clipboardBecomes(`${newConvert.join('\t')}\n${newOffset.join('\t')}\n`);
  equal(await page.evaluate(() => navigator.clipboard.readText()), `${newConvert.join('\t')}\n${newOffset.join('\t')}\n`,
    'an offset from the shown position is copied with it');

  // The field menu's Copy when the clipboard refuses: the error box, not a page error.
  await page.evaluate(() => {
    window.keptWriteText = navigator.clipboard.writeText;
    navigator.clipboard.writeText = () => Promise.reject(new Error('refused'));
  });
  await page.click('#zavlat1', { clickCount: 3 });
  await page.click('#zavlat1', { button: 'right' });
  const [copyItem] = await page.$$('xpath/.//*[@id="FieldMenu"]/button[text()="Copy"]');
  if (copyItem) await copyItem.click();
  await page.waitForFunction(() => document.getElementById('ErrorBox').open, { timeout: 3000 }).catch(() => {});
  equal(await errorBox(page), { caption: 'Zav_calc', text: 'The results could not be copied: refused' },
    "the field menu's Copy refused by the clipboard");
  await page.keyboard.press('Escape');
  await page.evaluate(() => { navigator.clipboard.writeText = window.keptWriteText; });

  // Paste: a whole position into a position field fills the fields in its style (the
  // style first, as a user would choose it); a bearing and distance into an offset
  // field fills both and the unit; any other text goes into the one field.
  const pastes = [
    { text: '51 28 40 N 0 0 5.31 W', into: 'latd2', style: 'ddmmss', focus: 'latd1',
      fields: { latd1: '51', latm1: '28', lats: '40', Lat_pickBox: 'N', lond1: '0', lonm1: '0', lons: '5.31', Lon_pickBox: 'W' } },
    { text: 'N51°28.6667\' W000°00.0885\'', into: 'lats', style: 'ddmmmm', focus: 'latd2',
      fields: { latd2: '51', latm2: '28.6667', Lat_pickBox: 'N', lond2: '000', lonm2: '00.0885', Lon_pickBox: 'W' } },
    { text: '-33.9387, 151.177', into: 'lonm2', style: 'ddmmmm', focus: 'lonm2',
      fields: { latd2: '33.9387', latm2: '0', Lat_pickBox: 'S', lond2: '151.177', lonm2: '0', Lon_pickBox: 'E' } },
    { text: '090°T/5 NM', into: 'off_dist', unit: 'Miles_btn', fields: { off_brg: '090', off_dist: '5' } },
    { text: '270° 5000 m', into: 'off_brg', unit: 'Metres_btn', fields: { off_brg: '270', off_dist: '5000' } },
    { text: '51°28\'40"N', into: 'latd2', style: 'ddmmmm', fields: { latd2: '51°28\'40"N', latm2: '0' } },
    { text: '090 1.5', into: 'off_brg', fields: { off_brg: '090 1.5', off_dist: '0' } },
  ];
  for (const p of pastes) {
    await page.click('#Reset_btn');
    await page.evaluate((t) => navigator.clipboard.writeText(t), p.text);
    await page.click(`#${p.into}`, { clickCount: 3 });
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyA');
    await page.keyboard.press('KeyV');
    await page.keyboard.up('Control');
    const ids = Object.keys(p.fields);
    equal(await values(page, ids), Object.values(p.fields), `pasting ${JSON.stringify(p.text)} into ${p.into}: ${ids.join(' ')}`);
    if (p.style) equal(await page.$eval(`#${p.style}`, (e) => e.checked), true, `pasting ${JSON.stringify(p.text)}: style`);
    if (p.unit) equal(await page.$eval(`#${p.unit}`, (e) => e.checked), true, `pasting ${JSON.stringify(p.text)}: unit`);
    if (p.focus) equal(await focused(page), p.focus, `pasting ${JSON.stringify(p.text)}: the focus`);
  }
}

// Exit: in a tab the browser keeps open, the run ends and the calculator starts afresh
// (the reference back at 0, 0); a window the page may close, closes.
async function checkExit(browser, page, url, cases) {
  await enter(page, ['convert', 'dms', '51', '28', '40', 'N', '0', '0', '5.31', 'W']);
  await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.click('#Button1')]);
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
  const first = cases.find((c) => c.command[0] === 'offset');
  await enter(page, first.command);
  equal(await values(page, OFFSET_RESULTS), first.expected, 'after Exit in a tab the offset starts from 0, 0');

  const opened = new Promise((resolve) => browser.once('targetcreated', resolve));
  await page.evaluate((u) => { window.open(u, 'zavcalc-exit-test', 'popup'); }, url);
  const target = await opened;
  const popup = await target.page();
  await popup.waitForFunction(() => document.documentElement.dataset.ready === 'true');
  const closed = new Promise((resolve) => popup.once('close', () => resolve(true)));
  await popup.click('#File1');
  // The window closes while the click is still being delivered, so the click itself may
  // come back with the closed target: that is the close this check waits for.
  await popup.click('#Exit1').catch((error) => {
    if (error?.name !== 'TargetCloseError' && !/Target closed|Session closed/.test(String(error))) throw error;
  });
  equal(await Promise.race([closed, new Promise((r) => setTimeout(() => r(false), 5000))]), true,
    'File > Exit closes a window the page may close');
}

const buildsOf = (page, pageScriptOfB) => page.evaluate(PAGE_BUILDS, pageScriptOfB);

// A new build, from a host whose files the browser may keep ten minutes: a page open
// across the switch goes on running the build it loaded, a half-finished upload is
// refused, and once the new build is whole the next visit runs it, every file of it.
async function checkUpdate(browser, folderA) {
  const folderB = makeBuildB(root, folderA);
  profiles.push(path.dirname(folderB));
  const scriptOfB = pageScriptOf(folderB);
  const live = mkdtempSync(path.join(os.tmpdir(), 'zavcalc-web-'));
  profiles.push(live);
  replaceFolder(live, folderA);
  const served = await startServer(live, ['--cache-control', 'max-age=600']);
  const context = await browser.createBrowserContext();
  const all = (builds, which) => Object.values(builds).every((b) => b === which);
  try {
    const open = async () => {
      const page = await context.newPage();
      await page.setViewport({ width: 800, height: 500 });
      page.on('pageerror', (error) => check(false, `update: page error: ${error.message}`));
      await page.evaluateOnNewDocument(BUILD_WATCH);
      await page.goto(served.url, { waitUntil: 'load' });
      await page.waitForFunction(() => document.documentElement.dataset.ready === 'true', { timeout: 15000 });
      return page;
    };
    const calculates = async (page, label) => {
      await enter(page, ['convert', 'dms', '51', '28', '40', 'N', '0', '0', '5.31', 'W']);
      const greenwich = cases.find((c) => c.command.join(' ') === 'convert dms 51 28 40 N 0 0 5.31 W');
      equal(await values(page, CONVERT_RESULTS), greenwich.expected, `update: ${label} calculates`);
    };
    const first = await open();
    await first.evaluate(() => navigator.serviceWorker.ready);
    await first.reload({ waitUntil: 'load' });
    await first.waitForFunction(() => document.documentElement.dataset.ready === 'true' && navigator.serviceWorker.controller);
    equal(await buildsOf(first, scriptOfB), { html: 'A', script: 'A', core: 'A', wasm: 'A', css: 'A' }, 'update: build A runs');
    const cacheA = await first.evaluate(() => caches.keys());
    equal(cacheA, [cacheOf(folderA)], "update: build A's cache");

    // Half an upload: B's worker on the host, A's files still there. The new worker's
    // check fails and build A stays.
    const workerB = readFileSync(path.join(folderB, 'sw.js'));
    writeFileSync(path.join(live, 'sw.js'), workerB);
    await first.evaluate(WATCH_INSTALL);
    await first.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()).catch(() => {}));
    equal(await first.waitForFunction(INSTALL_END, { timeout: 30000 }).then((h) => h.jsonValue(), () => null),
      'redundant', "update: the half upload's worker fails its install");
    // The worker's removal of its cache reaches the page a little after its state may.
    await first.waitForFunction((name) => caches.keys().then((k) => k.length === 1 && k[0] === name),
      { timeout: 10000 }, cacheA[0]).catch(() => {});
    equal(await first.evaluate(() => caches.keys()), cacheA, 'update: a half-uploaded build is not installed, and its cache is gone');

    // The whole of build B on the host.
    replaceFolder(live, folderB);
    await first.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
    const cacheB = cacheOf(folderB);
    await first.waitForFunction((name) => caches.keys().then((k) => k.length === 1 && k[0] === name),
      { timeout: 30000 }, cacheB).catch(() => {});
    equal(await first.evaluate(() => caches.keys()), [cacheB], "update: only build B's cache is left");
    equal(await buildsOf(first, scriptOfB), { html: 'A', script: 'A', core: 'A', wasm: 'A', css: 'A' },
      'update: the page open across the switch still runs build A');
    await calculates(first, 'the page open across the switch');

    const second = await open();
    equal(await buildsOf(second, scriptOfB), { html: 'B', script: 'B', core: 'B', wasm: 'B', css: 'B' },
      'update: a new visit runs build B, every file');
    await calculates(second, 'build B');
    await first.reload({ waitUntil: 'load' });
    await first.waitForFunction(() => document.documentElement.dataset.ready === 'true', { timeout: 15000 });
    const reloaded = await buildsOf(first, scriptOfB);
    check(all(reloaded, 'B'), `update: the reloaded page runs build B (${JSON.stringify(reloaded)})`);
  } finally {
    await context.close();
    await stopServer(served.server);
  }
}

async function checkAxe(page, label) {
  await page.evaluate(axeSource);
  const result = await page.evaluate(() => window.axe.run(document));
  for (const v of result.violations) {
    check(false, `axe (${label}): ${v.id}: ${v.help} at ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  }
  check(result.passes.length > 10, `axe (${label}) ran its rules`);
}

// ---- screens ----------------------------------------------------------------------

// The .ui file's geometry of the main window's controls, captions and options, each
// relative to its parent (an option to its group).
function designedGeometry() {
  const ui = readFileSync(path.join(root, 'ui', 'zavcalc.ui'), 'utf8');
  const central = ui.slice(ui.indexOf('name="centralwidget"'));
  return [...central.matchAll(/<widget class="(\w+)" name="(\w+)">(?:(?!<widget)[\s\S])*?<property name="geometry">\s*<rect>\s*<x>(\d+)<\/x>\s*<y>(\d+)<\/y>\s*<width>(\d+)<\/width>\s*<height>(\d+)<\/height>/g)]
    .map((m) => ({ cls: m[1], id: m[2], box: [m[3], m[4], m[5], m[6]].map(Number) }));
}

// What a page element stands for: an option's caption with its button, a picker's
// frame with its field and arrow.
const boxOf = (page, id) => page.evaluate((name) => {
  const e = document.getElementById(name);
  const shown = e.type === 'radio' ? e.closest('.option') : e.getAttribute('role') === 'combobox' ? e.parentElement : e;
  const parent = e.type === 'radio' ? e.closest('.group') : document.getElementById('centralwidget');
  const r = shown.getBoundingClientRect();
  const p = parent.getBoundingClientRect();
  return [r.left - p.left, r.top - p.top, r.width, r.height];
}, id);

// On a desktop the form is the window's design, control for control, at its own
// size: centred across a larger window, near its top with the list of results in view
// below, and never scaled (the browser's zoom makes it larger; a window too narrow for
// it gets the finger layout instead).
async function checkDesktopGeometry(page) {
  const design = designedGeometry();
  check(design.length > 50, `the .ui file's geometry was read (${design.length} widgets)`);
  for (const [width, height] of [[800, 500], [1600, 1000]]) {
    await page.setViewport({ width, height });
    const form = await page.$eval('#TForm1', (e) => {
      const r = e.getBoundingClientRect();
      const list = document.getElementById('ResultsTitle').getBoundingClientRect();
      return { box: [r.left, r.top >= 12 && r.top <= 48, r.width, r.height], transform: getComputedStyle(e).transform,
        list: list.top > r.bottom && list.bottom <= innerHeight };
    });
    equal(form, { box: [(width - 636) / 2, true, 636, 388], transform: 'none', list: true },
      `at ${width}x${height} the form is centred across, near the top, at its own size, the list's title in view below it`);
    const wrong = [];
    for (const w of design) {
      const got = await boxOf(page, w.id);
      if (JSON.stringify(got) !== JSON.stringify(w.box)) wrong.push(`${w.id} ${got} (designed ${w.box})`);
    }
    equal(wrong, [], `at ${width}x${height} every control and caption has its designed place and size`);
    equal(await page.$eval('#copyall_btn', (e) => e.getBoundingClientRect().width), 0,
      'the touch layout\'s own button is not on the desktop form');
  }
  await page.setViewport({ width: 800, height: 500 });
}

// Tap targets: every control shown, with the part of it a finger meets.
const touchTargets = (page) => page.evaluate(() => {
  const shown = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
  const out = [];
  for (const e of document.querySelectorAll('#stage input, #stage button, #stage .combo .arrow, #stage .option')) {
    if (!shown(e)) continue;
    const r = e.getBoundingClientRect();
    const what = e.id || (e.classList.contains('arrow') ? `${e.parentElement.querySelector('input').id} arrow`
      : `${e.querySelector('input').id} caption`);
    out.push({ what, radio: e.type === 'radio', width: r.width, height: r.height });
  }
  return out;
});

// Which controls may be smaller than 44 x 44 in the finger layout, and why.
const UNDER_44 = [
  [(t) => t.radio, 'an option\'s circle (24 px): its whole caption, 44 px high, takes the tap'],
  [(t, width) => width < 360 && t.height >= 44 && !t.what.endsWith('arrow'),
    'below 360 px a row\'s fields and picker cannot all be 44 px wide with every result whole'],
];

async function checkTouchScreen(page, width, height) {
  const where = `at ${width}x${height} touch`;
  await page.setViewport({ width, height, isMobile: true, hasTouch: true });
  check(await page.evaluate(() => matchMedia('(pointer: coarse)').matches), `${where}: the screen is a touch screen`);
  const layout = await page.evaluate(() => ({
    scroll: document.documentElement.scrollWidth - document.documentElement.clientWidth,
    transform: getComputedStyle(document.getElementById('TForm1')).transform,
  }));
  equal(layout, { scroll: 0, transform: 'none' }, `${where}: nothing scrolls sideways, nothing is scaled`);

  const targets = await touchTargets(page);
  check(targets.length > 25, `${where}: the controls were found (${targets.length})`);
  for (const t of targets) {
    check(t.width >= 24 && t.height >= 24, `${where}: ${t.what} is ${t.width}x${t.height}, under 24x24`);
    if (t.width >= 44 && t.height >= 44) continue;
    const reason = UNDER_44.find(([matches]) => matches(t, width));
    check(reason !== undefined, `${where}: ${t.what} is ${t.width}x${t.height}, under 44x44 with no reason`);
  }
  if (width === 390) {
    const small = targets.filter((t) => t.width < 44 || t.height < 44);
    console.log(`${where}: under 44x44: ${small.map((t) => `${t.what} ${t.width}x${t.height}`).join(', ')}`
      + ` (${UNDER_44.map(([, why]) => why).join('; ')})`);
  }
  const fonts = await page.$$eval('#stage input[type=text]', (es) => es.filter((e) => e.getClientRects().length)
    .map((e) => [e.id, parseFloat(getComputedStyle(e).fontSize)]));
  check(fonts.length >= 20, `${where}: the text fields were found`);
  equal(fonts.filter(([, size]) => size < 16), [], `${where}: text fields at 16 px or more`);
  // The menus' items too, once open.
  await page.tap('#Help1');
  const item = await page.$eval('#About1', (e) => [e.getBoundingClientRect().height, parseFloat(getComputedStyle(e).fontSize)]);
  check(item[0] >= 44 && item[1] >= 16, `${where}: a menu's item is ${item[0]} px high at ${item[1]} px`);
  await page.tap('#Help1');
}

// A tap into a field, and the text typed over what it held (as a phone's keyboard).
async function tapInto(page, id, text) {
  await page.tap(`#${id}`);
  await page.waitForFunction((name) => document.activeElement.id === name, { timeout: 3000 }, id).catch(() => {});
  await page.evaluate((name) => document.getElementById(name).select(), id);
  await page.keyboard.press('Backspace');
  if (text !== '') await page.keyboard.type(text);
  equal(await value(page, id), text, `a tap into ${id} and ${JSON.stringify(text)} typed`);
}

// A hemisphere by the picker's arrow and a tap on its item.
async function tapPick(page, id, letter) {
  await page.tap(`#${id} + .arrow`);
  equal(await page.$eval(`#${id}`, (e) => e.getAttribute('aria-expanded')), 'true', `a tap on ${id}'s arrow opens its list`);
  const [item] = await page.$$(`xpath/.//*[@id="${id}-list"]/li[text()="${letter}"]`);
  await item.tap();
  equal([await value(page, id), await page.$eval(`#${id}-list`, (e) => e.hidden)], [letter, true],
    `a tap on ${letter} in ${id}'s list chooses it and closes the list`);
}

// A conversion and an offset by taps alone, on a phone; the results shown in full.
async function checkByTaps(page, cases, context, url) {
  await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true });
  // The known answers' Greenwich conversion, and the offset that follows it there.
  const greenwich = cases.findIndex((c) => c.command.join(' ') === 'convert dms 51 28 40 N 0 0 5.31 W');
  const eastward = cases[greenwich + 1];
  equal(eastward.command.join(' '), 'offset nm 90 1 N', "the known answers' offset after Greenwich");
  const known = (command) => (command.startsWith('convert') ? cases[greenwich] : eastward).expected;
  await page.tap('#Reset_btn');
  await page.tap('#ddmmss + span');
  // A tap's click comes after the touch has ended.
  const chosen = (id) => page.waitForFunction((name) => document.getElementById(name).checked, { timeout: 3000 }, id)
    .then(() => true, () => false);
  equal(await chosen('ddmmss'), true, 'a tap on "DD MM SS" chooses it');
  const hidden = await page.evaluate(() => ['latd2', 'latm2', 'Label5', 'latd1', 'Label2']
    .map((id) => document.getElementById(id).getClientRects().length === 0));
  equal(hidden, [true, true, true, false, false], 'the phone shows the chosen style\'s fields and captions only');
  for (const [id, text] of [['latd1', '51'], ['latm1', '28'], ['lats', '40'], ['lond1', '0'], ['lonm1', '0'], ['lons', '5.31']]) {
    await tapInto(page, id, text);
  }
  await tapPick(page, 'Lat_pickBox', 'S');
  await tapPick(page, 'Lat_pickBox', 'N');
  await tapPick(page, 'Lon_pickBox', 'W');
  await page.tap('#Calcllbtn');
  equal(await errorBox(page), null, 'no error box after the tapped conversion');
  equal(await values(page, CONVERT_RESULTS), known('convert dms 51 28 40 N 0 0 5.31 W'), 'a conversion by taps');
  await page.tap('#Miles_btn + span');
  equal(await chosen('Miles_btn'), true, 'a tap on "Naut. Miles" chooses it');
  await tapInto(page, 'off_brg', '90');
  await tapInto(page, 'off_dist', '1');
  await page.tap('#offcalc_btn');
  equal(await values(page, OFFSET_RESULTS), known('offset nm 90 1 N'), 'an offset by taps');
  // Every result whole in its field, on the narrowest phones too (seconds such as
  // "40.0058" once lost their last digit below 390 px): nothing cut off, nothing left
  // to a hover.
  for (const width of [390, 375, 360, 320]) {
    await page.setViewport({ width, height: 844, isMobile: true, hasTouch: true });
    const cut = await page.$$eval([...CONVERT_RESULTS, ...OFFSET_RESULTS].map((id) => `#${id}`).join(','),
      (es) => es.filter((e) => e.scrollWidth > e.clientWidth).map((e) => `${e.id} "${e.value}"`));
    equal(cut, [], `on a ${width}-px phone every result shows in full`);
  }
  await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true });

  // Copy all results by a tap, where a long press gives no menu.
  await context.overridePermissions(url, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  await page.evaluate(() => navigator.clipboard.writeText('nothing yet'));
  await page.tap('#copyall_btn');
  const want = `${known('convert dms 51 28 40 N 0 0 5.31 W').join('\t')}\n${known('offset nm 90 1 N').join('\t')}\n`;
  await page.waitForFunction((w) => navigator.clipboard.readText().then((t) => t === w), { timeout: 3000 }, want)
    .catch(() => {});
  equal(await page.evaluate(() => navigator.clipboard.readText()), want, 'a tap on Copy all results copies every result');

  // The phone's keyboard: a decimal pad where a minus sign or a letter adds nothing,
  // the full keyboard for the degrees (a signed degree stands for S or W) and the
  // pickers (letters), as the .ui file names them.
  const ui = readFileSync(path.join(root, 'ui', 'zavcalc.ui'), 'utf8');
  const entries = [...ui.matchAll(/<widget class="QLineEdit" name="(\w+)">(?:(?!<widget)[\s\S])*?<property name="accessibleName">\s*<string>([^<]*)<\/string>/g)]
    .filter(([, id]) => ENTRY_FIELDS.includes(id));
  equal(entries.length, ENTRY_FIELDS.length, 'the entry fields\' names were read');
  for (const [, id, name] of entries) {
    const want = /minutes|seconds|bearing|distance/i.test(name) ? 'decimal' : null;
    equal(await page.$eval(`#${id}`, (e) => e.getAttribute('inputmode')), want, `${id} (${name}): the keyboard`);
  }
  equal(await page.$$eval('[role=combobox]', (es) => es.map((e) => e.getAttribute('inputmode'))), [null, null],
    'the pickers get the full keyboard');
  await page.setViewport({ width: 800, height: 500 });
}

// The title and the form paint in the fallback font while the page's own font is
// still on its way.
async function checkPaintBeforeFont(browser, url) {
  // A context of its own: no service worker answers for the font there.
  const fresh = await browser.createBrowserContext();
  const page = await fresh.newPage();
  await page.setRequestInterception(true);
  let held = null;
  page.on('request', (request) => {
    if (request.url().includes('.woff2')) held = request;
    else request.continue();
  });
  await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true });
  await page.goto(url, { waitUntil: 'domcontentloaded' });
  const painted = await page.waitForFunction(() => new Promise((resolve) => {
    new PerformanceObserver((list, observer) => {
      const entry = list.getEntries().at(-1);
      if (entry && entry.element) {
        observer.disconnect();
        resolve(entry.element.id);
      }
    }).observe({ type: 'largest-contentful-paint', buffered: true });
  }), { timeout: 10000 }).then((h) => h.jsonValue()).catch((error) => `none (${error.message})`);
  check(held !== null, 'the page asked for its font');
  equal(painted, 'Label16', 'the title paints while the font is held back');
  if (held) {
    await held.continue();
    // Fully answered before the page goes, so the server is not cut off mid-file.
    await page.waitForFunction(() => document.fonts.ready.then(() => document.fonts.status === 'loaded'),
      { timeout: 10000 }).catch(() => {});
  }
  // The largest file waits for the paint to be on screen, so that it does not share the
  // line with what the first paint needs.
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true', { timeout: 10000 }).catch(() => {});
  const order = await page.evaluate(() => {
    const paint = performance.getEntriesByName('first-contentful-paint')[0];
    const wasm = performance.getEntriesByType('resource').find((e) => e.name.includes('.wasm'));
    return paint && wasm ? wasm.startTime >= paint.startTime : `paint ${Boolean(paint)}, wasm ${Boolean(wasm)}`;
  });
  equal(order, true, 'the WebAssembly is asked for once the first paint is reported');
  await fresh.close();
}

// The finger layout's Tab order is the window's, then the layout's own button.
async function checkTouchTabOrder(page) {
  await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true });
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
  await checkTabOrder(page, ['copyall_btn'], 'on the phone');
  await page.setViewport({ width: 800, height: 500 });
}

// ---- the runs -----------------------------------------------------------------------

const cases = knownAnswers(args['known-answers']);
const { server, url } = await startServer(path.resolve(args.page));
let serverGone = false;
const run = (name) => !args.only || args.only.split(',').includes(name);
try {
  const browser = await launch('en-GB');
  try {
    const context = browser.defaultBrowserContext();
    const page = await openPage(browser, url);
    equal(await page.evaluate(() => document.documentElement.dataset.separator), '.', 'an English browser reads "."');
    if (run('start')) await checkStartState(page);
    if (run('pickers')) await checkPickers(page);
    if (run('known')) await checkKnownAnswers(page, cases);
    if (run('reset')) await checkResetKeepsReference(page);
    if (run('errors')) await checkErrorBoxKeys(page);
    if (run('about')) await checkAbout(page);
    if (run('menukeys')) await checkMenuKeys(page);
    if (run('review')) await checkReviewFaults(browser, url);
    if (run('slips')) await checkReaderSlips(page, context, url);
    if (run('generator')) checkGeneratorStops();
    if (run('copy')) await checkCopyAll(page, context, url);
    if (run('screens')) {
      await checkDesktopGeometry(page);
      await checkTouchScreen(page, 390, 844);
      // (The menus' highlight, white on blue, is the desktop's; the audit sees the form.)
      await page.evaluate(() => document.activeElement && document.activeElement.blur());
      await checkAxe(page, 'the phone layout');
      await checkTouchScreen(page, 820, 1180);
      await checkTouchScreen(page, 360, 780);
      await checkTouchScreen(page, 320, 568);
      // A desktop window narrower than the form (or zoomed past it): the finger layout.
      await page.setViewport({ width: 600, height: 700 });
      equal(await page.evaluate(() => [getComputedStyle(document.getElementById('centralwidget')).display,
        document.documentElement.scrollWidth <= document.documentElement.clientWidth]), ['grid', true],
      'a 600 px desktop window (or one zoomed past the form) lays the form out anew, with no sideways scrolling');
      await page.setViewport({ width: 800, height: 500 });
      await checkByTaps(page, cases, context, url);
      await checkPaintBeforeFont(browser, url);
    }
    if (run('exit')) await checkExit(browser, page, url, cases);
    if (run('update')) await checkUpdate(browser, path.resolve(args.page));
    if (run('axe')) {
      await checkAxe(page, 'the form');
      await page.click('#Help1');
      await page.click('#About1');
      await checkAxe(page, 'the About box');
      await page.keyboard.press('Escape');
      await choose(page, 'ddmmmm');
      await typeInto(page, 'latd2', 'x');
      await page.click('#Calcllbtn');
      await checkAxe(page, 'an error box');
      await page.keyboard.press('Escape');
    }
    if (run('names')) await checkAccessibleNames(page);
    if (run('tab')) {
      await page.reload({ waitUntil: 'load' });
      await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
      await checkTabOrder(page);
      await checkTouchTabOrder(page);
    }
    if (run('offline')) {
      // The service worker has cached every file: with the server gone, a reload is
      // served from its cache and still calculates.
      await page.reload({ waitUntil: 'load' });
      await page.evaluate(() => navigator.serviceWorker.ready);
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 10000 });
      await stopServer(server);
      serverGone = true;
      const response = await page.reload({ waitUntil: 'load' });
      check(response && response.fromServiceWorker(), 'the offline reload came from the service worker');
      await page.waitForFunction(() => document.documentElement.dataset.ready === 'true', { timeout: 15000 });
      await enter(page, ['convert', 'dms', '51', '28', '40', 'N', '0', '0', '5.31', 'W']);
      const offline = await values(page, CONVERT_RESULTS);
      const greenwich = cases.find((c) => c.command.join(' ') === 'convert dms 51 28 40 N 0 0 5.31 W');
      equal(offline, greenwich.expected, 'a conversion in the page served offline');
    }
  } finally {
    await browser.close();
  }

  if (run('german')) {
    if (serverGone) {
      Object.assign(globalThis, await startServer(path.resolve(args.page)).then((s) => ({ second: s })));
    }
    const served = serverGone ? globalThis.second : { server, url };
    const german = await launch('de-DE');
    try {
      const page = await openPage(german, served.url);
      equal(await page.evaluate(() => navigator.language), 'de-DE', 'the browser language is German');
      equal(await page.evaluate(() => document.documentElement.dataset.separator), ',',
        'a German browser reads and writes ","');
      // Known answers with a comma for every full stop in the fields and texts: the first
      // few conversions and offsets, enough to show that both directions use it.
      const plain = cases.filter((c) => !c.command.some((f) => f.includes(',')) && c.error === null).slice(0, 10);
      await checkKnownAnswers(page, plain, { separator: ',' });
    } finally {
      await german.close();
      if (serverGone) await stopServer(globalThis.second.server);
    }
  }
} finally {
  if (!serverGone) await stopServer(server);
  for (const profile of profiles) rmSync(profile, { recursive: true, force: true });
}

console.log(`${checks} checks of the page in Chromium, ${failures} failed`);
process.exit(failures ? 1 : 0);
