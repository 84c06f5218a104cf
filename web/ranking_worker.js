'use strict';
// Ranks the shifts of a text off the page's thread, under the models the
// page has sent. Under all nine models, ranking a text's first 64 KiB takes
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
//   {id, type: 'rank', bytes, codes, whole, cribs}
//                                      the text's first part (a Uint8Array)
//                                      under the models of `codes` (one, or
//                                      several weighed together); whole
//                                      whether it is all of the text; cribs
//                                      the known words (Uint8Arrays), maybe
//                                      none. Answered with {id, candidates,
//                                      language, languageProbability,
//                                      readsAsNoLanguage}: the candidates
//                                      holding every crib, best first; with
//                                      several models, the code of the most
//                                      probable language and its probability
//                                      (null with one)
//   {id, type: 'lines', bytes, codes, whole, cribs}
//                                      each line of the text (a Uint8Array,
//                                      or a Blob of all of it) ranked in
//                                      turn, weighed by the lines before it.
//                                      Answered with {id, lines}: one
//                                      {shift, probability} a line, shift 0
//                                      and probability null where no shift
//                                      gives a line holding every crib; with
//                                      a Blob, also {result}: a Blob of the
//                                      text, each line deciphered with its
//                                      shift
// Any failure is answered with {id, error, kind}: kind 'model-damaged' when a
// model's bytes could not be read, 'other' for anything else.

importScripts('caesar.js');

const moduleReady = createCaesarModule();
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

function rank(module, { bytes, codes, whole, cribs }) {
  const end = whole ? module.TextEnd.whole : module.TextEnd.cut;
  const chosen = modelsOf(codes);
  let ranked;
  let language = null;
  let languageProbability = null;
  if (chosen.length === 1) {
    ranked = module.rankShifts(bytes, chosen[0], end);
  } else {
    const ranking = module.rankShiftsInLanguages(bytes, chosen, end);
    ranked = ranking.candidates;
    language = codes[ranking.language];
    languageProbability = ranking.languageProbabilities[ranking.language];
  }
  const candidates =
    cribs.length === 0 ? ranked : module.candidatesContaining(ranked, bytes, cribs, chosen.length);
  const readsAsNoLanguage = candidates.length > 0 && module.readsAsNoLanguage(bytes, candidates[0]);
  // The language found, as the chart's, and whether the text gives grounds
  // to name it.
  const namesLanguage = candidates.length > 0 && module.namesLanguage(bytes, candidates[0]);
  return { candidates, language, languageProbability, namesLanguage, readsAsNoLanguage };
}

// A Blob is the whole of a long text, for its copy or download: its result
// is made here, so that neither the ranking nor the deciphering of
// megabytes holds up the page.
async function rankLines(module, { bytes, codes, whole, cribs }) {
  const chosen = modelsOf(codes);
  if (!(bytes instanceof Blob)) {
    return { lines: module.rankLines(bytes, chosen, whole ? module.TextEnd.whole : module.TextEnd.cut, cribs) };
  }
  const text = new Uint8Array(await bytes.arrayBuffer());
  const lines = module.rankLines(text, chosen, module.TextEnd.whole, cribs);
  const cipher = new module.Caesar();
  const parts = [];
  try {
    let from = 0;
    for (const { shift } of lines) {
      const newline = text.indexOf(10, from);
      const to = newline === -1 ? text.length : newline + 1;
      parts.push(cipher.decode(shift, text.subarray(from, to)));
      from = to;
    }
  } finally {
    cipher.delete();
  }
  return { lines, result: new Blob(parts, { type: 'text/plain' }) };
}

const handlers = { model: readModel, rank, lines: rankLines };

self.onmessage = async ({ data }) => {
  try {
    const module = await moduleReady;
    self.postMessage({ id: data.id, ...(await handlers[data.type](module, data)) });
  } catch (error) {
    const message = String((error && error.message) || error);
    self.postMessage({ id: data.id, error: message, kind: (error && error.kind) || 'other' });
  }
};
