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
//   {id, type: 'rank', bytes, codes, cribs}
//                                      the text's first part (a Uint8Array
//                                      of its first firstPartBound bytes, or
//                                      all of it, then the whole text) broken
//                                      under the models of `codes` (one, or
//                                      several weighed together); cribs the
//                                      known words (Uint8Arrays), maybe none.
//                                      Answered with {id, ...} what the
//                                      module's breakText finds, but with
//                                      language the code of the most
//                                      probable language (null with one
//                                      model)
//   {id, type: 'lines', bytes, codes, whole, cribs}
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
//                                      the order asked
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

function breakText(module, { bytes, codes, cribs }) {
  const broken = module.breakText(bytes, modelsOf(codes), cribs);
  return { ...broken, language: broken.language === null ? null : codes[broken.language] };
}

// Progress is told at most this often, in milliseconds, for pieces of
// this many bytes: on threads, each piece's lines are read at once, and
// larger batches keep them busier (1 MiB breaks 10 MB a quarter sooner than
// 64 KiB on 8).
const PROGRESS_INTERVAL = 100;
const PIECE = jobs > 1 ? 1024 * 1024 : 64 * 1024;

// A Blob is the whole of a long text, for its copy or download: its result
// is made here, a piece at a time, with its progress told, so that neither
// the breaking nor the deciphering of megabytes holds up the page.
async function breakLines(module, message) {
  const { bytes, codes, whole, cribs } = message;
  if (!(bytes instanceof Blob)) return module.breakLines(bytes, modelsOf(codes), whole, cribs);
  // The threads are the module's pool, which two streams at once would not share.
  const turn = longCalls.then(() => breakBlobLines(module, message));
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

async function breakBlobLines(module, { id, bytes, codes, cribs }) {
  if (cancelled.delete(id)) throw given();
  const stream = new module.LineStream(modelsOf(codes), cribs, jobs);
  try {
    const reader = bytes.stream().getReader();
    const pieces = [];
    let done = 0;
    let told = performance.now();
    // Between pieces, the messages that came meanwhile are read: a cancel
    // among them stops this.
    const take = async (piece) => {
      await nextTurn();
      if (cancelled.delete(id)) throw given();
      pieces.push(stream.take(piece));
      done += piece.length;
      if (performance.now() - told >= PROGRESS_INTERVAL) {
        self.postMessage({ id, progress: done / bytes.size });
        told = performance.now();
      }
    };
    // The Blob's chunks, of whatever size it gives (a Blob in memory may
    // come in one), are taken in pieces of PIECE, which take() copies.
    const piece = new Uint8Array(PIECE);
    let filled = 0;
    for (;;) {
      const { done: finished, value } = await reader.read();
      if (finished) break;
      for (let at = 0; at < value.length;) {
        const count = Math.min(PIECE - filled, value.length - at);
        piece.set(value.subarray(at, at + count), filled);
        filled += count;
        at += count;
        if (filled === PIECE) {
          await take(piece);
          filled = 0;
        }
      }
    }
    if (filled > 0) await take(piece.subarray(0, filled));
    pieces.push(stream.finish());
    return { result: new Blob(pieces, { type: 'text/plain' }) };
  } finally {
    stream.delete();
  }
}

const handlers = { model: readModel, rank: breakText, lines: breakLines };

self.onmessage = async ({ data }) => {
  if (data.type === 'cancel') {
    cancelled.add(data.of);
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
