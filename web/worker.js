'use strict';
// Enciphers or deciphers one file off the page's thread, a chunk at a time,
// reporting progress, and hands back the result as one Blob. Each chunk
// passes through the same Caesar object; since the cipher works byte by byte,
// chunk boundaries cannot change the result.

importScripts('caesar.js');

// Large enough that the cost of a call vanishes, small enough that progress
// moves smoothly and memory stays near two chunks beside the result.
const CHUNK_SIZE = 4 << 20;

const moduleReady = createCaesarModule();

self.onmessage = async ({ data: { file, shift, decode } }) => {
  const start = performance.now();
  let cipher = null;
  try {
    const module = await moduleReady;
    cipher = new module.Caesar();
    const parts = [];
    for (let offset = 0; offset < file.size; offset += CHUNK_SIZE) {
      const chunk = new Uint8Array(await file.slice(offset, offset + CHUNK_SIZE).arrayBuffer());
      parts.push(decode ? cipher.decode(shift, chunk) : cipher.encode(shift, chunk));
      self.postMessage({ type: 'progress', done: offset + chunk.length, total: file.size });
    }
    const blob = new Blob(parts, { type: 'application/octet-stream' });
    self.postMessage({ type: 'done', blob, seconds: (performance.now() - start) / 1000 });
  } catch (error) {
    self.postMessage({ type: 'error', message: String(error && error.message || error) });
  } finally {
    if (cipher) cipher.delete();
  }
};
