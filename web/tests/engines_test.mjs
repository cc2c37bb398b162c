// The calculator page in Firefox ESR and in WebKit (Safari's engine), driven as a user
// would: clicks and real key presses through each engine's automation.
//
//   node engines_test.mjs --engine firefox|webkit --page build/web \
//        --known-answers testing/known_answers.tsv [--only known,errors,...]
//
// Serves the folder with web/serve.py on a free port, and checks: every known answer
// typed into the page, the error boxes (Enter, Esc and OK close them and the focus goes
// back to the button that was pressed), Reset and a style change keeping the reference,
// the About box by mouse and by Alt+H, the pickers' keys and the Tab order, paste and
// copy-all through the engine's own clipboard, a reload served by the service worker
// once the server is gone, and a new build replacing the worker's cache. What an engine
// cannot do is printed as "SKIP (engine): check: reason"; nothing is left out silently.
// Ends with "N checks of the page in ENGINE, M failed" and exit status 1 on any failure.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { fileURLToPath } from 'node:url';
import { launchEngine } from './engine_driver.mjs';
import {
  CLEARED_RESULTS, CONVERT_RESULTS, ENTRY_FIELDS, OFFSET_RESULTS, commandPlan, completedLetters, errorBoxText,
  expectedTabOrder, knownAnswers, tabStops,
} from './page_cases.mjs';
import {
  INSTALL_END, PAGE_BUILDS, WATCH_INSTALL, cacheOf, makeBuildB, pageScriptOf, replaceFolder,
} from './next_build.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
const { values: args } = parseArgs({
  options: {
    engine: { type: 'string' },
    page: { type: 'string' },
    'known-answers': { type: 'string' },
    only: { type: 'string' },
    // A run that takes longer than this has hung somewhere: it fails.
    'time-limit': { type: 'string', default: '480' },
  },
});
const engine = args.engine;
const ENGINE_NAMES = { firefox: 'Firefox', webkit: 'WebKit' };
const engineName = ENGINE_NAMES[engine];
if (!engineName || !args.page || !args['known-answers']) {
  console.error('usage: engines_test.mjs --engine firefox|webkit --page DIR --known-answers FILE [--only a,b]');
  process.exit(2);
}

let failures = 0;
let checks = 0;
let skips = 0;
const started = Date.now();
const seconds = () => ((Date.now() - started) / 1000).toFixed(1);

function check(ok, message) {
  checks += 1;
  if (!ok) {
    failures += 1;
    console.log(`FAIL (${engine}) ${message}`);
  }
}
// JSON with each object's keys in order: the engines' automation gives objects back
// with their keys in any order.
function canonical(v) {
  return JSON.stringify(v, (key, x) => (x && typeof x === 'object' && !Array.isArray(x)
    ? Object.fromEntries(Object.keys(x).sort().map((k) => [k, x[k]])) : x));
}
function equal(got, want, message) {
  check(canonical(got) === canonical(want),
    `${message}\n  want ${JSON.stringify(want)}\n  got  ${JSON.stringify(got)}`);
}
function skip(what, reason) {
  skips += 1;
  console.log(`SKIP (${engine}): ${what}: ${reason}`);
}

// ---- the server ---------------------------------------------------------------------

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
    if (server.exitCode !== null || server.signalCode !== null) {
      resolve();
      return;
    }
    server.once('exit', resolve);
    server.kill('SIGTERM');
  });
}

// ---- what the page shows ---------------------------------------------------------------

const values = (d, ids) => d.evaluate((list) => list.map((id) => document.getElementById(id).value), ids);
const value = async (d, id) => (await values(d, [id]))[0];
const focused = (d) => d.evaluate(() => document.activeElement && document.activeElement.id);
const isChecked = (d, id) => d.evaluate((i) => document.getElementById(i).checked, id);
const dialogOpen = (d, id) => d.evaluate((i) => document.getElementById(i).open, id);
const focus = (d, id) => d.evaluate((i) => document.getElementById(i).focus(), id);

function errorBox(d) {
  return d.evaluate(() => {
    const box = document.getElementById('ErrorBox');
    return box.open ? { caption: document.getElementById('ErrorBox-caption').textContent,
      text: document.getElementById('ErrorText').textContent } : null;
  });
}

