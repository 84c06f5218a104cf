// Each line on its own: the lines of the text's first part broken in turn,
// as the analysis breaks a stream of lines, and the result shows each
// deciphered with its own shift, beside it. The shift is text, not a colour
// alone, and kept out of a selection so that what is selected and copied by
// hand is the deciphered text.

import { formatCount, joinNames, percent } from './format.js';
import { Ranker } from './ranker.js';
import { RESULT_SHOWN, textChanged } from './result.js';
import { sourceText } from './text.js';

const byId = (id) => document.getElementById(id);
const eachLine = byId('each-line');
const box = byId('result');
const note = byId('result-note');
const encoder = new TextEncoder();
const decoder = new TextDecoder();

// The whole text's lines are broken in runs, each in a worker of its own
// from its own place in the text, and each run's lines are read on threads
// where the page may share memory with them: as many of both as the browser
// offers, up to these. One run of 8 threads is held up by the ranking of its
// lines in order, on one thread; on 15, three runs of five threads, four of
// four and eight of two broke 10 MB alike, in about half its time,
// and the fewer runs hold the fewer modules.
const MOST_LINE_THREADS = 16;
const THREADS_A_RUN = 4;
const lineThreads = Math.max(1, Math.min(navigator.hardwareConcurrency || 1, MOST_LINE_THREADS));
const lineRuns = Math.max(1, Math.floor(lineThreads / THREADS_A_RUN));
const lineJobs = Math.max(1, Math.floor(lineThreads / lineRuns));
// A run starts with the beliefs of a text on its own, and joins the run
// before it at the first line end where that run's beliefs are its own to
// the bit, which has come within some thousands of lines (about 5,200 lines
// of English, 270 KB; the runs' lengths allow JOINED_WITHIN for it): its
// first lines' beliefs are recorded for that. A run that never joins is
// followed by the one before it to the end of the text, so the result is
// always that of one run. A text shorter than a few such overlaps is one
// run.
const RECORDED_LINES = 16384;
const JOINED_WITHIN = 256 * 1024;
const LEAST_RUN = 512 * 1024;
// The whole text's result is kept with the beliefs at every so many of its
// line ends, so that after an edit only the lines near it are broken
// again: from where a run started some way before the edit (SETTLE_BYTES,
// more than the beliefs take to come to a run's from anywhere) has come to
// the kept beliefs, up to where it comes to them again after the edit; an
// edit nearer the start than that, from the start. An edit of more than
// EDITED_BYTES, or a run that never comes to the kept beliefs, and the
// whole text is broken again.
const CHECKPOINT_LINES = 256;
const SETTLE_BYTES = 512 * 1024;
const EDITED_BYTES = 2 * 1024 * 1024;

export class LineBreaking {
  // `choices` gives the languages chosen and the known words; `tell` shows
  // what is said of the lines in the Break section's status.
  constructor(module, ranker, choices, tell) {
    this.module = module;
    this.ranker = ranker;
    this.choices = choices;
    this.tell = tell;
    this.request = 0; // the latest request: an answer to an earlier one is dropped
    this.settled = Promise.resolve(); // the latest request's end
    this.shown = null; // the deciphered text, when the lines shown are all of it
    // Every line of a long text, for copy and download, in a worker of its
    // own, so that it never holds up a fresh ranking, and given up at any
    // change; made once for both, on every core where the page may share
    // memory with threads (the result is the same on one).
    this.wholeRankers = Array.from({ length: lineRuns }, () => new Ranker(`ranking_worker.js?jobs=${lineJobs}`));
    this.wholeResult = null; // {promise of its Blob, listeners of its progress}
    // The last whole result made, for the next text:
    // {pieces (sourceText.pieces()), result (Blob), checkpoints, choices}.
    this.lastWhole = null;
  }

  // An answer to a request made before now is of another text: dropped,
  // and the whole text's lines under way stopped.
  invalidate() {
    ++this.request;
    for (const ranker of this.wholeRankers) ranker.cancel(textChanged());
    this.wholeResult = null;
  }

  on() {
    return eachLine.checked;
  }

  setStale() {
    box.dataset.lines = 'ranking';
    box.classList.add('stale');
    box.setAttribute('aria-busy', 'true');
  }

