// The page's cases as data, for the checks that run in every browser engine: the known
// answers (testing/known_answers.tsv), the fields a command fills, and the texts a
// user is shown.
import { readFileSync } from 'node:fs';

export const CONVERT_RESULTS = ['zavlat1', 'zavlon1'];
// The tool's order: each coordinate's letter after its seconds.
export const OFFSET_RESULTS = ['zav_off_lat', 'zav_off_long', 'GoutLatd', 'GoutLatm', 'GoutLats', 'GoutLatns',
  'GoutLond', 'GoutLonm', 'GoutLons', 'GoutLonew'];
export const ENTRY_FIELDS = ['latd1', 'latm1', 'lats', 'lond1', 'lonm1', 'lons', 'latd2', 'latm2', 'lond2', 'lonm2',
  'off_brg', 'off_dist'];
// What Reset and a style change empty: every result but the two letter fields.
export const CLEARED_RESULTS = ['zavlat1', 'zavlon1', 'zav_off_lat', 'zav_off_long', 'GoutLatd', 'GoutLatm', 'GoutLats',
  'GoutLond', 'GoutLonm', 'GoutLons'];

// The error box's text: a full stop after a last character that sorts above ".".
export function errorBoxText(message) {
  const bytes = Buffer.from(message, 'utf8');
  return bytes.length && bytes[bytes.length - 1] > 0x2e ? `${message}.` : message;
}

export function knownAnswers(file) {
  return readFileSync(file, 'utf8').split('\n').map((text, i) => ({ text, line: i + 1 }))
    .filter(({ text }) => text !== '' && !text.startsWith('#'))
    .map(({ text, line }) => {
      const fields = text.split('\t');
      const arrow = fields.indexOf('=>');
      const expected = fields.slice(arrow + 1);
      const error = expected.length === 1 && expected[0].startsWith('ERROR: ') ? expected[0].slice(7) : null;
      return { line, name: fields[0], command: fields.slice(1, arrow), expected, error };
    });
}

// What a user does for one command: the option to choose, the fields to fill in order
// (pickers included), the button to press, and the fields that show the results.
export function commandPlan(command) {
  if (command[0] === 'convert') {
    const dms = command[1] === 'dms';
    const f = command.slice(2);
    return {
      option: dms ? 'ddmmss' : 'ddmmmm',
      fields: dms
        ? [['latd1', f[0]], ['latm1', f[1]], ['lats', f[2]], ['Lat_pickBox', f[3]],
          ['lond1', f[4]], ['lonm1', f[5]], ['lons', f[6]], ['Lon_pickBox', f[7]]]
        : [['latd2', f[0]], ['latm2', f[1]], ['Lat_pickBox', f[2]],
          ['lond2', f[3]], ['lonm2', f[4]], ['Lon_pickBox', f[5]]],
      button: 'Calcllbtn',
      results: CONVERT_RESULTS,
    };
  }
  return {
    option: { ft: 'Feet_btn', m: 'Metres_btn', nm: 'Miles_btn' }[command[1]],
    // The offset reads the latitude picker's text.
    fields: [['off_brg', command[2]], ['off_dist', command[3]], ['Lat_pickBox', command[4]]],
    button: 'offcalc_btn',
    results: OFFSET_RESULTS,
  };
}

// The Tab key's stops in the window's designed order: the .ui file's tab stops, less
// what the window skips (greyed fields, fields that take the focus only by a click,
// and in an option group every option but the selected one, or the first while none
// is). `state` gives each stop's { disabled, radio, checked, group } on the page.
export function tabStops(uiText) {
  const stops = [...uiText.matchAll(/<tabstop>(\w+)<\/tabstop>/g)].map((m) => m[1]);
  const clickOnly = [...uiText.matchAll(/<widget class="\w+" name="(\w+)">(?:(?!<widget)[\s\S])*?<enum>Qt::ClickFocus<\/enum>/g)]
    .map((m) => m[1]);
  return { stops, clickOnly };
}

export function expectedTabOrder({ stops, clickOnly }, state) {
  const groupHasChecked = (group) => stops.some((id) => state[id].group === group && state[id].checked);
  const firstOf = (group) => stops.find((id) => state[id].group === group);
  return stops.filter((id) => !state[id].disabled && !clickOnly.includes(id) &&
    (!state[id].radio || state[id].checked || (!groupHasChecked(state[id].group) && firstOf(state[id].group) === id)));
}

// The texts a command types into the pickers that the pickers make their items (a
// hemisphere letter in lower case): the tool reads them as typed, the page's pickers
// complete them as they are left or Enter is pressed.
export const PICKER_ITEMS = ['N', 'S', 'E', 'W'];
export const completedLetters = (command) => command.filter((f) => f.length === 1 && f !== f.toUpperCase()
  && PICKER_ITEMS.includes(f.toUpperCase()));
