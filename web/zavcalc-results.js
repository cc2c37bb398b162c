// The list of this visit's results, below the form: one row per conversion and offset,
// the files to download for them, and their plan view. The list is kept in the page's
// own storage, so a reload or a visit offline still has it; nothing leaves the machine.
//
// A row is kept as the command-line tool's input line for it (its fields) and the texts
// the form showed. Every file is made from those lines by the tool's own code in the
// page's WebAssembly, so a download holds the bytes zavcalc-cli writes for the same lines.
'use strict';

window.ZavCalcResults = (() => {
  const $ = (id) => document.getElementById(id);
  const KEY = 'zavcalc-results';
  // Each unit as the tool's input names it and as the form's option says it.
  const UNITS = { feet: ['ft', 'Feet'], metres: ['m', 'Metres'], nauticalMiles: ['nm', 'Naut. Miles'] };
  const CAPTIONS = Object.fromEntries(Object.values(UNITS));
  // The files, by the tool's name for their format: the link's caption and media type.
  const FILES = {
    csv: ['CSV', 'text/csv'],
    geojson: ['GeoJSON', 'application/geo+json'],
    kml: ['KML', 'application/vnd.google-earth.kml+xml'],
    svg: ['plan (SVG)', 'image/svg+xml'],
  };
  const COLUMNS = ['#', 'Result', 'True Brg', 'Distance', 'Zav! Lattitude', 'Zav! Longitude', 'Latitude', 'Longitude'];

  let core = null;
  let separator = '.';
  // {f: the tool's input fields, t: the texts the form showed, d: the decimal separator
  // they were written with, s: true for the start of a visit's 0, 0}
  let rows = [];
  // What Clear took, until Undo or the next result.
  let cleared = null;
  // A conversion since the page loaded: until one, an offset starts from 0, 0.
  let converted = false;
  const urls = {};
  // Whether the storage took the list the last time: if not, the page's own copy is the
  // list until it does.
  let kept = true;

  const section = document.createElement('section');
  section.id = 'Results';
  section.setAttribute('aria-labelledby', 'ResultsTitle');
  section.innerHTML = '<h2 id="ResultsTitle">Results of this visit</h2>'
    + '<p id="ResultsEmpty">None yet: each position and offset you calculate is listed here, kept on this device only.</p>'
    + '<div id="ResultsTable"><table><caption>Every result in the order calculated</caption><thead><tr>'
    + COLUMNS.map((c) => `<th scope="col">${c}</th>`).join('') + '</tr></thead><tbody></tbody></table></div>'
    + '<p class="results-actions"><span id="ResultsFiles">Download: '
    + Object.keys(FILES).map((f) => `<a id="Results-${f}" download hidden>${FILES[f][0]}</a>`).join(' ')
    + '</span><button type="button" id="ResultsClear" class="push">Clear</button>'
    + '<button type="button" id="ResultsUndo" class="push" hidden>Undo</button></p>'
    + '<figure id="ResultsPlan" aria-label="Plan view" hidden></figure>'
    + '<p id="ResultsStatus" role="status"></p><p id="ResultsNote" hidden></p>';

  // The browser may refuse the page its storage, or have no room left: the list then
  // lasts as long as the page, and says so once, quietly.
  function store() {
    try {
      localStorage.setItem(KEY, JSON.stringify(rows));
      kept = true;
    } catch (error) {
      kept = false;
      const note = $('ResultsNote');
      note.textContent = 'This browser does not let the page keep the list: it lasts until the page is closed.';
      note.hidden = false;
    }
  }
  function stored() {
    if (!kept) return rows;
    try {
      const list = JSON.parse(localStorage.getItem(KEY) || '[]');
      return Array.isArray(list) ? list.filter((r) => r && Array.isArray(r.f) && Array.isArray(r.t)) : [];
    } catch (error) {
      return rows;
    }
  }

  // The rows as the tool's input, written with the page's decimal separator: CSV records
  // (a cell quoted where it must be), or tab-separated lines (each field kept whole).
  function input(csv, delimiter) {
    const cell = (text) => (csv && (text === '' || /["\r\n]/.test(text) || text.includes(delimiter))
      ? `"${text.replaceAll('"', '""')}"` : text);
    return rows.map((r) => `${r.f.map((f) => cell(f.split(r.d).join(separator))).join(csv ? delimiter : '\t')}${csv ? '\r\n' : '\n'}`)
      .join('');
  }

  // The file in one format, or null where this build has no writer for it.
  function file(format) {
    // A decimal comma: cells between semicolons, as a spreadsheet there reads them.
    const delimiter = separator === ',' ? ';' : ',';
    const made = format === 'svg' ? core.planView && core.planView(input(false), separator)
      : core.batchOutput(input(format === 'csv', delimiter), format, separator, delimiter);
    return made && made.error === undefined ? made.result : null;
  }

  function cells(r) {
    const f = r.f;
    if (f[0] === 'offset') return [r.s ? '' : 'Offset', f[2], `${f[3]} ${CAPTIONS[f[1]]}`, ...r.t.slice(0, 2),
      r.t.slice(2, 6).join(' '), r.t.slice(6, 10).join(' ')];
    const at = f[1] === 'dms' ? 6 : 5;
    return [r.s ? 'Start of a visit' : 'Position', '', '', ...r.t, f.slice(2, at).join(' '), f.slice(at).join(' ')];
  }

  function render() {
    const body = section.querySelector('tbody');
    body.replaceChildren(...rows.map((r, i) => {
      const tr = document.createElement('tr');
      [String(i + 1), ...cells(r)].forEach((text, c) => {
        const td = document.createElement('td');
        td.textContent = text.trim();
        td.dataset.label = COLUMNS[c];
        tr.append(td);
      });
      return tr;
    }));
    const empty = rows.length === 0;
    $('ResultsEmpty').hidden = !empty;
    for (const id of ['ResultsTable', 'ResultsFiles', 'ResultsClear']) $(id).hidden = empty;
    $('ResultsUndo').hidden = cleared === null;
    const texts = {};
    for (const format of Object.keys(FILES)) {
      const link = $(`Results-${format}`);
      URL.revokeObjectURL(urls[format]);
      const text = texts[format] = empty ? null : file(format);
      link.hidden = text === null;
      urls[format] = text === null ? '' : URL.createObjectURL(new Blob([text], { type: FILES[format][1] }));
      link.href = urls[format];
    }
    // The plan on the page is the plan file's picture.
    const plan = $('ResultsPlan');
    plan.hidden = !texts.svg;
    for (const old of plan.querySelectorAll('svg')) old.remove();
    if (texts.svg) plan.append(document.importNode(new DOMParser().parseFromString(texts.svg, 'image/svg+xml').documentElement, true));
  }

  function say(text) {
    $('ResultsStatus').textContent = text;
  }

  function add(...added) {
    rows = [...stored(), ...added];
    cleared = null;
    store();
    render();
    say(`Row ${rows.length} added to the results list.`);
  }

  // The hemisphere letters as the calculations read them, for the tool, which refuses
  // any other text: a conversion's latitude is north only for "N" and its longitude west
  // only for "W"; an offset's latitude is south only for "S".
  function positionRow(entry, result) {
    const seconds = entry.style === core.DegreesStyle.ddmmss;
    return { f: ['convert', seconds ? 'dms' : 'dm', entry.latDegrees, entry.latMinutes,
      ...(seconds ? [entry.latSeconds] : []), entry.latHemisphere === 'N' ? 'N' : 'S',
      entry.lonDegrees, entry.lonMinutes, ...(seconds ? [entry.lonSeconds] : []),
      entry.lonHemisphere === 'W' ? 'W' : 'E'], t: [result.latitude, result.longitude], d: separator };
  }

  function position(entry, result) {
    converted = true;
    add(positionRow(entry, result));
  }

  function offset(entry, result) {
    const before = [];
    // A page loaded afresh starts its offsets from 0, 0, where the list's last position
    // is another: the list says so with a row of its own, as the tool's lines must.
    if (!converted && stored().some((r) => r.f[0] === 'convert')) {
      const origin = { style: core.DegreesStyle.ddmmmm, latDegrees: '0', latMinutes: '0', latSeconds: '',
        latHemisphere: 'N', lonDegrees: '0', lonMinutes: '0', lonSeconds: '', lonHemisphere: 'E' };
      before.push(Object.assign(positionRow(origin, core.convertPosition(origin, separator).result), { s: true }));
    }
    converted = true;
    const unit = Object.keys(UNITS).find((u) => core.DistanceStyle[u] === entry.unit);
    add(...before, { f: ['offset', UNITS[unit][0], entry.bearing, entry.distance, entry.latHemisphere === 'S' ? 'S' : 'N'],
      t: ['latitude', 'longitude', 'latDegrees', 'latMinutes', 'latSeconds', 'latLetter',
        'lonDegrees', 'lonMinutes', 'lonSeconds', 'lonLetter'].map((k) => result[k]), d: separator });
  }

  function start(module, decimalSeparator) {
    core = module;
    separator = decimalSeparator;
    document.getElementById('stage').after(section);
    rows = stored();
    render();
    // The file's name says when it was taken: zavcalc-YYYYMMDD-HHMM, local time.
    for (const format of Object.keys(FILES)) {
      $(`Results-${format}`).addEventListener('click', (event) => {
        const now = new Date();
        const two = (n) => String(n).padStart(2, '0');
        event.currentTarget.download = `zavcalc-${now.getFullYear()}${two(now.getMonth() + 1)}${two(now.getDate())}`
          + `-${two(now.getHours())}${two(now.getMinutes())}.${format}`;
      });
    }
    $('ResultsClear').addEventListener('click', () => {
      cleared = rows;
      rows = [];
      store();
      render();
      say(`The list was cleared (${cleared.length} rows). Undo brings it back.`);
      $('ResultsUndo').focus();
    });
    $('ResultsUndo').addEventListener('click', () => {
      rows = [...cleared, ...stored()];
      cleared = null;
      store();
      render();
      say(`The list is back (${rows.length} rows).`);
      $('ResultsClear').focus();
    });
    // Another tab of the page changed the list.
    window.addEventListener('storage', (event) => {
      if (event.key !== KEY) return;
      rows = stored();
      render();
    });
  }

  return { start, position, offset };
})();
