// A whole offset through the page's binding under Node (JavaScript strings in and out),
// the cost the page pays per click, beside the loop inside WebAssembly.
//
//   node binding_timing.mjs build/web/zavcalc-core.js [offsets-per-round] [rounds]
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

const [file, perRoundText = '20000', roundsText = '7'] = process.argv.slice(2);
const require = createRequire(import.meta.url);
const core = await require(path.resolve(file))({ wasmBinary: readFileSync(file.replace(/\.js$/, '.wasm')) });
const perRound = Number(perRoundText);
core.convertPosition({ style: core.DegreesStyle.ddmmss, latDegrees: '51', latMinutes: '28', latSeconds: '40',
  latHemisphere: 'N', lonDegrees: '0', lonMinutes: '0', lonSeconds: '5.31', lonHemisphere: 'W' }, '.');
const entries = Array.from({ length: 360 }, (_, i) => [`${i}`, `${1 + (i % 37)}.${i % 10}`]);
const times = [];
let sink = 0;
for (let round = 0; round < Number(roundsText); round += 1) {
  const begin = process.hrtime.bigint();
  for (let i = 0; i < perRound; i += 1) {
    const [bearing, distance] = entries[i % entries.length];
    sink += core.offsetPosition({ unit: core.DistanceStyle.nauticalMiles, bearing, distance, latHemisphere: 'N' },
      '.').result.latSeconds.length;
  }
  times.push(Number(process.hrtime.bigint() - begin) / perRound);
}
times.sort((a, b) => a - b);
console.log(`${times[Math.floor(times.length / 2)].toFixed(0)} ns per offset through the binding (median of ${times.length} rounds of ${perRound}; fastest ${times[0].toFixed(0)})`);
if (sink === 0) process.exit(1);
