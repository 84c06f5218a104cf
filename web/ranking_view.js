// What the Break section shows of a ranking: the status, the judgement, the
// candidates (those holding every known word, best first, each with the
// start of its deciphered text) and the chart. Ranking never changes the
// settings; taking a candidate does.

import { drawChart } from './chart.js';
import { percent, quoteAll } from './format.js';
import { currentShift, takeShift } from './settings.js';

const byId = (id) => document.getElementById(id);
const utf8 = new TextDecoder();
const status = byId('break-status');
const judgement = byId('break-judgement');
const results = byId('break-results');
const candidates = byId('candidates');
const breakButton = byId('break');
const chartShift = byId('chart-shift');
const resultBreak = byId('result-break');
const resultBreakStatus = byId('result-break-status');
const takeOffer = byId('take-offer');
const keepSettings = byId('keep-settings');
const resultBox = byId('result');

// The least probability at which the most probable shift is advice, or a
// language found is named: below it, another is as likely.
export const CLEAR_LEAD = 0.5;

export class RankingView {
  // `linesOn` says whether the result shows each line on its own; `result`
  // is the Result, whose shift in use the list and the chart follow.
  constructor(module, linesOn, result) {
    this.module = module;
    this.cipher = new module.Caesar();
    this.linesOn = linesOn;
    this.result = result;
    this.shown = []; // the candidates listed
    this.rankedBytes = new Uint8Array(); // the text they were ranked on
    this.found = null; // with Automatic, {language, probability} of the language found
    this.readsAsNoLanguage = false; // whether even the best shift reads as no language
    this.chartLanguage = null; // {language, frequencies} that the chart compares with
  }

  // The most probable candidate listed, when it is advice: none when even
  // it reads as no language, or when it hardly leads the others.
  recommended() {
    const best = this.shown[0];
    return best && !this.readsAsNoLanguage && best.probability >= CLEAR_LEAD ? best : null;
  }