  // The lines of the text as it is now; an earlier request's answer is dropped.
  rank() {
    this.settled = this.rankFirstPart();
    return this.settled;
  }

  async rankFirstPart() {
    const mine = ++this.request;
    const { bytes, whole } = sourceText.firstBytes(this.module.firstPartBound);
    if (!this.on()) {
      if (!whole) this.prepareWhole();
      return;
    }
    // Begun at once, beside the first part's lines, for the copy and the
    // download that may follow.
    if (!whole) this.startWhole().promise.catch(() => {});
    const chosen = this.choices.languages();
    const plain = this.choices.plain();
    const cribs = this.choices.cribs().map((crib) => encoder.encode(crib));
    let answer;
    try {
      if (bytes.length === 0) {
        answer = { lines: [], text: new Uint8Array() };
      } else {
        const [, available] = await Promise.all([this.ranker.loadAll(chosen), this.ranker.loadAvailable(plain)]);
        if (mine !== this.request) return;
        const codes = chosen.map(({ code }) => code);
        answer = await this.ranker.call({
          type: 'lines', bytes, codes, plain: available.map(({ code }) => code), whole, cribs,
        });
        if (mine !== this.request) return;
        // The lines as deciphered, read as one text: the language they are in.
        answer.reading = await this.ranker.call({
          type: 'rank', bytes: answer.text.subarray(0, this.module.firstPartBound), codes, cribs: [],
        });
      }
    } catch (error) {
      if (mine !== this.request) return;
      this.shown = null;
      box.replaceChildren();
      note.textContent = `The lines could not be ranked: ${error.message || error}`;
      box.dataset.lines = 'failed';
      box.classList.remove('stale');
      box.setAttribute('aria-busy', 'false');
      return;
    }
    if (mine !== this.request) return;
    this.show(answer, whole);
  }

  // `lines` and `text` as the worker answers; `whole` whether they are all
  // of the text.
  show({ lines, text, reading }, whole) {
    const elements = [];
    let characters = 0;
    for (const { shift, probability, start, end } of lines) {
      if (characters > RESULT_SHOWN) break;
      const bytes = text.subarray(start, end);
      const line = decoder.decode(bytes);
      characters += line.length + 1;
      elements.push(lineElement(this.module.hasLetters(bytes) ? shift : null, probability, line, text[end] === 10));
    }
    this.shown = whole ? text : null;
    box.classList.add('lines');
    box.replaceChildren(...elements);
    const kept = lines.filter(({ probability }) => probability === null).length;
    note.textContent = lines.length === 0 ? ''
      : 'Each line is deciphered with its own most probable shift, shown at its left' +
        (kept > 0 ? `; a line marked – holds the known word under no shift and is left as it is.` : '.') +
        (whole && characters <= RESULT_SHOWN ? ''
          : ' The text is long: its first lines are shown here. Copy result and Download result take all of it.');
    box.dataset.lines = 'shown';
    box.classList.remove('stale');
    box.setAttribute('aria-busy', 'false');
    this.tell(this.summary(lines, text, reading, whole));
  }

  // The whole text each line deciphered: what is shown when that is all of
  // it, otherwise every line broken in the worker of long jobs, once for
  // the text as it is. `onProgress` is told how far that is (0..1). Rejects
  // with an Error of kind 'changed' when the text changes first.
  async whole(onProgress = () => {}) {
    const mine = this.request;
    await this.settled;
    if (mine !== this.request) throw textChanged();
    if (this.shown) return new Blob([this.shown]);
    const { promise, listeners } = this.startWhole();
    listeners.add(onProgress);
    try {
      return await promise;
    } finally {
      listeners.delete(onProgress);
    }
  }

  // With a long text, the workers of its lines are started and given their
  // models while the page is idle, so that turning each line on does not
  // wait for them (most of a second).
  prepareWhole() {
    const ready = () => {
      const chosen = this.choices.languages();
      const plain = this.choices.plain();
      for (const ranker of this.wholeRankers) {
        ranker.loadAll(chosen).catch(() => {});
        ranker.loadAvailable(plain);
      }
    };
    if (self.requestIdleCallback) requestIdleCallback(ready, { timeout: 1000 });
    else setTimeout(ready, 0);
  }

