// The result box: the text through the cipher with the settings' shift and
// direction, or, while the Break section's "each line on its own" is on, the
// lines as that view shows them; and the whole result, however long.

import { formatCount } from './format.js';
import { CipherJobs } from './cipher_jobs.js';
import { currentShift, decoding, readShift, showShiftError } from './settings.js';
import { sourceText } from './text.js';

// The most of the result shown on the page, in UTF-16 units: laying out
// megabytes of text takes the browser seconds on every change. Copy and
// Download take the whole result.
export const RESULT_SHOWN = 50000;

// Why a copy or download under way was given up: the text or the settings
// changed, so that what it would give is no longer the result on screen.
export const textChanged = () => Object.assign(new Error('the text or the settings changed'), { kind: 'changed' });

const box = document.getElementById('result');
const note = document.getElementById('result-note');
const encoder = new TextEncoder();
const decoder = new TextDecoder();

export class Result {
  constructor(module) {
    this.cipher = new module.Caesar();
    this.jobs = new CipherJobs(({ type, done, total }) => {
      if (type === 'progress') this.onProgress(total ? done / total : 1);
    });
    this.onProgress = () => {};
    // While each line is on its own, the view that then makes the result:
    // whole() resolves with a Blob of the whole text, each line deciphered
    // with its own shift, and rejects with null when a later call replaced
    // this one.
    this.lines = { on: () => false, whole: async () => null };
    // A shift (0..25, deciphering) that the Break section offers for this
    // text, which then reads as no language as it is: the result shows the
    // text deciphered with it, and the settings stay as they are until the
    // visitor takes it.
    this.offered = null;
  }

  offer(shift) {
    if (shift === this.offered) return;
    this.offered = shift;
    this.show();
  }

  // The shift, as a candidate counts it, whose reading the result shows;
  // null while the shift field is not valid.
  shiftInUse() {
    return this.offered !== null ? this.offered : currentShift();
  }

  // Whether the result deciphers: its download's name says which.
  deciphers() {
    return this.offered !== null || decoding() || this.lines.on();
  }

  showLinesWith(lines) {
    this.lines = lines;
  }

  // The text in the box, or its start when it is long, through the cipher.
  show() {
    const shift = readShift();
    showShiftError(shift);
    if (this.lines.on()) return;
    if (shift === null && this.offered === null) {
      box.textContent = '';
      note.textContent = '';
      return;
    }
    const shown = sourceText.head(RESULT_SHOWN);
    const bytes = encoder.encode(shown);
    const out = this.offered !== null ? this.cipher.decode(this.offered, bytes)
      : decoding() ? this.cipher.decode(shift, bytes) : this.cipher.encode(shift, bytes);
    // Only ASCII letters change, so UTF-8 in gives UTF-8 out.
    box.textContent = decoder.decode(out);
    note.textContent = shown.length < sourceText.length()
      ? `The text is long: the first ${formatCount(shown.length)} characters of its result ` +
        'are shown here. Copy result and Download result take all of it.'
      : '';
  }

  // A copy or download under way is of the result before a change: it is
  // stopped.
  changed() {
    this.jobs.stop(textChanged());
  }

  // The whole result as a Blob: the start on the page is all of it for a
  // short text; a long one is ciphered in the worker, off this thread.
  // `onProgress` is told how far a long one is (0..1). Rejects with null
  // when a later copy or download replaced this one, with an Error of kind
  // 'changed' when the text or the settings changed first.
  async whole(onProgress = () => {}) {
    if (this.lines.on()) return this.lines.whole(onProgress);
    if (sourceText.length() <= RESULT_SHOWN) return new Blob([box.textContent]);
    const file = await sourceText.blob(textChanged);
    const [shift, decode] = this.offered !== null ? [this.offered, true] : [readShift(), decoding()];
    this.onProgress = onProgress;
    const done = await this.jobs.run({ file, shift, decode, toDisk: false });
    return done.result;
  }
}
