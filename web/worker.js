'use strict';
// Enciphers or deciphers one file off the page's thread, reporting progress,
// and hands back the result as one Blob. The file is read as a stream, in the
// pieces the browser reads it in, and every piece passes through the same
// Caesar object: the cipher works byte by byte, so where the pieces end
// cannot change the result. The browser reads ahead while a piece is being
// ciphered; gathering pieces into blocks of megabytes, reading slices of the
// file instead, or building the Blob as the parts come all measured slower.

importScripts('caesar.js');

// Progress is reported at most this often, in milliseconds: the pieces are
// small, and the page needs no more.
const PROGRESS_INTERVAL = 50;

const moduleReady = createCaesarModule();

self.onmessage = async ({ data: { file, shift, decode } }) => {
  const start = performance.now();
  let cipher = null;
  try {
    const module = await moduleReady;
    cipher = new module.Caesar();
    const parts = [];
    const reader = file.stream().getReader();
    let done = 0;
    let reported = start;
    for (;;) {
      const { done: finished, value } = await reader.read();
      if (finished) break;
      parts.push(decode ? cipher.decode(shift, value) : cipher.encode(shift, value));
      done += value.length;
      const now = performance.now();
      if (now - reported >= PROGRESS_INTERVAL) {
        self.postMessage({ type: 'progress', done, total: file.size });
        reported = now;
      }
    }
    const blob = new Blob(parts, { type: 'application/octet-stream' });
    self.postMessage({ type: 'done', blob, seconds: (performance.now() - start) / 1000 });
  } catch (error) {
    self.postMessage({ type: 'error', message: String((error && error.message) || error) });
  } finally {
    if (cipher) cipher.delete();
  }
};
