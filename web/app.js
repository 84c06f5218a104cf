'use strict';
// The page: text in and out as UTF-8 bytes through the Caesar class, the
// ranking of shifts, and files handed to a worker so the page stays live.

const INT_MIN = -2147483648;
const INT_MAX = 2147483647;

const byId = (id) => document.getElementById(id);
const ui = {
  text: byId('text'),
  shift: byId('shift'),
  shiftError: byId('shift-error'),
  decode: byId('decode'),
  result: byId('result'),
  copy: byId('copy'),
  copyStatus: byId('copy-status'),
  breakButton: byId('break'),
  breakStatus: byId('break-status'),
  breakResults: byId('break-results'),
  candidates: byId('candidates'),
  chart: byId('chart'),
  drop: byId('drop'),
  file: byId('file'),
  fileProgress: byId('file-progress'),
  fileStatus: byId('file-status'),
  download: byId('download'),
};

const encoder = new TextEncoder();
const decoder = new TextDecoder();

// The shift as the command reads it: an optional sign and decimal digits,
// within the range of int; null for anything else.
function readShift() {
  const text = ui.shift.value.trim();
  if (!/^[+-]?\d+$/.test(text)) return null;
  const value = Number(text);
  return value >= INT_MIN && value <= INT_MAX ? value : null;
}

function showShiftError(shift) {
  const message = shift === null ? 'The shift must be a whole number from -2147483648 to 2147483647.' : '';
  ui.shiftError.textContent = message;
  ui.shift.setAttribute('aria-invalid', String(shift === null));
}

function formatBytes(count) {
  if (count < 1000) return `${count} bytes`;
  if (count < 1e6) return `${(count / 1e3).toFixed(1)} kB`;
  return `${(count / 1e6).toFixed(1)} MB`;
}

function percent(fraction) {
  return fraction > 0 && fraction < 0.0005 ? '<0.1%' : `${(fraction * 100).toFixed(1)}%`;
}

function startPage(module) {
  const cipher = new module.Caesar();

  // Text in the box and the shift and direction above it, through the cipher.
  function transformText() {
    const shift = readShift();
    showShiftError(shift);
    if (shift === null) {
      ui.result.textContent = '';
      return;
    }
    const bytes = encoder.encode(ui.text.value);
    const out = ui.decode.checked ? cipher.decode(shift, bytes) : cipher.encode(shift, bytes);
    // Only ASCII letters change, so UTF-8 in gives UTF-8 out.
    ui.result.textContent = decoder.decode(out);
  }

  for (const control of [ui.text, ui.shift, ui.decode]) {
    control.addEventListener('input', transformText);
  }
  ui.copy.addEventListener('click', () => copyResult());
  transformText();

  startBreaking(module, transformText);
  startFiles();
  document.body.dataset.ready = 'true';
}

async function copyResult() {
  const text = ui.result.textContent;
  try {
    await navigator.clipboard.writeText(text);
    ui.copyStatus.textContent = 'Copied.';
  } catch (error) {
    ui.copyStatus.textContent = 'Copying is not allowed here; select the result and copy it.';
  }
}

// The Break section: the 26 candidates under the English model, the chosen
// one deciphering the text above, and the letters that chose it.
function startBreaking(module, transformText) {
  if (typeof module.rankShifts !== 'function') {
    ui.breakButton.disabled = true;
    ui.breakStatus.textContent = 'Breaking is not available in this build.';
    return;
  }
  const modelReady = fetch('english.model')
    .then((response) => {
      if (!response.ok) throw new Error(`HTTP ${response.status}`);
      return response.arrayBuffer();
    })
    .then((bytes) => module.LanguageModel.deserialize(new Uint8Array(bytes)));

  let ranked = [];
  let textBytes = new Uint8Array();

  function choose(shift) {
    ui.shift.value = String(shift);
    ui.decode.checked = true;
    transformText();
    for (const item of ui.candidates.children) {
      const input = item.querySelector('input');
      input.checked = Number(item.dataset.shift) === shift;
    }
    modelReady.then((model) => drawChart(module, model, shift));
  }

  function drawChart(module, model, shift) {
    const cipher = new module.Caesar();
    const plain = cipher.decode(shift, textBytes);
    cipher.delete();
    const counts = module.letterCounts(plain);
    const language = model.letterFrequencies();
    const total = counts.reduce((sum, count) => sum + count, 0) || 1;
    const peak = Math.max(...language, ...counts.map((count) => count / total));
    ui.chart.replaceChildren();
    const summary = [];
    for (let i = 0; i < 26; i++) {
      const letter = String.fromCharCode(97 + i);
      const inText = counts[i] / total;
      const column = document.createElement('div');
      column.className = 'column';
      column.title = `${letter}: ${percent(inText)} of the text, ${percent(language[i])} of English`;
      for (const [name, value] of [['text', inText], ['language', language[i]]]) {
        const bar = document.createElement('span');
        bar.className = `bar bar-${name}`;
        bar.style.height = `${(value / peak) * 100}%`;
        column.append(bar);
      }
      const label = document.createElement('span');
      label.className = 'letter';
      label.textContent = letter;
      column.append(label);
      ui.chart.append(column);
      summary.push({ letter, inText, inLanguage: language[i] });
    }
    summary.sort((a, b) => b.inText - a.inText);
    ui.chart.setAttribute('aria-label', `Chart of letter frequencies. Most frequent in the text deciphered with shift ${shift}: ` +
      summary.slice(0, 5).map((s) => `${s.letter} ${percent(s.inText)} (English ${percent(s.inLanguage)})`).join(', ') + '.');
  }

  function listCandidates() {
    ui.candidates.replaceChildren();
    for (const candidate of ranked) {
      const item = document.createElement('li');
      item.dataset.shift = String(candidate.shift);
      const label = document.createElement('label');
      const input = document.createElement('input');
      input.type = 'radio';
      input.name = 'candidate';
      input.value = String(candidate.shift);
      input.addEventListener('change', () => choose(candidate.shift));
      const name = document.createElement('span');
      name.className = 'candidate-shift';
      name.textContent = `Shift ${candidate.shift}`;
      const bar = document.createElement('span');
      bar.className = 'probability';
      bar.setAttribute('aria-hidden', 'true');
      const fill = document.createElement('span');
      fill.style.width = `${candidate.probability * 100}%`;
      bar.append(fill);
      const figure = document.createElement('span');
      figure.className = 'candidate-probability';
      figure.textContent = percent(candidate.probability);
      label.append(input, name, bar, figure);
      item.append(label);
      ui.candidates.append(item);
    }
  }

  ui.breakButton.addEventListener('click', async () => {
    try {
      const model = await modelReady;
      textBytes = encoder.encode(ui.text.value);
      ranked = module.rankShifts(textBytes, model);
      listCandidates();
      ui.breakResults.hidden = false;
      const best = ranked[0];
      ui.breakStatus.textContent = letterTotal(module, textBytes) === 0
        ? 'The text has no letters, so every shift is as likely as any other.'
        : `Most probable: shift ${best.shift} (${percent(best.probability)}); the result above uses it.`;
      choose(best.shift);
    } catch (error) {
      ui.breakStatus.textContent = `The language model could not be loaded (${error.message}).`;
    }
  });
}

