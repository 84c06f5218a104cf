// The text of the box, kept whole however long it grows. A long text lives
// here in parts, and the box holds the part being read or edited: ranking,
// result, copy and download see the whole text.

// A text longer than this, in UTF-16 units, is kept in parts of about this
// size, and the box holds one part at a time: in a box holding megabytes,
// the browser takes longer than a tenth of a second over every key.
const PART_SIZE = 256 * 1024;

const box = document.getElementById('text');
const partsControls = document.getElementById('text-parts');
const partsNote = document.getElementById('text-parts-note');
const previousPart = document.getElementById('previous-part');
const nextPart = document.getElementById('next-part');
const encoder = new TextEncoder();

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

export const sourceText = {
  parts: null, // null while the box holds the whole text
  current: 0,

  // The start of the whole text, at least `count` units where it has them.
  head(count) {
    if (!this.parts) return head(box.value, count);
    let start = '';
    for (const part of this.parts) {
      if (start.length >= count) break;
      start += part;
    }
    return head(start, count);
  },

  // The first `count` bytes of the text's UTF-8 (all of them when there are
  // fewer), and whether they are the whole text.
  firstBytes(count) {
    const start = this.head(count);
    const encoded = encoder.encode(start);
    return {
      bytes: encoded.slice(0, count),
      whole: encoded.length <= count && start.length === this.length(),
    };
  },

  length() {
    return this.parts ? this.parts.reduce((sum, part) => sum + part.length, 0) : box.value.length;
  },

  blob() {
    return new Blob(this.parts || [box.value]);
  },

  // After every change in the box: a text grown long is cut into parts, a
  // part grown long is cut again, and the box shows the part with the caret.
  update() {
    const value = box.value;
    if (!this.parts && value.length <= PART_SIZE) return;
    if (!this.parts) {
      this.parts = [value];
      this.current = 0;
    }
    this.parts[this.current] = value;
    if (value.length > 2 * PART_SIZE || (this.parts.length === 1 && value.length > PART_SIZE)) {
      const caret = box.selectionStart;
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
    box.value = this.parts[index];
    box.setSelectionRange(caret, caret);
  },

  move(step) {
    this.show(Math.min(Math.max(this.current + step, 0), this.parts.length - 1));
    box.scrollTop = 0;
    box.focus();
    this.describe();
  },

  clear() {
    this.parts = null;
    box.value = '';
    this.describe();
  },

  describe() {
    partsControls.hidden = !this.parts;
    if (!this.parts) return;
    partsNote.textContent = `The text is long (${this.length().toLocaleString('en')} ` +
      `characters), so the box holds one part of it at a time, and typing stays quick: part ` +
      `${this.current + 1} of ${this.parts.length}. Everything else on the page takes the whole text.`;
    previousPart.disabled = this.current === 0;
    nextPart.disabled = this.current === this.parts.length - 1;
  },

  // `listener` runs after every change of the text, which it then sees whole.
  onChange(listener) {
    box.addEventListener('input', listener);
  },
};

export function startText() {
  // Before every other listener of the box, so that all see the whole text.
  box.addEventListener('input', () => sourceText.update());
  previousPart.addEventListener('click', () => sourceText.move(-1));
  nextPart.addEventListener('click', () => sourceText.move(1));
  document.getElementById('clear-text').addEventListener('click', () => {
    sourceText.clear();
    box.dispatchEvent(new Event('input'));
  });
  // The browser may have kept a text from an earlier visit.
  sourceText.update();
}