  // Every line of the text as it is now broken in the workers of long jobs,
  // once: {promise of its Blob, listeners of its progress}. An edit stops it.
  startWhole() {
    if (!this.wholeResult) {
      const listeners = new Set();
      const chosen = this.choices.languages();
      const plain = this.choices.plain();
      const cribs = this.choices.cribs().map((crib) => encoder.encode(crib));
      const made = { listeners };
      // Once the text, the languages or the known words have changed, or each
      // line is off, what fails is of no matter: another is made.
      const givenUp = (error) => (this.wholeResult !== made ? textChanged() : error);
      made.promise = (async () => {
        const [{ blob: bytes, pieces }, available] = await Promise.all([
          sourceText.pieces(textChanged),
          // The same plain models for every run, or their joins would fail.
          this.loadEverywhere(plain),
          ...this.wholeRankers.map((ranker) => ranker.loadAll(chosen)),
        ]).catch((error) => { throw givenUp(error); });
        if (this.wholeResult !== made) throw textChanged();
        const codes = { codes: chosen.map(({ code }) => code), plain: available.map(({ code }) => code) };
        const choices = JSON.stringify([codes, this.choices.cribs()]);
        const tell = (progress) => listeners.forEach((listener) => listener(progress));
        const last = this.lastWhole && this.lastWhole.choices === choices ? this.lastWhole : null;
        const broken = (last && await this.breakAgain(last, pieces, bytes, codes, cribs, tell)) ||
          await this.breakRuns(bytes, codes, cribs, tell);
        if (this.wholeResult !== made) throw textChanged();
        this.lastWhole = { pieces, choices, ...broken };
        return broken.result;
      })();
      this.wholeResult = made;
    }
    return this.wholeResult;
  }

  // The languages of `languages` whose models every worker of the whole
  // text could have.
  async loadEverywhere(languages) {
    const each = await Promise.all(this.wholeRankers.map((ranker) => ranker.loadAvailable(languages)));
    return languages.filter((language) => each.every((available) => available.includes(language)));
  }

  // The text of the Blob `bytes`, whose parts are `pieces`, broken again
  // from `last`, the result of an earlier text, near where the two differ
  // (see CHECKPOINT_LINES): {result, checkpoints} as breakRuns gives them,
  // or null where that cannot be done.
  async breakAgain(last, pieces, bytes, { codes, plain }, cribs, onProgress) {
    const before = last.pieces;
    const shorter = Math.min(before.length, pieces.length);
    let same = 0;
    let head = 0;
    while (same < shorter && before[same].text === pieces[same].text) head += pieces[same++].blob.size;
    let sameAtEnd = 0;
    let tail = 0;
    while (sameAtEnd < shorter - same &&
           before[before.length - 1 - sameAtEnd].text === pieces[pieces.length - 1 - sameAtEnd].text) {
      tail += pieces[pieces.length - 1 - sameAtEnd++].blob.size;
    }
    const oldSize = last.result.size;
    const edited = bytes.size - head - tail;
    if (edited > EDITED_BYTES) return null;
    const width = rowWidth(codes);
    const rows = last.checkpoints;
    const offsets = [];
    for (let row = 0; row < rows.length; row += width) offsets.push(rows[row]);
    const rowsWhere = (keep, moved = 0) => {
      const kept = [];
      for (let row = 0; row < rows.length; row += width) {
        if (keep(rows[row])) kept.push(rows[row] + moved, ...rows.subarray(row + 1, row + width));
      }
      return Float64Array.from(kept);
    };
    // From a line start the kept beliefs do not reach, or the text's start.
    const from = head <= SETTLE_BYTES ? 0 : offsets.findLast((offset) => offset <= head - SETTLE_BYTES) ?? 0;
    const moved = bytes.size - oldSize;
    const answer = await this.wholeRankers[0].call({
      type: 'lines', bytes, codes, plain, whole: true, cribs, from, to: bytes.size - tail,
      checkpointEvery: CHECKPOINT_LINES,
      settleWith: from === 0 ? undefined : rowsWhere((offset) => offset > from && offset <= head),
      joinRows: rowsWhere((offset) => offset >= oldSize - tail, moved),
    }, [], onProgress);
    if (answer.unsettled) return null;
    const parts = [last.result.slice(0, answer.start), answer.result];
    const checkpoints = [rowsWhere((offset) => offset < answer.start), answer.checkpoints];
    if (answer.joined) {
      parts.push(last.result.slice(answer.end - moved));
      checkpoints.push(rowsWhere((offset) => offset > answer.end - moved, moved));
    }
    return { result: new Blob(parts, { type: 'text/plain' }), checkpoints: joinRows(checkpoints) };
  }

