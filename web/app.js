'use strict';
// The page: text in and out as UTF-8 bytes through the Caesar class, the
// shifts ranked as the text changes, and the ranking and files each handed
// to a worker so the page stays live.

const INT_MIN = -2147483648;
const INT_MAX = 2147483647;

// The most of the result shown on the page, in UTF-16 units: laying out
// megabytes of text takes the browser seconds on every change. Copy and
// Download take the whole result.
const RESULT_SHOWN = 50000;
// What the ranking reads of a text, in bytes, as the command does.
const RANKED_BYTES = 64 * 1024;
// The most of each candidate's deciphered text shown in the list, in bytes,
// as the command's --candidates shows it.
const PREVIEW_BYTES = 60;
// A text longer than this, in UTF-16 units, is kept in parts of about this
// size, and the box holds one part at a time: in a box holding megabytes,
// the browser takes longer than a tenth of a second over every key.
const PART_SIZE = 256 * 1024;
// Milliseconds without typing before the shifts are ranked again.
const RANK_DELAY = 150;
// Milliseconds without a change of shift or direction before a file is
// processed again with the new ones.
const REDO_DELAY = 400;

const byId = (id) => document.getElementById(id);
const ui = {
  text: byId('text'),
  shift: byId('shift'),
  shiftError: byId('shift-error'),
  decode: byId('decode'),
  result: byId('result'),
  resultNote: byId('result-note'),
  copy: byId('copy'),
  saveResult: byId('save-result'),
  copyStatus: byId('copy-status'),
  breakButton: byId('break'),
  breakStatus: byId('break-status'),
  breakResults: byId('break-results'),
  language: byId('language'),
  crib: byId('crib'),
  eachLine: byId('each-line'),
  judgement: byId('break-judgement'),
  candidates: byId('candidates'),
  chart: byId('chart'),
  drop: byId('drop'),
  file: byId('file'),
  fileProgress: byId('file-progress'),
  fileStatus: byId('file-status'),
  download: byId('download'),
};

const encoder = new TextEncoder();
const decoder = new TextDecoder();

// The shift as the command reads it: an optional sign and decimal digits,
// within the range of int; null for anything else.
function readShift() {
  const text = ui.shift.value.trim();
  if (!/^[+-]?\d+$/.test(text)) return null;
  const value = Number(text);
  return value >= INT_MIN && value <= INT_MAX ? value : null;
}

function showShiftError(shift) {
  const message = shift === null ? 'The shift must be a whole number from -2147483648 to 2147483647.' : '';
  ui.shiftError.textContent = message;
  ui.shift.setAttribute('aria-invalid', String(shift === null));
}

// The shift 0..25 that deciphers what the settings encipher, as the
// candidates count: encoding by s is decoding by -s.
function decipheringShift(shift, decode) {
  const reduced = (decode ? shift : -shift) % 26;
  return reduced < 0 ? reduced + 26 : reduced;
}

function formatBytes(count) {
  if (count < 1000) return `${count} bytes`;
  if (count < 1e6) return `${(count / 1e3).toFixed(1)} kB`;
  if (count < 1e9) return `${(count / 1e6).toFixed(1)} MB`;
  return `${(count / 1e9).toFixed(2)} GB`;
}

function percent(fraction) {
  return fraction > 0 && fraction < 0.0005 ? '<0.1%' : `${(fraction * 100).toFixed(1)}%`;
}

// The start of a text, at least `count` UTF-16 units where it has them and
// never ending inside a surrogate pair. Each unit is at least one byte of
// UTF-8, so the first `count` bytes of the whole text are in it.
function head(text, count) {
  if (text.length <= count) return text;
  const last = text.charCodeAt(count - 1);
  return text.slice(0, last >= 0xd800 && last < 0xdc00 ? count + 1 : count);
}

// Cuts a long text into parts of about PART_SIZE, each ending at a line end
// where one is near, and never inside a surrogate pair.
function cutIntoParts(text) {
  const parts = [];
  let from = 0;
  while (text.length - from > PART_SIZE) {
    let to = from + PART_SIZE;
    const line = text.lastIndexOf('\n', to - 1);
    if (line >= to - 4096) to = line + 1;
    else if (/[\ud800-\udbff]/.test(text[to - 1])) to++;
    parts.push(text.slice(from, to));
    from = to;
  }
  parts.push(text.slice(from));
  return parts;
}

