'use strict';
// Breaks a text off the page's thread, under the models the page has sent.
// Under all nine models, ranking a text's first 64 KiB takes
// about a tenth of a second, and reading in the nine models several tenths:
// on the page's thread, either would stall typing.
//
// The page fetches each model's file itself (its requests stay on the page,
// under the page's policy) and hands the bytes over once; the model read
// from them is kept here for the visit.
//
// Messages in, each with an id that its answer carries back:
//   {id, type: 'model', code, bytes}   an ArrayBuffer of the model's file;
//                                      answered with {id, frequencies}, the
//                                      language's letters a..z
//   {id, type: 'rank', bytes, codes, plain, cribs}
//                                      the text's first part (a Uint8Array
//                                      of its first firstPartBound bytes, or
//                                      all of it, then the whole text) broken
//                                      under the models of `codes` (one, or
//                                      several weighed together); with one,
//                                      those of `plain` (maybe none) read a
//                                      short text as it stands too; cribs the
//                                      known words (Uint8Arrays), maybe none.
//                                      Answered with {id, ...} what the
//                                      module's breakText finds, but with
//                                      language the code of the most
//                                      probable language (null with one
//                                      model)
//   {id, type: 'lines', bytes, codes, plain, whole, cribs}
//                                      each line of the text (a Uint8Array,
//                                      `whole` whether it is all of the text,
//                                      or a Blob of all of it) broken in turn,
//                                      weighed by the lines before it.
//                                      Answered with {id, lines, text} as
//                                      breakLines gives them; with a Blob,
//                                      with {id, result}: a Blob of the text,
//                                      each line deciphered with its shift,
//                                      after {id, progress} (0..1) now and
//                                      then. One Blob is read at a time, in
//                                      the order asked. With `from`, `to`
//                                      and `record`, one run of the lines:
//                                      from the first line start at or
//                                      after `from`, its beliefs those of a
//                                      text on its own, and past `to` until
//                                      its beliefs are to the bit those of
//                                      the next run's rows (or else to the
//                                      end); told {id, rows, start} with
//                                      the beliefs after each of its first
//                                      `record` lines (LineStream's
//                                      recorded()), and answered {id, result,
//                                      start, end, joined, checkpoints}: the
//                                      Blob of the bytes start..end
//                                      deciphered, whether end is where it
//                                      joined, and with `checkpointEvery`
//                                      n, the rows of every n-th line end
//                                      within (LineStream's checkpoints(),
//                                      their offsets the whole text's).
//                                      With `joinRows` (offsets the whole
//                                      text's), past `to` it joins those
//                                      rather than the next run's; with
//                                      `settleWith` (the same), its output
//                                      counts only from where its beliefs
//                                      are to the bit one of those rows',
//                                      and it is answered {id, unsettled:
//                                      true} where they never are
//   {id, type: 'rows', of, rows, start}
//                                      the next run's rows for call `of`;
//                                      not answered
//   {id, type: 'cancel', of}           the Blob of call `of` is read no
//                                      further than its piece under way;
//                                      not answered
// Any failure is answered with {id, error, kind}: kind 'model-damaged' when a
// model's bytes could not be read, 'other' for anything else.
//
// Started as ranking_worker.js?jobs=N (N above 1) where the page is
// cross-origin isolated, so that memory can be shared, the worker loads the
// module built with threads and reads the lines of a Blob on N threads at
// once; elsewhere it reads them on one, with the same result.

const asked = Number(new URL(self.location.href).searchParams.get('jobs')) || 1;
let jobs = self.crossOriginIsolated ? asked : 1;
if (jobs > 1) {
  try {
    importScripts('caesar_threads.js');
  } catch (error) {
    // A page built without it (CAESAR_WEB_THREADS off) reads on one.
    jobs = 1;
  }
}
if (jobs === 1) importScripts('caesar.js');

// The threads' workers load the module's script by name: from here, they
// would take it for this worker's.
const moduleReady = createCaesarModule(jobs > 1 ? { readingThreads: jobs - 1, mainScriptUrlOrBlob: 'caesar_threads.js' } : {});
const models = new Map(); // language code -> LanguageModel

