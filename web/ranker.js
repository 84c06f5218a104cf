// The ranking worker (ranking_worker.js), started at the first need, and
// the models it holds. Each model is fetched here (so that every request is
// the page's own), handed to the worker at its first need and kept there for
// the visit; a model that failed is tried again at the next need.

import { joinNames } from './format.js';

// The models beside the page, in the prepared form the command carries, are
// named as the library's model files: the language's name in lower case.
export const modelFile = (language) => `${language.name.toLowerCase()}.model`;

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

export class Ranker {
  // `script` is the worker's, with its query (ranking_worker.js says what
  // it takes).
  constructor(script = 'ranking_worker.js') {
    this.script = script;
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
  // `onProgress` is given the progress (0..1) of a long call as it is told.
  // `onRows` is given the beliefs a run recorded ({rows, start}), for the
  // run before it. The promise's `id` names the call for send().
  call(message, transfer = [], onProgress = () => {}, onRows = () => {}) {
    if (!this.worker) {
      this.worker = new Worker(this.script);
      this.worker.onmessage = ({ data }) => this.answer(data);
      this.worker.onerror = (event) => {
        event.preventDefault();
        this.fail(event.message || 'the ranking worker failed');
      };
    }
    const id = ++this.lastId;
    const long = message.bytes instanceof Blob;
    const answered = new Promise((resolve, reject) => {
      this.calls.set(id, { resolve, reject, onProgress, onRows, long });
      this.worker.postMessage({ id, ...message }, transfer);
    });
    answered.id = id;
    return answered;
  }

  // A message about a call under way, not answered.
  send(message, transfer = []) {
    if (this.worker) this.worker.postMessage({ id: ++this.lastId, ...message }, transfer);
  }

  answer(data) {
    const call = this.calls.get(data.id);
    if (!call) return;
    if (data.progress !== undefined) {
      call.onProgress(data.progress);
      return;
    }
    if (data.rows !== undefined) {
      call.onRows(data);
      return;
    }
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

  // Gives up the long calls under way (of a Blob's lines), which reject with
  // `reason`; the worker stops each at its next piece, and keeps its models
  // and its threads for the next, which starting again would cost most of a
  // second.
  cancel(reason) {
    for (const [id, call] of this.calls) {
      if (!call.long) continue;
      this.calls.delete(id);
      this.worker.postMessage({ id: ++this.lastId, type: 'cancel', of: id });
      call.reject(reason);
    }
  }

  // Ends the worker: every call under way rejects with `reason`; the next
  // call starts a new one, which is sent the models again.
  stop(reason) {
    if (!this.worker) return;
    for (const { reject } of this.calls.values()) reject(reason);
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

  // The models of every one of `languages` in the worker; resolves with
  // their letter frequencies, in their order. When any could not be had,
  // rejects once all have settled, with an Error of kind 'models' whose
  // message tells the user what failed.
  // The languages of `languages` whose models could be had; the rest are
  // left out, unsaid.
  async loadAvailable(languages) {
    const loaded = await Promise.allSettled(languages.map((language) => this.load(language)));
    return languages.filter((_, i) => loaded[i].status === 'fulfilled');
  }

  async loadAll(languages) {
    const loaded = await Promise.allSettled(languages.map((language) => this.load(language)));
    const failures = loaded.flatMap(({ status, reason }, i) =>
      (status === 'rejected' ? [{ language: languages[i], error: reason }] : []));
    if (failures.length > 0) {
      throw Object.assign(new Error(modelFailureMessage(failures, languages.length > 1)), { kind: 'models' });
    }
    return loaded.map(({ value }) => value);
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