// The text of the box. A long one lives here in parts, and the box holds
// the part being read or edited: ranking, result, copy and download see the
// whole text.
const sourceText = {
  parts: null, // null while the box holds the whole text
  current: 0,

  // The start of the whole text, at least `count` units where it has them.
  head(count) {
    if (!this.parts) return head(ui.text.value, count);
    let start = '';
    for (const part of this.parts) {
      if (start.length >= count) break;
      start += part;
    }
    return head(start, count);
  },

  length() {
    return this.parts ? this.parts.reduce((sum, part) => sum + part.length, 0) : ui.text.value.length;
  },

  blob() {
    return new Blob(this.parts || [ui.text.value]);
  },

  // After every change in the box: a text grown long is cut into parts, a
  // part grown long is cut again, and the box shows the part with the caret.
  update() {
    const value = ui.text.value;
    if (!this.parts && value.length <= PART_SIZE) return;
    if (!this.parts) {
      this.parts = [value];
      this.current = 0;
    }
    this.parts[this.current] = value;
    if (value.length > 2 * PART_SIZE || (this.parts.length === 1 && value.length > PART_SIZE)) {
      const caret = ui.text.selectionStart;
      const pieces = cutIntoParts(value);
      let before = 0;
      let at = 0;
      while (at < pieces.length - 1 && before + pieces[at].length < caret) before += pieces[at++].length;
      this.parts.splice(this.current, 1, ...pieces);
      this.show(this.current + at, caret - before);
    } else if (this.parts.length === 1) {
      this.parts = null;
    }
    this.describe();
  },

  show(index, caret = 0) {
    this.current = index;
    ui.text.value = this.parts[index];
    ui.text.setSelectionRange(caret, caret);
  },

  move(step) {
    this.show(Math.min(Math.max(this.current + step, 0), this.parts.length - 1));
    ui.text.scrollTop = 0;
    ui.text.focus();
    this.describe();
  },

  clear() {
    this.parts = null;
    ui.text.value = '';
    this.describe();
  },

  describe() {
    const parts = byId('text-parts');
    parts.hidden = !this.parts;
    if (!this.parts) return;
    byId('text-parts-note').textContent = `The text is long (${this.length().toLocaleString('en')} ` +
      `characters), so the box holds one part of it at a time, and typing stays quick: part ` +
      `${this.current + 1} of ${this.parts.length}. Everything else on the page takes the whole text.`;
    byId('previous-part').disabled = this.current === 0;
    byId('next-part').disabled = this.current === this.parts.length - 1;
  },
};

