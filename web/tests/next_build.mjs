// A next build of the page, made the way every build is made, for the update checks in
// every browser engine: build B beside the page's build A, and what tells a running
// page's parts apart.
import { spawnSync } from 'node:child_process';
import { cpSync, existsSync, mkdtempSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

// Build B: the generator run again over the same design (from the checkout at `root`),
// with a mark in the page's script, the module's loader, its WebAssembly (a custom
// section) and the style sheet, each of which a running page shows. Made in a new
// temporary folder, path.dirname() of the returned folder, which the caller removes.
export function makeBuildB(root, folderA) {
  const work = mkdtempSync(path.join(os.tmpdir(), 'zavcalc-build-b-'));
  const web = path.join(work, 'web');
  const module = path.join(work, 'module');
  cpSync(path.join(root, 'web'), web, { recursive: true, filter: (f) => !f.includes('node_modules') });
  cpSync(folderA, module, { recursive: true });
  writeFileSync(path.join(web, 'zavcalc-page.js'),
    `${readFileSync(path.join(web, 'zavcalc-page.js'), 'utf8')}\nwindow.zavcalcPageBuild = 'B';\n`);
  writeFileSync(path.join(web, 'zavcalc.css'), `${readFileSync(path.join(web, 'zavcalc.css'), 'utf8')}\n#stage { --build: B; }\n`);
  writeFileSync(path.join(module, 'zavcalc-core.js'),
    `${readFileSync(path.join(module, 'zavcalc-core.js'), 'utf8')}\nvar zavcalcCoreBuild = 'B';\n`);
  // A custom section "build" holding "B": id 0, size 7, name length 5, name, content.
  const section = Buffer.from([0, 7, 5, ...Buffer.from('build'), 0x42]);
  writeFileSync(path.join(module, 'zavcalc-core.wasm'),
    Buffer.concat([readFileSync(path.join(module, 'zavcalc-core.wasm')), section]));
  const out = path.join(work, 'B');
  const font = '/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf';
  const made = spawnSync('/usr/bin/python3', [path.join(web, 'generate.py'), '--source-dir', root,
    '--module-dir', module, '--out', out, ...(existsSync(font) ? ['--font', font] : [])], { encoding: 'utf8' });
  if (made.status !== 0) {
    rmSync(work, { recursive: true, force: true });
    throw new Error(`generate.py for build B: ${made.stderr}`);
  }
  return out;
}

// The page script's address in a build's index.html (its name with the build's mark).
export const pageScriptOf = (folder) =>
  /src="(zavcalc-page\.js\?v=[0-9a-f]+)"/.exec(readFileSync(path.join(folder, 'index.html'), 'utf8'))[1];

// The service worker's cache name of a build.
export const cacheOf = (folder) =>
  `zavcalc-${/zavcalc-([0-9a-f]+)/.exec(readFileSync(path.join(folder, 'sw.js'), 'utf8'))[1]}`;

// Run in a page before its scripts: notes which build's WebAssembly it instantiated.
export const BUILD_WATCH = () => {
  const instantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = async (...args) => {
    const made = await instantiate(...args);
    const module = made.module || (args[0] instanceof WebAssembly.Module ? args[0] : null);
    window.zavcalcWasmBuild = module && WebAssembly.Module.customSections(module, 'build').length ? 'B' : 'A';
    return made;
  };
};

// Run in a page before asking its worker to update: follows the new worker the update
// finds, in window.zavcalcInstall ('none' until one is found). The page's registration
// may show no installing worker before the install has begun, so the state is what a
// test waits for.
export const WATCH_INSTALL = () => navigator.serviceWorker.getRegistration().then((r) => {
  window.zavcalcInstall = 'none';
  r.addEventListener('updatefound', () => {
    const worker = r.installing;
    window.zavcalcInstall = worker.state;
    worker.addEventListener('statechange', () => { window.zavcalcInstall = worker.state; });
  }, { once: true });
});

// Run in a page: the watched worker's state once its install has ended, else null.
export const INSTALL_END = () => (['installed', 'activating', 'activated', 'redundant'].includes(window.zavcalcInstall)
  ? window.zavcalcInstall : null);

// Run in a page: which build each of its parts came from, given build B's page script
// address (the WebAssembly's only where BUILD_WATCH ran first, '?' otherwise).
export const PAGE_BUILDS = (pageScriptOfB) => ({
  html: document.querySelector('script[src^="zavcalc-page.js"]').getAttribute('src') === pageScriptOfB ? 'B' : 'A',
  script: window.zavcalcPageBuild || 'A',
  core: typeof zavcalcCoreBuild === 'string' ? zavcalcCoreBuild : 'A',
  wasm: window.zavcalcWasmBuild || '?',
  css: getComputedStyle(document.getElementById('stage')).getPropertyValue('--build').trim() || 'A',
});

// Puts a whole build in place of the served folder at once, as an upload that ends in
// one rename does.
export function replaceFolder(folder, from) {
  cpSync(from, `${folder}.next`, { recursive: true });
  rmSync(folder, { recursive: true, force: true });
  renameSync(`${folder}.next`, folder);
}