// Whether Enter and Space on a focused button press it under this engine's automation
// (the page's keys are checked on buttons only where they do). Probed with no dialog open.
let keyActivation = false;
async function probeKeyActivation(d) {
  await d.evaluate(() => {
    const b = document.createElement('button');
    b.id = 'engine-test-button';
    b.textContent = 'probe';
    b.dataset.keys = '0';
    b.dataset.clicks = '0';
    b.addEventListener('keydown', () => { b.dataset.keys = String(Number(b.dataset.keys) + 1); });
    b.addEventListener('click', () => { b.dataset.clicks = String(Number(b.dataset.clicks) + 1); });
    document.body.append(b);
    b.focus();
  });
  await d.keys('Enter', 'Space');
  const [keys, clicks, hasFocus] = await d.evaluate(() => {
    const b = document.getElementById('engine-test-button');
    b.remove();
    return [Number(b.dataset.keys), Number(b.dataset.clicks), document.hasFocus()];
  });
  keyActivation = clicks === 2;
  if (!keyActivation) {
    skip('Enter and Space on a focused button', `the automation's Enter and Space reached a focused probe button ` +
      `(${keys} of 2 keydown events) but pressed it ${clicks} times of 2 (document.hasFocus() is ${hasFocus}); ` +
      'the page\'s buttons are clicked where a key would press them, every other key is pressed');
  }
}

// Whether this engine's automation sends focus and blur events: a window the automation
// runs without the system's focus gets none (activeElement moves, nothing is told). A
// picker left by a click completes its letter on blur; where there is none, Enter in
// the picker (which completes too) leaves it instead.
let focusEvents = true;
async function probeFocusEvents(d) {
  await d.evaluate(() => {
    window.engineTestFocus = 0;
    document.getElementById('off_brg').addEventListener('focus', () => { window.engineTestFocus += 1; }, { once: true });
  });
  await d.click('#off_brg');
  const [events, hasFocus] = await d.evaluate(() => [window.engineTestFocus, document.hasFocus()]);
  await d.evaluate(() => document.activeElement && document.activeElement.blur());
  focusEvents = events === 1;
  if (!focusEvents) {
    skip('a picker left by a click', `a click into a field sent ${events} focus events (document.hasFocus() is ${hasFocus}); ` +
      'a lower-case letter typed into a picker is completed by Enter in it instead');
  }
}

// The focused button pressed by a key, or clicked where the automation cannot press it.
async function pressButton(d, key) {
  if (keyActivation) {
    await d.keys(key);
    return;
  }
  await d.click(`#${await focused(d)}`);
}

async function waitReady(d) {
  const state = await d.waitFor(() => document.documentElement.dataset.ready || '', [], 15000);
  // Not ready: what the browser shows instead (its own error page has no worker, say).
  const shown = state === 'true' ? '' : await d.evaluate(() => JSON.stringify({ url: location.href,
    title: document.title, worker: typeof navigator.serviceWorker, text: (document.body || {}).innerText })
    .slice(0, 300)).catch((error) => error.message);
  check(state === 'true', `the page is ready to calculate (data-ready: ${JSON.stringify(state)}) ${shown}`);
}

async function openPage(d, url) {
  await d.goto(url);
  await waitReady(d);
}

// ---- a user's actions ------------------------------------------------------------------

// Clicks into the field, selects what it holds and types the new text over it.
async function typeInto(d, id, text) {
  await d.click(`#${id}`);
  await d.keys('Control+a', 'Backspace', ...[...text]);
}

async function choose(d, id) {
  if (!(await isChecked(d, id))) await d.click(`#${id}`);
}

// One command entered as a user would (a click into each field, select all, type over
// it); every field's text is checked once typed.
// A lower-case hemisphere letter in a picker becomes its item once the picker is left
// (by the next field's click) or, where the engine sends no blur, by Enter in it.
async function enter(d, command) {
  const plan = commandPlan(command);
  await choose(d, plan.option);
  const completes = (text) => completedLetters([text]).length > 0;
  await d.clickAndKeys(plan.fields.map(([id, text]) => [`#${id}`,
    ['Control+a', 'Backspace', ...[...text], ...(completes(text) && !focusEvents ? ['Enter'] : [])]]));
  const ids = plan.fields.map(([id]) => id);
  const got = await values(d, ids);
  ids.forEach((id, i) => {
    const typed = plan.fields[i][1];
    const left = !focusEvents || i < ids.length - 1;
    const want = completes(typed) && left ? typed.toUpperCase() : typed;
    check(got[i] === want, `typing ${JSON.stringify(typed)} into ${id}${want === typed ? '' : ' and leaving it'} ` +
      `left ${JSON.stringify(got[i])}, not ${JSON.stringify(want)}`);
  });
  await d.click(`#${plan.button}`);
  return plan;
}

// ---- the checks --------------------------------------------------------------------------

