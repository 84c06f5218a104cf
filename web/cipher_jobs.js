// Cipher work on a Blob or a File in a worker of its own (worker.js), one
// job at a time: a new job stops the one before, since ending the worker is
// the only way to stop its work.
export class CipherJobs {
  constructor(onProgress = () => {}) {
    this.onProgress = onProgress;
    this.worker = null;
    this.pending = null;
  }

  // Resolves with the worker's 'done' message ({result, stored, seconds});
  // rejects with an Error, or with null when a later job or stop() replaced
  // this one.
  run(job) {
    this.stop();
    if (!this.worker) {
      this.worker = new Worker('worker.js');
      this.worker.onmessage = ({ data }) => this.receive(data);
      this.worker.onerror = (event) => {
        event.preventDefault();
        this.receive({ type: 'error', message: event.message || 'the worker failed' });
      };
    }
    return new Promise((resolve, reject) => {
      this.pending = { resolve, reject };
      this.worker.postMessage(job);
    });
  }

  receive(data) {
    if (!this.pending) return;
    if (data.type === 'start' || data.type === 'progress') {
      this.onProgress(data);
      return;
    }
    const { resolve, reject } = this.pending;
    this.pending = null;
    if (data.type === 'done') resolve(data);
    else reject(Object.assign(new Error(data.message), { kind: data.kind }));
  }

  // The job under way, if any, rejects with `reason`.
  stop(reason = null) {
    if (!this.pending) return;
    this.worker.terminate();
    this.worker = null;
    this.pending.reject(reason);
    this.pending = null;
  }
}
