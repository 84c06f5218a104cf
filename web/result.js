// The result box: the text through the cipher with the settings' shift and
// direction, or, while the Break section's "each line on its own" is on, the
// lines as that view shows them; and the whole result, however long.

import { CipherJobs } from './cipher_jobs.js';
import { decoding, readShift, showShiftError } from './settings.js';
import { sourceText } from './text.js';

// The most of the result shown on the page, in UTF-16 units: laying out
// megabytes of text takes the browser seconds on every change. Copy and
// Download take the whole result.
export const RESULT_SHOWN = 50000;

const box = document.getElementById('result');
const note = document.getElementById('result-note');
const encoder = new TextEncoder();
const decoder = new TextDecoder();

export class Result {
  constructor(module) {
    this.cipher = new module.Caesar();
    this.jobs = new CipherJobs();
    // While each line is on its own, the view that then makes the result:
    // whole() resolves with a Blob of the whole text, each line deciphered
    // with its own shift, and rejects with null when a later call replaced
    // this one.
    this.lines = { on: () => false, whole: async () => null };
  }

  showLinesWith(lines) {
    this.lines = lines;
  }

  // The text in the box, or its start when it is long, through the cipher.
  show() {
    const shift = readShift();
    showShiftError(shift);
    if (this.lines.on()) return;
    if (shift === null) {
      box.textContent = '';
      note.textContent = '';
      return;
    }
    const shown = sourceText.head(RESULT_SHOWN);
    const bytes = encoder.encode(shown);
    const out = decoding() ? this.cipher.decode(shift, bytes) : this.cipher.encode(shift, bytes);
    // Only ASCII letters change, so UTF-8 in gives UTF-8 out.
    box.textContent = decoder.decode(out);
    note.textContent = shown.length < sourceText.length()
      ? `The text is long: the first ${shown.length.toLocaleString('en')} characters of its result ` +
        'are shown here. Copy result and Download result take all of it.'
      : '';
  }

  // The whole result as a Blob: the start on the page is all of it for a
  // short text; a long one is ciphered in the worker, off this thread.
  // Rejects with null when a later copy or download replaced this one.
  async whole(shift) {
    if (this.lines.on()) return this.lines.whole();
    if (sourceText.length() <= RESULT_SHOWN) return new Blob([box.textContent]);
    const done = await this.jobs.run({ file: sourceText.blob(), shift, decode: decoding(), toDisk: false });
    return done.result;
  }
}
