// What the Break section shows of a ranking: the status, the judgement, the
// candidates (those holding every known word, best first, each with the
// start of its deciphered text) and the chart. Ranking never changes the
// settings; taking a candidate does.

import { drawChart } from './chart.js';
import { percent, quoteAll } from './format.js';
import { currentShift, takeShift } from './settings.js';

const byId = (id) => document.getElementById(id);
const status = byId('break-status');
const judgement = byId('break-judgement');
const results = byId('break-results');
const candidates = byId('candidates');
const breakButton = byId('break');

export class RankingView {
  // `linesOn` says whether the result shows each line on its own.
  constructor(module, linesOn) {
    this.module = module;
    this.cipher = new module.Caesar();
    this.linesOn = linesOn;
    this.shown = []; // the candidates listed
    this.rankedBytes = new Uint8Array(); // the text they were ranked on
    this.found = null; // with Automatic, {language, probability} of the language found
    this.readsAsNoLanguage = false; // whether even the best shift reads as no language
    this.chartLanguage = null; // {language, frequencies} that the chart compares with
  }

  // The most probable candidate listed, or undefined when none is.
  best() {
    return this.shown[0];
  }

  // `language`, when given, is the language found, in an element of its own
  // between `before` and `after`. Announced only when it says something new.
  setStatus(before, language = null, after = '') {
    const message = language === null ? before + after : `${before}, ${language}${after}`;
    if (status.textContent === message) return;
    if (language === null) {
      status.textContent = message;
      return;
    }
    const element = document.createElement('span');
    element.id = 'language-found';
    element.textContent = language;
    status.replaceChildren(`${before}, `, element, after);
  }

  // Its own live region, apart from the status, so that it is announced when
  // the judgement changes, and not again whenever the best shift does.
  setJudgement(message) {
    if (judgement.textContent !== message) judgement.textContent = message;
  }

  setStale(stale) {
    results.classList.toggle('stale', stale);
    results.setAttribute('aria-busy', String(stale));
  }

  clear(message) {
    this.shown = [];
    this.found = null;
    this.readsAsNoLanguage = false;
    results.hidden = true;
    breakButton.disabled = true;
    this.setStale(false);
    this.setStatus(message);
    this.setJudgement('');
  }

  // A ranking of `bytes` under the `chosen` languages listed, and what is
  // said of it: the best one read as no language is the page's judgement,
  // as it is the command's, and then no language is said to be found.
  // `frequencies` are the letters of each chosen language.
  show(answer, bytes, cribs, chosen, frequencies) {
    this.rankedBytes = bytes;
    this.shown = answer.candidates;
    results.hidden = this.shown.length === 0;
    breakButton.disabled = this.shown.length === 0;
    this.setStale(false);
    if (this.shown.length === 0) {
      this.setJudgement('');
      this.setStatus(`No shift gives a text containing ${quoteAll(cribs)}.`);
      return;
    }
    const automatic = chosen.length > 1;
    const language = automatic ? chosen.find(({ code }) => code === answer.language) : chosen[0];
    this.found = automatic && answer.namesLanguage && !answer.readsAsNoLanguage
      ? { language, probability: answer.languageProbability } : null;
    this.readsAsNoLanguage = answer.readsAsNoLanguage;
    this.chartLanguage = { language, frequencies: frequencies[chosen.indexOf(language)] };
    const which = cribs.length === 0 ? 'No shift'
      : `No shift giving a text containing ${quoteAll(cribs)}`;
    const why = automatic
      ? 'any of the built-in languages: it may be in a language the page does not know or in another cipher'
      : `${language.name}: it may be in another language (Automatic tries them all) or in another cipher`;
    this.setJudgement(answer.readsAsNoLanguage ? `${which} makes this read as ${why}, or not a text at all.` : '');
    this.list();
    this.showSettings();
  }

  // The start of a candidate's text as the command's --candidates shows it:
  // ASCII alone.
  preview(shift) {
    return String.fromCharCode(...this.module.preview(this.rankedBytes, shift));
  }

  list() {
    candidates.replaceChildren();
    for (const candidate of this.shown) {
      const item = document.createElement('li');
      item.dataset.shift = String(candidate.shift);
      const label = document.createElement('label');
      const input = document.createElement('input');
      input.type = 'radio';
      input.name = 'candidate';
      input.value = String(candidate.shift);
      input.addEventListener('change', () => takeShift(candidate.shift));
      const name = document.createElement('span');
      name.className = 'candidate-shift';
      name.textContent = `Shift ${candidate.shift}`;
      const figure = document.createElement('span');
      figure.className = 'candidate-probability';
      figure.textContent = percent(candidate.probability);
      const bar = document.createElement('span');
      bar.className = 'probability';
      bar.setAttribute('aria-hidden', 'true');
      const fill = document.createElement('span');
      fill.style.width = `${candidate.probability * 100}%`;
      bar.append(fill);
      const start = document.createElement('span');
      start.className = 'preview';
      start.textContent = this.preview(candidate.shift);
      label.append(input, name, figure, bar, start);
      item.append(label);
      candidates.append(item);
    }
  }

  // The candidate and the chart follow the settings, whoever changed them.
  showSettings() {
    if (this.shown.length === 0) return;
    const shift = currentShift();
    for (const input of candidates.querySelectorAll('input')) {
      input.checked = Number(input.value) === shift;
    }
    const best = this.shown[0];
    // A shift that reads as no language is no advice.
    const uses = this.linesOn() ? 'the result above deciphers each line with its own.'
      : shift === best.shift ? 'the result above uses it.'
        : this.readsAsNoLanguage ? 'no shift reads well: see below.' : 'take it with the button below or pick any candidate.';
    this.setStatus(`Most probable: shift ${best.shift} (${percent(best.probability)})`,
      this.found && `${this.found.language.name} (${percent(this.found.probability)})`, `; ${uses}`);
    if (shift !== null) {
      drawChart(shift, this.module.letterCounts(this.cipher.decode(shift, this.rankedBytes)), this.chartLanguage);
    }
  }
}