async function checkStartState(d) {
  // The known answers are written with the full stop: an English browser's separator.
  const [language, separator] = await d.evaluate(() => [navigator.language, document.documentElement.dataset.separator]);
  equal([language.slice(0, 3), separator], ['en-', '.'], `an English browser (${language}), which reads "."`);
  equal(await values(d, ['latd2', 'latm2', 'lond2', 'lonm2', 'latd1', 'latm1', 'lats', 'off_brg', 'off_dist']),
    ['0', '0', '0', '0', '0', '0', '0', '0', '0'], 'start: every entry field shows 0');
  equal(await values(d, ['Lat_pickBox', 'Lon_pickBox', 'GoutLatns', 'GoutLonew']), ['N', 'E', ' ', ' '],
    'start: pickers and letter fields');
  equal(await d.evaluate(() => Array.from(document.querySelectorAll('input[type=radio]:checked'), (e) => e.id)),
    ['ddmmmm'], 'start: DD MM.MM selected, no unit');
  await d.click('#Calcllbtn');
  equal(await values(d, CONVERT_RESULTS), ['0.0000', '0.0000'], 'start: converting the start texts');
}

async function checkKnownAnswers(d, cases) {
  for (const c of cases) {
    const where = `known_answers.tsv:${c.line} (${c.name})`;
    const plan = commandPlan(c.command);
    const before = await values(d, plan.results);
    if (completedLetters(c.command).length) {
      // The tool reads a lower-case letter as typed ("n" is no N there); the page's
      // picker makes it its item, so the page answers as for the item.
      const asItem = async (command) => {
        await enter(d, command);
        const shown = { box: await errorBox(d), results: await values(d, plan.results) };
        if (shown.box) await d.keys('Escape');
        return shown;
      };
      const item = await asItem(c.command.map((f) => (completedLetters([f]).length ? f.toUpperCase() : f)));
      equal(await asItem(c.command), item, `${where}: typed ${completedLetters(c.command)}, the page answers as for the item`);
      equal((await values(d, ['Lat_pickBox', 'Lon_pickBox'])).some((t) => completedLetters([t]).length), false,
        `${where}: the pickers hold their items after Calculate`);
      continue;
    }
    await enter(d, c.command);
    if (c.error !== null) {
      equal(await errorBox(d), { caption: 'Zav_calc', text: errorBoxText(c.error) }, `${where}: the error box`);
      equal(await focused(d), 'ErrorOK', `${where}: the error box focuses OK`);
      // Enter closes the box; the focus goes back to the button that was pressed.
      await pressButton(d, 'Enter');
      equal(await errorBox(d), null, `${where}: Enter closes the error box`);
      equal(await focused(d), plan.button, `${where}: the focus after the error box`);
      equal(await values(d, plan.results), before, `${where}: the results after an error`);
    } else {
      equal(await errorBox(d), null, `${where}: no error box`);
      equal(await values(d, plan.results), c.expected, `${where}: results`);
    }
  }
}

// Reset and a change of style clear the fields but keep the reference position: an
// offset right after either gives the same texts as right after the conversion.
async function checkResetKeepsReference(d) {
  const greenwich = ['convert', 'dms', '51', '28', '40', 'N', '0', '0', '5.31', 'W'];
  const east = ['offset', 'nm', '90', '1', 'N'];
  await enter(d, greenwich);
  await enter(d, east);
  const after = await values(d, OFFSET_RESULTS);
  check(after[0] !== '', 'an offset after a conversion shows results');
  const letters = await values(d, ['GoutLatns', 'GoutLonew']);

  await d.click('#Reset_btn');
  equal(await values(d, ENTRY_FIELDS), ENTRY_FIELDS.map(() => '0'), 'Reset: every entry field 0');
  equal(await values(d, CLEARED_RESULTS), CLEARED_RESULTS.map(() => ''), 'Reset: every result but the letters empty');
  equal(await values(d, ['GoutLatns', 'GoutLonew']), letters, 'Reset keeps the two letter fields');
  equal(await isChecked(d, 'ddmmss'), true, 'Reset keeps the style');
  await enter(d, east);
  equal(await values(d, OFFSET_RESULTS), after, 'the offset after Reset starts from the same reference');

  await enter(d, greenwich);
  await d.click('#ddmmmm');
  equal(await values(d, ENTRY_FIELDS), ENTRY_FIELDS.map(() => '0'), 'a style change: every entry field 0');
  equal(await values(d, CLEARED_RESULTS), CLEARED_RESULTS.map(() => ''), 'a style change: results empty');
  equal(await d.evaluate(() => document.getElementById('latd1').disabled), true, 'DD MM.MM greys the DD MM SS fields');
  await enter(d, east);
  equal(await values(d, OFFSET_RESULTS), after, 'the offset after a style change starts from the same reference');
}