// Sends a Blob to the user's downloads under `name`.
function offerDownload(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
  // The download has its own reference once started.
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

// Cipher work on a Blob or a File in a worker of its own, one job at a time:
// a new job stops the one before, since ending the worker is the only way to
// stop its work.
class CipherJobs {
  constructor(onProgress = () => {}) {
    this.onProgress = onProgress;
    this.worker = null;
    this.pending = null;
  }

  // Resolves with the worker's 'done' message ({result, stored, seconds});
  // rejects with an Error, or with null when a later job or stop() replaced
  // this one.
  run(job) {
    this.stop();
    if (!this.worker) {
      this.worker = new Worker('worker.js');
      this.worker.onmessage = ({ data }) => this.receive(data);
      this.worker.onerror = (event) => {
        event.preventDefault();
        this.receive({ type: 'error', message: event.message || 'the worker failed' });
      };
    }
    return new Promise((resolve, reject) => {
      this.pending = { resolve, reject };
      this.worker.postMessage(job);
    });
  }

  receive(data) {
    if (!this.pending) return;
    if (data.type === 'start' || data.type === 'progress') {
      this.onProgress(data);
      return;
    }
    const { resolve, reject } = this.pending;
    this.pending = null;
    if (data.type === 'done') resolve(data);
    else reject(Object.assign(new Error(data.message), { kind: data.kind }));
  }

  stop() {
    if (!this.pending) return;
    this.worker.terminate();
    this.worker = null;
    this.pending.reject(null);
    this.pending = null;
  }
}

// The result as the Break section's "each line on its own" makes it, while
// that is on: the section sets these when it can rank lines.
const lineView = {
  on: () => false,
  // Resolves with a Blob of the whole text, each line deciphered with its
  // own shift; rejects with null when a later call replaced this one.
  whole: async () => null,
};

function startPage(module) {
  const cipher = new module.Caesar();
  const textJobs = new CipherJobs();
  const settingsListeners = [];

  // The text in the box, or its start when it is long, through the cipher
  // with the shift and direction above it.
  function transformText() {
    const shift = readShift();
    showShiftError(shift);
    if (lineView.on()) return;
    if (shift === null) {
      ui.result.textContent = '';
      ui.resultNote.textContent = '';
      return;
    }
    const shown = sourceText.head(RESULT_SHOWN);
    const bytes = encoder.encode(shown);
    const out = ui.decode.checked ? cipher.decode(shift, bytes) : cipher.encode(shift, bytes);
    // Only ASCII letters change, so UTF-8 in gives UTF-8 out.
    ui.result.textContent = decoder.decode(out);
    ui.resultNote.textContent = shown.length < sourceText.length()
      ? `The text is long: the first ${shown.length.toLocaleString('en')} characters of its result ` +
        'are shown here. Copy result and Download result take all of it.'
      : '';
  }

  // The whole result as a Blob: the start on the page is all of it for a
  // short text; a long one is ciphered in the worker, off this thread.
  // Rejects with null when a later copy or download replaced this one.
  async function wholeResult(shift) {
    if (lineView.on()) return lineView.whole();
    if (sourceText.length() <= RESULT_SHOWN) return new Blob([ui.result.textContent]);
    const done = await textJobs.run({ file: sourceText.blob(), shift, decode: ui.decode.checked, toDisk: false });
    return done.result;
  }

  // Runs `use` on the whole result and reports a failure as `failed` says.
  async function withWholeResult(use, failed) {
    ui.copyStatus.textContent = '';
    const shift = readShift();
    if (shift === null && !lineView.on()) {
      ui.copyStatus.textContent = 'Set a valid shift first.';
      return;
    }
    try {
      await use(await wholeResult(shift));
    } catch (error) {
      if (error !== null) ui.copyStatus.textContent = failed(error);
    }
  }

  const copyResult = () => withWholeResult(async (result) => {
    await navigator.clipboard.writeText(await result.text());
    ui.copyStatus.textContent = 'Copied.';
  }, () => 'Copying is not allowed here; select the result and copy it, or download it.');

  const saveResult = () => withWholeResult(
    (result) => offerDownload(result, ui.decode.checked || lineView.on() ? 'deciphered.txt' : 'enciphered.txt'),
    (error) => `The result could not be saved: ${error.message}`);

  const onSettingsChanged = (listener) => settingsListeners.push(listener);
  function settingsChanged() {
    transformText();
    for (const listener of settingsListeners) listener();
  }

  // Before every other listener of the box, so that all see the whole text.
  ui.text.addEventListener('input', () => sourceText.update());
  ui.text.addEventListener('input', transformText);
  byId('previous-part').addEventListener('click', () => sourceText.move(-1));
  byId('next-part').addEventListener('click', () => sourceText.move(1));
  byId('clear-text').addEventListener('click', () => {
    sourceText.clear();
    ui.text.dispatchEvent(new Event('input'));
  });
  ui.shift.addEventListener('input', settingsChanged);
  ui.decode.addEventListener('input', settingsChanged);
  ui.copy.addEventListener('click', copyResult);
  ui.saveResult.addEventListener('click', saveResult);
  // The browser may have kept a text from an earlier visit.
  sourceText.update();
  transformText();

  const takeShift = (shift) => {
    ui.shift.value = String(shift);
    ui.decode.checked = true;
    settingsChanged();
  };
  startBreaking(module, takeShift, onSettingsChanged, transformText);
  startFiles(onSettingsChanged);
  document.body.dataset.ready = 'true';
}

// The ranking worker, started at the first need, and the models it holds.
// Each model is fetched here (so that every request is the page's own),
// handed to the worker at its first need and kept there for the visit; a
// model that failed is tried again at the next need.
class Ranker {
  constructor() {
    this.worker = null;
    this.calls = new Map(); // id -> {resolve, reject}
    this.lastId = 0;
    this.models = new Map(); // language code -> Promise of its letter frequencies
    this.arrived = new Map(); // language code -> bytes of its model arrived so far
    this.sizes = null; // the size of each model file by its name, once models.json is read
    this.onArrival = () => {};
  }

  // The whole size of the models of `languages`, and how much of it has
  // arrived; the whole is 0 while the sizes are not known.
  arrival(languages) {
    const sizes = this.sizes || {};
    return {
      arrived: languages.reduce((sum, { code }) => sum + (this.arrived.get(code) || 0), 0),
      total: languages.reduce((sum, language) => sum + (sizes[modelFile(language)] || 0), 0),
    };
  }

  // Resolves with the worker's answer; rejects with an Error carrying the
  // answer's kind ('model-damaged' or 'other').
  call(message, transfer = []) {
    if (!this.worker) {
      this.worker = new Worker('ranking_worker.js');
      this.worker.onmessage = ({ data }) => this.answer(data);
      this.worker.onerror = (event) => {
        event.preventDefault();
        this.fail(event.message || 'the ranking worker failed');
      };
    }
    const id = ++this.lastId;
    return new Promise((resolve, reject) => {
      this.calls.set(id, { resolve, reject });
      this.worker.postMessage({ id, ...message }, transfer);
    });
  }

  answer(data) {
    const call = this.calls.get(data.id);
    if (!call) return;
    this.calls.delete(data.id);
    if (data.error === undefined) call.resolve(data);
    else call.reject(Object.assign(new Error(data.error), { kind: data.kind }));
  }

  // A failed worker fails every call under way; the next call starts a new
  // one, which has no models yet.
  fail(message) {
    for (const { reject } of this.calls.values()) reject(Object.assign(new Error(message), { kind: 'other' }));
    this.calls.clear();
    this.models.clear();
    this.worker.terminate();
    this.worker = null;
  }

  // The model of `language` ({code, name}) in the worker; resolves with the
  // language's letter frequencies, a..z. A failure carries its kind:
  // 'model-missing' when the file could not be fetched, 'model-damaged' when
  // its bytes are no model.
  load(language) {
    if (this.sizes === null) {
      this.sizes = {};
      fetch('models.json').then((response) => (response.ok ? response.json() : {}))
        .then((sizes) => { this.sizes = sizes; this.onArrival(); }, () => {});
    }
    if (!this.models.has(language.code)) {
      const loading = this.fetchAndSend(language);
      this.models.set(language.code, loading);
      loading.catch(() => {
        if (this.models.get(language.code) === loading) this.models.delete(language.code);
      });
    }
    return this.models.get(language.code);
  }

  async fetchAndSend(language) {
    let bytes;
    try {
      const response = await fetch(modelFile(language));
      if (!response.ok) throw new Error(`HTTP ${response.status} ${response.statusText}`.trim());
      bytes = await this.receive(language.code, response);
    } catch (error) {
      throw Object.assign(new Error(error.message), { kind: 'model-missing' });
    }
    return (await this.call({ type: 'model', code: language.code, bytes }, [bytes])).frequencies;
  }

  // The bytes of a response, their count told as they arrive.
  async receive(code, response) {
    if (!response.body) return response.arrayBuffer();
    const reader = response.body.getReader();
    const chunks = [];
    let length = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      chunks.push(value);
      length += value.length;
      this.arrived.set(code, length);
      this.onArrival();
    }
    const bytes = new Uint8Array(length);
    let at = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, at);
      at += chunk.length;
    }
    return bytes.buffer;
  }
}

