// The text of the box, kept whole however long it grows. A long text lives
// here in parts, and the box holds the part being read or edited: ranking,
// result, copy and download see the whole text. What the browser would do
// to the box as a whole (a long paste or drop, select all and replace, undo
// of those and of clearing the text) is done here on the whole text instead.

import { formatCount } from './format.js';

// A text longer than this, in UTF-16 units, is kept in parts of about this
// size, and the box holds one part at a time: a box holding megabytes costs
// the browser more than a tenth of a second over every key, and setting a
// box's value costs it in proportion to the value, on every move between
// parts.
const PART_SIZE = 64 * 1024;

// How many parts of a long text are made into its Blob in one task: about
// a megabyte, a few milliseconds.
const PARTS_A_TASK = 16;

// How many of the changes made here Ctrl+Z can take back.
const UNDO_DEPTH = 5;

const box = document.getElementById('text');
const partsControls = document.getElementById('text-parts');
const partsNote = document.getElementById('text-parts-note');
const previousPart = document.getElementById('previous-part');
const nextPart = document.getElementById('next-part');
const clearText = document.getElementById('clear-text');
const textNote = document.getElementById('text-note');
const undoButton = document.getElementById('undo-text');
const encoder = new TextEncoder();

// A long paste or drop is made in the text in a task after the one of its
// event, whose getData alone, the browser copying megabytes out of the
// clipboard, takes the better part of a tenth of a second; and what follows
// from the change (the result, the ranking) in the task after that. What
// the visitor or the page does meanwhile first makes what is pending, so
// that everything still happens in the order it was asked for.
const pending = [];
let pendingTimer = null;

function later(...steps) {
  pending.push(...steps);
  if (pendingTimer === null) pendingTimer = setTimeout(runNextStep, 0);
}

function runNextStep() {
  pendingTimer = null;
  const step = pending.shift();
  if (pending.length > 0) pendingTimer = setTimeout(runNextStep, 0);
  if (step) step();
}

