// The calculator page's behaviour: the window's handlers over the page that
// generate.py made from the window's design. The arithmetic and every text it shows
// come from calc, compiled to WebAssembly (zavcalc-core.js); nothing is computed here.
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);

  // The program's title, which captions its error boxes.
  const PROGRAM_TITLE = 'Zav_calc';
  const DESIGN_WIDTH = 636;

  // The fields each style opens; reset in the window's order.
  const SECONDS_FIELDS = ['lond1', 'latm1', 'lonm1', 'latd1', 'lons', 'lats'];
  const MINUTES_FIELDS = ['lond2', 'latm2', 'lonm2', 'latd2'];
  const POSITION_ENTRY_FIELDS = ['latd1', 'latm1', 'lats', 'lond1', 'lonm1', 'lons',
    'latd2', 'latm2', 'lond2', 'lonm2'];
  const OFFSET_ENTRY_FIELDS = ['off_brg', 'off_dist'];
  // In the order they are copied.
  const RESULT_FIELDS = ['zavlat1', 'zavlon1', 'zav_off_lat', 'zav_off_long', 'GoutLatd',
    'GoutLatm', 'GoutLats', 'GoutLatns', 'GoutLond', 'GoutLonm', 'GoutLons', 'GoutLonew'];
  // The distance units in the order calc numbers them (none is 0).
  const UNIT_OPTIONS = ['Feet_btn', 'Metres_btn', 'Miles_btn'];

  let core = null;
  // The decimal separator for reading and writing numbers: the browser language's.
  let separator = '.';

  const coreReady = (typeof createZavCalcCore === 'function'
    ? createZavCalcCore()
    : Promise.reject(new Error('zavcalc-core.js did not load'))).then((module) => {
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

  function resetFields() {
    for (const id of ['latm1', 'lonm1', 'lond1', 'latd1', 'latd2', 'lond2', 'lonm2', 'latm2', 'lats', 'lons']) {
      show(id, '0');
    }
    show('zavlat1', '');
    show('zavlon1', '');
    show('off_brg', '0');
    show('off_dist', '0');
    for (const id of ['zav_off_lat', 'zav_off_long', 'GoutLatd', 'GoutLond', 'GoutLatm',
      'GoutLonm', 'GoutLats', 'GoutLons']) {
      show(id, '');
    }
  }

  function openSecondsFields() {
    setOpen(MINUTES_FIELDS, false);
    setOpen(SECONDS_FIELDS, true);
  }

  function openMinutesFields() {
    setOpen(MINUTES_FIELDS, true);
    setOpen(SECONDS_FIELDS, false);
  }

  // ---- handlers --------------------------------------------------------------

  function ddmmssClick() {
    resetFields();
    openSecondsFields();
  }

  function ddmmmmClick() {
    resetFields();
    openMinutesFields();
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

  function calcllbtnClick() {
    const seconds = $('ddmmss').checked;
    const v = (id) => $(id).value;
    const r = seconds
      ? core.convertPosition(true, v('latd1'), v('latm1'), v('lats'), v('Lat_pickBox'),
        v('lond1'), v('lonm1'), v('lons'), v('Lon_pickBox'), separator)
      : core.convertPosition(false, v('latd2'), v('latm2'), '', v('Lat_pickBox'),
        v('lond2'), v('lonm2'), '', v('Lon_pickBox'), separator);
    if (r.error !== undefined) return r;
    show('zavlat1', r.texts[0]);
    show('zavlon1', r.texts[1]);
    return r;
  }

  function selectedUnit() {
    const at = UNIT_OPTIONS.findIndex((id) => $(id).checked);
    return at + 1; // 0: none selected
  }

  function offcalcBtnClick() {
    const r = core.offsetPosition(selectedUnit(), $('off_brg').value, $('off_dist').value,
      $('Lat_pickBox').value, separator);
    if (r.error !== undefined) return r;
    // The ten texts in the order the window fills them.
    const order = ['zav_off_lat', 'zav_off_long', 'GoutLatd', 'GoutLatm', 'GoutLats',
      'GoutLond', 'GoutLonm', 'GoutLons', 'GoutLatns', 'GoutLonew'];
    order.forEach((id, i) => show(id, r.texts[i]));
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
    context.font = getComputedStyle($('ErrorText')).font;
    const width = (t) => context.measureText(t).width;
    if (width(text) <= limit) return { text, width: width(text) };
    let keep = text.length;
    while (keep > 2) {
      keep = Math.floor(keep * 0.9);
      const half = Math.floor(keep / 2);
      const candidate = text.slice(0, half) + '…' + text.slice(text.length - (keep - half));
      if (width(candidate) <= limit) return { text: candidate, width: width(candidate) };
    }
    return { text: '…', width: width('…') };
  }

  function presentError(text, chained = false) {
    const box = $('ErrorBox');
    $('ErrorBox-caption').textContent = PROGRAM_TITLE;
    const limit = Math.max(120, Math.floor(window.innerWidth * 0.6) - 80);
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
    openDialog($('TAboutBox'), $('AboutBox-OKButton'));
  }

  // ---- menus ---------------------------------------------------------------

  const menuTitles = () => Array.from(document.querySelectorAll('.menutitle'));
  let menuReturnFocus = null;

  function closeMenus(restore = false) {
    for (const title of menuTitles()) {
      title.setAttribute('aria-expanded', 'false');
      $(title.getAttribute('aria-controls')).hidden = true;
    }
    if (restore && menuReturnFocus) menuReturnFocus.focus();
    menuReturnFocus = null;
  }

  function openMenu(title, focusFirst) {
    if (!menuTitles().some((t) => t.getAttribute('aria-expanded') === 'true')) {
      menuReturnFocus = document.activeElement;
    }
    const keep = menuReturnFocus;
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
          const step = event.key === 'ArrowRight' ? 1 : titles.length - 1;
          openMenu(titles[(at + step) % titles.length], Boolean(open));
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
          closeMenus(true);
          break;
        default: {
          // An item's underlined letter chooses it.
          const item = items.find((i) => i.dataset.key && i.dataset.key === event.key.toUpperCase());
          if (!item) return;
          item.click();
        }
      }
      event.preventDefault();
    });
    document.addEventListener('pointerdown', (event) => {
      if (!event.target.closest('.menubar')) closeMenus();
    });
  }

  // Alt+letter opens a menu by its underlined letter; F10 goes to the menu bar.
  function menuShortcut(event) {
    if (event.key === 'F10' && !event.altKey && !event.ctrlKey && !event.shiftKey) {
      menuReturnFocus = document.activeElement;
      menuTitles()[0].focus();
      event.preventDefault();
      return;
    }
    if (!event.altKey || event.ctrlKey || event.metaKey) return;
    const title = menuTitles().find((t) => t.getAttribute('aria-keyshortcuts') === `Alt+${event.key.toUpperCase()}`);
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
    input.addEventListener('blur', () => setTimeout(close, 0));
    input.parentElement.querySelector('.arrow').addEventListener('pointerdown', (event) => {
      event.preventDefault();
      input.focus();
      if (isOpen()) close(); else open();
    });
    options.forEach((option, i) => option.addEventListener('pointerdown', (event) => {
      event.preventDefault();
      choose(i);
    }));
  }

  // ---- copy all results --------------------------------------------------------

  // The results in the tool's lines: the conversion's two texts, then the offset's
  // ten, tab-separated, each line only when it was shown.
  function allResultsText() {
    const texts = (ids) => ids.map((id) => $(id).value);
    const shown = (id) => $(id).value.trim() !== '';
    let lines = '';
    if (shown('zavlat1') || shown('zavlon1')) lines += `${texts(RESULT_FIELDS.slice(0, 2)).join('\t')}\n`;
    // The two letter fields keep their text across a reset: the offset is judged by the
    // simulator coordinates.
    if (shown('zav_off_lat') || shown('zav_off_long')) lines += `${texts(RESULT_FIELDS.slice(2)).join('\t')}\n`;
    return lines;
  }

  async function copyAllResults() {
    const lines = allResultsText();
    if (!lines) return;
    try {
      await navigator.clipboard.writeText(lines);
    } catch (error) {
      showError(`The results could not be copied: ${error.message || error}`);
    }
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
      ['Copy', async () => {
        const selected = field.value.substring(field.selectionStart, field.selectionEnd);
        await navigator.clipboard.writeText(selected);
      }, field.selectionStart !== field.selectionEnd],
      ['Select All', () => field.select(), field.value !== ''],
      ['Copy all results', copyAllResults, allResultsText() !== ''],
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
    if (!core) return false;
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
    const seconds = p.seconds;
    selectOption(seconds ? 'ddmmss' : 'ddmmmm');
    if (seconds) {
      show('latd1', p.latDegrees); show('latm1', p.latMinutes); show('lats', p.latSeconds);
      show('lond1', p.lonDegrees); show('lonm1', p.lonMinutes); show('lons', p.lonSeconds);
    } else {
      show('latd2', p.latDegrees); show('latm2', p.latMinutes);
      show('lond2', p.lonDegrees); show('lonm2', p.lonMinutes);
    }
    $('Lat_pickBox').value = p.latHemisphere;
    $('Lon_pickBox').value = p.lonHemisphere;
    // The field pasted into is greyed when the text was in the other style.
    if (pastedInto.disabled) $(seconds ? 'latd1' : 'latd2').focus();
  }

  function fillOffset(o) {
    show('off_brg', o.bearing);
    show('off_dist', o.distance);
    if (o.unit > 0) selectOption(UNIT_OPTIONS[o.unit - 1]);
  }

  // ---- the form's size ---------------------------------------------------------

  // On a screen narrower than the form, the whole form scales down to the width.
  function fitToWidth() {
    const form = $('TForm1');
    const scale = Math.min(1, document.documentElement.clientWidth / DESIGN_WIDTH);
    form.style.transform = scale < 1 ? `scale(${scale})` : '';
    $('stage').style.height = `${form.offsetHeight * scale}px`;
  }

  // ---- start-up ----------------------------------------------------------------

  function start() {
    wireMenus({ Exit1: exitClick, About1: () => about1Click() });
    document.addEventListener('keydown', menuShortcut);
    $('Button1').addEventListener('click', exitClick);
    $('Calcllbtn').addEventListener('click', () => run(calcllbtnClick));
    $('offcalc_btn').addEventListener('click', () => run(offcalcBtnClick));
    $('Reset_btn').addEventListener('click', resetFields);
    // 'change' comes only when an option becomes selected, as the handlers want.
    $('ddmmss').addEventListener('change', ddmmssClick);
    $('ddmmmm').addEventListener('change', ddmmmmClick);
    wirePicker($('Lat_pickBox'));
    wirePicker($('Lon_pickBox'));
    wireDialog($('ErrorBox'), $('ErrorOK'));
    wireDialog($('TAboutBox'), $('AboutBox-OKButton'));
    $('ErrorBox').addEventListener('keydown', (event) => {
      // Ctrl+C copies the message whole, even when the box shows it shortened.
      if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === 'c') {
        navigator.clipboard.writeText($('ErrorBox').dataset.fullText || '').catch(() => {});
        event.preventDefault();
      }
    });

    for (const id of [...POSITION_ENTRY_FIELDS, ...OFFSET_ENTRY_FIELDS]) {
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
    // Ctrl+Shift+C (Cmd+Shift+C on a Mac) copies every result, wherever the focus is.
    document.addEventListener('keydown', (event) => {
      if ((event.ctrlKey || event.metaKey) && event.shiftKey && !event.altKey && event.code === 'KeyC') {
        event.preventDefault();
        copyAllResults();
      }
    });

    // The window first shows in the DD MM.MM style with its start texts.
    openMinutesFields();
    $('ddmmmm').checked = true;
    ddmmmmClick();

    window.addEventListener('resize', fitToWidth);
    fitToWidth();
    coreReady.then(() => {
      document.documentElement.dataset.ready = 'true';
    }, (error) => {
      document.documentElement.dataset.ready = 'failed';
      console.error(error);
    });

    if ('serviceWorker' in navigator && window.isSecureContext) {
      navigator.serviceWorker.register('sw.js').catch((error) => console.warn('service worker:', error));
    }
  }

  start();
})();
