// Files in and out: the result copied or downloaded, and any file read,
// transformed and written by the cipher worker, a piece at a time.

import { CipherJobs } from './cipher_jobs.js';
import { formatBytes, formatRate } from './format.js';
import { decoding, onSettingsChanged, readShift, showShiftError } from './settings.js';
import { holdStoredResult, removeOldStoredResults, removeStoredResult } from './stored_results.js';
import { sourceText } from './text.js';

// Milliseconds without a change of shift or direction before a file is
// processed again with the new ones.
const REDO_DELAY = 400;

const byId = (id) => document.getElementById(id);
const copyStatus = byId('copy-status');
const fileInput = byId('file');
const fileProgress = byId('file-progress');
const fileStatus = byId('file-status');
const download = byId('download');

// Sends a Blob to the user's downloads under `name`.
function offerDownload(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
  // The download has its own reference once started.
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

// name.txt enciphers to name.txt.caesar, which deciphers back to name.txt.
function resultName(name, decode) {
  if (!decode) return `${name}.caesar`;
  return name.endsWith('.caesar') && name.length > 7 ? name.slice(0, -7) : `deciphered-${name}`;
}

// Copy result and Download result, on the whole of `result` (a Result).
export function startResultActions(result) {
  let busy = false; // while a copy or download is being made
  // What was said of the last copy is not said of a new text.
  sourceText.onChange(() => {
    if (!busy) copyStatus.textContent = '';
  });

  // Runs `use` on the whole result and reports a failure as `failed` says.
  async function withWholeResult(use, failed, what) {
    copyStatus.textContent = '';
    if (sourceText.length() === 0) {
      copyStatus.textContent = `The text is empty: there is no result to ${what}.`;
      return;
    }
    if (result.shiftInUse() === null && !result.lines.on()) {
      copyStatus.textContent = 'Set a valid shift first.';
      return;
    }
    const telling = setTimeout(() => { copyStatus.textContent = 'Making the whole result…'; }, 200);
    busy = true;
    try {
      const whole = await result.whole((progress) => {
        copyStatus.textContent = `Making the whole result: ${Math.floor(progress * 100)}%…`;
      });
      clearTimeout(telling);
      copyStatus.textContent = '';
      await use(whole);
    } catch (error) {
      clearTimeout(telling);
      if (error === null) return;
      copyStatus.textContent = error.kind === 'changed'
        ? 'The text or the settings changed before the result was made: press again for the new one.'
        : failed(error);
    } finally {
      busy = false;
    }
  }

  byId('copy').addEventListener('click', () => withWholeResult(async (whole) => {
    await navigator.clipboard.writeText(await whole.text());
    copyStatus.textContent = 'Copied.';
  }, () => 'Copying is not allowed here; select the result and copy it, or download it.', 'copy'));

  byId('save-result').addEventListener('click', () => withWholeResult(
    (whole) => offerDownload(whole, result.deciphers() ? 'deciphered.txt' : 'enciphered.txt'),
    (error) => `The result could not be saved: ${error.message}`, 'download'));
}

// The Files section: one file at a time, processed again when the settings
// change, its result offered for download.
class FileSection {
  constructor() {
    this.jobs = new CipherJobs((data) => this.progress(data));
    this.chosen = null; // the file last taken, processed again when the settings change
    this.result = null; // {url, stored: its file's name in the storage folder, or null, release}
    this.partial = null; // the stored file of the job under way
    this.redoTimer = null;
  }

  progress(data) {
    if (data.type === 'start') {
      this.partial = data.stored;
      const where = data.onDisk
        ? 'the result is written to disk as it is made'
        : 'this browser cannot write the result to disk as it goes, so the file must fit in memory';
      fileStatus.textContent = `${fileStatus.textContent.replace(/…$/, '')}: ${where}…`;
      return;
    }
    fileProgress.value = data.total ? data.done / data.total : 1;
  }

  // A stopped job's file is removed once the ended worker lets go of it.
  stopJob() {
    this.jobs.stop();
    if (!this.partial) return;
    const name = this.partial;
    this.partial = null;
    setTimeout(() => removeStoredResult(name), 1000);
  }

  clearResult() {
    download.hidden = true;
    download.removeAttribute('href');
    delete fileStatus.dataset.seconds;
    delete fileStatus.dataset.pageSeconds;
    delete fileStatus.dataset.onDisk;
    if (!this.result) return;
    URL.revokeObjectURL(this.result.url);
    if (this.result.stored) {
      this.result.release();
      removeStoredResult(this.result.stored);
    }
    this.result = null;
  }

  async run(file) {
    clearTimeout(this.redoTimer);
    this.stopJob();
    this.clearResult();
    this.chosen = file;
    const shift = readShift();
    showShiftError(shift);
    if (shift === null) {
      fileProgress.hidden = true;
      fileStatus.textContent = `Set a valid shift to process ${file.name}.`;
      return;
    }
    const decode = decoding();
    const start = performance.now();
    fileStatus.textContent = `${decode ? 'Deciphering' : 'Enciphering'} ${file.name} (${formatBytes(file.size)})…`;
    fileProgress.value = 0;
    fileProgress.hidden = false;
    let done;
    try {
      done = await this.jobs.run({ file, shift, decode, toDisk: true });
    } catch (error) {
      if (error === null) return;
      this.partial = null;
      fileProgress.hidden = true;
      fileStatus.textContent = `${file.name} could not be processed: ${error.message}`;
      return;
    }
    this.partial = null;
    fileProgress.value = 1;
    this.result = { url: URL.createObjectURL(done.result), stored: done.stored };
    if (done.stored) this.result.release = holdStoredResult(done.stored);
    download.href = this.result.url;
    download.download = resultName(file.name, decode);
    download.textContent = `Download ${download.download} (${formatBytes(done.result.size)})`;
    download.hidden = false;
    // A rate is said only of a file that took long enough to time.
    const rate = done.seconds >= 0.05 ? ` (${formatRate(file.size / done.seconds)})` : '';
    fileStatus.dataset.onDisk = String(done.stored !== null);
    fileStatus.dataset.seconds = String(done.seconds);
    fileStatus.dataset.pageSeconds = String((performance.now() - start) / 1000);
    const where = done.stored !== null ? ', written to disk as it was made'
      : '; this browser kept the result in memory';
    fileStatus.textContent = `Done: ${file.name}, ${formatBytes(file.size)} in ${done.seconds.toFixed(2)} s${rate}${where}.`;
  }

  take(files) {
    if (files.length > 1) {
      fileStatus.textContent = `${files.length} files were dropped, and none was processed: ` +
        'drop or choose one file at a time.';
      return;
    }
    if (files.length === 1) this.run(files[0]);
  }

  // A download made with other settings is wrong: it goes at once, and the
  // file is processed again once the settings rest.
  settingsChanged() {
    if (!this.chosen) return;
    this.stopJob();
    this.clearResult();
    fileProgress.hidden = true;
    fileStatus.textContent = `The shift or direction changed: ${this.chosen.name} will be processed again.`;
    clearTimeout(this.redoTimer);
    this.redoTimer = setTimeout(() => this.run(this.chosen), REDO_DELAY);
  }
}

// A file dropped anywhere is given to `take`: left to the browser, it would
// replace the page. Text dragged within the page keeps its usual behaviour.
function takeDrops(take) {
  const carriesFiles = (event) => event.dataTransfer && Array.from(event.dataTransfer.types).includes('Files');
  let depth = 0;
  document.addEventListener('dragenter', (event) => {
    if (carriesFiles(event) && depth++ === 0) document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', (event) => {
    if (carriesFiles(event) && --depth <= 0) {
      depth = 0;
      document.body.classList.remove('dragging');
    }
  });
  document.addEventListener('dragover', (event) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
  });
  document.addEventListener('drop', (event) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    depth = 0;
    document.body.classList.remove('dragging');
    take(event.dataTransfer.files);
  });
}

export function startFiles() {
  const section = new FileSection();
  onSettingsChanged(() => section.settingsChanged());
  fileInput.addEventListener('change', () => {
    section.take(fileInput.files);
    // Choosing the same file again must count as a new choice.
    fileInput.value = '';
  });
  takeDrops((files) => section.take(files));
  removeOldStoredResults();
}