// A number of bytes in megabytes, to a tenth.
const megabytes = (count) => (count / 1e6).toFixed(1);

// The model files beside the page are named as the library's: the
// language's name in lower case.
const modelFile = (language) => `${language.name.toLowerCase()}.model`;

// "English", "English and German", "English, German and French".
function joinNames(names) {
  return names.length > 1 ? `${names.slice(0, -1).join(', ')} and ${names[names.length - 1]}` : names[0];
}

// What the user is told when models could not be had: `failures` are
// {language, error} in the order of the languages, `automatic` whether every
// language was needed. A file that could not be fetched is said first, as
// it may come at the next try; a damaged one needs the page's copy mended.
function modelFailureMessage(failures, automatic) {
  const missing = failures.filter(({ error }) => error.kind === 'model-missing');
  const damaged = failures.filter(({ error }) => error.kind === 'model-damaged');
  const otherwise = automatic ? ' A language chosen above needs only its own model.' : '';
  if (missing.length > 0) {
    const names = joinNames(missing.map(({ language }) => language.name));
    const one = missing.length === 1;
    const needs = automatic ? 'Automatic needs the model of every language' : `breaking needs ${one ? 'it' : 'them'}`;
    return `The ${names} model${one ? '' : 's'} could not be loaded (${missing[0].error.message}); ` +
      `${needs}, and ${one ? 'it is' : 'they are'} fetched again when the text changes.${otherwise}`;
  }
  if (damaged.length > 0) {
    const names = joinNames(damaged.map(({ language }) => language.name));
    const files = joinNames(damaged.map(({ language }) => modelFile(language)));
    const one = damaged.length === 1;
    return `The ${names} model${one ? ' was' : 's were'} loaded but ${one ? 'is' : 'are'} damaged, so the ` +
      `shifts cannot be ranked: the page's copy of ${files} must be replaced.${otherwise}`;
  }
  return `The shifts could not be ranked: ${failures[0].error.message}`;
}

// The known words of the field: separated by commas, each trimmed, so that
// a phrase keeps its inner spaces; none when the field is blank.
function readCribs() {
  return ui.crib.value.split(',').map((crib) => crib.trim()).filter((crib) => crib !== '');
}

// "a", "a" and "b", "a", "b" and "c".
function quoteAll(words) {
  const quoted = words.map((word) => `"${word}"`);
  return quoted.length > 1 ? `${quoted.slice(0, -1).join(', ')} and ${quoted[quoted.length - 1]}` : quoted[0];
}

