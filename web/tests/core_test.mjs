// The WebAssembly library and the tool for Node, held against the native tool and the
// known answers, text for text.
//
//   node core_test.mjs --core DIR/zavcalc-core.js --node-cli zavcalc-cli.js
//                      --native-cli PATH --known-answers TSV --cases DIR
//
// DIR/cases-dot.txt and cases-comma.txt (write_cases.py) are the tool's batch lines;
// each goes through the native tool, through zavcalc-cli.js, and through the library's
// two calls (chained the way the tool chains them), and all three must give the same
// line. Exit status 1 on any difference.
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { parseArgs } from 'node:util';
import path from 'node:path';

const { values: args } = parseArgs({
  options: {
    core: { type: 'string' },
    'node-cli': { type: 'string' },
    'native-cli': { type: 'string' },
    'known-answers': { type: 'string' },
    cases: { type: 'string' },
  },
});

let failures = 0;
function fail(message) {
  failures += 1;
  if (failures <= 20) console.log(`FAIL ${message}`);
}

// The error box's text: a full stop after a last character that sorts above ".".
function errorBoxText(message) {
  const bytes = Buffer.from(message, 'utf8');
  return bytes.length && bytes[bytes.length - 1] > 0x2e ? `${message}.` : message;
}

// Whether the tool's line LINE (input line NUMBER) answers as the library did: the
// same texts, or for an error "ERROR: line NUMBER" (and the field at fault, where there
// is one), the error box's text, and where a number was written with the other
// separator, which one is expected. In a batch an offset after a failed conversion
// fails too (HELD), whatever the library, which keeps the window's rule, gives.
function sameAnswer(line, number, library, held) {
  const where = new RegExp(`^ERROR: line ${number}(, [a-z ]+)?: `);
  if (held) return where.test(line);
  if (library.startsWith('REFUSED ')) return line.startsWith(`ERROR: line ${number}, ${library.slice(8)}: `);
  if (!library.startsWith('ERROR: ')) return line === library;
  const box = library.slice('ERROR: '.length);
  const m = where.exec(line);
  if (!m) return false;
  const rest = line.slice(m[0].length);
  return rest === box || (rest.startsWith(`${box} (the decimal separator is `) && rest.endsWith(')'));
}

const require = createRequire(import.meta.url);
// The WebAssembly bytes handed over directly: Node's own fetch() cannot load a file path.
const core = await require(path.resolve(args.core))({
  wasmBinary: readFileSync(args.core.replace(/\.js$/, '.wasm')),
});

// The tool reads a hemisphere text by its own rule, not the window's: a lower-case
// letter is its capital, the pickers' blank items stay, and any other text is refused,
// naming the field. The library keeps the window's rule, so it is given the capital, and
// a refused text is expected as the tool's ERROR (null here).
function toolLetter(text, letters) {
  if (text === '' || text === ' ') return text;
  return text.length === 1 && letters.includes(text.toUpperCase()) ? text.toUpperCase() : null;
}

// A known answer's command as the tool is given it: each picker text written as the
// letter the window reads it as ("n" is south there), blank items as they are.
function toolCommand(command) {
  const tool = [...command];
  const letter = (i, kept, otherwise) => {
    if (i < tool.length && tool[i] !== '' && tool[i] !== ' ') tool[i] = tool[i] === kept ? kept : otherwise;
  };
  if (tool[0] === 'convert') {
    const dms = tool[1] === 'dms';
    letter(dms ? 5 : 4, 'N', 'S');
    letter(dms ? 9 : 7, 'W', 'E');
  } else if (tool[0] === 'offset' && tool.length === 5) {
    letter(4, 'S', 'N');
  }
  return tool;
}

// The tool's state across lines: the reference (calc's, in the library) and the latitude
// hemisphere an offset without LATH takes from the last successful conversion.
class LibraryTool {
  constructor(separator) {
    this.separator = separator;
    this.latHemisphere = 'N';
    core.resetReference();
  }