  // Whether the text, as it is, reads as no language under the choices but
  // deciphered with the recommended shift reads as one: a ciphertext, worth
  // breaking at once.
  offerable() {
    const best = this.recommended();
    return best !== null && best.shift !== 0 ? best : null;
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

  // Beside the result, what the status says, or the offer of a shift with
  // the buttons that take or decline it.
  setResultNote(message, offered = null) {
    resultBreak.hidden = message === '';
    // Only a phone needs the status told twice; an offer is for every screen.
    resultBreak.classList.toggle('mirror', offered === null);
    resultBreakStatus.textContent = message;
    takeOffer.hidden = offered === null;
    keepSettings.hidden = offered === null;
    if (offered !== null) takeOffer.textContent = `Take shift ${offered}`;
  }

  // Its own live region, apart from the status, so that it is announced when
  // the judgement changes, and not again whenever the best shift does.
  setJudgement(message) {
    if (judgement.textContent !== message) judgement.textContent = message;
  }

  // While the text, the languages or the known words have changed and the
  // ranking of the new ones is not in yet, everything said of the old one
  // is marked, for the eye and for a screen reader; the result too, while it
  // shows a shift offered for the old text.
  setStale(stale) {
    for (const element of [status, judgement, results, resultBreak]) {
      element.classList.toggle('stale', stale);
      element.setAttribute('aria-busy', String(stale));
    }
    if (this.linesOn()) return; // the lines mark the result themselves
    const offered = stale && this.result.offered !== null;
    resultBox.classList.toggle('stale', offered);
    resultBox.setAttribute('aria-busy', String(offered));
  }

  // `failed` says whether the message is of a failure.
  clear(message, failed = false) {
    status.classList.toggle('status-error', failed);
    this.shown = [];
    this.found = null;
    this.readsAsNoLanguage = false;
    results.hidden = true;
    breakButton.disabled = true;
    this.setStale(false);
    this.setStatus(message);
    this.setResultNote('');
    this.setJudgement('');
  }

  // A ranking of `bytes` under the `chosen` languages listed, and what is
  // said of it: the best one read as no language is the page's judgement,
  // as it is the command's, and then no language is said to be found.
  // `frequencies` are the letters of each chosen language.
  show(answer, bytes, cribs, chosen, frequencies) {
    status.classList.remove('status-error');
    this.rankedBytes = bytes;
    this.shown = answer.candidates;
    results.hidden = this.shown.length === 0;
    this.setStale(false);
    if (this.shown.length === 0) {
      breakButton.disabled = true;
      this.setJudgement('');
      this.setStatus(`No shift gives a text containing ${quoteAll(cribs)}.`);
      this.setResultNote('');
      return;
    }
    const automatic = chosen.length > 1;
    const language = automatic ? chosen.find(({ code }) => code === answer.language) : chosen[0];
    // A language less probable than not is no finding, whatever the text.
    this.found = automatic && answer.namesLanguage && !answer.readsAsNoLanguage &&
      answer.languageProbability >= CLEAR_LEAD ? { language, probability: answer.languageProbability } : null;
    this.readsAsNoLanguage = answer.readsAsNoLanguage;
    this.chartLanguage = { language, frequencies: frequencies[chosen.indexOf(language)] };
    const which = cribs.length === 0 ? 'No shift'
      : `No shift giving a text containing ${quoteAll(cribs)}`;
    const why = automatic
      ? 'any of the built-in languages: it may be in a language the page does not know or in another cipher'
      : `${language.name}: it may be in another language (Automatic tries them all) or in another cipher`;
    this.setJudgement(answer.readsAsNoLanguage ? `${which} makes this read as ${why}, or not a text at all.` : '');
    breakButton.disabled = this.recommended() === null;
    this.list();
    this.showSettings();
  }

  // The start of a candidate's text as the command's --candidates shows it
  // in a UTF-8 terminal.
  preview(shift) {
    return utf8.decode(this.module.preview(this.rankedBytes, shift));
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

  // The candidate and the chart follow the shift the result uses, whoever
  // chose it: the settings, or the offer of the most probable.
  showSettings() {
    if (this.shown.length === 0) return;
    const inUse = this.result.shiftInUse();
    const linesOn = this.linesOn();
    for (const input of candidates.querySelectorAll('input')) {
      input.checked = !linesOn && Number(input.value) === inUse;
    }
    // Each line on its own says what describes the lines itself.
    if (linesOn) {
      this.setResultNote('');
      return;
    }
    const best = this.shown[0];
    const advice = this.recommended();
    const offered = this.result.offered;
    // A shift that reads as no language, or hardly leads, is no advice.
    const uses = advice === null && this.readsAsNoLanguage ? 'but no shift reads well: see below.'
      : advice === null ? 'no shift stands out, so none is advised.'
        : offered === best.shift ? 'the result above shows the text deciphered with it; take it to keep it.'
          : inUse === best.shift ? 'the result above uses it.'
            : 'take it with the button below or pick any candidate.';
    const language = this.found && `${this.found.language.name} (${percent(this.found.probability)})`;
    const figures = `Most probable: shift ${best.shift} (${percent(best.probability)})`;
    this.setStatus(figures, language, `${advice === null && this.readsAsNoLanguage ? ',' : ';'} ${uses}`);
    this.setResultNote(offered !== null
      ? `As it is, the text reads as no language; deciphered with shift ${offered}, the most probable, it ` +
        `reads as ${this.found ? this.found.language.name : this.chartLanguage.language.name}, and that is shown.`
      : status.textContent, offered);
    // The chart shows the reading in use, or the most probable one when the
    // settings' shift is not valid.
    const shift = inUse === null ? best.shift : inUse;
    chartShift.textContent = inUse === shift ? `shift ${shift}, the one in use` : `shift ${shift}, the most probable`;
    drawChart(shift, this.module.letterCounts(this.cipher.decode(shift, this.rankedBytes)), this.chartLanguage);
  }
}
