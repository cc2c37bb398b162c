// The page on a host that lets browsers cache every file for ten minutes (as GitHub
// Pages does), with the headers of the release's _headers file over that, in headless
// Chromium:
//
//   node host_test.mjs --page build/web --headers packaging/web/_headers
//
// Checks the headers as served (the module's media type, the service worker never
// cached), and that a release published while a visitor's browser still holds the last
// one in its cache reaches them whole on their next visit: the new service worker's
// copy holds the new files, not the ones the browser cached ten minutes long. And that a
// host sending the module under another media type still gives a working page.
// Exit status 1 on any failure.
import { spawn } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
const { values: args } = parseArgs({ options: { page: { type: 'string' }, headers: { type: 'string' } } });

let failures = 0;
let checks = 0;
function check(ok, message) {
  checks += 1;
  if (!ok) {
    failures += 1;
    console.log(`FAIL ${message}`);
  }
}

const scratch = mkdtempSync(path.join(os.tmpdir(), 'zavcalc-host-'));
const site = path.join(scratch, 'site');
cpSync(args.page, site, { recursive: true });
const tenMinutes = path.join(scratch, 'ten-minutes');
writeFileSync(tenMinutes, '/*\n  Cache-Control: max-age=600\n');

const servers = [];
function serve(folder, headers) {
  const server = spawn('/usr/bin/python3', [path.join(root, 'web', 'serve.py'), folder, '--port', '0', '--quiet',
    ...headers.flatMap((file) => ['--headers', file])], { stdio: ['ignore', 'pipe', 'inherit'] });
  servers.push(server);
  return new Promise((resolve, reject) => {
    server.stdout.setEncoding('utf8');
    server.stdout.once('data', (line) => {
      const match = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(line);
      if (match) resolve(match[0]);
      else reject(new Error(`server said: ${line}`));
    });
    server.once('exit', (code) => reject(new Error(`server exited with ${code}`)));
  });
}
const url = await serve(site, [tenMinutes, args.headers]);
// A host that sends the module under another media type.
const otherType = path.join(scratch, 'other-type');
writeFileSync(otherType, '/zavcalc-core.wasm\n  Content-Type: application/octet-stream\n');
const otherUrl = await serve(args.page, [otherType]);

const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  userDataDir: path.join(scratch, 'profile'),
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'],
});
try {
  // The headers as the host sends them.
  for (const [file, name, want] of [['zavcalc-core.wasm', 'content-type', 'application/wasm'],
    ['sw.js', 'cache-control', 'no-cache'], ['zavcalc-core.js', 'cache-control', 'max-age=600']]) {
    const response = await fetch(url + file);
    check(response.headers.get(name) === want, `${file}: ${name} is ${response.headers.get(name)}, not ${want}`);
  }

  // Under another media type the module is compiled after its download instead.
  {
    const page = await browser.newPage();
    await page.goto(otherUrl, { waitUntil: 'load' });
    await page.waitForFunction(() => document.documentElement.dataset.ready !== undefined, { timeout: 15000 });
    check(await page.evaluate(() => document.documentElement.dataset.ready) === 'true',
      'the calculator loads with the module under another media type');
    await page.close();
  }

  const page = await browser.newPage();
  page.on('pageerror', (error) => check(false, `page error: ${error.message}`));
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true', { timeout: 15000 });
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.reload({ waitUntil: 'load' });
  const fileOf = (name) => page.evaluate((n) => fetch(n).then((r) => r.text()), name);
  const before = await fileOf('zavcalc.css');

  // The next release, published within the ten minutes: a changed file and the
  // worker's version with it.
  const marker = '/* the next release */\n';
  writeFileSync(path.join(site, 'zavcalc.css'), before + marker);
  const worker = readFileSync(path.join(site, 'sw.js'), 'utf8');
  writeFileSync(path.join(site, 'sw.js'), worker.replace(/zavcalc-([0-9a-f]+)/, 'zavcalc-$1next'));

  // The next visit: the browser asks for the worker (never from its cache), and the
  // new worker takes the files from the host.
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => caches.keys().then((k) => k.length === 1 && k[0].endsWith('next')),
    { timeout: 30000 }).catch(() => {});
  const left = await page.evaluate(() => caches.keys());
  check(left.length === 1 && left[0].endsWith('next'), `the next visit installs the new release (caches: ${left})`);
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true', { timeout: 15000 });
  check((await fileOf('zavcalc.css')).endsWith(marker),
    'the installed copy holds the new release\'s file, not the one the browser had cached');
  await page.close();
} finally {
  await browser.close();
  for (const server of servers) server.kill('SIGTERM');
  rmSync(scratch, { recursive: true, force: true });
}
console.log(failures ? `${failures} of ${checks} checks failed` : `all ${checks} checks passed`);
process.exit(failures ? 1 : 0);