  // The Blob `bytes` each line deciphered, broken in runs (see
  // RECORDED_LINES): {result: its Blob, each run's result from where the
  // run before it joined it, up to where it joined the next, or to the end;
  // checkpoints: the beliefs at its line ends as CHECKPOINT_LINES keeps them}.
  async breakRuns(bytes, { codes, plain }, cribs, onProgress) {
    const runs = Math.max(1, Math.min(this.wholeRankers.length, Math.floor(bytes.size / LEAST_RUN)));
    // Every run but the last goes on past its end to the join: the last is
    // given as much more to do from the start.
    const from = (run) => Math.floor((run * Math.max(bytes.size - JOINED_WITHIN, bytes.size / 2)) / runs);
    const progress = new Array(runs).fill(0);
    const calls = [];
    for (let run = 0; run < runs; ++run) {
      const ranker = this.wholeRankers[run];
      calls.push(ranker.call({
        type: 'lines', bytes, codes, plain, whole: true, cribs, from: from(run),
        to: run + 1 < runs ? from(run + 1) : undefined, record: run > 0 ? RECORDED_LINES : 0,
        checkpointEvery: CHECKPOINT_LINES,
      }, [], (done) => {
        progress[run] = done;
        onProgress(progress.reduce((sum, each) => sum + each, 0) / runs);
      }, (rows) => {
        const before = this.wholeRankers[run - 1];
        before.send({ type: 'rows', of: calls[run - 1].id, rows: rows.rows, start: rows.start }, [rows.rows.buffer]);
      }));
    }
    let answers;
    try {
      answers = await Promise.all(calls);
    } catch (error) {
      for (const ranker of this.wholeRankers) ranker.cancel(error);
      throw error;
    }
    const parts = [answers[0].result];
    const width = rowWidth(codes);
    const checkpoints = [answers[0].checkpoints];
    for (let run = 1; run < runs && answers[run - 1].joined; ++run) {
      const joined = answers[run - 1].end;
      parts.push(answers[run].result.slice(joined - answers[run].start));
      // Before the join, a run's beliefs were not yet the text's.
      const rows = answers[run].checkpoints;
      let row = 0;
      while (row < rows.length && rows[row] < joined) row += width;
      checkpoints.push(rows.subarray(row));
    }
    return { result: new Blob(parts, { type: 'text/plain' }), checkpoints: joinRows(checkpoints) };
  }

  // How many lines, deciphered with which shifts, and the language they
  // then read as, for the Break section's status.
  summary(lines, text, reading, whole) {
    if (lines.length === 0) return '';
    const counts = new Map();
    let plain = 0;
    for (const { shift, probability, start, end } of lines) {
      if (probability === null || !this.module.hasLetters(text.subarray(start, end))) plain++;
      else counts.set(shift, (counts.get(shift) || 0) + 1);
    }
    const byUse = [...counts].sort((a, b) => b[1] - a[1]);
    const named = byUse.slice(0, 4).map(([shift, count]) => `${shift} (${count} line${count > 1 ? 's' : ''})`);
    if (byUse.length > 4) named.push(`${byUse.length - 4} more`);
    const count = `${formatCount(lines.length)} line${lines.length > 1 ? 's' : ''}` +
      (whole ? '' : ' in the first part');
    const shifts = byUse.length === 0 ? 'none with letters to decipher'
      : `deciphered with shift${byUse.length > 1 ? 's' : ''} ${joinNames(named)}`;
    const kept = plain > 0 ? `, ${plain} left as ${plain > 1 ? 'they are' : 'it is'}` : '';
    return `Each line on its own: ${count}, ${shifts}${kept}; ${this.language(reading)}.`;
  }