// The error boxes: opened by Space and by Enter on the buttons, closed by Esc, OK and
// the close box, each giving the focus back to the button; and the focus a user moves
// right after closing stays where they put it.
async function checkErrorBoxes(d) {
  await choose(d, 'ddmmmm');
  await typeInto(d, 'latm2', 'abc');
  await focus(d, 'Calcllbtn');
  await pressButton(d, 'Space');
  equal(await errorBox(d), { caption: 'Zav_calc', text: "'abc' is not a valid floating point value." },
    'Space on Calculate: the error box');
  equal(await d.evaluate(() => document.getElementById('ErrorBox').matches(':modal')), true, 'the error box is modal');
  // Its message and OK lie wholly inside it.
  const inside = await d.evaluate(() => {
    const box = document.getElementById('ErrorBox').getBoundingClientRect();
    return ['ErrorText', 'ErrorOK'].map((id) => {
      const r = document.getElementById(id).getBoundingClientRect();
      return r.width > 0 && r.left >= box.left && r.right <= box.right && r.top >= box.top && r.bottom <= box.bottom;
    });
  });
  equal(inside, [true, true], 'the error box holds its message and OK');
  await d.keys('Escape');
  equal(await errorBox(d), null, 'Esc closes the error box');
  equal(await focused(d), 'Calcllbtn', 'the focus returns to Calculate after Esc');

  // No distance unit: the offset's own error, by Enter on the lower Calculate.
  await d.evaluate(() => {
    for (const id of ['Feet_btn', 'Metres_btn', 'Miles_btn']) document.getElementById(id).checked = false;
  });
  await focus(d, 'offcalc_btn');
  await pressButton(d, 'Enter');
  const box = await errorBox(d);
  check(box !== null && box.caption === 'Zav_calc' && box.text !== '', 'Enter on the lower Calculate with no unit shows an error');
  await d.click('#ErrorOK');
  equal(await errorBox(d), null, 'a click on OK closes the error box');
  equal(await focused(d), 'offcalc_btn', 'the focus returns to the lower Calculate after OK');

  // The box's own close button.
  await d.click('#offcalc_btn');
  check((await errorBox(d)) !== null, 'a click on the lower Calculate with no unit shows an error');
  await d.click('#ErrorBox .closebox');
  equal(await errorBox(d), null, 'the close box closes the error box');
  equal(await focused(d), 'offcalc_btn', 'the focus returns to the clicked Calculate after the close box');

  // A user who moves on at once after closing the box keeps the focus where they put it.
  for (const how of ['OK', 'Esc']) {
    await focus(d, 'offcalc_btn');
    await pressButton(d, 'Enter');
    check((await errorBox(d)) !== null, `the error box is open again (${how})`);
    if (how === 'Esc') await d.keys('Escape');
    else await pressButton(d, 'Enter');
    await d.click('#off_brg');
    const later = await d.evaluate(() => new Promise((resolve) => {
      setTimeout(() => resolve(document.activeElement && document.activeElement.id), 200);
    }));
    equal(later, 'off_brg', `the focus stays in the field clicked right after ${how} closed the error box`);
  }
}

// A message too long for the screen keeps its start and its end with "…" between, on
// one line inside the box: the engine's own text measure sizes it.
async function checkLongError(d) {
  await choose(d, 'ddmmmm');
  // Set, not typed: three hundred keys say nothing more.
  await d.evaluate((t) => { document.getElementById('latm2').value = t; }, `${'1234567890'.repeat(30)}x`);
  await d.click('#Calcllbtn');
  const shown = await d.evaluate(() => {
    const box = document.getElementById('ErrorBox').getBoundingClientRect();
    const text = document.getElementById('ErrorText');
    const range = document.createRange();
    range.selectNodeContents(text);
    const r = range.getBoundingClientRect();
    return { text: text.textContent, lines: new Set(Array.from(range.getClientRects(), (l) => Math.round(l.top))).size,
      inside: r.left >= box.left && r.right <= box.right && r.top >= box.top && r.bottom <= box.bottom };
  });
  check(shown.text.startsWith("'123") && shown.text.includes('…') && shown.text.endsWith('not a valid floating point value.'),
    `the long message keeps its start and end (${JSON.stringify(shown.text)})`);
  equal([shown.lines, shown.inside], [1, true], 'the long message lies on one line inside the error box');
  await d.keys('Escape');
  equal(await errorBox(d), null, 'Esc closes the long error box');
  await d.click('#Reset_btn');
}

