'use strict';
// Enciphers or deciphers one file (or Blob) off the page's thread, reporting
// progress. The file is read as a stream, in the pieces the browser reads it
// in, and every piece passes through the same Caesar object: the cipher works
// byte by byte, so where the pieces end cannot change the result. The browser
// reads ahead while a piece is being ciphered; gathering pieces into blocks
// of megabytes or reading slices of the file instead both measured slower.
//
// The result goes, where the browser allows, to a file in the page's private
// storage, written as it is made, so that memory stays small whatever the
// file's size; elsewhere it is gathered into one Blob in memory.
//
// Messages: in, {file, shift, decode, toDisk}; out, {type: 'start', onDisk,
// stored},
// {type: 'progress', done, total}, then {type: 'done', result, stored,
// seconds} (result a File or a Blob; stored the name of its file in the
// storage folder, or null) or {type: 'error', message, kind}.

importScripts('caesar.js');

// Progress is reported at most this often, in milliseconds: the pieces are
// small, and the page needs no more.
const PROGRESS_INTERVAL = 50;
// The page's folder of results, in its private storage (stored_results.js
// removes them).
const STORED_RESULTS = 'caesar-results';
const TYPE = 'application/octet-stream';

const moduleReady = createCaesarModule();

function canWriteToDisk() {
  return typeof FileSystemFileHandle !== 'undefined' &&
    'createSyncAccessHandle' in FileSystemFileHandle.prototype &&
    !!navigator.storage && typeof navigator.storage.getDirectory === 'function';
}

function memorySink() {
  const parts = [];
  return {
    stored: null,
    write(bytes) { parts.push(bytes); },
    async close() { return new Blob(parts, { type: TYPE }); },
    async discard() {},
  };
}

async function diskSink(size) {
  const { quota, usage } = await navigator.storage.estimate();
  if (quota !== undefined && usage !== undefined && quota - usage < size) {
    const megabytes = (bytes) => `${Math.ceil(bytes / 1e6)} MB`;
    throw Object.assign(new Error(`the result needs ${megabytes(size)} of disk space, and the browser ` +
      `lets this page use only ${megabytes(quota - usage)} more`), { kind: 'space' });
  }
  const root = await navigator.storage.getDirectory();
  const folder = await root.getDirectoryHandle(STORED_RESULTS, { create: true });
  const name = `${Date.now()}-${Math.random().toString(36).slice(2)}`;
  const handle = await folder.getFileHandle(name, { create: true });
  const access = await handle.createSyncAccessHandle();
  let at = 0;
  return {
    stored: name,
    write(bytes) {
      const written = access.write(bytes, { at });
      if (written !== bytes.length) throw new Error('the disk took only part of the result');
      at += written;
    },
    async close() {
      access.flush();
      access.close();
      return handle.getFile();
    },
    async discard() {
      try { access.close(); } catch (error) { /* closed already */ }
      await folder.removeEntry(name).catch(() => {});
    },
  };
}

function describe(error) {
  const message = String((error && error.message) || error);
  if (error && error.kind) return { message, kind: error.kind };
  if (error && error.name === 'QuotaExceededError') {
    return { message: 'the disk, or the space the browser allows this page, is full', kind: 'space' };
  }
  if (error && error.name === 'NotReadableError') {
    return { message: 'the file could not be read; it may have been changed, moved or removed', kind: 'read' };
  }
  return { message, kind: 'other' };
}

self.onmessage = async ({ data: { file, shift, decode, toDisk } }) => {
  const start = performance.now();
  let cipher = null;
  let sink = null;
  try {
    const module = await moduleReady;
    cipher = new module.Caesar();
    sink = toDisk && canWriteToDisk() ? await diskSink(file.size) : memorySink();
    self.postMessage({ type: 'start', onDisk: sink.stored !== null, stored: sink.stored });
    const reader = file.stream().getReader();
    let done = 0;
    let reported = start;
    for (;;) {
      const { done: finished, value } = await reader.read();
      if (finished) break;
      sink.write(decode ? cipher.decode(shift, value) : cipher.encode(shift, value));
      done += value.length;
      const now = performance.now();
      if (now - reported >= PROGRESS_INTERVAL) {
        self.postMessage({ type: 'progress', done, total: file.size });
        reported = now;
      }
    }
    const result = await sink.close();
    self.postMessage({ type: 'done', result, stored: sink.stored, seconds: (performance.now() - start) / 1000 });
  } catch (error) {
    if (sink) await sink.discard();
    self.postMessage({ type: 'error', ...describe(error) });
  } finally {
    if (cipher) cipher.delete();
  }
};
