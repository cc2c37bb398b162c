// The list of results below the form, in headless Chromium (the system's), driven as a
// user would:
//
//   node results_test.mjs --page build/web --native-cli build/test/cli/zavcalc-cli [--pictures DIR]
//
// A conversion and two offsets give three rows holding the form's texts; a failed
// calculation gives none; the downloads are the files zavcalc-cli writes for the same
// lines (the native tool is the judge), named for the minute they were taken; the plan
// is drawn; the list survives a reload and a reload offline, and a page loaded afresh
// says where its offsets start; Clear empties it and Undo brings it back; a browser
// that refuses the page its storage still calculates; on a phone nothing scrolls
// sideways. With --pictures, the page with its list on a desktop and on a phone.
// Exit status 1 on any failure.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { CONVERT_RESULTS, OFFSET_RESULTS, commandPlan, errorBoxText } from './page_cases.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
const { values: args } = parseArgs({
  options: { page: { type: 'string' }, 'native-cli': { type: 'string' }, pictures: { type: 'string' } },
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

// The native tool on some input: its standard output, as bytes.
function tool(options, input) {
  const run = spawnSync(args['native-cli'], options, { input, env: { ...process.env, LC_ALL: 'C' } });
  return { out: run.stdout.toString('utf8'), status: run.status, err: run.stderr.toString('utf8') };
}
// What this build of the tool offers: the formats other than text and the plan.
const toolHas = (options) => tool(options, '').err === '' && tool(options, '').status === 0;
// The tool on the lines as a file named as the page names its list (the name a KML
// document and a plan take).
function toolOnFile(options, lines) {
  const file = path.join(scratch, 'ZavCalc results');
  writeFileSync(file, lines);
  return tool([...options, '--input-file', file], '');
}

// ---- the server and the browser -----------------------------------------------

function startServer(folder) {
  const server = spawn('/usr/bin/python3', [path.join(root, 'web', 'serve.py'), folder, '--port', '0', '--quiet'],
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

const scratch = mkdtempSync(path.join(os.tmpdir(), 'zavcalc-results-'));
async function launch(language) {
  const profile = mkdtempSync(path.join(scratch, 'profile-'));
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

const ready = (page) => page.waitForFunction(() => document.documentElement.dataset.ready === 'true', { timeout: 15000 });

async function openPage(context, url, before) {
  const page = await context.newPage();
  await page.setViewport({ width: 1000, height: 700 });
  page.on('pageerror', (error) => check(false, `page error: ${error.message}`));
  page.on('console', (message) => check(message.type() !== 'error' || /Failed to load resource/.test(message.text()),
    `console error: ${message.text()}`));
  if (before) await page.evaluateOnNewDocument(before);
  await page.goto(url, { waitUntil: 'load' });
  await ready(page);
  return page;
}

// A change between a touch screen and a mouse's reloads the page.
async function phoneScreen(page) {
  await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true });
  await ready(page);
}
async function desktopScreen(page) {
  await page.setViewport({ width: 1000, height: 700 });
  await ready(page);
}

async function reload(page) {
  const response = await page.reload({ waitUntil: 'load' });
  await ready(page);
  return response;
}

// ---- a user's actions ---------------------------------------------------------------

const values = (page, ids) => Promise.all(ids.map((id) => page.$eval(`#${id}`, (e) => e.value)));

async function typeInto(page, id, text) {
  await page.click(`#${id}`, { clickCount: 3 });
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyA');
  await page.keyboard.up('Control');
  await page.keyboard.press('Backspace');
  if (text !== '') await page.keyboard.type(text);
}

// A command typed into the form (with the page's decimal separator) and its button
// pressed: the texts the form shows after it, or the error box's text.
async function enter(page, command, separator = '.') {
  const plan = commandPlan(command.map((f) => f.replaceAll('.', separator)));
  if (!(await page.$eval(`#${plan.option}`, (e) => e.checked))) await page.click(`#${plan.option}`);
  for (const [id, text] of plan.fields) await typeInto(page, id, text);
  await page.click(`#${plan.button}`);
  const error = await page.evaluate(() => (document.getElementById('ErrorBox').open
    ? document.getElementById('ErrorText').textContent : null));
  if (error !== null) {
    await page.keyboard.press('Enter');
    return { error };
  }
  return { texts: await values(page, plan.results) };
}

// The list's rows, each as its cells' texts.
const listed = (page) => page.$$eval('#Results tbody tr', (rows) => rows.map((r) => [...r.cells].map((c) => c.textContent)));

// Each file the page offers: {format: {name, text}}, by a click on its link, as the
// browser saves it.
async function download(page, folder) {
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder,
    ...(page.browserContext().id ? { browserContextId: page.browserContext().id } : {}) });
  const files = {};
  for (const link of await page.$$('#ResultsFiles a:not([hidden])')) {
    const format = await link.evaluate((a) => a.id.replace('Results-', ''));
    const before = new Set(readdirSync(folder));
    const minutes = [new Date()];
    await link.click();
    let name = null;
    for (let i = 0; i < 100 && !name; i += 1) {
      await new Promise((r) => { setTimeout(r, 50); });
      name = readdirSync(folder).find((n) => !before.has(n) && !n.endsWith('.crdownload')) || null;
    }
    minutes.push(new Date());
    files[format] = name && { name, text: readFileSync(path.join(folder, name), 'utf8'), minutes };
  }
  await cdp.detach();
  return files;
}

// zavcalc-YYYYMMDD-HHMM, local time.
const stamp = (d) => `zavcalc-${d.getFullYear()}${String(d.getMonth() + 1).padStart(2, '0')}`
  + `${String(d.getDate()).padStart(2, '0')}-${String(d.getHours()).padStart(2, '0')}${String(d.getMinutes()).padStart(2, '0')}`;

// ---- the checks ---------------------------------------------------------------------

const GREENWICH = ['convert', 'dms', '51', '28', '40', 'N', '0', '0', '5.31', 'W'];
const EAST = ['offset', 'nm', '90', '1', 'N'];
const NORTH_EAST = ['offset', 'ft', '45', '10000', 'N'];

// The list's row for a command and the texts the form showed: number, what, the
// bearing, the distance with its unit, the simulator texts, and the two positions.
function row(n, command, texts) {
  const units = { ft: 'Feet', m: 'Metres', nm: 'Naut. Miles' };
  if (command[0] === 'offset') {
    return [String(n), 'Offset', command[2], `${command[3]} ${units[command[1]]}`, texts[0], texts[1],
      texts.slice(2, 6).join(' '), texts.slice(6).join(' ')];
  }
  const at = command[1] === 'dms' ? 6 : 5;
  return [String(n), 'Position', '', '', ...texts, command.slice(2, at).join(' '), command.slice(at).join(' ')];
}

// A point's longitude and latitude in degrees from its simulator texts.
function degreesOf(latitude, longitude) {
  const lon = Number(longitude) / 3600;
  return [lon > 180 ? lon - 360 : lon, Number(latitude) / 3600];
}

// The downloads against the native tool on the same commands, and each point where
// the form's texts put it.
function checkFiles(files, commands, shown, label, { separator = '.', delimiter = ',' } = {}) {
  const written = (c) => c.map((f) => f.replaceAll('.', separator));
  const csvInput = commands.map((c) => `${written(c).join(delimiter)}\r\n`).join('');
  const lines = commands.map((c) => `${written(c).join('\t')}\n`).join('');
  const options = ['--decimal-separator', separator];
  const csv = tool(['--csv', '--header', '--delimiter', delimiter, ...options], csvInput);
  check(csv.out.split('\r\n').length === commands.length + 2, `${label}: the tool answered every line (${csv.err})`);
  check(files.csv !== undefined && files.csv !== null, `${label}: the CSV was downloaded`);
  if (!files.csv) return;
  equal(files.csv.text, csv.out, `${label}: the CSV is the tool's --csv --header output for the same lines`);
  // Its rows hold the texts the form showed, as the spreadsheet reads them.
  const cells = files.csv.text.split('\r\n').slice(1, -1)
    .map((r) => r.split(new RegExp(`${delimiter}(?=(?:[^"]*"[^"]*")*[^"]*$)`)).map((c) => c.replace(/^"|"$/g, '')));
  equal(cells, shown, `${label}: the CSV's rows hold the texts the form showed`);
  for (const [format, name] of Object.entries(files)) {
    check(/^zavcalc-\d{8}-\d{4}\.(csv|geojson|kml|svg)$/.test(name.name) && name.name.endsWith(`.${format}`)
      && name.minutes.some((d) => name.name === `${stamp(d)}.${format}`), `${label}: the ${format} file's name ${name.name}, local time`);
  }

  const formats = toolHas(['--format', 'geojson', 'degrees', '0', '0']);
  const plots = toolHas(['--plot', path.join(scratch, 'probe.svg'), 'degrees', '0', '0']);
  equal(['geojson', 'kml', 'svg'].filter((f) => files[f]), [...(formats ? ['geojson', 'kml'] : []), ...(plots ? ['svg'] : [])],
    `${label}: GeoJSON and KML offered exactly when the tool writes them, the plan when it draws one`);
  if (plots) {
    const svg = path.join(scratch, 'plan.svg');
    toolOnFile(['--plot', svg, ...options], lines);
    equal(files.svg.text, readFileSync(svg, 'utf8'), `${label}: the plan's file is the tool's --plot for the same lines`);
  }
  if (!formats) {
    console.log(`${label}: this build's tool has no --format: GeoJSON and KML are not offered, and not checked`);
    return;
  }
  equal(files.geojson.text, toolOnFile(['--format', 'geojson', ...options], lines).out, `${label}: the GeoJSON is the tool's`);
  equal(files.kml.text, toolOnFile(['--format', 'kml', ...options], lines).out, `${label}: the KML is the tool's`);
  const json = JSON.parse(files.geojson.text);
  const want = shown.map((t) => degreesOf(t[0].replace(separator, '.'), t[1].replace(separator, '.')));
  const got = json.features.map((f) => f.geometry && f.geometry.coordinates);
  equal(got.length, shown.length, `${label}: the GeoJSON holds one point per row`);
  check(got.every((p, i) => p && Math.abs(p[0] - want[i][0]) < 1e-9 && Math.abs(p[1] - want[i][1]) < 1e-9),
    `${label}: every GeoJSON point is where the form's texts say\n  want ${JSON.stringify(want)}\n  got  ${JSON.stringify(got)}`);
  const placemarks = files.kml.text.match(/<Placemark>/g) || [];
  equal(placemarks.length, shown.length, `${label}: the KML holds one placemark per row`);
  for (const t of shown) check(files.kml.text.includes(t[0]) && files.kml.text.includes(t[1]), `${label}: the KML holds ${t[0]} ${t[1]}`);
}

// The plan under the list: the plan file's picture (checkFiles holds the file to the
// tool's), a marker and a name for each row.
async function checkPlan(page, commands, label) {
  const drawn = await page.$eval('#ResultsPlan', (f) => (f.hidden || !f.querySelector('svg') ? null : {
    box: [f.querySelector('svg').getBoundingClientRect().width, f.querySelector('svg').getBoundingClientRect().height],
    names: [...f.querySelectorAll('svg text')].map((t) => t.textContent),
    title: f.querySelector('svg > title') && f.querySelector('svg > title').textContent,
  }));
  if (!toolHas(['--plot', path.join(scratch, 'probe.svg'), 'degrees', '0', '0'])) {
    equal(drawn, null, `${label}: no plan where this build's tool draws none`);
    console.log(`${label}: this build's tool has no --plot: the plan is not offered, and not checked`);
    return;
  }
  check(drawn !== null, `${label}: the plan is drawn`);
  if (!drawn) return;
  check(drawn.box[0] > 100 && drawn.box[1] > 100, `${label}: the plan takes room on the page (${drawn.box})`);
  const missing = commands.map((c, i) => `line ${i + 1}`).filter((n) => !drawn.names.includes(n));
  equal(missing, [], `${label}: every row's point is named on the plan`);
  check(drawn.title !== null && drawn.title.includes('ZavCalc results'), `${label}: the plan's title for screen readers (${drawn.title})`);
}

async function checkList(browser, url) {
  const context = await browser.createBrowserContext();
  const page = await openPage(context, url);
  equal(await page.$eval('#ResultsEmpty', (e) => !e.hidden && e.getClientRects().length > 0), true, 'a new visit: the list says it is empty');
  equal(await listed(page), [], 'a new visit: no rows');
  // The list is below the form, not in it.
  const below = await page.evaluate(() => document.getElementById('Results').getBoundingClientRect().top
    >= document.getElementById('TForm1').getBoundingClientRect().bottom);
  check(below, 'the list is below the form');

  const commands = [GREENWICH, EAST, NORTH_EAST];
  const shown = [];
  for (const c of commands) shown.push((await enter(page, c)).texts);
  const want = commands.map((c, i) => row(i + 1, c, shown[i]));
  equal(await listed(page), want, 'a conversion and two offsets: three rows, each with the form\'s texts, the unit and the bearing');
  equal(await page.$eval('#ResultsStatus', (e) => [e.getAttribute('role'), e.textContent]), ['status', 'Row 3 added to the results list.'],
    'a new row is said politely');
  check(await page.evaluate(() => !document.getElementById('Results').contains(document.activeElement)),
    'a new row leaves the focus in the form');
  // What the form showed is what the tool answers for the same lines.
  const answered = tool([], commands.map((c) => `${c.join('\t')}\n`).join('')).out.split('\n').slice(0, 3).map((l) => l.split('\t'));
  equal(shown, answered, 'the form\'s texts are the tool\'s for the same lines');

  // Failed calculations add nothing.
  equal(await enter(page, ['offset', 'm', '90', 'x', 'N']), { error: errorBoxText("'x' is not a valid floating point value") },
    'a distance that is not a number: the error box');
  equal((await enter(page, ['convert', 'dm', '95', '0', 'N', 'abc', '0', 'E'])).error !== undefined, true, 'a conversion that fails');
  equal(await listed(page), want, 'failed calculations add no row');

  const folder = mkdtempSync(path.join(scratch, 'downloads-'));
  checkFiles(await download(page, folder), commands, shown, 'the downloads');
  await checkPlan(page, commands, 'the plan');
  // A reload, and a reload with the server gone, keep the list.
  await page.evaluate(() => navigator.serviceWorker.ready);
  await reload(page);
  equal(await listed(page), want, 'the list survives a reload');
  equal(await page.$$eval('#ResultsFiles a:not([hidden])', (as) => as.length) >= 1, true, 'the downloads are offered after a reload');

  if (args.pictures) {
    mkdirSync(args.pictures, { recursive: true });
    await page.evaluate(() => document.getElementById('Results').scrollIntoView());
    await page.screenshot({ path: path.join(args.pictures, 'results-desktop.png'), fullPage: true });
    await phoneScreen(page);
    await page.screenshot({ path: path.join(args.pictures, 'results-phone.png'), fullPage: true });
    await desktopScreen(page);
  }
  await checkPhone(page);
  await checkAxe(page, 'the page with its list');
  return { context, page, commands, want };
}

// A page loaded afresh starts its offsets from 0, 0: the list says so in a row of its
// own, and the files start there too, as the tool's lines must.
async function checkFreshVisit({ page, commands, want }, label) {
  await reload(page);
  const { texts } = await enter(page, EAST);
  const origin = ['convert', 'dm', '0', '0', 'N', '0', '0', 'E'];
  const rows = await listed(page);
  equal(rows.slice(0, 3), want, `${label}: the rows before are kept`);
  equal(rows.slice(3).map((r) => r.slice(0, 2)), [['4', 'Start of a visit'], ['5', 'Offset']],
    `${label}: an offset before any conversion: a row for the start at 0, 0, then the offset`);
  equal(rows[3].slice(4, 6), ['0.0000', '0.0000'], `${label}: the start row is 0, 0`);
  const all = [...commands, origin, EAST];
  const answered = tool([], all.map((c) => `${c.join('\t')}\n`).join('')).out.split('\n');
  equal(texts, answered[4].split('\t'), `${label}: the offset shown is the tool's for the lines with the start row`);
  const folder = mkdtempSync(path.join(scratch, 'downloads-'));
  const files = await download(page, folder);
  check(files.csv && files.csv.text === tool(['--csv', '--header'], all.map((c) => `${c.join(',')}\r\n`).join('')).out,
    `${label}: the CSV starts the new visit's offset from 0, 0`);
}

async function checkClear(page) {
  const before = await listed(page);
  await page.click('#ResultsClear');
  equal(await listed(page), [], 'Clear empties the list');
  equal(await page.$eval('#ResultsFiles', (e) => e.getClientRects().length), 0, 'an empty list offers no downloads');
  equal(await page.evaluate(() => document.activeElement.id), 'ResultsUndo', 'after Clear the focus is on Undo');
  await page.keyboard.press('Enter');
  equal(await listed(page), before, 'Undo brings the list back');
  await page.click('#ResultsClear');
  await reload(page);
  equal(await listed(page), [], 'a cleared list stays cleared after a reload');
  equal(await page.$eval('#ResultsUndo', (e) => e.hidden), true, 'no Undo after a reload');
}

async function checkOffline(url, server, page) {
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 10000 }).catch(() => {});
  await enter(page, GREENWICH);
  const rows = await listed(page);
  check(rows.length > 0, 'offline: a row to keep');
  await stopServer(server);
  const response = await reload(page);
  check(response && response.fromServiceWorker(), 'offline: the reload came from the service worker');
  equal(await listed(page), rows, 'offline: the list survives a reload');
  const { texts } = await enter(page, GREENWICH);
  equal((await listed(page)).length, rows.length + 1, 'offline: a new result is listed');
  check(texts !== undefined, 'offline: the conversion is calculated');
}