function readModel(module, { code, bytes }) {
  let model;
  try {
    model = module.LanguageModel.deserialize(new Uint8Array(bytes));
  } catch (error) {
    // The library's exceptions reach JavaScript as bare numbers: no message.
    throw Object.assign(new Error(`the ${code} model is damaged`), { kind: 'model-damaged' });
  }
  if (models.has(code)) models.get(code).delete();
  models.set(code, model);
  return { frequencies: model.letterFrequencies() };
}

function modelsOf(codes) {
  return codes.map((code) => {
    if (!models.has(code)) throw new Error(`no ${code} model was given`);
    return models.get(code);
  });
}

function breakText(module, { bytes, codes, plain = [], cribs }) {
  const broken = module.breakText(bytes, modelsOf(codes), cribs, modelsOf(plain));
  return { ...broken, language: broken.language === null ? null : codes[broken.language] };
}

// Progress is told at most this often, in milliseconds, for pieces of
// this many bytes: on threads, each piece's lines are read at once, and a
// larger batch keeps them busier, but what the threads hold of a batch
// grows the module's memory, which it never gives back, with the piece (a
// run of 3.3 MB on 5 threads ended in 76 MB with pieces of 1 MiB, 52 MB
// with 256 KiB, as fast).
const PROGRESS_INTERVAL = 100;
const PIECE = jobs > 1 ? 256 * 1024 : 64 * 1024;

// A Blob is the whole of a long text, for its copy or download: its result
// is made here, a piece at a time, with its progress told, so that neither
// the breaking nor the deciphering of megabytes holds up the page.
async function breakLines(module, message) {
  const { bytes, codes, plain = [], whole, cribs } = message;
  if (!(bytes instanceof Blob)) return module.breakLines(bytes, modelsOf(codes), whole, cribs, modelsOf(plain));
  // The threads are the module's pool, which two streams at once would not share.
  openCalls.add(message.id);
  const turn = longCalls.then(() => breakBlobLines(module, message)).finally(() => {
    openCalls.delete(message.id);
    rowsOf.delete(message.id);
    rowsWaited.delete(message.id);
    cancelWaited.delete(message.id);
  });
  longCalls = turn.catch(() => {});
  return turn;
}

// The calls whose Blob is given up, until they stop.
const cancelled = new Set();
// A turn for the messages that came meanwhile: a timer's turn would be held
// to 4 ms after the first few, more than half a second for 10 MB in pieces
// of 64 KiB.
const turns = new MessageChannel();
const nextTurn = () => new Promise((resolve) => {
  turns.port1.onmessage = resolve;
  turns.port2.postMessage(null);
});
let longCalls = Promise.resolve();
const given = () => Object.assign(new Error('given up'), { kind: 'other' });

// A run's beliefs, recorded for the run before it: {call id -> rows} as
// they come, for the calls queued or under way (`openCalls`), and whoever waits
// for them.
const openCalls = new Set();
const rowsOf = new Map();
const rowsWaited = new Map();
const rowsFor = (id) => (rowsOf.has(id) ? Promise.resolve(rowsOf.get(id))
  : new Promise((resolve) => rowsWaited.set(id, resolve)));

// The first line start at or after `from` in the Blob: a run that starts
// there decides its lines as a run from the start does, once its beliefs
// have come to theirs.
async function lineStart(blob, from) {
  if (from === 0) return 0;
  for (let at = from - 1; at < blob.size; at += 64 * 1024) {
    const bytes = new Uint8Array(await blob.slice(at, at + 64 * 1024).arrayBuffer());
    const newline = bytes.indexOf(10);
    if (newline >= 0) return at + newline + 1;
  }
  return blob.size;
}

// Rows of beliefs with offsets in the whole text as a stream from `start`
// counts them.
function rowsFrom(rows, start, width) {
  const own = rows.slice();
  for (let row = 0; row < own.length; row += width) own[row] -= start;
  return own;
}

