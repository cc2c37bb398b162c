// The pages opened from a disk (file://) in headless Chromium and Firefox (Debian's,
// Firefox over WebDriver BiDi), with nothing served:
//
//   node portable_test.mjs --portable zavcalc-VERSION.html --page build/web
//                          --known-answers testing/known_answers.tsv [--browser chromium|firefox]
//
// The one-file page: known answers typed as a user would (conversions in both styles,
// offsets, an error box) give the table's texts, it asks for nothing but its own file,
// shows no notice and registers no service worker. The built page folder's index.html:
// it says it must be served over HTTP or HTTPS, names the one-file page, and shows no
// form. Exit status 1 on any failure.
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

const { values: args } = parseArgs({
  options: {
    portable: { type: 'string' },
    page: { type: 'string' },
    'known-answers': { type: 'string' },
    browser: { type: 'string', multiple: true },
  },
});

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

// The table's cases from its start until it has shown each kind at least once: a
// DD MM SS and a DD MM.MM conversion, an offset, and an error. The reference carries
// from case to case, as in the table.
function someKnownAnswers(file) {
  const cases = [];
  const seen = new Set();
  for (const [i, text] of readFileSync(file, 'utf8').split('\n').entries()) {
    if (text === '' || text.startsWith('#')) continue;
    const fields = text.split('\t');
    const arrow = fields.indexOf('=>');
    const command = fields.slice(1, arrow);
    const expected = fields.slice(arrow + 1);
    const error = expected.length === 1 && expected[0].startsWith('ERROR: ') ? expected[0].slice(7) : null;
    cases.push({ line: i + 1, name: fields[0], command, expected, error });
    seen.add(error !== null ? 'error' : command[0] === 'offset' ? 'offset' : command[1]);
    if (['dms', 'dm', 'offset', 'error'].every((kind) => seen.has(kind))) return cases;
  }
  throw new Error(`${file} lacks a kind of case`);
}

const profiles = [];
function launch(browser) {
  const profile = mkdtempSync(path.join(os.tmpdir(), `zavcalc-${browser}-`));
  profiles.push(profile);
  if (browser === 'firefox') {
    return puppeteer.launch({
      browser: 'firefox',
      executablePath: '/usr/bin/firefox-esr',
      headless: true,
      userDataDir: profile,
      extraPrefsFirefox: { 'intl.accept_languages': 'en-GB', 'intl.locale.requested': 'en-GB' },
    });
  }
  return puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--lang=en-GB', '--accept-lang=en-GB'],
  });
}

// A page that records every address it asks for, and its script errors.
async function open(browser, file, where) {
  const page = await browser.newPage();
  const asked = [];
  page.on('request', (request) => asked.push(request.url()));
  page.on('pageerror', (error) => check(false, `${where}: page error: ${error.message}`));
  await page.setViewport({ width: 800, height: 500 });
  await page.goto(pathToFileURL(path.resolve(file)).href, { waitUntil: 'load' });
  await page.waitForFunction(() => document.documentElement.dataset.ready !== undefined, { timeout: 15000 });
  return { page, asked };
}

const value = (page, id) => page.$eval(`#${id}`, (e) => e.value);
const values = (page, ids) => Promise.all(ids.map((id) => value(page, id)));

async function typeInto(page, id, text) {
  await page.click(`#${id}`, { clickCount: 3 });
  await page.$eval(`#${id}`, (e) => e.select());
  await page.keyboard.press('Backspace');
  if (text !== '') await page.keyboard.type(text);
  equal(await value(page, id), text, `typing into ${id}`);
}

async function choose(page, id) {
  if (!(await page.$eval(`#${id}`, (e) => e.checked))) await page.click(`#${id}`);
}

const CONVERT_RESULTS = ['zavlat1', 'zavlon1'];
const OFFSET_RESULTS = ['zav_off_lat', 'zav_off_long', 'GoutLatd', 'GoutLatm', 'GoutLats', 'GoutLatns',
  'GoutLond', 'GoutLonm', 'GoutLons', 'GoutLonew'];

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
  await typeInto(page, 'Lat_pickBox', command[4]);
  await page.click('#offcalc_btn');
  return OFFSET_RESULTS;
}