// The Break section: the 26 candidates of the text on screen under the
// language chosen, or weighed over every language with Automatic, best
// first, each with the start of its deciphered text; only those holding the
// known words, when there are any. Ranking never changes the settings;
// taking a candidate does.
function startBreaking(module, takeShift, onSettingsChanged, showSingleShift) {
  if (typeof module.rankShiftsInLanguages !== 'function') {
    ui.breakStatus.textContent = 'Breaking is not available in this build.';
    ui.eachLine.disabled = true;
    return;
  }
  const languages = module.builtInLanguages();
  for (const language of languages) {
    const option = document.createElement('option');
    option.value = language.code;
    option.textContent = language.name;
    ui.language.append(option);
  }
  const ranker = new Ranker();
  const previewCipher = new module.Caesar();

  let shown = []; // the candidates listed: those holding every known word
  let rankedBytes = new Uint8Array();
  let found = null; // with Automatic, {language, probability} of the language found
  let readsAsNoLanguage = false; // whether even the best shift reads as no language
  let chartLanguage = null; // {language, frequencies} that the chart compares with
  let request = 0;
  let timer = null;
  let settled = Promise.resolve();
  let lineRequest = 0;
  let linesSettled = Promise.resolve();
  let linesShown = null; // with each line on its own, the deciphered lines of a text ranked whole

  // `language`, when given, is the language found, in an element of its own
  // between `before` and `after`. Announced only when it says something new.
  function setStatus(before, language = null, after = '') {
    const message = language === null ? before + after : `${before}, ${language}${after}`;
    if (ui.breakStatus.textContent === message) return;
    if (language === null) {
      ui.breakStatus.textContent = message;
      return;
    }
    const element = document.createElement('span');
    element.id = 'language-found';
    element.textContent = language;
    ui.breakStatus.replaceChildren(`${before}, `, element, after);
  }

  // Its own live region, apart from the status, so that it is announced when
  // the judgement changes, and not again whenever the best shift does.
  function setJudgement(message) {
    if (ui.judgement.textContent !== message) ui.judgement.textContent = message;
  }

  function setStale(stale) {
    ui.breakResults.classList.toggle('stale', stale);
    ui.breakResults.setAttribute('aria-busy', String(stale));
  }

  function chosenLanguages() {
    return ui.language.value === 'auto' ? languages : languages.filter(({ code }) => code === ui.language.value);
  }

  function preview(shift) {
    const shown = previewCipher.decode(shift, rankedBytes.subarray(0, PREVIEW_BYTES));
    return String.fromCharCode(...shown.map((byte) => (byte < 0x20 || byte >= 0x7f ? 0x20 : byte)));
  }

  function currentShift() {
    const shift = readShift();
    return shift === null ? null : decipheringShift(shift, ui.decode.checked);
  }

  function listCandidates() {
    ui.candidates.replaceChildren();
    for (const candidate of shown) {
      const item = document.createElement('li');
      item.dataset.shift = String(candidate.shift);
      const label = document.createElement('label');
      const input = document.createElement('input');
      input.type = 'radio';
      input.name = 'candidate';
      input.value = String(candidate.shift);
      input.addEventListener('change', () => takeShift(candidate.shift));
      const name = document.createElement('span');
      name.className = 'candidate-shift';
      name.textContent = `Shift ${candidate.shift}`;
      const figure = document.createElement('span');
      figure.className = 'candidate-probability';
      figure.textContent = percent(candidate.probability);
      const bar = document.createElement('span');
      bar.className = 'probability';
      bar.setAttribute('aria-hidden', 'true');
      const fill = document.createElement('span');
      fill.style.width = `${candidate.probability * 100}%`;
      bar.append(fill);
      const start = document.createElement('span');
      start.className = 'preview';
      start.textContent = preview(candidate.shift);
      label.append(input, name, figure, bar, start);
      item.append(label);
      ui.candidates.append(item);
    }
  }

  // The candidate and the chart follow the settings, whoever changed them.
  function showSettings() {
    if (shown.length === 0) return;
    const shift = currentShift();
    for (const input of ui.candidates.querySelectorAll('input')) {
      input.checked = Number(input.value) === shift;
    }
    const best = shown[0];
    // A shift that reads as no language is no advice.
    const uses = ui.eachLine.checked ? 'the result above deciphers each line with its own.'
      : shift === best.shift ? 'the result above uses it.'
        : readsAsNoLanguage ? 'no shift reads well: see below.' : 'take it with the button below or pick any candidate.';
    setStatus(`Most probable: shift ${best.shift} (${percent(best.probability)})`,
      found && `${found.language.name} (${percent(found.probability)})`, `; ${uses}`);
    if (shift !== null) drawChart(shift);
  }

  function drawChart(shift) {
    const counts = module.letterCounts(previewCipher.decode(shift, rankedBytes));
    const { language: { name: languageName }, frequencies: language } = chartLanguage;
    const total = counts.reduce((sum, count) => sum + count, 0) || 1;
    const peak = Math.max(...language, ...counts.map((count) => count / total));
    ui.chart.replaceChildren();
    for (const caption of document.querySelectorAll('.chart-language')) caption.textContent = languageName;
    const summary = [];
    for (let i = 0; i < 26; i++) {
      const letter = String.fromCharCode(97 + i);
      const inText = counts[i] / total;
      const column = document.createElement('div');
      column.className = 'column';
      column.title = `${letter}: ${percent(inText)} of the text, ${percent(language[i])} of ${languageName}`;
      for (const [name, value] of [['text', inText], ['language', language[i]]]) {
        const bar = document.createElement('span');
        bar.className = `bar bar-${name}`;
        bar.style.height = `${(value / peak) * 100}%`;
        column.append(bar);
      }
      const label = document.createElement('span');
      label.className = 'letter';
      label.textContent = letter;
      column.append(label);
      ui.chart.append(column);
      summary.push({ letter, inText, inLanguage: language[i] });
    }
    summary.sort((a, b) => b.inText - a.inText);
    ui.chart.setAttribute('aria-label', `Chart of letter frequencies. Most frequent in the text deciphered with shift ${shift}: ` +
      summary.slice(0, 5).map((s) => `${s.letter} ${percent(s.inText)} (${languageName} ${percent(s.inLanguage)})`).join(', ') + '.');
  }

  function clear(message) {
    shown = [];
    found = null;
    readsAsNoLanguage = false;
    ui.breakResults.hidden = true;
    ui.breakButton.disabled = true;
    setStale(false);
    setStatus(message);
    setJudgement('');
  }

  // The ranking's candidates listed, and what is said of them: the best one
  // read as no language is the page's judgement, as it is the command's, and
  // then no language is said to be found.
  function show(answer, cribs, chosen, frequencies) {
    shown = answer.candidates;
    ui.breakResults.hidden = shown.length === 0;
    ui.breakButton.disabled = shown.length === 0;
    setStale(false);
    if (shown.length === 0) {
      setJudgement('');
      setStatus(`No shift gives a text containing ${quoteAll(cribs)}.`);
      return;
    }
    const automatic = chosen.length > 1;
    const language = automatic ? chosen.find(({ code }) => code === answer.language) : chosen[0];
    found = automatic && answer.namesLanguage && !answer.readsAsNoLanguage
      ? { language, probability: answer.languageProbability } : null;
    readsAsNoLanguage = answer.readsAsNoLanguage;
    chartLanguage = { language, frequencies: frequencies[chosen.indexOf(language)] };
    const which = cribs.length === 0 ? 'No shift'
      : `No shift giving a text containing ${quoteAll(cribs)}`;
    const why = automatic
      ? 'any of the built-in languages: it may be in a language the page does not know or in another cipher'
      : `${language.name}: it may be in another language (Automatic tries them all) or in another cipher`;
    setJudgement(answer.readsAsNoLanguage ? `${which} makes this read as ${why}, or not a text at all.` : '');
    listCandidates();
    showSettings();
  }

  async function rank() {
    const mine = ++request;
    const start = sourceText.head(RANKED_BYTES);
    const encoded = encoder.encode(start);
    const bytes = encoded.slice(0, RANKED_BYTES);
    // Past the bound, the last word read may go on in the rest of the text.
    const whole = encoded.length <= RANKED_BYTES && start.length === sourceText.length();
    if (bytes.length === 0) return clear('');
    if (module.letterCounts(bytes).every((count) => count === 0)) {
      return clear('The text has no letters A–Z or a–z, so there is no shift to find.');
    }
    const chosen = chosenLanguages();
    const cribs = readCribs();
    let answer;
    let frequencies;
    const fetching = chosen.filter(({ code }) => !ranker.models.has(code));
    if (fetching.length > 0) {
      const names = fetching.map(({ name }) => name);
      const what = fetching.length === languages.length ? 'Fetching the models of every language'
        : `Fetching the ${joinNames(names)} model${names.length > 1 ? 's' : ''}`;
      // How much of how much, as it arrives: a slow line's wait is seen.
      ranker.onArrival = () => {
        if (mine !== request) return;
        const { arrived, total } = ranker.arrival(fetching);
        setStatus(total > 0 ? `${what}: ${megabytes(Math.min(arrived, total))} of ${megabytes(total)} MB…`
          : `${what}…`);
      };
      ranker.onArrival();
    }
    try {
      const loaded = await Promise.allSettled(chosen.map((language) => ranker.load(language)));
      if (mine === request) ranker.onArrival = () => {};
      if (mine !== request) return;
      const failures = loaded.flatMap(({ status, reason }, i) =>
        (status === 'rejected' ? [{ language: chosen[i], error: reason }] : []));
      if (failures.length > 0) return clear(modelFailureMessage(failures, chosen.length > 1));
      frequencies = loaded.map(({ value }) => value);
      answer = await ranker.call({
        type: 'rank', bytes, codes: chosen.map(({ code }) => code), whole,
        cribs: cribs.map((crib) => encoder.encode(crib)),
      });
    } catch (error) {
      if (mine !== request) return;
      return clear(`The shifts could not be ranked: ${error.message || error}`);
    }
    if (mine !== request) return;
    rankedBytes = bytes;
    show(answer, cribs, chosen, frequencies);
  }

  // Each line on its own: the lines of the text's first part ranked in
  // turn, and the result shows each deciphered with its own shift, beside
  // it. The shift is text, not a colour alone, and kept out of a selection
  // so that what is selected and copied by hand is the deciphered text.
  function setLinesStale() {
    ui.result.dataset.lines = 'ranking';
    ui.result.setAttribute('aria-busy', 'true');
  }

  async function rankLines() {
    const mine = ++lineRequest;
    if (!ui.eachLine.checked) return;
    const start = sourceText.head(RANKED_BYTES);
    const encoded = encoder.encode(start);
    const bytes = encoded.slice(0, RANKED_BYTES);
    const whole = encoded.length <= RANKED_BYTES && start.length === sourceText.length();
    const chosen = chosenLanguages();
    const cribs = readCribs().map((crib) => encoder.encode(crib));
    let answer;
    try {
      if (bytes.length === 0) {
        answer = { lines: [] };
      } else {
        const loaded = await Promise.allSettled(chosen.map((language) => ranker.load(language)));
        if (mine !== lineRequest) return;
        const failures = loaded.flatMap(({ status, reason }, i) =>
          (status === 'rejected' ? [{ language: chosen[i], error: reason }] : []));
        if (failures.length > 0) throw new Error(modelFailureMessage(failures, chosen.length > 1));
        answer = await ranker.call({ type: 'lines', bytes, codes: chosen.map(({ code }) => code), whole, cribs });
      }
    } catch (error) {
      if (mine !== lineRequest) return;
      linesShown = null;
      ui.result.replaceChildren();
      ui.resultNote.textContent = `The lines could not be ranked: ${error.message || error}`;
      ui.result.dataset.lines = 'failed';
      ui.result.setAttribute('aria-busy', 'false');
      return;
    }
    if (mine !== lineRequest) return;
    showLines(answer.lines, bytes, whole);
  }

  function showLines(lines, bytes, whole) {
    const parts = [];
    const elements = [];
    let from = 0;
    let characters = 0;
    for (const { shift, probability } of lines) {
      const newline = bytes.indexOf(10, from);
      const to = newline === -1 ? bytes.length : newline + 1;
      const deciphered = previewCipher.decode(shift, bytes.subarray(from, to));
      parts.push(deciphered);
      from = to;
      if (characters > RESULT_SHOWN) continue;
      const text = decoder.decode(deciphered.subarray(0, newline === -1 ? deciphered.length : -1));
      characters += text.length + 1;
      const line = document.createElement('div');
      line.className = 'line';
      line.dataset.lineShift = String(shift);
      const label = document.createElement('span');
      label.className = 'line-shift';
      label.title = probability === null ? 'No shift gives this line the known word: it is left as it is'
        : `Shift ${shift} (${percent(probability)})`;
      const hidden = document.createElement('span');
      hidden.className = 'visually-hidden';
      hidden.textContent = probability === null ? 'no shift gives the known word, as it is: ' : 'shift ';
      label.append(hidden, probability === null ? '–' : String(shift));
      const content = document.createElement('span');
      content.className = 'line-text';
      content.textContent = text;
      line.append(label, content);
      elements.push(line);
    }
    linesShown = whole ? parts : null;
    ui.result.classList.add('lines');
    ui.result.replaceChildren(...elements);
    const kept = lines.filter(({ probability }) => probability === null).length;
    ui.resultNote.textContent = lines.length === 0 ? ''
      : 'Each line is deciphered with its own most probable shift, shown at its left' +
        (kept > 0 ? `; a line marked – holds the known word under no shift and is left as it is.` : '.') +
        (whole && characters <= RESULT_SHOWN ? ''
          : ' The text is long: its first lines are shown here. Copy result and Download result take all of it.');
    ui.result.dataset.lines = 'shown';
    ui.result.setAttribute('aria-busy', 'false');
  }

  // The whole text each line deciphered: what is shown when that is all of
  // it, otherwise every line ranked in the worker.
  async function wholeLines() {
    if (timer !== null) rankNow();
    const mine = lineRequest;
    await linesSettled;
    if (linesShown && mine === lineRequest) return new Blob(linesShown);
    const chosen = chosenLanguages();
    await Promise.all(chosen.map((language) => ranker.load(language)));
    const answer = await ranker.call({
      type: 'lines', bytes: sourceText.blob(), codes: chosen.map(({ code }) => code), whole: true,
      cribs: readCribs().map((crib) => encoder.encode(crib)),
    });
    return answer.result;
  }

  // Ranks at once, for the button, a language chosen and the first look;
  // typing waits.
  function rankNow() {
    clearTimeout(timer);
    timer = null;
    settled = rank();
    linesSettled = rankLines();
    return settled;
  }

  // A new known word ranks again too: one path, cheap at 64 KiB, and never
  // a list that mixes an old text with a new word.
  const rankSoon = () => {
    setStale(true);
    if (ui.eachLine.checked) setLinesStale();
    clearTimeout(timer);
    timer = setTimeout(rankNow, RANK_DELAY);
  };
  ui.text.addEventListener('input', rankSoon);
  ui.crib.addEventListener('input', rankSoon);
  ui.language.addEventListener('change', () => {
    setStale(true);
    rankNow();
  });
  onSettingsChanged(showSettings);
  ui.eachLine.addEventListener('change', () => {
    if (ui.eachLine.checked) {
      ui.result.replaceChildren();
      ui.resultNote.textContent = '';
      setLinesStale();
      linesSettled = rankLines();
    } else {
      ++lineRequest;
      linesShown = null;
      ui.result.classList.remove('lines');
      delete ui.result.dataset.lines;
      ui.result.removeAttribute('aria-busy');
      showSingleShift();
    }
    showSettings();
  });
  lineView.on = () => ui.eachLine.checked;
  lineView.whole = wholeLines;
  ui.breakButton.addEventListener('click', async () => {
    if (timer !== null) await rankNow();
    else await settled;
    if (shown.length > 0) takeShift(shown[0].shift);
  });
  // A text the browser kept from an earlier visit is ranked at once.
  if (sourceText.length() > 0) rankNow();
}