async function breakBlobLines(module, {
  id, bytes, codes, plain = [], cribs, from = 0, to = Infinity, record = 0, checkpointEvery = 0, settleWith, joinRows,
}) {
  if (cancelled.delete(id)) throw given();
  const stream = new module.LineStream(modelsOf(codes), cribs, jobs, modelsOf(plain));
  const width = codes.length + 28;
  try {
    const start = await lineStart(bytes, from);
    stream.record(record);
    stream.checkpointEvery(checkpointEvery);
    // A run that starts where the beliefs are not known settles first: its
    // output counts from where its beliefs are those of `settleWith` (rows
    // of the same text's, known to be right), and without that, not at all.
    let settling = Boolean(settleWith);
    let settledAt = 0;
    if (settling) stream.joinWith(rowsFrom(settleWith, start, width));
    let recordTold = record === 0;
    const tellRecorded = () => {
      recordTold = true;
      self.postMessage({ id, rows: stream.recorded(), start });
    };
    // Past `to`, in small pieces, so that little is read past the line where
    // the next run joins.
    const joinPiece = 64 * 1024;
    let joining = false;
    let joined = -1;
    const pieces = [];
    let done = 0;
    let told = performance.now();
    const size = Math.min(to, bytes.size) - start;
    for (let at = start; at < bytes.size && joined < 0;) {
      await nextTurn();
      if (cancelled.delete(id)) throw given();
      if (!joining && at >= to && !settling) {
        // A run that waits for the next tells the one before it what it has.
        if (!recordTold) tellRecorded();
        const rows = joinRows ? { rows: joinRows, start: 0 } : await Promise.race([rowsFor(id), cancelledWhile(id)]);
        if (cancelled.delete(id)) throw given();
        stream.joinWith(rowsFrom(rows.rows, start - rows.start, width));
        joining = true;
      }
      const count = at < to ? Math.min(PIECE, to - at) : joining && stream.joined() === -1 ? joinPiece : PIECE;
      const piece = new Uint8Array(await bytes.slice(at, Math.min(at + count, bytes.size)).arrayBuffer());
      pieces.push(stream.take(piece));
      at += piece.length;
      done += piece.length;
      if (!recordTold && !stream.recording()) tellRecorded();
      if (joining) joined = stream.joined();
      if (settling && stream.joined() !== -1) {
        if (stream.joined() === -2) return { unsettled: true };
        settling = false;
        settledAt = stream.joined();
      }
      if (performance.now() - told >= PROGRESS_INTERVAL) {
        self.postMessage({ id, progress: Math.min(1, done / Math.max(size, 1)) });
        told = performance.now();
      }
    }
    if (joined < 0) pieces.push(stream.finish());
    if (settling) return { unsettled: true };
    if (!recordTold) tellRecorded();
    const result = new Blob(pieces, { type: 'text/plain' });
    const end = joined >= 0 ? joined : bytes.size - start;
    return {
      result: result.slice(settledAt, end, 'text/plain'), start: start + settledAt, end: start + end, joined: joined >= 0,
      checkpoints: checkpointsWithin(stream.checkpoints(), start, settledAt, end, width),
    };
  } finally {
    stream.delete();
  }
}

// The rows of `checkpoints` (offsets from `start`) at `from`..`to`, their
// offsets made the whole text's.
function checkpointsWithin(checkpoints, start, from, to, width) {
  const kept = [];
  for (let row = 0; row < checkpoints.length; row += width) {
    if (checkpoints[row] < from || checkpoints[row] > to) continue;
    kept.push(checkpoints[row] + start, ...checkpoints.subarray(row + 1, row + width));
  }
  return Float64Array.from(kept);
}

// Resolves once call `id` is given up, so that waiting for rows stops.
const cancelWaited = new Map();
const cancelledWhile = (id) => new Promise((resolve) => cancelWaited.set(id, resolve));

const handlers = { model: readModel, rank: breakText, lines: breakLines };

self.onmessage = async ({ data }) => {
  if (data.type === 'cancel') {
    cancelled.add(data.of);
    if (cancelWaited.has(data.of)) cancelWaited.get(data.of)();
    return;
  }
  if (data.type === 'rows') {
    if (!openCalls.has(data.of)) return;
    rowsOf.set(data.of, data);
    if (rowsWaited.has(data.of)) rowsWaited.get(data.of)(data);
    return;
  }
  try {
    const module = await moduleReady;
    self.postMessage({ id: data.id, ...(await handlers[data.type](module, data)) });
  } catch (error) {
    const message = String((error && error.message) || error);
    self.postMessage({ id: data.id, error: message, kind: (error && error.kind) || 'other' });
  }
};
