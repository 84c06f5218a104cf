// Each line on its own: the lines of the text's first part broken in turn,
// as the analysis breaks a stream of lines, and the result shows each
// deciphered with its own shift, beside it. The shift is text, not a colour
// alone, and kept out of a selection so that what is selected and copied by
// hand is the deciphered text.

import { percent } from './format.js';
import { Ranker } from './ranker.js';
import { RESULT_SHOWN, textChanged } from './result.js';
import { sourceText } from './text.js';

const byId = (id) => document.getElementById(id);
const eachLine = byId('each-line');
const box = byId('result');
const note = byId('result-note');
const encoder = new TextEncoder();
const decoder = new TextDecoder();

export class LineBreaking {
  // `choices` gives the languages chosen and the known words.
  constructor(module, ranker, choices) {
    this.module = module;
    this.ranker = ranker;
    this.choices = choices;
    this.request = 0; // the latest request: an answer to an earlier one is dropped
    this.settled = Promise.resolve(); // the latest request's end
    this.shown = null; // the deciphered text, when the lines shown are all of it
    // Every line of a long text, for copy and download, in a worker of its
    // own, so that it never holds up a fresh ranking, and stopped by any
    // change; made once for both.
    this.wholeRanker = new Ranker();
    this.wholeResult = null; // {promise of its Blob, listeners of its progress}
  }

  // An answer to a request made before now is of another text: dropped,
  // and the whole text's lines under way stopped.
  invalidate() {
    ++this.request;
    this.wholeRanker.stop(textChanged());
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
    if (!this.on()) return;
    const { bytes, whole } = sourceText.firstBytes(this.module.firstPartBound);
    const chosen = this.choices.languages();
    const cribs = this.choices.cribs().map((crib) => encoder.encode(crib));
    let answer;
    try {
      if (bytes.length === 0) {
        answer = { lines: [], text: new Uint8Array() };
      } else {
        await this.ranker.loadAll(chosen);
        if (mine !== this.request) return;
        answer = await this.ranker.call({ type: 'lines', bytes, codes: chosen.map(({ code }) => code), whole, cribs });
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
  show({ lines, text }, whole) {
    const elements = [];
    let characters = 0;
    for (const { shift, probability, start, end } of lines) {
      if (characters > RESULT_SHOWN) break;
      const line = decoder.decode(text.subarray(start, end));
      characters += line.length + 1;
      elements.push(lineElement(shift, probability, line));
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
    // Made now, while the visitor reads, so that Copy and Download are soon.
    if (!this.shown) this.whole().catch(() => {});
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
    if (!this.wholeResult) {
      const listeners = new Set();
      const chosen = this.choices.languages();
      const cribs = this.choices.cribs().map((crib) => encoder.encode(crib));
      const promise = (async () => {
        await this.wholeRanker.loadAll(chosen);
        const answer = await this.wholeRanker.call({
          type: 'lines', bytes: sourceText.blob(), codes: chosen.map(({ code }) => code), whole: true, cribs,
        }, [], (progress) => listeners.forEach((listener) => listener(progress)));
        return answer.result;
      })();
      this.wholeResult = { promise, listeners };
    }
    const { promise, listeners } = this.wholeResult;
    listeners.add(onProgress);
    try {
      return await promise;
    } finally {
      listeners.delete(onProgress);
    }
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
    this.shown = null;
    box.classList.remove('lines');
    delete box.dataset.lines;
    box.classList.remove('stale');
    box.removeAttribute('aria-busy');
    showSingleShift();
  }
}

// A line of the result: its shift (or – when no shift gives it the known
// word) at its left, then its text.
function lineElement(shift, probability, text) {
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
  return line;
}