// Files: read, transformed and written by the worker, a piece at a time.
function startFiles(onSettingsChanged) {
  const jobs = new CipherJobs(progress);
  let chosen = null; // the file last taken, processed again when the settings change
  let result = null; // {url, stored: its file's name in the storage folder, or null}
  let partial = null; // the stored file of the job under way
  let redoTimer = null;

  function progress(data) {
    if (data.type === 'start') {
      partial = data.stored;
      const where = data.onDisk
        ? 'the result is written to disk as it is made'
        : 'this browser cannot write the result to disk as it goes, so the file must fit in memory';
      ui.fileStatus.textContent = `${ui.fileStatus.textContent.replace(/…$/, '')}: ${where}…`;
      return;
    }
    ui.fileProgress.value = data.total ? data.done / data.total : 1;
  }

  // A stopped job's file is removed once the ended worker lets go of it.
  function stopJob() {
    jobs.stop();
    if (!partial) return;
    const name = partial;
    partial = null;
    setTimeout(() => removeStoredResult(name), 1000);
  }

  function clearResult() {
    ui.download.hidden = true;
    ui.download.removeAttribute('href');
    delete ui.fileStatus.dataset.seconds;
    delete ui.fileStatus.dataset.pageSeconds;
    delete ui.fileStatus.dataset.onDisk;
    if (!result) return;
    URL.revokeObjectURL(result.url);
    if (result.stored) {
      result.release();
      removeStoredResult(result.stored);
    }
    result = null;
  }

  async function run(file) {
    clearTimeout(redoTimer);
    stopJob();
    clearResult();
    chosen = file;
    const shift = readShift();
    showShiftError(shift);
    if (shift === null) {
      ui.fileProgress.hidden = true;
      ui.fileStatus.textContent = `Set a valid shift to process ${file.name}.`;
      return;
    }
    const decode = ui.decode.checked;
    const start = performance.now();
    ui.fileStatus.textContent = `${decode ? 'Deciphering' : 'Enciphering'} ${file.name} (${formatBytes(file.size)})…`;
    ui.fileProgress.value = 0;
    ui.fileProgress.hidden = false;
    let done;
    try {
      done = await jobs.run({ file, shift, decode, toDisk: true });
    } catch (error) {
      if (error === null) return;
      partial = null;
      ui.fileProgress.hidden = true;
      ui.fileStatus.textContent = `${file.name} could not be processed: ${error.message}`;
      return;
    }
    partial = null;
    ui.fileProgress.value = 1;
    result = { url: URL.createObjectURL(done.result), stored: done.stored };
    if (done.stored) result.release = holdStoredResult(done.stored);
    ui.download.href = result.url;
    ui.download.download = resultName(file.name, decode);
    ui.download.textContent = `Download ${ui.download.download} (${formatBytes(done.result.size)})`;
    ui.download.hidden = false;
    const rate = done.seconds > 0 ? ` (${(file.size / 1e6 / done.seconds).toFixed(0)} MB/s)` : '';
    ui.fileStatus.dataset.onDisk = String(done.stored !== null);
    ui.fileStatus.dataset.seconds = String(done.seconds);
    ui.fileStatus.dataset.pageSeconds = String((performance.now() - start) / 1000);
    const where = done.stored !== null ? ', written to disk as it was made'
      : '; this browser kept the result in memory';
    ui.fileStatus.textContent = `Done: ${file.name}, ${formatBytes(file.size)} in ${done.seconds.toFixed(2)} s${rate}${where}.`;
  }

  function take(files) {
    if (files.length > 1) {
      ui.fileStatus.textContent = `${files.length} files were dropped, and none was processed: ` +
        'drop or choose one file at a time.';
      return;
    }
    if (files.length === 1) run(files[0]);
  }

  // A download made with other settings is wrong: it goes at once, and the
  // file is processed again once the settings rest.
  onSettingsChanged(() => {
    if (!chosen) return;
    stopJob();
    clearResult();
    ui.fileProgress.hidden = true;
    ui.fileStatus.textContent = `The shift or direction changed: ${chosen.name} will be processed again.`;
    clearTimeout(redoTimer);
    redoTimer = setTimeout(() => run(chosen), REDO_DELAY);
  });

  ui.file.addEventListener('change', () => {
    take(ui.file.files);
    // Choosing the same file again must count as a new choice.
    ui.file.value = '';
  });

  // A file dropped anywhere is taken: left to the browser, it would replace
  // the page. Text dragged within the page keeps its usual behaviour.
  const carriesFiles = (event) => event.dataTransfer && Array.from(event.dataTransfer.types).includes('Files');
  let depth = 0;
  document.addEventListener('dragenter', (event) => {
    if (carriesFiles(event) && depth++ === 0) document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', (event) => {
    if (carriesFiles(event) && --depth <= 0) {
      depth = 0;
      document.body.classList.remove('dragging');
    }
  });
  document.addEventListener('dragover', (event) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
  });
  document.addEventListener('drop', (event) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    depth = 0;
    document.body.classList.remove('dragging');
    take(event.dataTransfer.files);
  });

  removeOldStoredResults();
}