const errorBox = (page) => page.evaluate(() => {
  const box = document.getElementById('ErrorBox');
  return box.open ? document.getElementById('ErrorText').textContent : null;
});

async function checkOneFilePage(browser, name) {
  const where = `${name}, the one-file page`;
  const { page, asked } = await open(browser, args.portable, where);
  equal(await page.$('#DiskNotice'), null, `${where}: no notice about serving`);
  const ready = await page.evaluate(() => document.documentElement.dataset.ready);
  equal(ready, 'true', `${where}: the calculator loads`);
  if (ready !== 'true') return;
  const cases = someKnownAnswers(args['known-answers']);
  for (const c of cases) {
    const at = `${where}, known_answers.tsv:${c.line} (${c.name})`;
    const results = await enter(page, c.command);
    if (c.error !== null) {
      equal(await errorBox(page), errorBoxText(c.error), `${at}: the error box`);
      await page.keyboard.press('Enter');
      equal(await errorBox(page), null, `${at}: Enter closes the error box`);
    } else {
      equal(await errorBox(page), null, `${at}: no error box`);
      equal(await values(page, results), c.expected, `${at}: results`);
    }
  }
  // The About box's picture is inside the file too (it loads when the box opens).
  await page.click('#Help1');
  await page.click('#About1');
  await page.waitForFunction(() => { const e = document.querySelector('img.picture'); return e.complete && e.naturalWidth > 0; },
    { timeout: 5000 }).catch(() => {});
  equal(await page.$eval('img.picture', (e) => e.complete && e.naturalWidth > 0), true, `${where}: the About picture`);
  await page.keyboard.press('Escape');
  const fontReady = await page.evaluate(async () => {
    await document.fonts.ready;
    return document.fonts.check('11px "Liberation Sans"') && [...document.fonts].some((f) => f.status === 'loaded');
  });
  equal(fontReady, true, `${where}: the page's font is loaded from inside the file`);
  const registrations = await page.evaluate(() => ('serviceWorker' in navigator
    ? navigator.serviceWorker.getRegistrations().then((r) => r.length).catch(() => 0) : 0));
  equal(registrations, 0, `${where}: no service worker`);
  const self = pathToFileURL(path.resolve(args.portable)).href;
  // The pictures and the font are asked for at data: addresses: seeing them shows that
  // the browser reports what the page asks for.
  check(asked.some((url) => url.startsWith('data:')), `${where}: the browser reported the page's requests`);
  equal(asked.filter((url) => url !== self && !url.startsWith('data:')), [], `${where}: asks for nothing but itself`);
  console.log(`${name}: the one-file page gave ${cases.length} known answers from a disk`);
  await page.close();
}

async function checkServedPageFromDisk(browser, name) {
  const where = `${name}, the page folder's index.html from a disk`;
  const { page } = await open(browser, path.join(args.page, 'index.html'), where);
  equal(await page.evaluate(() => document.documentElement.dataset.ready), 'disk', `${where}: the page knows`);
  const text = await page.$eval('#DiskNotice', (e) => e.innerText);
  check(/must be served over HTTP or HTTPS/.test(text), `${where}: says it must be served: ${text}`);
  check(/zavcalc-<version>\.html/.test(text), `${where}: names the one-file page: ${text}`);
  equal(await page.$('#Calcllbtn'), null, `${where}: no form to fail on Calculate`);
  await page.close();
}

for (const name of args.browser && args.browser.length ? args.browser : ['chromium', 'firefox']) {
  const browser = await launch(name);
  try {
    await checkOneFilePage(browser, name);
    await checkServedPageFromDisk(browser, name);
  } finally {
    await browser.close();
  }
}
for (const profile of profiles) rmSync(profile, { recursive: true, force: true });
console.log(failures ? `${failures} of ${checks} checks failed` : `all ${checks} checks passed`);
process.exit(failures ? 1 : 0);
