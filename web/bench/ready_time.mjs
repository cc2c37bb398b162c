// The page ready to calculate against the same page without the WebAssembly module,
// side by side in one Chromium run (alternating, no HTTP cache, no service worker).
//
//   node ready_time.mjs --page build/web [--runs 15]
//
// "Ready" is the moment the page marks itself ready (the module loaded and compiled);
// the page without the module is the same files with zavcalc-core.js and .wasm
// answered empty, and "shown" is its load event or first contentful paint, whichever
// comes later. Prints the medians and their ratio.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '..', 'tests', 'package.json'));
const puppeteer = (await import(require.resolve('puppeteer-core'))).default;
const { values: args } = parseArgs({ options: { page: { type: 'string' }, runs: { type: 'string', default: '15' } } });

const server = spawn('/usr/bin/python3', [path.join(here, '..', 'serve.py'), path.resolve(args.page), '--port', '0', '--quiet'],
  { stdio: ['ignore', 'pipe', 'inherit'] });
const url = await new Promise((resolve) => {
  server.stdout.setEncoding('utf8');
  server.stdout.once('data', (line) => resolve(/http:\S+\//.exec(line)[0]));
});
const profile = mkdtempSync(path.join(os.tmpdir(), 'zavcalc-bench-'));
const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  userDataDir: profile,
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'],
});

async function once(withModule) {
  const page = await browser.newPage();
  await page.setCacheEnabled(false);
  await page.setBypassServiceWorker(true);
  await page.evaluateOnNewDocument(() => {
    new MutationObserver(() => {
      if (document.documentElement.dataset.ready && window.zavcalcReadyAt === undefined) {
        window.zavcalcReadyAt = performance.now();
      }
    }).observe(document, { attributes: true, subtree: true, attributeFilter: ['data-ready'] });
  });
  if (!withModule) {
    await page.setRequestInterception(true);
    page.on('request', (request) => {
      if (/zavcalc-core\.(js|wasm)$/.test(request.url())) {
        request.respond({ status: 200, contentType: 'text/javascript', body: '' });
      } else {
        request.continue();
      }
    });
  }
  await page.goto(url, { waitUntil: 'load' });
  let ms;
  if (withModule) {
    await page.waitForFunction(() => window.zavcalcReadyAt !== undefined && document.documentElement.dataset.ready === 'true');
    ms = await page.evaluate(() => window.zavcalcReadyAt);
  } else {
    await page.waitForFunction(() => performance.getEntriesByName('first-contentful-paint').length > 0);
    ms = await page.evaluate(() => Math.max(performance.getEntriesByType('navigation')[0].loadEventEnd,
      performance.getEntriesByName('first-contentful-paint')[0].startTime));
  }
  await page.close();
  return ms;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const withModule = [];
const without = [];
try {
  await once(true); // a first visit warms the browser itself, not the page (no cache)
  for (let i = 0; i < Number(args.runs); i += 1) {
    withModule.push(await once(true));
    without.push(await once(false));
  }
} finally {
  await browser.close();
  server.kill();
  rmSync(profile, { recursive: true, force: true });
}
const a = median(withModule);
const b = median(without);
console.log(`page ready to calculate: median ${a.toFixed(1)} ms (${withModule.map((x) => x.toFixed(0)).join(' ')})`);
console.log(`same page without the module, shown: median ${b.toFixed(1)} ms (${without.map((x) => x.toFixed(0)).join(' ')})`);
console.log(`ratio ${(a / b).toFixed(2)} (target: at most 2)`);