  line(fields, toolRule = false) {
    let r;
    const f = [...fields];
    if (toolRule) {
      const at = f[0] === 'convert' ? [[f[1] === 'dms' ? 5 : 4, 'NS', 'latitude hemisphere'],
        [f[1] === 'dms' ? 9 : 7, 'EW', 'longitude hemisphere']]
        : f[0] === 'offset' && f.length > 4 ? [[4, 'NS', 'latitude hemisphere']] : [];
      for (const [i, letters, field] of at) {
        if (i >= f.length) continue;
        const letter = toolLetter(f[i], letters);
        if (letter === null) return `REFUSED ${field}`;
        f[i] = letter;
      }
    }
    if (f[0] === 'convert') {
      const dms = f[1] === 'dms';
      r = core.convertPosition(dms
        ? { style: core.DegreesStyle.ddmmss, latDegrees: f[2], latMinutes: f[3], latSeconds: f[4], latHemisphere: f[5],
          lonDegrees: f[6], lonMinutes: f[7], lonSeconds: f[8], lonHemisphere: f[9] }
        : { style: core.DegreesStyle.ddmmmm, latDegrees: f[2], latMinutes: f[3], latSeconds: '', latHemisphere: f[4],
          lonDegrees: f[5], lonMinutes: f[6], lonSeconds: '', lonHemisphere: f[7] }, this.separator);
      if (r.error === undefined) this.latHemisphere = dms ? f[5] : f[4];
      if (r.error !== undefined) return `ERROR: ${r.error}`;
      return [r.result.latitude, r.result.longitude].join('\t');
    }
    const unit = { ft: core.DistanceStyle.feet, m: core.DistanceStyle.metres, nm: core.DistanceStyle.nauticalMiles }[f[1]];
    r = core.offsetPosition({ unit, bearing: f[2], distance: f[3],
      latHemisphere: f.length > 4 ? f[4] : this.latHemisphere }, this.separator);
    if (r.error !== undefined) return `ERROR: ${r.error}`;
    // The tool writes each coordinate's letter after its seconds.
    const t = r.result;
    return [t.latitude, t.longitude, t.latDegrees, t.latMinutes, t.latSeconds, t.latLetter,
      t.lonDegrees, t.lonMinutes, t.lonSeconds, t.lonLetter].join('\t');
  }
}

function runTool(command, toolArgs, input) {
  const [program, ...pre] = command;
  const run = spawnSync(program, [...pre, ...toolArgs], { input, maxBuffer: 1 << 28 });
  return { status: run.status, stdout: run.stdout.toString('utf8'), stderr: run.stderr.toString('utf8') };
}

const native = [args['native-cli']];
const onNode = [process.execPath, args['node-cli']];

// 1. The known answers: through the library, and as batch lines through both tools.
{
  const lines = readFileSync(args['known-answers'], 'utf8').split('\n');
  const tool = new LibraryTool('.');
  const batch = [];
  const expected = [];
  let count = 0;
  lines.forEach((text, i) => {
    if (text === '' || text.startsWith('#')) return;
    const fields = text.split('\t');
    const arrow = fields.indexOf('=>');
    const command = fields.slice(1, arrow);
    const want = fields.slice(arrow + 1);
    const wantLine = want.length === 1 && want[0].startsWith('ERROR: ')
      ? `ERROR: ${errorBoxText(want[0].slice(7))}` : want.join('\t');
    const got = tool.line(command);
    if (got !== wantLine) fail(`known_answers.tsv:${i + 1} (${fields[0]}) library\n  want ${wantLine}\n  got  ${got}`);
    batch.push(toolCommand(command).join('\t'));
    expected.push(wantLine);
    count += 1;
  });
  const input = batch.map((l) => `${l}\n`).join('');
  for (const [name, command] of [['native tool', native], ['zavcalc-cli.js', onNode]]) {
    const out = runTool(command, [], input).stdout.split('\n');
    let failedConversion = false;
    expected.forEach((want, i) => {
      const isConvert = batch[i].startsWith('convert');
      const held = failedConversion && !isConvert;
      if (isConvert) failedConversion = want.startsWith('ERROR: ');
      if (!sameAnswer(out[i], i + 1, want, held)) fail(`known answer ${i + 1} through the ${name}\n  want ${want}\n  got  ${out[i]}`);
    });
  }
  console.log(`${count} known answers through the library and both tools`);
}