export function settle() {
  clearTimeout(pendingTimer);
  pendingTimer = null;
  while (pending.length > 0) pending.shift()();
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

export const sourceText = {
  parts: null, // null while the box holds the whole text
  pieceCache: null, // the parts' Blobs as pieces() last made them
  current: 0,
  // What the whole text was before each change made here rather than by the
  // browser, latest last, for Ctrl+Z: {parts, current, caret, edits}, where
  // `edits` counts the browser's own edits since, which its undo takes back
  // first.
  undoable: [],
  wholeSelected: false, // whether the note says that all of the text in parts is selected
  version: 0, // one more at every change of the text

  // The start of the whole text, at least `count` units where it has them.
  head(count) {
    settle();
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
    settle();
    return this.parts ? this.parts.reduce((sum, part) => sum + part.length, 0) : box.value.length;
  },

  // The whole text as a Blob, of the text as it is now, made a few parts a
  // task: encoding megabytes at once would hold up the page for tens of
  // milliseconds. Rejects with `changed()` when the text changes first.
  async blob(changed) {
    return (await this.pieces(changed)).blob;
  },

  // The whole text as a Blob, and its parts, each {text, blob}: a part
  // that has not changed since the last call keeps its Blob, so that after
  // an edit of one part only that one is encoded again.
  async pieces(changed) {
    settle();
    const version = this.version;
    const texts = this.parts ? [...this.parts] : [box.value];
    const kept = this.pieceCache || [];
    const pieces = [];
    let made = 0;
    for (const [index, text] of texts.entries()) {
      const old = kept[index];
      if (old && old.text === text) {
        pieces.push(old);
        continue;
      }
      if (made > 0 && made % PARTS_A_TASK === 0) {
        await new Promise((resolve) => { setTimeout(resolve, 0); });
        if (this.version !== version) throw changed();
      }
      pieces.push({ text, blob: new Blob([text]) });
      made++;
    }
    this.pieceCache = pieces;
    // A Blob made of Blobs refers to their bytes, and copies none.
    return { blob: new Blob(pieces.map(({ blob }) => blob)), pieces };
  },

  // After every change in the box: a text grown long is cut into parts, a
  // part grown long is cut again, and the box shows the part with the caret.
  update() {
    ++this.version;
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

  // `fromTop` scrolls the box to its top first: done once its new value is
  // in, it would make the browser lay out all of that value at once, tens
  // of milliseconds for a part, which its next frame spreads out.
  show(index, caret = 0, fromTop = false) {
    if (fromTop) box.scrollTop = 0;
    this.current = index;
    box.value = this.parts[index];
    box.setSelectionRange(caret, caret);
  },

  // The focus stays on the button pressed, so that it can be pressed again.
  move(step) {
    settle();
    this.show(Math.min(Math.max(this.current + step, 0), this.parts.length - 1), 0, true);
    this.describe();
  },

  // The whole text replaced by `text`, the caret at `caret` (its first part
  // shown), as a change of the browser's own, which Ctrl+Z takes back.
  // `soon` tells the other listeners in a task of their own.
  replace(text, caret, inputType, soon = false) {
    this.undoable.push({ parts: this.parts ? [...this.parts] : [box.value], current: this.current,
                         caret: box.selectionStart, edits: 0 });
    // Each may hold megabytes.
    if (this.undoable.length > UNDO_DEPTH) this.undoable.shift();
    this.setWhole(text, caret);
    const tell = () => box.dispatchEvent(new InputEvent('input', { inputType }));
    if (soon) later(tell);
    else tell();
  },

  setWhole(text, caret) {
    ++this.version;
    this.wholeSelected = false;
    if (text.length <= PART_SIZE) {
      this.parts = null;
      box.value = text;
      box.setSelectionRange(caret, caret);
    } else {
      this.parts = cutIntoParts(text);
      // The box shows where the text starts; the caret is there too when it
      // lies beyond the first part.
      this.show(0, Math.min(caret, this.parts[0].length), true);
    }
    this.describe();
  },

  // Whether Ctrl+Z is the page's to take back, rather than the browser's.
  undo() {
    settle();
    const last = this.undoable[this.undoable.length - 1];
    if (!last || last.edits > 0) return false;
    this.undoable.pop();
    const text = last.parts.join('');
    this.setWhole(text, last.caret);
    if (this.parts) {
      // Back to the part that was shown.
      this.show(Math.min(last.current, this.parts.length - 1), 0);
      this.describe();
    }
    textNote.textContent = '';
    undoButton.hidden = true;
    box.dispatchEvent(new InputEvent('input', { inputType: 'historyUndo' }));
    return true;
  },

  describe() {
    partsControls.hidden = !this.parts;
    if (!this.parts) return;
    partsNote.textContent = `The text is long (${formatCount(this.length())} ` +
      `characters), so the box holds one part of it at a time, and typing stays quick: part ` +
      `${this.current + 1} of ${this.parts.length}. Everything else on the page takes the whole text` +
      (this.wholeSelected ? '; all of it is selected, and what you type or paste replaces it all.' : '.');
    previousPart.disabled = this.current === 0;
    nextPart.disabled = this.current === this.parts.length - 1;
  },

  // `listener` runs after every change of the text, which it then sees whole.
  onChange(listener) {
    box.addEventListener('input', listener);
  },
};

// Whether the part in the box, with the text in parts, is selected whole:
// by Ctrl+A, the context menu's Select all (which sends the page no event
// but the selection's change) or by hand, a visitor selecting all that is
// in view means all of the text.
function partSelected() {
  return Boolean(sourceText.parts) && box.value.length > 0 &&
    box.selectionStart === 0 && box.selectionEnd === box.value.length;
}

// Where the selection is now, with a selection of the whole part in the box
// taken as all of the text: the text around it is joined later, as joining
// the parts walks all of them.
function selectionNow() {
  const parts = sourceText.parts ? [...sourceText.parts] : [''];
  const current = sourceText.parts ? sourceText.current : 0;
  parts[current] = box.value;
  return { parts, current, start: box.selectionStart, end: box.selectionEnd, whole: partSelected() };
}

function lengthAround({ parts, start, end, whole }) {
  return whole ? 0 : parts.reduce((sum, part) => sum + part.length, 0) - (end - start);
}

function around({ parts, current, start, end, whole }) {
  if (whole) return { before: '', after: '' };
  return {
    before: parts.slice(0, current).join('') + parts[current].slice(0, start),
    after: parts[current].slice(end) + parts.slice(current + 1).join(''),
  };
}

// Inserts `text` (a paste or a drop) where the browser would, when it makes
// the text long or replaces a selection of all of it: inserted into the box
// whole, megabytes would hold up the page for seconds. Returns whether it
// took it; it is then made soon.
function insertWhole(text, inputType) {
  const selection = selectionNow();
  if (!selection.whole && lengthAround(selection) + text.length <= PART_SIZE) return false;
  later(() => {
    const { before, after } = around(selection);
    sourceText.replace(before + text + after, before.length + text.length, inputType, true);
  });
  return true;
}

// A long paste is taken from the clipboard event and kept in parts.
function takePaste(event) {
  settle();
  const pasted = event.clipboardData && event.clipboardData.getData('text/plain');
  if (typeof pasted === 'string' && insertWhole(pasted, 'insertFromPaste')) event.preventDefault();
}

// A drop of text from elsewhere gives its text only with the drop event,
// and the caret at the drop point only with the insertion's beforeinput
// that follows it; a drag within the box moves a part's text, which the
// browser does quickly.
let dragFromBox = false;
let dropped = null;

function takeDrop(event) {
  settle();
  dropped = dragFromBox || !event.dataTransfer ? null : event.dataTransfer.getData('text/plain');
}

function insertDrop(event) {
  const text = dropped;
  dropped = null;
  if (typeof text === 'string' && text.length > 0 && insertWhole(text, 'insertFromDrop')) event.preventDefault();
}

// With the text in parts, what is typed over a selection of all of it, or
// a deletion of it, replaces the whole text.
function replaceWholeSelection(event) {
  if (!partSelected()) return;
  // A drag of the selection moves the text the browser holds, the part;
  // a cut is the copy's and cut's own below.
  const typed = event.inputType === 'insertText' ? event.data
    : event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph' ? '\n'
      : event.inputType.startsWith('delete') && !['deleteByDrag', 'deleteByCut'].includes(event.inputType) ? ''
        : null;
  if (typed === null) return;
  event.preventDefault();
  sourceText.replace(typed, typed.length, event.inputType);
}

// A copy or cut of a selection of all of the text takes all of it, not the
// part in the box.
function copyWhole(event) {
  settle();
  if (!partSelected()) return;
  event.clipboardData.setData('text/plain', sourceText.parts.join(''));
  event.preventDefault();
  if (event.type === 'cut') sourceText.replace('', 0, 'deleteByCut');
}

function clearWholeText() {
  settle();
  sourceText.replace('', 0, 'deleteContent');
  textNote.textContent = 'The whole text was cleared: Undo, or Ctrl+Z in the box, brings it back.';
  undoButton.hidden = false;
  box.focus();
}

export function startText() {
  // Before every other listener of the box, so that all see the whole text.
  box.addEventListener('input', (event) => {
    const last = sourceText.undoable[sourceText.undoable.length - 1];
    if (last && event.isTrusted) last.edits += event.inputType === 'historyUndo' ? -1 : 1;
    if (event.isTrusted && event.inputType !== 'historyUndo') {
      textNote.textContent = '';
      undoButton.hidden = true;
    }
    sourceText.update();
  });
  box.addEventListener('paste', takePaste);
  box.addEventListener('copy', copyWhole);
  box.addEventListener('cut', copyWhole);
  box.addEventListener('dragstart', () => { dragFromBox = true; });
  box.addEventListener('dragend', () => { dragFromBox = false; });
  box.addEventListener('drop', takeDrop);
  box.addEventListener('beforeinput', (event) => {
    settle();
    if (event.inputType === 'historyUndo' && sourceText.undo()) event.preventDefault();
    else if (event.inputType === 'insertFromDrop') insertDrop(event);
    else replaceWholeSelection(event);
  });
  // Ctrl+Z (Cmd+Z) when the browser has nothing of its own to undo fires no
  // beforeinput: the key itself is then the page's.
  box.addEventListener('keydown', (event) => {
    settle();
    const key = event.key.toLowerCase();
    if (!(event.ctrlKey || event.metaKey) || event.altKey) return;
    if (key === 'z' && !event.shiftKey && sourceText.undo()) event.preventDefault();
    if (key === 'a' && sourceText.parts) {
      // The browser selects the part in the box; the page takes it as all
      // of the text, as the visitor means it.
      sourceText.wholeSelected = true;
      sourceText.describe();
    }
  });
  document.addEventListener('selectionchange', () => {
    if (document.activeElement !== box || sourceText.wholeSelected === partSelected()) return;
    sourceText.wholeSelected = partSelected();
    sourceText.describe();
  });
  previousPart.addEventListener('click', () => sourceText.move(-1));
  nextPart.addEventListener('click', () => sourceText.move(1));
  clearText.addEventListener('click', clearWholeText);
  undoButton.addEventListener('click', () => sourceText.undo());
  // The browser may have kept a text from an earlier visit.
  sourceText.update();
}