// The About box, by mouse and by Alt+H: OK has the focus, Enter and Esc close it, and
// the focus goes back to where it was.
async function checkAbout(d) {
  await d.click('#off_brg');
  await d.click('#Help1');
  equal(await d.evaluate(() => !document.getElementById('Help1-menu').hidden), true, 'a click on Help opens its menu');
  await d.click('#About1');
  const about = await d.evaluate(() => {
    const box = document.getElementById('TAboutBox');
    return { open: box.open, caption: document.getElementById('TAboutBox-caption').textContent,
      product: document.getElementById('AboutBox-Label1').textContent };
  });
  equal(about, { open: true, caption: 'About ZavCalc', product: 'ZavCalc' }, 'Help > About opens the About box');
  equal(await focused(d), 'AboutBox-OKButton', 'the About box focuses OK');
  await pressButton(d, 'Enter');
  equal(await dialogOpen(d, 'TAboutBox'), false, 'Enter closes the About box');
  equal(await focused(d), 'off_brg', 'the focus returns to the field after the About box (Enter)');

  await d.click('#off_dist');
  await d.keys('Alt+h');
  equal(await focused(d), 'About1', 'Alt+H opens Help at About');
  await d.keys('Enter');
  equal(await dialogOpen(d, 'TAboutBox'), true, 'Enter on About opens the box');
  equal(await focused(d), 'AboutBox-OKButton', 'the About box opened by keys focuses OK');
  await d.keys('Escape');
  equal(await dialogOpen(d, 'TAboutBox'), false, 'Esc closes the About box');
  equal(await focused(d), 'off_dist', 'the focus returns to the field after the About box (Esc)');

  // A click on OK.
  await d.click('#Help1');
  await d.click('#About1');
  await d.click('#AboutBox-OKButton');
  equal(await dialogOpen(d, 'TAboutBox'), false, 'a click on OK closes the About box');
  equal(await focused(d), 'off_dist', 'the focus returns to the field after the About box (OK)');

  // Alt+H then Esc closes the menu and gives the focus back.
  await d.keys('Alt+h');
  await d.keys('Escape');
  equal([await d.evaluate(() => document.getElementById('Help1-menu').hidden), await focused(d)], [true, 'off_dist'],
    'Esc closes the Help menu and the focus goes back');
}

// The hemisphere pickers: Up and Down step through the items, the arrow button opens
// the list and a click chooses, Alt+Down opens the list by keys.
async function checkPickers(d) {
  await typeInto(d, 'Lon_pickBox', 'E');
  await d.keys('ArrowDown');
  equal(await value(d, 'Lon_pickBox'), 'W', 'Down in the longitude picker: E to W');
  await d.keys('ArrowUp');
  equal(await value(d, 'Lon_pickBox'), 'E', 'Up in the longitude picker: W to E');
  await d.click('#Lat_pickBox + .arrow');
  equal(await d.evaluate(() => document.getElementById('Lat_pickBox').getAttribute('aria-expanded')), 'true',
    'the arrow opens the list');
  await d.click('#Lat_pickBox-list > li:nth-child(2)');
  equal([await value(d, 'Lat_pickBox'), await d.evaluate(() => document.getElementById('Lat_pickBox-list').hidden)],
    ['S', true], 'a click on S chooses it and closes the list');
  await d.keys('Alt+ArrowDown', 'ArrowUp', 'Enter');
  equal(await value(d, 'Lat_pickBox'), 'N', 'Alt+Down, Up and Enter choose N');
}

async function checkTabOrder(d) {
  const design = tabStops(readFileSync(path.join(root, 'ui', 'zavcalc.ui'), 'utf8'));
  check(design.clickOnly.length >= 4, `the .ui file's click-only fields were found (${design.clickOnly})`);
  const state = await d.evaluate((ids) => Object.fromEntries(ids.map((id) => {
    const e = document.getElementById(id);
    return [id, { disabled: e.disabled, radio: e.type === 'radio', checked: e.checked, group: e.name }];
  })), design.stops);
  // The menu bar comes first, as one stop, then the form in its designed order.
  const expected = ['File1', ...expectedTabOrder(design, state)];
  await d.evaluate(() => document.activeElement && document.activeElement.blur());
  const seen = [];
  for (let i = 0; i < expected.length; i += 1) {
    await d.keys('Tab');
    seen.push(await focused(d));
  }
  equal(seen, expected, 'the Tab order');
  await d.keys('Shift+Tab');
  equal(await focused(d), expected[expected.length - 2], 'Shift+Tab goes back one stop');
  // Shift+Tab from the form's first stop goes back to the bar, at the title last visited
  // (which the bar learns from the focus events).
  if (focusEvents) {
    await focus(d, 'File1');
    await d.keys('ArrowRight', 'Escape');
    await focus(d, expected[1]);
    await d.keys('Shift+Tab');
    equal(await focused(d), 'Help1', 'Shift+Tab into the menu bar: the title last visited');
  } else {
    skip('Shift+Tab into the menu bar at the title last visited', 'the bar learns that title from focus events, ' +
      'which this engine under automation does not send');
  }
  // Arrow keys move within an option group and choose, as in the window.
  await focus(d, 'ddmmmm');
  await d.keys('ArrowUp');
  equal([await focused(d), await isChecked(d, 'ddmmss')], ['ddmmss', true], 'Up in the style group chooses DD MM SS');
  equal(await d.evaluate(() => document.getElementById('latd1').disabled), false,
    'choosing by arrow key runs the style handler');
}

// ---- the clipboard ----------------------------------------------------------------------