// 2. The generated lines: library and zavcalc-cli.js against the native tool.
for (const [file, separator] of [['cases-dot.txt', '.'], ['cases-comma.txt', ',']]) {
  const input = readFileSync(path.join(args.cases, file));
  const toolArgs = ['--decimal-separator', separator];
  const want = runTool(native, toolArgs, input);
  const got = runTool(onNode, toolArgs, input);
  if (got.stdout !== want.stdout || got.status !== want.status) {
    const a = want.stdout.split('\n');
    const b = got.stdout.split('\n');
    const at = a.findIndex((l, i) => l !== b[i]);
    fail(`${file} through zavcalc-cli.js: status ${got.status} (native ${want.status}); first different line ${at + 1}\n  native ${a[at]}\n  node   ${b[at]}`);
  }
  const tool = new LibraryTool(separator);
  const wantLines = want.stdout.split('\n');
  const lines = input.toString('utf8').split('\n').filter((l) => l !== '');
  let failedConversion = false;
  lines.forEach((line, i) => {
    const out = tool.line(line.split('\t'), true);
    const isConvert = line.startsWith('convert');
    const held = failedConversion && !isConvert;
    if (isConvert) failedConversion = out.startsWith('ERROR: ') || out.startsWith('REFUSED ');
    if (!sameAnswer(wantLines[i], i + 1, out, held)) fail(`${file}:${i + 1} library\n  line   ${JSON.stringify(line)}\n  native ${wantLines[i]}\n  wasm   ${out}`);
  });
  console.log(`${lines.length} generated lines (separator "${separator}") through the library and zavcalc-cli.js`);
}

