// The page's pictures for the README, made in headless Chromium (the system's) after a
// conversion and an offset (51 28 40 N, 0 0 5.31 W; then 90 degrees, 1 nautical mile),
// which the list of results below the form holds too:
//   docs/web-page-phone.png    a 390 x 844 touch screen, the page's whole height
//   docs/web-page-tablet.png   an 820 x 1180 touch screen
// and the desktop form at its own size (636 x 388) held against docs/web-page.png.
//
//   node pictures.mjs --page build/web --docs docs [--desktop] [--compare FILE]
//
// --desktop writes docs/web-page.png anew instead of comparing; --compare holds the
// form against another file (the tests write their pictures elsewhere). Chromium draws a
// field's rounded corner a shade lighter or darker depending on what was focused
// before, so the comparison allows 2 levels in a channel; anything more is a change.
// The entries are set without focusing anything, so the same build gives the same
// pixels every time. Exit status 1 when the desktop form no longer matches.
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
const { values: args } = parseArgs({
  options: {
    page: { type: 'string' }, docs: { type: 'string' }, desktop: { type: 'boolean' }, compare: { type: 'string' },
  },
});
const docs = path.resolve(args.docs);
mkdirSync(docs, { recursive: true });

// PNG, 8-bit RGB or RGBA, not interlaced (what Chromium and our pictures write), to RGBA.
function decodePng(bytes) {
  let at = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const kind = bytes.toString('latin1', at + 4, at + 8);
    const chunk = bytes.subarray(at + 8, at + 8 + length);
    if (kind === 'IHDR') {
      width = chunk.readUInt32BE(0);
      height = chunk.readUInt32BE(4);
      const [depth, type, , , interlace] = chunk.subarray(8, 13);
      if (depth !== 8 || ![2, 6].includes(type) || interlace) throw new Error(`PNG kind ${depth}/${type}/${interlace}`);
      channels = type === 6 ? 4 : 3;
    } else if (kind === 'IDAT') {
      data.push(chunk);
    }
    at += 12 + length;
  }
  const stride = width * channels;
  const raw = zlib.inflateSync(Buffer.concat(data));
  const rgba = Buffer.alloc(width * height * 4, 255);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; y += 1) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; i += 1) {
      const a = i >= channels ? line[i - channels] : 0;
      const b = previous[i];
      const c = i >= channels ? previous[i - channels] : 0;
      const p = a + b - c;
      const paeth = Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c) ? a
        : Math.abs(p - b) <= Math.abs(p - c) ? b : c;
      line[i] = (line[i] + [0, a, b, (a + b) >> 1, paeth][filter]) & 255;
    }
    for (let x = 0; x < width; x += 1) line.copy(rgba, (y * width + x) * 4, x * channels, x * channels + 3);
    previous = line;
  }
  return { width, height, rgba };
}

function serve(folder) {
  const server = spawn('/usr/bin/python3', [path.join(root, 'web', 'serve.py'), folder, '--port', '0', '--quiet'],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    server.stdout.setEncoding('utf8');
    server.stdout.once('data', (line) => {
      const match = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(line);
      if (match) resolve({ server, url: match[0] });
      else reject(new Error(`server said: ${line}`));
    });
  });
}

// The README's example, entered without moving the focus.
async function picture(browser, url, viewport, file, fullPage = false) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  // Each picture's list of results holds its own example only.
  await page.evaluateOnNewDocument(() => localStorage.removeItem('zavcalc-results'));
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true', { timeout: 15000 });
  await page.evaluate(async () => {
    const $ = (id) => document.getElementById(id);
    $('ddmmss').click();
    for (const [id, text] of [['latd1', '51'], ['latm1', '28'], ['lats', '40'], ['Lat_pickBox', 'N'],
      ['lond1', '0'], ['lonm1', '0'], ['lons', '5.31'], ['Lon_pickBox', 'W']]) $(id).value = text;
    $('Calcllbtn').click();
    await new Promise((resolve) => setTimeout(resolve, 100));
    $('Miles_btn').click();
    $('off_brg').value = '90';
    $('off_dist').value = '1';
    $('offcalc_btn').click();
    await new Promise((resolve) => setTimeout(resolve, 300));
  });
  const bytes = await page.screenshot({ path: file, fullPage });
  await page.close();
  return Buffer.from(bytes);
}

const profile = mkdtempSync(path.join(os.tmpdir(), 'zavcalc-pictures-'));
const { server, url } = await serve(path.resolve(args.page));
let failed = false;
try {
  const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--lang=en-GB', '--accept-lang=en-GB'],
  });
  try {
    const touch = { isMobile: true, hasTouch: true, deviceScaleFactor: 1 };
    await picture(browser, url, { width: 390, height: 844, ...touch }, path.join(docs, 'web-page-phone.png'), true);
    await picture(browser, url, { width: 820, height: 1180, ...touch }, path.join(docs, 'web-page-tablet.png'));
    console.log(`wrote ${path.join(docs, 'web-page-phone.png')} and web-page-tablet.png`);
    const desktopFile = args.compare ? path.resolve(args.compare) : path.join(docs, 'web-page.png');
    if (args.desktop) {
      await picture(browser, url, { width: 636, height: 388 }, desktopFile);
      console.log(`wrote ${desktopFile}`);
    } else {
      const scratch = path.join(profile, 'desktop.png');
      const now = decodePng(await picture(browser, url, { width: 636, height: 388 }, scratch));
      const before = decodePng(readFileSync(desktopFile));
      if (now.width !== before.width || now.height !== before.height) {
        console.log(`FAIL the desktop form is ${now.width}x${now.height}, ${desktopFile} ${before.width}x${before.height}`);
        failed = true;
      } else {
        let differ = 0;
        let most = 0;
        for (let i = 0; i < now.rgba.length; i += 1) {
          const d = Math.abs(now.rgba[i] - before.rgba[i]);
          if (d > 0 && i % 4 === 0) differ += 1;
          most = Math.max(most, d);
        }
        console.log(`the desktop form against ${desktopFile}: ${differ} pixels differ, by ${most} levels at most`);
        if (most > 2) {
          console.log('FAIL the desktop form has changed');
          failed = true;
        }
      }
    }
  } finally {
    await browser.close();
  }
} finally {
  server.kill('SIGTERM');
  rmSync(profile, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