function letterTotal(module, bytes) {
  return module.letterCounts(bytes).reduce((sum, count) => sum + count, 0);
}

// Files: read, transformed and collected by the worker, a chunk at a time.
function startFiles() {
  // One worker, started once and kept: a new file while one is still being
  // processed replaces the worker, which is the only way to stop its work.
  let worker = null;
  let busy = false;
  let downloadUrl = null;
  let current = null;

  function onMessage({ data }) {
    if (data.type === 'progress') {
      ui.fileProgress.value = data.total ? data.done / data.total : 1;
      return;
    }
    busy = false;
    if (data.type === 'error') {
      ui.fileProgress.hidden = true;
      ui.fileStatus.textContent = `The file could not be processed: ${data.message}`;
      return;
    }
    const { file, decode } = current;
    ui.fileProgress.value = 1;
    downloadUrl = URL.createObjectURL(data.blob);
    ui.download.href = downloadUrl;
    ui.download.download = resultName(file.name, decode);
    ui.download.textContent = `Download ${ui.download.download} (${formatBytes(data.blob.size)})`;
    ui.download.hidden = false;
    const rate = data.seconds > 0 ? ` (${(file.size / 1e6 / data.seconds).toFixed(0)} MB/s)` : '';
    ui.fileStatus.dataset.seconds = String(data.seconds);
    ui.fileStatus.dataset.pageSeconds = String((performance.now() - current.start) / 1000);
    ui.fileStatus.textContent = `Done: ${formatBytes(file.size)} in ${data.seconds.toFixed(2)} s${rate}.`;
  }

  function run(file) {
    const shift = readShift();
    showShiftError(shift);
    if (shift === null) {
      ui.fileStatus.textContent = 'Set a valid shift first.';
      return;
    }
    if (worker && busy) {
      worker.terminate();
      worker = null;
    }
    if (!worker) {
      worker = new Worker('worker.js');
      worker.onmessage = onMessage;
    }
    if (downloadUrl) URL.revokeObjectURL(downloadUrl);
    downloadUrl = null;
    ui.download.hidden = true;
    delete ui.fileStatus.dataset.seconds;
    delete ui.fileStatus.dataset.pageSeconds;
    const decode = ui.decode.checked;
    current = { file, decode, start: performance.now() };
    ui.fileStatus.textContent = `${decode ? 'Deciphering' : 'Enciphering'} ${file.name} (${formatBytes(file.size)})…`;
    ui.fileProgress.value = 0;
    ui.fileProgress.hidden = false;
    busy = true;
    worker.postMessage({ file, shift, decode });
  }

  ui.file.addEventListener('change', () => {
    if (ui.file.files.length > 0) run(ui.file.files[0]);
  });
  ui.drop.addEventListener('dragover', (event) => {
    event.preventDefault();
    ui.drop.classList.add('dragging');
  });
  ui.drop.addEventListener('dragleave', () => ui.drop.classList.remove('dragging'));
  ui.drop.addEventListener('drop', (event) => {
    event.preventDefault();
    ui.drop.classList.remove('dragging');
    if (event.dataTransfer.files.length > 0) run(event.dataTransfer.files[0]);
  });
}

// name.txt enciphers to name.txt.caesar, which deciphers back to name.txt.
function resultName(name, decode) {
  if (!decode) return `${name}.caesar`;
  return name.endsWith('.caesar') && name.length > 7 ? name.slice(0, -7) : `deciphered-${name}`;
}

createCaesarModule().then(startPage, (error) => {
  byId('shift-error').textContent = `The cipher could not be loaded: ${error}`;
});