// Results written to disk live in the page's private storage while a tab
// shows their download: each tab holds a lock named for each of its
// results, which the browser lets go when the tab closes, and a page that
// opens removes every result that no tab holds.
const STORED_RESULTS = 'caesar-results';
const lockName = (name) => `${STORED_RESULTS}/${name}`;

async function storedResults() {
  if (!navigator.storage || !navigator.storage.getDirectory) return null;
  const root = await navigator.storage.getDirectory();
  return root.getDirectoryHandle(STORED_RESULTS, { create: true });
}

// Holds the lock of a stored result; returns the function that lets it go.
function holdStoredResult(name) {
  if (!navigator.locks) return () => {};
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  navigator.locks.request(lockName(name), () => held);
  return release;
}

async function removeStoredResult(name) {
  try {
    await (await storedResults()).removeEntry(name);
  } catch (error) {
    // Still open in a stopped worker, or gone already: the next page that
    // opens removes it.
  }
}

async function removeOldStoredResults() {
  try {
    const folder = await storedResults();
    if (!folder || !navigator.locks) return;
    const { held } = await navigator.locks.query();
    const kept = new Set(held.map((lock) => lock.name));
    for await (const name of folder.keys()) {
      // A job under way in another tab keeps its file open: removing it fails.
      if (!kept.has(lockName(name))) await removeStoredResult(name);
    }
  } catch (error) {
    // Nothing stored, or storage refused: nothing to clean.
  }
}

// name.txt enciphers to name.txt.caesar, which deciphers back to name.txt.
function resultName(name, decode) {
  if (!decode) return `${name}.caesar`;
  return name.endsWith('.caesar') && name.length > 7 ? name.slice(0, -7) : `deciphered-${name}`;
}

createCaesarModule().then(startPage, (error) => {
  byId('shift-error').textContent = `The cipher could not be loaded: ${error}`;
});
