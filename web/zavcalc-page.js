// The calculator page's behaviour: the window's handlers over the page that
// generate.py made from the window's design. The arithmetic and every text it shows
// come from calc, compiled to WebAssembly (zavcalc-core.js); nothing is computed here.
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  // Opened from a disk, the page says so instead (index.html's own script).
  if (document.documentElement.dataset.ready === 'disk') return;

  // The program's title, which captions its error boxes.
  const PROGRAM_TITLE = 'Zav_calc';
  // Said when Copy all results leaves out an offset calculated from an earlier position.
  const POSITION_ONLY_NOTE = "Copied the position only: the offset's results are from an earlier position.";
  // What generate.py wrote for this build: the module's file, and the ids of the
  // controls from the window's design, by what they do (its SCRIPT_NAMES; checked
  // against the .ui files there, so none is named here).
  const BUILD = JSON.parse($('zavcalc-build').textContent);
  const NAMES = BUILD.names;

  // Each style's entry fields and each result's field, by calc's name for it: the
  // conversion's, then the offset's, in the order they are shown and copied. Each
  // style's option and each distance unit's, by the name of calc's style.
  const POSITION_ENTRY = NAMES.positionEntry;
  const OFFSET_ENTRY = NAMES.offsetEntry;
  const CONVERSION_RESULTS = NAMES.conversionResults;
  const OFFSET_RESULTS = NAMES.offsetResults;
  const STYLE_OPTIONS = NAMES.styles;
  const UNIT_OPTIONS = NAMES.units;
  const POSITION_ENTRY_FIELDS = Object.values(POSITION_ENTRY).flatMap(Object.values);
  const RESULT_FIELDS = [...Object.values(CONVERSION_RESULTS), ...Object.values(OFFSET_RESULTS)];

  let core = null;
  // The decimal separator for reading and writing numbers: the browser language's.
  let separator = '.';

  // The module's WebAssembly is this build's: named with its version and checked
  // against its hash, as the page's other files are (generate.py writes both in).
  function loadCore() {
    if (typeof createZavCalcCore !== 'function') return Promise.reject(new Error('zavcalc-core.js did not load'));
    const build = BUILD;
    if (!build.wasm) return createZavCalcCore();
    return new Promise((resolve, reject) => {
      createZavCalcCore({
        instantiateWasm(imports, receive) {
          fetch(build.wasm, { integrity: build.wasmIntegrity })
            .then((response) => {
              if (!response.ok) throw new Error(`zavcalc-core.wasm: ${response.status}`);
              return response.arrayBuffer();
            })
            .then((bytes) => WebAssembly.instantiate(bytes, imports))
            .then((made) => receive(made.instance, made.module))
            .catch(reject);
          return {};
        },
      }).then(resolve, reject);
    });
  }

  // The form paints first, as the page wrote it; the handlers start and the module's
  // WebAssembly, the page's largest file, is fetched and compiled once the browser
  // reports that paint (a frame reaches the screen some time after its callbacks). A
  // hidden page has no frames to wait for; an engine that reports no paints, or a
  // report that is slow, gets the frame after the first.
  const painted = new Promise((resolve) => {
    if (document.visibilityState === 'hidden') return resolve();
    requestAnimationFrame(() => setTimeout(() => {
      const shown = () => performance.getEntriesByName('first-contentful-paint').length > 0;
      const reports = typeof PerformanceObserver === 'function' && PerformanceObserver.supportedEntryTypes;
      if (!reports || !reports.includes('paint') || shown()) return resolve();
      new PerformanceObserver(() => shown() && resolve()).observe({ type: 'paint' });
      setTimeout(resolve, 250);
    }, 0));
  });
  const coreReady = painted.then(loadCore).then((module) => {
    core = module;
    separator = core.decimalSeparatorFor(navigator.language || 'en');
    document.documentElement.dataset.separator = separator;
    return module;
  });

  // ---- fields ----------------------------------------------------------------

  // Shows the start of a result that is wider than its field, as the numbers are read
  // from the left; the whole text is one hover away.
  function show(id, text) {
    const field = $(id);
    field.value = text;
    field.scrollLeft = 0;
    if (RESULT_FIELDS.includes(id)) field.title = text;
  }

  function setOpen(ids, open) {
    for (const id of ids) {
      const field = $(id);
      field.disabled = !open;
      field.classList.toggle('greyed', !open);
    }
  }

  // The entries back to 0 and the results empty, but for the offset's two letters,
  // which keep their text.
  function resetFields() {
    for (const id of POSITION_ENTRY_FIELDS) show(id, '0');
    for (const id of Object.values(CONVERSION_RESULTS)) show(id, '');
    for (const id of Object.values(OFFSET_ENTRY)) show(id, '0');
    for (const [name, id] of Object.entries(OFFSET_RESULTS)) {
      if (!name.endsWith('Letter')) show(id, '');
    }
  }

  // Only the chosen style's fields are open.
  function openFieldsOf(style) {
    for (const [name, fields] of Object.entries(POSITION_ENTRY)) setOpen(Object.values(fields), name === style);
  }

  // ---- handlers --------------------------------------------------------------

  function styleClick(style) {
    resetFields();
    openFieldsOf(style);
  }

  // One path for every handler: an error is shown in the error box, and the page goes
  // on as it was before the click.
  async function run(handler) {
    try {
      await coreReady;
    } catch (error) {
      showError(String(error.message || error));
      return;
    }
    const outcome = handler();
    if (outcome && outcome.error !== undefined) showError(outcome.error);
  }

  // The offset's results belong to the reference they were calculated from; a conversion
  // since then leaves them shown, as designed, but they are no longer copied with it.
  let offsetOfShownReference = false;

  // Results a screen reader hears when they appear, each by its field's name.
  function announce(text) {
    $('Announcer').textContent = text;
  }
  function announceResults(ids) {
    announce(ids.map((id) => `${$(id).getAttribute('aria-label')}: ${$(id).value.trim()}`).join('; '));
  }

  function showResults(fields, result) {
    for (const [name, id] of Object.entries(fields)) show(id, result[name]);
    announceResults(Object.values(fields));
  }

  // The list below the form (zavcalc-results.js) keeps every result shown; a fault
  // there never stops the calculator.
  function keep(kind, entry, result) {
    try {
      window.ZavCalcResults[kind](entry, result);
    } catch (error) {
      console.error(error);
    }
  }

  // calc's entry: each field's text by calc's name for it (a style without seconds
  // leaves them empty).
  function entryOf(fields, entry) {
    for (const [name, id] of Object.entries(fields)) entry[name] = $(id).value;
    return entry;
  }

  // The option chosen of a group, by the name of calc's style for it.
  const chosen = (options) => Object.keys(options).find((name) => $(options[name]).checked);

  function calcllbtnClick() {
    const style = chosen(STYLE_OPTIONS);
    const entry = { style: core.DegreesStyle[style], latSeconds: '', lonSeconds: '' };
    entryOf(POSITION_ENTRY[style], entryOf(NAMES.hemispheres, entry));
    const r = core.convertPosition(entry, separator);
    if (r.error !== undefined) return r;
    showResults(CONVERSION_RESULTS, r.result);
    keep('position', entry, r.result);
    offsetOfShownReference = false;
    return r;
  }

  function offcalcBtnClick() {
    const entry = entryOf(OFFSET_ENTRY, { unit: core.DistanceStyle[chosen(UNIT_OPTIONS) || 'none'],
      latHemisphere: $(NAMES.hemispheres.latHemisphere).value });
    const r = core.offsetPosition(entry, separator);
    if (r.error !== undefined) return r;
    showResults(OFFSET_RESULTS, r.result);
    keep('offset', entry, r.result);
    offsetOfShownReference = true;
    return r;
  }

  // A page cannot always close its own window: an installed app's window (and a window
  // the page opened) closes; in a browser tab, Exit ends the run as closing the program
  // would and the calculator starts afresh, with the reference position back at 0, 0.
  function exitClick() {
    window.close();
    setTimeout(() => window.location.reload(), 150);
  }

  // ---- the error box -------------------------------------------------------

  const waitingErrors = [];

  // Long texts (a pasted page, ten thousand digits) keep their start and end with "…"
  // between, so the closing quote and the reason stay in view.
  function shortenedToFit(text, limit) {
    const canvas = shortenedToFit.canvas || (shortenedToFit.canvas = document.createElement('canvas'));
    const context = canvas.getContext('2d');
    // From the longhands: Firefox gives the computed shorthand as "".
    const style = getComputedStyle($('ErrorText'));
    context.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
    const width = (t) => context.measureText(t).width;
    if (width(text) <= limit) return { text, width: width(text) };
    let keep = text.length;
    while (keep > 2) {
      keep = Math.floor(keep * 0.9);
      // Neither cut splits a character written as two UTF-16 units.
      const isLow = (at) => /[\uDC00-\uDFFF]/.test(text.charAt(at));
      let half = Math.floor(keep / 2);
      if (isLow(half)) half -= 1;
      let tail = text.length - (keep - Math.floor(keep / 2));
      if (isLow(tail)) tail += 1;
      const candidate = text.slice(0, half) + '…' + text.slice(tail);
      if (width(candidate) <= limit) return { text: candidate, width: width(candidate) };
    }
    return { text: '…', width: width('…') };
  }

  function presentError(text, chained = false) {
    const box = $('ErrorBox');
    $('ErrorBox-caption').textContent = PROGRAM_TITLE;
    // Three fifths of a desktop's width; most of a phone's.
    const room = Math.max(window.innerWidth * 0.6, Math.min(window.innerWidth - 40, 400));
    const limit = Math.max(120, Math.floor(room) - 80);
    const fitted = shortenedToFit(text, limit);
    $('ErrorText').textContent = fitted.text;
    box.dataset.fullText = text;
    box.style.width = `${Math.max(200, Math.ceil(fitted.width) + 80)}px`;
    openDialog(box, $('ErrorOK'), chained);
  }

  function showError(text) {
    waitingErrors.push(text);
    if (!$('ErrorBox').open) presentError(waitingErrors.shift());
  }

  // A dialog remembers where the focus was when it opened (the first of a run of error
  // boxes shown one after another), and gives it back as it closes. The focus goes back
  // in the same step as the closing: the dialog's 'close' event comes later, as a task
  // of its own, and a user (or a script) may have moved the focus by then, which must
  // not be undone.
  function openDialog(box, first, chained = false) {
    if (!chained) box.returnFocus = document.activeElement;
    box.showModal();
    first.focus();
  }

  function closeDialog(box) {
    if (!box.open) return;
    box.close();
    if (box.id === 'ErrorBox' && waitingErrors.length) {
      presentError(waitingErrors.shift(), true);
      return;
    }
    const target = box.returnFocus;
    box.returnFocus = null;
    if (target && target !== document.body && document.contains(target)) target.focus();
  }

  function wireDialog(box, okButton) {
    okButton.addEventListener('click', () => closeDialog(box));
    box.querySelector('.closebox').addEventListener('click', () => closeDialog(box));
    // Esc closes through the same path; the browser's own close request is not used.
    box.addEventListener('keydown', (event) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      closeDialog(box);
    });
    box.addEventListener('cancel', (event) => {
      event.preventDefault();
      closeDialog(box);
    });
    // A close the page did not make itself (the browser's): give the focus back only
    // while it is nowhere, never taking it from where it has gone since.
    box.addEventListener('close', () => {
      if (box.open) return;
      if (box.id === 'ErrorBox' && waitingErrors.length) {
        presentError(waitingErrors.shift(), true);
        return;
      }
      const target = box.returnFocus;
      box.returnFocus = null;
      const active = document.activeElement;
      if (!target || (active && active !== document.body && !box.contains(active))) return;
      if (document.contains(target)) target.focus();
    });
  }

  // ---- the About box -------------------------------------------------------

  function about1Click() {
    closeMenus();
    openDialog($(NAMES.aboutBox), $(NAMES.aboutOK));
  }

  // ---- menus ---------------------------------------------------------------

  const menuTitles = () => Array.from(document.querySelectorAll('.menutitle'));
  let menuReturnFocus = null;

  // The letter or digit a key stands for in a shortcut: the typed character where it is
  // one, else the key's place on a US keyboard, so that a Mac's Option+H (which types
  // "˙") and a Cyrillic layout still reach Alt+H's menu.
  function shortcutLetter(event) {
    if (/^[a-z0-9]$/i.test(event.key)) return event.key.toUpperCase();
    const place = /^(?:Key|Digit)([A-Z0-9])$/.exec(event.code || '');
    return place ? place[1] : null;
  }

  // Closes any open menu; with `restore`, the focus goes back to where it was before
  // the menus took it, or to the menu's title when the bar was reached by Tab.
  function closeMenus(restore = false) {
    const open = menuTitles().find((t) => t.getAttribute('aria-expanded') === 'true');
    for (const title of menuTitles()) {
      title.setAttribute('aria-expanded', 'false');
      $(title.getAttribute('aria-controls')).hidden = true;
    }
    const back = menuReturnFocus || (open && open.parentElement.contains(document.activeElement) ? open : null);
    if (restore && back) back.focus();
    menuReturnFocus = null;
  }

  function openMenu(title, focusFirst) {
    const active = document.activeElement;
    const keep = menuReturnFocus || (active && !active.closest('.menubar') ? active : null);
    closeMenus();
    menuReturnFocus = keep;
    title.setAttribute('aria-expanded', 'true');
    const menu = $(title.getAttribute('aria-controls'));
    menu.hidden = false;
    if (focusFirst) menu.querySelector('[role=menuitem]').focus();
    else title.focus();
  }

  function wireMenus(actions) {
    // A click on the menus leaves the focus where it was, as in the window.
    document.querySelector('.menubar').addEventListener('pointerdown', (event) => event.preventDefault());
    for (const title of menuTitles()) {
      title.addEventListener('click', () => {
        if (title.getAttribute('aria-expanded') === 'true') closeMenus(true);
        else openMenu(title, false);
      });
      title.addEventListener('mouseenter', () => {
        if (menuTitles().some((t) => t !== title && t.getAttribute('aria-expanded') === 'true')) {
          openMenu(title, false);
        }
      });
    }
    for (const [id, action] of Object.entries(actions)) {
      $(id).addEventListener('click', () => {
        closeMenus(true);
        action();
      });
    }
    document.querySelector('.menubar').addEventListener('keydown', (event) => {
      const titles = menuTitles();
      const open = titles.find((t) => t.getAttribute('aria-expanded') === 'true');
      const current = open || titles.find((t) => t === document.activeElement);
      if (!current) return;
      const at = titles.indexOf(current);
      const items = open ? Array.from($(open.getAttribute('aria-controls')).querySelectorAll('[role=menuitem]')) : [];
      const itemAt = items.indexOf(document.activeElement);
      switch (event.key) {
        case 'Escape':
          closeMenus(true);
          break;
        case 'ArrowRight':
        case 'ArrowLeft': {
          // Along the bar: into the next menu while one is open, else to the next title.
          const step = event.key === 'ArrowRight' ? 1 : titles.length - 1;
          const next = titles[(at + step) % titles.length];
          if (open) openMenu(next, true);
          else next.focus();
          break;
        }
        case 'ArrowDown':
        case 'ArrowUp':
          if (!open) openMenu(current, true);
          else if (items.length) {
            const step = event.key === 'ArrowDown' ? 1 : items.length - 1;
            items[(Math.max(itemAt, event.key === 'ArrowDown' ? -1 : 0) + step) % items.length].focus();
          }
          break;
        case 'Enter':
        case ' ':
          if (itemAt < 0) openMenu(current, true);
          else items[itemAt].click();
          break;
        case 'Tab':
          // Out of a menu, or out of a bar reached by Alt or F10: back where the focus
          // was. A bar reached by Tab is one tab stop; Tab goes on from it.
          if (!open && !menuReturnFocus) return;
          closeMenus(true);
          break;
        default: {
          // An item's underlined letter chooses it.
          const letter = shortcutLetter(event);
          const item = items.find((i) => i.dataset.key && i.dataset.key === letter);
          if (!item) return;
          item.click();
        }
      }
      event.preventDefault();
    });
    document.addEventListener('pointerdown', (event) => {
      if (!event.target.closest('.menubar')) closeMenus();
    });
    // The bar is one tab stop, at the title last visited.
    document.querySelector('.menubar').addEventListener('focusin', (event) => {
      if (!event.target.classList.contains('menutitle')) return;
      for (const title of menuTitles()) title.tabIndex = title === event.target ? 0 : -1;
    });
  }

  // Alt+letter opens a menu by its underlined letter; F10 goes to the menu bar.
  function menuShortcut(event) {
    if (event.key === 'F10' && !event.altKey && !event.ctrlKey && !event.shiftKey) {
      if (!document.activeElement.closest('.menubar')) menuReturnFocus = document.activeElement;
      menuTitles()[0].focus();
      event.preventDefault();
      return;
    }
    if (!event.altKey || event.ctrlKey || event.metaKey) return;
    const title = menuTitles().find((t) => t.getAttribute('aria-keyshortcuts') === `Alt+${shortcutLetter(event)}`);
    if (title) {
      openMenu(title, true);
      event.preventDefault();
    }
  }

  // ---- hemisphere pickers ------------------------------------------------------

  // An editable drop-down list: the typed text is what the calculations read. The
  // arrow keys step through the items as the window's pickers do; Alt+Down or F4 (or
  // the arrow button) opens the list.
  function wirePicker(input) {
    const list = $(input.getAttribute('aria-controls'));
    const options = Array.from(list.querySelectorAll('[role=option]'));
    const items = options.map((o) => o.textContent);
    let highlighted = -1;

    const isOpen = () => !list.hidden;
    function highlight(at) {
      highlighted = at;
      options.forEach((o, i) => {
        o.setAttribute('aria-selected', String(i === at));
        o.id = `${input.id}-item${i}`;
      });
      if (at >= 0) input.setAttribute('aria-activedescendant', options[at].id);
      else input.removeAttribute('aria-activedescendant');
    }
    function open() {
      list.hidden = false;
      input.setAttribute('aria-expanded', 'true');
      highlight(items.indexOf(input.value));
    }
    function close() {
      list.hidden = true;
      input.setAttribute('aria-expanded', 'false');
      highlight(-1);
    }
    function choose(at) {
      input.value = items[at];
      close();
    }

    input.addEventListener('keydown', (event) => {
      const down = event.key === 'ArrowDown';
      const up = event.key === 'ArrowUp';
      if ((down && event.altKey) || event.key === 'F4') {
        if (isOpen()) close(); else open();
      } else if (isOpen() && (down || up)) {
        const step = down ? 1 : items.length - 1;
        highlight((Math.max(highlighted, down ? -1 : 0) + step) % items.length);
      } else if (isOpen() && event.key === 'Enter') {
        if (highlighted >= 0) choose(highlighted); else close();
      } else if (isOpen() && event.key === 'Escape') {
        close();
      } else if (event.key === 'Enter') {
        complete();
      } else if ((down || up) && !event.altKey) {
        const at = items.indexOf(input.value);
        const next = at < 0 ? 0 : Math.min(items.length - 1, Math.max(0, at + (down ? 1 : -1)));
        input.value = items[next];
        input.select();
      } else {
        return;
      }
      event.preventDefault();
    });
    // A text that is an item but for its case becomes the item when the picker is left
    // or Enter is pressed, as in the window: "n" is N.
    function complete() {
      const at = items.findIndex((item) => item.toLowerCase() === input.value.toLowerCase());
      if (at >= 0) input.value = items[at];
    }
    input.addEventListener('blur', () => {
      complete();
      setTimeout(close, 0);
    });
    input.parentElement.querySelector('.arrow').addEventListener('pointerdown', (event) => {
      event.preventDefault();
      input.focus();
      if (isOpen()) close(); else open();
    });
    // Pressing an item keeps the focus in the field; the item is chosen by its click,
    // as a tap's click would otherwise land on what the closed list uncovers.
    options.forEach((option, i) => {
      option.addEventListener('pointerdown', (event) => event.preventDefault());
      option.addEventListener('click', () => choose(i));
    });
  }

  // ---- copy all results --------------------------------------------------------

  // The results in the tool's lines: the conversion's two texts, then the offset's
  // ten, tab-separated, each line only when it was shown.
  function allResultsText() {
    const texts = (ids) => ids.map((id) => $(id).value);
    const shown = (id) => $(id).value.trim() !== '';
    let lines = '';
    if (Object.values(CONVERSION_RESULTS).some(shown)) lines += `${texts(Object.values(CONVERSION_RESULTS)).join('\t')}\n`;
    // The two letter fields keep their text across a reset: the offset is judged by the
    // simulator coordinates.
    // An offset from an earlier reference is left out.
    const offset = shown(OFFSET_RESULTS.latitude) || shown(OFFSET_RESULTS.longitude);
    if (offset && offsetOfShownReference) lines += `${texts(Object.values(OFFSET_RESULTS)).join('\t')}\n`;
    return { lines, offsetLeftOut: offset && !offsetOfShownReference };
  }

  async function copyText(text) {
    try {
      await navigator.clipboard.writeText(text);
      return true;
    } catch (error) {
      showError(`The results could not be copied: ${error.message || error}`);
      return false;
    }
  }

  async function copyAllResults() {
    const { lines, offsetLeftOut } = allResultsText();
    if (!lines) return;
    if (await copyText(lines) && offsetLeftOut) announce(POSITION_ONLY_NOTE);
  }

  // The result fields' own menu: the usual Copy and Select All, and Copy all results.
  let popup = null;
  function closePopup() {
    if (popup) popup.remove();
    popup = null;
  }

  function showFieldMenu(field, x, y) {
    closePopup();
    popup = document.createElement('div');
    popup.className = 'menu popup';
    popup.setAttribute('role', 'menu');
    popup.setAttribute('aria-label', 'Result field');
    popup.id = 'FieldMenu';
    const entries = [
      ['Copy', () => copyText(field.value.substring(field.selectionStart, field.selectionEnd)),
        field.selectionStart !== field.selectionEnd],
      ['Select All', () => field.select(), field.value !== ''],
      ['Copy all results', copyAllResults, allResultsText().lines !== ''],
    ];
    for (const [caption, action, enabled] of entries) {
      const item = document.createElement('button');
      item.type = 'button';
      item.className = 'menuitem';
      item.setAttribute('role', 'menuitem');
      item.tabIndex = -1;
      item.textContent = caption;
      item.disabled = !enabled;
      item.addEventListener('click', () => {
        closePopup();
        field.focus();
        action();
      });
      popup.append(item);
    }
    popup.addEventListener('keydown', (event) => {
      const items = Array.from(popup.querySelectorAll('.menuitem:not(:disabled)'));
      const at = items.indexOf(document.activeElement);
      if (event.key === 'Escape') {
        closePopup();
        field.focus();
      } else if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
        const step = event.key === 'ArrowDown' ? 1 : items.length - 1;
        items[(Math.max(at, event.key === 'ArrowDown' ? -1 : 0) + step) % items.length].focus();
      } else {
        return;
      }
      event.preventDefault();
    });
    popup.style.left = `${x}px`;
    popup.style.top = `${y}px`;
    document.body.append(popup);
    const first = popup.querySelector('.menuitem:not(:disabled)');
    if (first) first.focus();
  }

  // ---- paste -------------------------------------------------------------------

  // A whole position pasted into a position field, or a bearing and distance pasted
  // into either offset field, fills the fields through calc's paste reader; anything
  // else goes into the one field, as typed text would.
  function pasteInto(field, text) {
    // Longer than the reader reads: not a position, and kept out of the module's memory,
    // which never shrinks. (A code point is one or two UTF-16 units.)
    if (!core || text.length > 2 * core.longestPastedText
      || (text.length > core.longestPastedText && [...text].length > core.longestPastedText)) return false;
    if (POSITION_ENTRY_FIELDS.includes(field.id)) {
      const p = core.readPastedPosition(text, separator);
      if (!p) return false;
      fillPosition(p, field);
      return true;
    }
    const o = core.readPastedOffset(text, separator);
    if (!o) return false;
    fillOffset(o);
    return true;
  }

  function selectOption(id) {
    const option = $(id);
    if (option.checked) return;
    option.checked = true;
    option.dispatchEvent(new Event('change', { bubbles: true }));
  }

  // As the user would: the style first (whose handler resets the fields when it is not
  // the one selected), then each field and picker. Nothing is calculated.
  function fillPosition(p, pastedInto) {
    const style = Object.keys(STYLE_OPTIONS).find((name) => core.DegreesStyle[name] === p.style);
    selectOption(STYLE_OPTIONS[style]);
    for (const [name, id] of Object.entries(POSITION_ENTRY[style])) show(id, p[name]);
    for (const [name, id] of Object.entries(NAMES.hemispheres)) $(id).value = p[name];
    // The field pasted into is greyed when the text was in the other style.
    if (pastedInto.disabled) $(POSITION_ENTRY[style].latDegrees).focus();
  }

  function fillOffset(o) {
    for (const [name, id] of Object.entries(OFFSET_ENTRY)) show(id, o[name]);
    const unit = Object.keys(UNIT_OPTIONS).find((n) => core.DistanceStyle[n] === o.unit);
    if (unit) selectOption(UNIT_OPTIONS[unit]);
  }

  // ---- start-up ----------------------------------------------------------------

  function start() {
    const buttons = NAMES.buttons;
    wireMenus({ [NAMES.actions.exit]: exitClick, [NAMES.actions.about]: () => about1Click() });
    document.addEventListener('keydown', menuShortcut);
    $(buttons.exit).addEventListener('click', exitClick);
    $(buttons.convert).addEventListener('click', () => run(calcllbtnClick));
    $(buttons.offset).addEventListener('click', () => run(offcalcBtnClick));
    $(buttons.reset).addEventListener('click', resetFields);
    // 'change' comes only when an option becomes selected, as the handlers want.
    for (const [style, id] of Object.entries(STYLE_OPTIONS)) $(id).addEventListener('change', () => styleClick(style));
    for (const id of Object.values(NAMES.hemispheres)) wirePicker($(id));
    wireDialog($('ErrorBox'), $('ErrorOK'));
    wireDialog($(NAMES.aboutBox), $(NAMES.aboutOK));
    $('ErrorBox').addEventListener('keydown', (event) => {
      // Ctrl+C copies the message whole, even when the box shows it shortened.
      if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === 'c') {
        navigator.clipboard.writeText($('ErrorBox').dataset.fullText || '').catch(() => {});
        event.preventDefault();
      }
    });

    for (const id of [...POSITION_ENTRY_FIELDS, ...Object.values(OFFSET_ENTRY)]) {
      $(id).addEventListener('paste', (event) => {
        const text = event.clipboardData ? event.clipboardData.getData('text/plain') : '';
        if (pasteInto(event.target, text)) event.preventDefault();
      });
    }
    for (const id of RESULT_FIELDS) {
      $(id).addEventListener('contextmenu', (event) => {
        event.preventDefault();
        showFieldMenu(event.target, event.clientX, event.clientY);
      });
    }
    document.addEventListener('pointerdown', (event) => {
      if (popup && !popup.contains(event.target)) closePopup();
    });
    // The finger layout's own button (a touch screen has no keys for it).
    $('copyall_btn').addEventListener('click', copyAllResults);
    // Ctrl+Shift+C (Cmd+Shift+C on a Mac) copies every result, wherever the focus is.
    document.addEventListener('keydown', (event) => {
      if ((event.ctrlKey || event.metaKey) && event.shiftKey && !event.altKey && event.code === 'KeyC') {
        event.preventDefault();
        copyAllResults();
      }
    });

    // The window first shows in the DD MM.MM style with its start texts.
    $(STYLE_OPTIONS.ddmmmm).checked = true;
    styleClick('ddmmmm');

    coreReady.then(() => {
      keep('start', core, separator);
      document.documentElement.dataset.ready = 'true';
    }, (error) => {
      document.documentElement.dataset.ready = 'failed';
      console.error(error);
    });

    // The one-file page has no service worker to register.
    if ('serviceWorker' in navigator && window.isSecureContext && !document.documentElement.dataset.oneFile) {
      navigator.serviceWorker.register('sw.js').catch((error) => console.warn('service worker:', error));
    }
  }

  painted.then(start);
})();