// On a phone the list and the plan follow the phone's layout: nothing scrolls sideways,
// each row stacked with its columns named, the controls big enough for a finger.
async function checkPhone(page) {
  await phoneScreen(page);
  const phone = await page.evaluate(() => {
    const rect = (e) => e.getBoundingClientRect();
    const results = document.getElementById('Results');
    return {
      scroll: document.documentElement.scrollWidth - document.documentElement.clientWidth,
      inside: rect(results).right <= document.documentElement.clientWidth && rect(results).left >= 0,
      stacked: getComputedStyle(results.querySelector('td')).display,
      label: getComputedStyle(results.querySelector('td'), '::before').content,
      targets: [...results.querySelectorAll('a:not([hidden]), button:not([hidden])')]
        .map((e) => [e.id, rect(e).width >= 44 && rect(e).height >= 44]).filter(([, big]) => !big),
      font: parseFloat(getComputedStyle(results.querySelector('td')).fontSize),
    };
  });
  equal(phone, { scroll: 0, inside: true, stacked: 'flex', label: '"#"', targets: [], font: 16 },
    'on a phone the list is stacked rows with 16 px text and 44 px targets, and nothing scrolls sideways');
  await desktopScreen(page);
}

async function checkAxe(page, label) {
  await page.evaluate(axeSource);
  const result = await page.evaluate(() => window.axe.run(document));
  for (const v of result.violations) {
    check(false, `axe (${label}): ${v.id}: ${v.help} at ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  }
}

// A browser that refuses the page its storage (or has no room left): the calculator
// works, the list lasts the page's life and says so quietly.
async function checkRefusedStorage(browser, url) {
  const context = await browser.createBrowserContext();
  const page = await openPage(context, url, () => {
    Storage.prototype.setItem = () => { throw new DOMException('full', 'QuotaExceededError'); };
  });
  const { texts } = await enter(page, GREENWICH);
  check(texts !== undefined && texts[0] !== '', 'storage refused: the conversion is shown');
  equal(await page.evaluate(() => document.getElementById('ErrorBox').open), false, 'storage refused: no error box');
  equal((await listed(page)).length, 1, 'storage refused: the row is listed');
  await enter(page, EAST);
  equal((await listed(page)).length, 2, 'storage refused: the list goes on for the page\'s life');
  const note = await page.$eval('#ResultsNote', (e) => (e.hidden ? '' : e.textContent));
  check(note.includes('does not let the page keep the list'), `storage refused: said quietly (${note})`);
  await context.close();
}

// A decimal comma: the numbers as the page shows them, the CSV between semicolons, as
// the tool writes it with --decimal-separator , --delimiter ';'. The pickers hold texts
// the tool refuses (a typed "x", the blank item): the lines carry the letters the
// calculations read them as (a conversion's latitude is north only for "N", an offset's
// south only for "S"), so the files are still the tool's answers to the form's texts.
async function checkDecimalComma(url) {
  const browser = await launch('de-DE');
  try {
    const page = await openPage(browser.defaultBrowserContext(), url);
    const typed = [['convert', 'dm', '33', '56.32', 'x', '151', '10.62', ' '], ['offset', 'm', '0', '5000', 'x']];
    const commands = [['convert', 'dm', '33', '56.32', 'S', '151', '10.62', 'E'], ['offset', 'm', '0', '5000', 'N']];
    const shown = [];
    for (const c of typed) shown.push((await enter(page, c, ',')).texts);
    check(shown[1][0].includes(','), `a German browser shows a decimal comma (${shown[1][0]})`);
    check(shown[0][0].startsWith('-'), `a latitude picker holding "x" converts south (${shown[0][0]})`);
    const folder = mkdtempSync(path.join(scratch, 'downloads-'));
    checkFiles(await download(page, folder), commands, shown, 'a decimal comma', { separator: ',', delimiter: ';' });
  } finally {
    await browser.close();
  }
}

const { server, url } = await startServer(path.resolve(args.page));
let serverGone = false;
try {
  const browser = await launch('en-GB');
  try {
    const visit = await checkList(browser, url);
    await checkFreshVisit(visit, 'a new visit');
    await checkClear(visit.page);
    await checkRefusedStorage(browser, url);
    await checkDecimalComma(url);
    serverGone = true;
    await checkOffline(url, server, visit.page);
  } finally {
    await browser.close();
  }
} finally {
  if (!serverGone) await stopServer(server);
  rmSync(scratch, { recursive: true, force: true });
}

console.log(`${checks} checks of the results list in Chromium, ${failures} failed`);
process.exit(failures ? 1 : 0);