// A scratch field outside the form, for putting text on the engine's clipboard (select,
// Ctrl+C) and reading it back (Ctrl+V) with the keys a user has.
async function scratch(d, text) {
  await d.evaluate((t) => {
    let area = document.getElementById('engine-test-scratch');
    if (!area) {
      area = document.createElement('textarea');
      area.id = 'engine-test-scratch';
      area.style.cssText = 'position:fixed;right:4px;bottom:4px;width:200px;height:40px;z-index:10';
      document.body.append(area);
    }
    area.value = t;
  }, text);
  await d.click('#engine-test-scratch');
}

async function dropScratch(d) {
  await d.evaluate(() => {
    const area = document.getElementById('engine-test-scratch');
    if (area) area.remove();
  });
}

async function copyToClipboard(d, text) {
  await scratch(d, text);
  await d.keys('Control+a', 'Control+c');
  await dropScratch(d);
}

async function readClipboard(d) {
  await scratch(d, '');
  await d.keys('Control+v');
  const text = await d.evaluate(() => document.getElementById('engine-test-scratch').value);
  await dropScratch(d);
  return text;
}

const SECONDS_FIELDS = ['latd1', 'latm1', 'lats', 'lond1', 'lonm1', 'lons'];
const MINUTES_FIELDS = ['latd2', 'latm2', 'lond2', 'lonm2'];

async function checkClipboard(d) {
  // First, whether the engine under automation has a clipboard at all.
  const probe = `zavcalc clipboard ${Date.now()}`;
  await copyToClipboard(d, probe);
  const back = await readClipboard(d);
  if (back !== probe) {
    skip('clipboard paste', `Ctrl+C then Ctrl+V in a text field gave ${JSON.stringify(back)}, not the copied text: ` +
      'the engine under automation has no clipboard to paste from');
    skip('copy-all', 'no clipboard to read the copied results back from');
    return;
  }

  // Paste: a whole position into a position field fills the fields in its style; a
  // bearing and distance into an offset field fills both and the unit; any other text
  // goes into the one field.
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
    // The field's own style first, as a user can paste only into an open field.
    if (SECONDS_FIELDS.includes(p.into)) await choose(d, 'ddmmss');
    if (MINUTES_FIELDS.includes(p.into)) await choose(d, 'ddmmmm');
    await d.click('#Reset_btn');
    await copyToClipboard(d, p.text);
    await d.click(`#${p.into}`);
    await d.keys('Control+a', 'Control+v');
    const ids = Object.keys(p.fields);
    const what = `pasting ${JSON.stringify(p.text)} into ${p.into}`;
    equal(await values(d, ids), Object.values(p.fields), `${what}: ${ids.join(' ')}`);
    if (p.style) equal(await isChecked(d, p.style), true, `${what}: style`);
    if (p.unit) equal(await isChecked(d, p.unit), true, `${what}: unit`);
    if (p.focus) equal(await focused(d), p.focus, `${what}: the focus`);
  }

  // Ctrl+Shift+C copies every result, one line per calculation.
  await d.click('#Reset_btn');
  await enter(d, ['convert', 'dms', '51', '28', '40', 'N', '0', '0', '5.31', 'W']);
  await enter(d, ['offset', 'nm', '90', '1', 'N']);
  const want = `${(await values(d, CONVERT_RESULTS)).join('\t')}\n${(await values(d, OFFSET_RESULTS)).join('\t')}\n`;
  await copyToClipboard(d, 'nothing yet');
  await d.click('#off_brg');
  await d.keys('Control+Shift+c');
  equal(await errorBox(d), null, 'Ctrl+Shift+C shows no error');
  if (await errorBox(d)) await d.keys('Escape');
  // Pasted into a text area, the tabs and line ends arrive as copied.
  equal(await readClipboard(d), want, 'Ctrl+Shift+C copies every result');
  // The result field's own menu.
  await copyToClipboard(d, 'nothing yet');
  await d.click('#zav_off_lat', { button: 'right' });
  const items = await d.evaluate(() => Array.from(document.querySelectorAll('#FieldMenu .menuitem'), (e) => e.textContent));
  check(items.includes('Copy all results'), `the result field's menu offers Copy all results (${items})`);
  if (items.includes('Copy all results')) {
    await d.click('#FieldMenu .menuitem:nth-child(3)');
    equal(await errorBox(d), null, "the field menu's Copy all results shows no error");
    if (await errorBox(d)) await d.keys('Escape');
    equal(await readClipboard(d), want, "the field menu's Copy all results");
  }
}

// ---- the service worker ----------------------------------------------------------------

// Whether this engine's automation lets the page's worker take control, and if not why.
async function workerState(d) {
  return d.evaluate(async () => {
    if (!window.isSecureContext) return { ok: false, why: 'the page is not a secure context' };
    if (!('serviceWorker' in navigator)) return { ok: false, why: 'navigator.serviceWorker is missing' };
    try {
      const registration = await Promise.race([navigator.serviceWorker.ready,
        new Promise((resolve) => { setTimeout(() => resolve(null), 10000); })]);
      if (!registration) {
        const r = await navigator.serviceWorker.getRegistration();
        return { ok: false, why: `no active worker after 10 s (registration: ${r ? 'yes' : 'none'})` };
      }
      return { ok: true };
    } catch (error) {
      return { ok: false, why: `${error.name}: ${error.message}` };
    }
  });
}