  // What language the lines read as, deciphered.
  language(reading) {
    const chosen = this.choices.languages();
    const automatic = chosen.length > 1;
    if (!reading || reading.candidates.length === 0) return 'no language to tell';
    if (reading.readsAsNoLanguage || reading.candidates[0].shift !== 0) {
      return automatic ? 'together they read as none of the built-in languages'
        : `together they do not read as ${chosen[0].name}`;
    }
    if (!automatic) return `together they read as ${chosen[0].name}`;
    const language = chosen.find(({ code }) => code === reading.language);
    return reading.namesLanguage
      ? `together they read as ${language.name} (${percent(reading.languageProbability)})`
      : 'too little text to tell its language';
  }

  turnOn() {
    box.replaceChildren();
    note.textContent = '';
    this.setStale();
    this.rank();
  }

  // The result is then the single shift's again, which `showSingleShift` shows.
  turnOff(showSingleShift) {
    this.invalidate();
    // Its memory, grown to hold a long text's lines (some hundreds of
    // megabytes for 10 MB under every model), goes with it.
    for (const ranker of this.wholeRankers) ranker.stop(textChanged());
    this.shown = null;
    this.lastWhole = null;
    box.classList.remove('lines');
    delete box.dataset.lines;
    box.classList.remove('stale');
    box.removeAttribute('aria-busy');
    showSingleShift();
  }
}

// The numbers of a row of beliefs under the languages `codes`: the bytes
// taken by its line end, then what LineStream carries there (each
// language's mass, each shift's and the evidence of the shifts kept).
const rowWidth = (codes) => 1 + codes.length + 26 + 1;

// Float64Arrays of rows, one after another.
function joinRows(arrays) {
  const joined = new Float64Array(arrays.reduce((sum, rows) => sum + rows.length, 0));
  let at = 0;
  for (const rows of arrays) {
    joined.set(rows, at);
    at += rows.length;
  }
  return joined;
}

// A line of the result: its shift (none without letters, – when no shift
// gives it the known word) at its left, then its text. `ended` says whether
// a line end follows it, which a copy by hand then keeps.
function lineElement(shift, probability, text, ended) {
  const line = document.createElement('div');
  line.className = 'line';
  if (shift !== null) line.dataset.lineShift = String(shift);
  if (ended) line.dataset.ended = '';
  const label = document.createElement('span');
  label.className = 'line-shift';
  if (shift !== null) {
    label.title = probability === null ? 'No shift gives this line the known word: it is left as it is'
      : `Shift ${shift} (${percent(probability)})`;
    const hidden = document.createElement('span');
    hidden.className = 'visually-hidden';
    hidden.textContent = probability === null ? 'no shift gives the known word, as it is: ' : 'shift ';
    label.append(hidden, probability === null ? '–' : String(shift));
  }
  const content = document.createElement('span');
  content.className = 'line-text';
  content.textContent = text;
  line.append(label, content);
  return line;
}

// A copy by hand of the lines takes their text alone, each line end that
// the selection spans included, blank lines and the last line end too,
// which the browser's own copy of one block a line would drop.
export function copyLinesByHand(event) {
  const selection = document.getSelection();
  if (!box.classList.contains('lines') || selection.rangeCount === 0) return;
  const range = selection.getRangeAt(0);
  if (!box.contains(range.commonAncestorContainer) && range.commonAncestorContainer !== box) return;
  const copied = [];
  for (const line of box.querySelectorAll('.line')) {
    if (!range.intersectsNode(line)) continue;
    const part = document.createRange();
    part.selectNodeContents(line.querySelector('.line-text'));
    const pastEnd = range.compareBoundaryPoints(Range.END_TO_END, part) > 0;
    if (range.compareBoundaryPoints(Range.START_TO_START, part) > 0) part.setStart(range.startContainer, range.startOffset);
    if (!pastEnd) part.setEnd(range.endContainer, range.endOffset);
    copied.push(part.toString() + (pastEnd && line.dataset.ended !== undefined ? '\n' : ''));
  }
  event.clipboardData.setData('text/plain', copied.join(''));
  event.preventDefault();
}