// 3. The tool's own behaviour on Node: options, CSV, exit codes and messages.
{
  const runs = [
    [['--version'], ''],
    [['--csv'], 'convert,dms,51,28,40,N,0,0,5.31,W\noffset,nm,90,1\n"convert","dm","1,5",x,N,0,0,E\n'],
    [['--fail-fast'], 'convert dm 1 2 N 3 4 E\nconvert dm x 2 N 3 4 E\nconvert dm 1 2 N 3 4 E\n'],
    [['--format', 'geojson'], 'convert dms 51 28 40 N 0 0 5.31 W #EGLL\noffset nm 90 1 #"buoy" <&>\noffset m 0 x\ndegrees 185320 1295994.69\n'],
    [['--format', 'kml'], 'offset nm 90 1\nconvert dm 17 45.5 S 179 59.9 E #reef\noffset nm 90 0.5\nfly\n'],
    [['--decimal-separator', ''], ''],
    [['--decimal-separator', '5'], ''],
    [['--no-such-option'], ''],
    [['convert', 'dms', '51', '28', '40', 'N', '0', '0', '5.31', 'W'], ''],
    [['offset', 'nm', 'abc', '1'], ''],
    [['frobnicate'], ''],
    [['--input-file', '/nonexistent/zavcalc-cases'], ''],
    [['--input-file', path.join(args.cases, 'cases-dot.txt')], ''],
  ];
  for (const [toolArgs, input] of runs) {
    const want = runTool(native, toolArgs, input);
    const got = runTool(onNode, toolArgs, input);
    for (const stream of ['status', 'stdout', 'stderr']) {
      if (got[stream] !== want[stream]) {
        fail(`zavcalc-cli.js ${JSON.stringify(toolArgs)}: ${stream} differs\n  native ${JSON.stringify(String(want[stream]).slice(0, 300))}\n  node   ${JSON.stringify(String(got[stream]).slice(0, 300))}`);
      }
    }
  }
  console.log(`${runs.length} option and exit-status runs of zavcalc-cli.js as the native tool`);

  // The one option the Node build cannot offer: --compare needs GeographicLib. Its
  // help is the native tool's without --compare's option and example...
  const nativeHelp = runTool(native, ['--help'], '');
  const nodeHelp = runTool(onNode, ['--help'], '');
  const helpLines = nativeHelp.stdout.split('\n');
  const withoutCompare = helpLines.filter((line, i) => {
    if (line.includes('--compare')) return false;
    // An option's description goes on under it, indented to its column.
    let at = i;
    while (at > 0 && /^ {28}\S/.test(helpLines[at])) --at;
    return at === i || !helpLines[at].startsWith('  --compare ');
  });
  if (!nativeHelp.stdout.includes('\n  --compare geodesic|rhumb ')) {
    fail('the native tool\'s --help has no --compare: build it with GeographicLib');
  }
  if (nodeHelp.status !== 0 || nodeHelp.stderr !== '' || nodeHelp.stdout !== withoutCompare.join('\n')) {
    const got = nodeHelp.stdout.split('\n');
    const at = Math.max(0, withoutCompare.findIndex((line, i) => line !== got[i]));
    fail(`zavcalc-cli.js --help: status ${nodeHelp.status}, stderr ${JSON.stringify(nodeHelp.stderr)}, not the native help without --compare; line ${at + 1}\n  want ${JSON.stringify(withoutCompare[at])}\n  got  ${JSON.stringify(got[at])}`);
  }
  // ...and it is refused as a usage error, before any line is read, saying why.
  const compare = runTool(onNode, ['--compare', 'geodesic'], 'offset nm 90 1\n');
  if (compare.status !== 2 || compare.stdout !== '' || !compare.stderr.includes('has no --compare')) {
    fail(`zavcalc-cli.js --compare: status ${compare.status}, stdout ${JSON.stringify(compare.stdout)}, stderr ${JSON.stringify(compare.stderr)}`);
  }
}

// 4. The decimal separator of a language: the library's rule for a browser's language
// tag is the native tool's for the same name in its environment.
{
  const tags = ['en-GB', 'en-US', 'de-DE', 'de-CH', 'fr-FR', 'fr-CA', 'ru-RU', 'ar-EG', 'fa-IR', 'hi-IN',
    'pt-BR', 'es-MX', 'sv-SE', 'zh-CN', 'ja-JP', 'C', 'xx-YY', ''];
  for (const tag of tags) {
    const env = { ...process.env, LC_ALL: tag, LC_NUMERIC: '', LANG: '' };
    const run = spawnSync(args['native-cli'], ['convert', 'dm', '1', '30', 'N', '0', '0', 'E'], { env });
    const line = run.stdout.toString('utf8');
    const native = line.slice('5400'.length, line.indexOf('0000', 4));
    const ours = core.decimalSeparatorFor(tag);
    if (ours !== native) fail(`the separator of ${JSON.stringify(tag)}: library ${JSON.stringify(ours)}, native tool ${JSON.stringify(native)} (${JSON.stringify(line)})`);
    const onNodeLine = spawnSync(process.execPath, [args['node-cli'], 'convert', 'dm', '1', '30', 'N', '0', '0', 'E'], { env })
      .stdout.toString('utf8');
    if (onNodeLine !== line) fail(`LC_ALL=${tag}: zavcalc-cli.js wrote ${JSON.stringify(onNodeLine)}, the native tool ${JSON.stringify(line)}`);
  }
  console.log(`${tags.length} language tags give the native tool's decimal separator`);
}

if (failures) {
  console.log(`${failures} differences`);
  process.exit(1);
}
console.log('the WebAssembly library and zavcalc-cli.js give the native texts');