// A new build reaches a page the service worker serves on the next visit. Build B is
// made by the generator as every build is (each file named with its build and checked
// against its hash by the worker), served from a host whose files the browser may keep
// ten minutes: half an upload (B's worker, A's files) is refused, the whole of B
// replaces A's cache, and the next visit runs B, every file of it.
async function checkUpdate(d, folderA) {
  const folderB = makeBuildB(root, folderA);
  const live = mkdtempSync(path.join(os.tmpdir(), 'zavcalc-web-'));
  let served = null;
  try {
    const scriptOfB = pageScriptOf(folderB);
    const wasmOf = (folder) => /zavcalc-core\.wasm\?v=[0-9a-f]+/.exec(readFileSync(path.join(folder, 'index.html'), 'utf8'))[0];
    const cssOfA = /zavcalc\.css\?v=[0-9a-f]+/.exec(readFileSync(path.join(folderA, 'index.html'), 'utf8'))[0];
    // Which build each part of the open page came from; the WebAssembly by the address
    // the page fetched it from (the worker serves an address only with its hash's bytes).
    const builds = async () => {
      const parts = await d.evaluate(PAGE_BUILDS, scriptOfB);
      const wasm = await d.evaluate(() => performance.getEntriesByType('resource').map((e) => e.name)
        .filter((n) => n.includes('zavcalc-core.wasm')).pop() || '');
      return { ...parts, wasm: wasm.includes(wasmOf(folderB)) ? 'B' : wasm.includes(wasmOf(folderA)) ? 'A' : `? (${wasm})` };
    };
    const everyPart = (which) => ({ html: which, script: which, core: which, wasm: which, css: which });
    replaceFolder(live, folderA);
    served = await startServer(live, ['--cache-control', 'max-age=600']);
    await openPage(d, served.url);
    const worker = await workerState(d);
    if (!worker.ok) {
      skip('a new build replacing the cache', `the service worker did not start: ${worker.why}`);
      return;
    }
    await d.reload();
    await waitReady(d);
    check(await d.waitFor(() => navigator.serviceWorker.controller !== null, [], 10000), 'update: the worker serves the page');
    equal(await builds(), everyPart('A'), 'update: build A runs');
    const cacheA = await d.evaluate(() => caches.keys());
    equal(cacheA, [cacheOf(folderA)], "update: build A's cache");

    // Half an upload: B's worker on the host, A's files still there. The new worker's
    // check fails and build A stays.
    writeFileSync(path.join(live, 'sw.js'), readFileSync(path.join(folderB, 'sw.js')));
    await d.evaluate(WATCH_INSTALL);
    await d.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()).catch(() => {}));
    equal(await d.waitFor(INSTALL_END, [], 30000), 'redundant', "update: the half upload's worker fails its install");
    // The worker's removal of its cache reaches the page a little after its state may.
    const kept = await d.waitFor((name) => caches.keys().then((k) => (k.length === 1 && k[0] === name ? k : null)),
      cacheA, 10000) || await d.evaluate(() => caches.keys());
    equal(kept, cacheA, 'update: a half-uploaded build is not installed, and its cache is gone');

    // The whole of build B on the host: until the worker updates, the cached files are served.
    replaceFolder(live, folderB);
    const cssA = await d.evaluate((u) => fetch(u).then((r) => r.text()), cssOfA);
    check(!cssA.includes('--build: B'), 'before the update the cached file is served');
    await d.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
    const cacheB = cacheOf(folderB);
    const left = await d.waitFor((name) => caches.keys().then((k) => (k.length === 1 && k[0] === name ? k : null)),
      [cacheB], 30000) || await d.evaluate(() => caches.keys());
    equal(left, [cacheB], "update: only the new build's cache is left");
    await d.reload();
    await waitReady(d);
    equal(await builds(), everyPart('B'), "update: after the update the new build's files are served, every one");
    await enter(d, ['convert', 'dms', '51', '28', '40', 'N', '0', '0', '5.31', 'W']);
    const greenwich = cases.find((c) => c.command.join(' ') === 'convert dms 51 28 40 N 0 0 5.31 W');
    equal(await values(d, CONVERT_RESULTS), greenwich.expected, 'update: build B calculates');
  } finally {
    if (served) await stopServer(served.server);
    rmSync(live, { recursive: true, force: true });
    rmSync(path.dirname(folderB), { recursive: true, force: true });
  }
}

// The worker has cached every file: with the server gone, a reload is served from its
// cache and still calculates.
async function checkOffline(d, server, cases) {
  await d.reload();
  await waitReady(d);
  const worker = await workerState(d);
  if (!worker.ok) {
    skip('offline reload', `the service worker did not start: ${worker.why}`);
    return false;
  }
  let controlled = await d.waitFor(() => navigator.serviceWorker.controller !== null, [], 10000);
  if (!controlled) {
    // A page that was loading while the worker activated may be left to the next visit.
    console.log(`NOTE (${engine}): the worker took no control of the open page within 10 s; one more reload`);
    await d.reload();
    await waitReady(d);
    controlled = await d.waitFor(() => navigator.serviceWorker.controller !== null, [], 10000);
  }
  check(controlled, 'the worker controls the page before the server stops');
  // The list of results below the form, kept in the page's storage.
  const listed = () => d.evaluate(() => [...document.querySelectorAll('#Results tbody tr')]
    .map((r) => [...r.cells].map((c) => c.textContent)));
  const rows = await listed();
  check(rows.length > 10, `the list holds the results calculated (${rows.length} rows)`);
  await stopServer(server);
  await d.reload();
  // Nothing else can serve it now: the page and its WebAssembly came from the cache.
  await waitReady(d);
  check(await d.evaluate(() => navigator.serviceWorker.controller !== null), 'the offline page is the worker\'s');
  equal(await listed(), rows, 'the list survives a reload offline');
  await enter(d, ['convert', 'dms', '51', '28', '40', 'N', '0', '0', '5.31', 'W']);
  const greenwich = cases.find((c) => c.command.join(' ') === 'convert dms 51 28 40 N 0 0 5.31 W');
  equal(await values(d, CONVERT_RESULTS), greenwich.expected, 'a conversion in the page served offline');
  equal((await listed()).slice(rows.length).map((r) => r.slice(4, 6)), [greenwich.expected],
    'the conversion offline is listed with its texts');
  return true;
}

// ---- the run --------------------------------------------------------------------------------

const cases = knownAnswers(args['known-answers']);
const folder = path.resolve(args.page);
const run = (name) => !args.only || args.only.split(',').includes(name);
const timings = [];
async function step(name, fn) {
  if (!run(name)) return;
  const t = Date.now();
  try {
    await fn();
  } catch (error) {
    check(false, `${name}: ${error.stack || error}`);
  }
  timings.push(`${name} ${((Date.now() - t) / 1000).toFixed(1)}s`);
}

let driver = null;
let server = null;
// A run cut short still ends its browser, driver, X display and server.
async function abandon(why) {
  console.log(`FAIL (${engine}) ${why}`);
  console.log(`${checks} checks of the page in ${engineName}, ${failures + 1} failed`);
  const closing = Promise.all([driver && driver.close().catch(() => {}), server && stopServer(server)]);
  await Promise.race([closing, new Promise((resolve) => { setTimeout(resolve, 10000); })]);
  process.exit(1);
}
setTimeout(() => abandon(`the run took over ${args['time-limit']} s`), Number(args['time-limit']) * 1000).unref();
for (const signal of ['SIGINT', 'SIGTERM']) process.once(signal, () => abandon(`stopped by ${signal}`));

const served = await startServer(folder);
server = served.server;
const { url } = served;
try {
  driver = await launchEngine(engine);
  console.log(`${engineName}: ${await driver.version()}, started in ${seconds()}s`);
  driver.onPageError((message) => check(false, `page error: ${message}`));
  await openPage(driver, url);
  // Before any dialog makes the rest of the page inert.
  await probeKeyActivation(driver);
  await probeFocusEvents(driver);
  await step('start', () => checkStartState(driver));
  await step('known', () => checkKnownAnswers(driver, cases));
  await step('reset', () => checkResetKeepsReference(driver));
  await step('errors', async () => {
    await checkErrorBoxes(driver);
    await checkLongError(driver);
  });
  await step('about', () => checkAbout(driver));
  await step('pickers', () => checkPickers(driver));
  await step('tab', async () => {
    await driver.reload();
    await waitReady(driver);
    await checkTabOrder(driver);
  });
  await step('paste', () => checkClipboard(driver));
  await step('update', async () => {
    await checkUpdate(driver, folder);
    await openPage(driver, url);
  });
  await step('offline', () => checkOffline(driver, server, cases));
} catch (error) {
  check(false, `the run stopped: ${error.stack || error}`);
} finally {
  if (driver) await driver.close().catch((error) => console.log(`closing ${engineName}: ${error.message}`));
  await stopServer(server);
}

console.log(`${engineName} times: ${timings.join(', ')}; all ${seconds()}s`);
console.log(`${checks} checks of the page in ${engineName}, ${failures} failed${skips ? `, ${skips} skipped` : ''}`);
process.exit(failures ? 1 : 0);
