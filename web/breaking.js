// The Break section: the 26 shifts of the text on screen ranked under the
// language chosen, or weighed over every language with Automatic, as the
// text, the known words or the language change; and each line on its own.

import { joinNames, megabytes } from './format.js';
import { LineBreaking, copyLinesByHand } from './lines_view.js';
import { Ranker } from './ranker.js';
import { RankingView } from './ranking_view.js';
import { currentShift, onSettingsChanged, takeShift } from './settings.js';
import { sourceText } from './text.js';

// Milliseconds without typing before the shifts are ranked again.
const RANK_DELAY = 150;

const byId = (id) => document.getElementById(id);
const languageChoice = byId('language');
const cribField = byId('crib');
const eachLine = byId('each-line');
const section = byId('break-section');
const encoder = new TextEncoder();

// The text's first part broken, as the analysis bounds it, one request at a
// time: the answer to an earlier request is dropped.
class TextRanking {
  constructor(module, ranker, view, choices) {
    this.module = module;
    this.ranker = ranker;
    this.view = view;
    this.choices = choices;
    this.request = 0;
    this.settled = Promise.resolve(); // the latest request's end
    this.onShown = () => {};
  }

  rank() {
    this.settled = this.rankFirstPart();
    return this.settled;
  }

  // An answer to a request made before now is of another text: dropped.
  invalidate() {
    ++this.request;
  }

  async rankFirstPart() {
    const mine = ++this.request;
    const { view, ranker } = this;
    const { bytes } = sourceText.firstBytes(this.module.firstPartBound);
    if (bytes.length === 0) return view.clear('');
    // Known here, before any model is fetched for nothing.
    if (!this.module.hasLetters(bytes)) {
      return view.clear('The text has no letters A–Z or a–z, so there is no shift to find.');
    }
    const chosen = this.choices.languages();
    let plain = this.module.readsInPlainModels(bytes) ? this.choices.plain() : [];
    const cribs = this.choices.cribs();
    this.tellArrival(mine, [...chosen, ...plain]);
    let answer;
    let frequencies;
    try {
      [frequencies, plain] = await Promise.all([ranker.loadAll(chosen), ranker.loadAvailable(plain)])
        .finally(() => {
          if (mine === this.request) ranker.onArrival = () => {};
        });
      if (mine !== this.request) return;
      answer = await ranker.call({
        type: 'rank', bytes, codes: chosen.map(({ code }) => code), plain: plain.map(({ code }) => code),
        cribs: cribs.map((crib) => encoder.encode(crib)),
      });
    } catch (error) {
      if (mine !== this.request) return;
      return view.clear(error.kind === 'models' ? error.message
        : `The shifts could not be ranked: ${error.message || error}`, true);
    }
    if (mine !== this.request) return;
    view.show(answer, bytes, cribs, chosen, frequencies);
    this.onShown();
  }

  // How much of how much of the models not yet fetched has arrived, as it
  // arrives: a slow line's wait is seen.
  tellArrival(mine, chosen) {
    const fetching = chosen.filter(({ code }) => !this.ranker.models.has(code));
    if (fetching.length === 0) return;
    const names = fetching.map(({ name }) => name);
    const what = fetching.length === this.choices.all.length ? 'Fetching the models of every language'
      : `Fetching the ${joinNames(names)} model${names.length > 1 ? 's' : ''}`;
    this.ranker.onArrival = () => {
      if (mine !== this.request) return;
      const { arrived, total } = this.ranker.arrival(fetching);
      this.view.setStatus(total > 0 ? `${what}: ${megabytes(Math.min(arrived, total))} of ${megabytes(total)} MB…`
        : `${what}…`);
    };
    this.ranker.onArrival();
  }
}

// The section's choices: the languages, and the known words of the field,
// separated by commas, each trimmed, so that a phrase keeps its inner
// spaces; none when the field is blank.
function choicesOf(all) {
  return {
    all,
    languages: () => (languageChoice.value === 'auto' ? all : all.filter(({ code }) => code === languageChoice.value)),
    // With one language chosen, the others read a short text as it stands
    // too, as the command's breaker of one language reads it (breakText):
    // a short plain message of theirs stays plain. Without one of them,
    // the page ranks as well as it can.
    plain: () => (languageChoice.value === 'auto' ? [] : all.filter(({ code }) => code !== languageChoice.value)),
    cribs: () => cribField.value.split(',').map((crib) => crib.trim()).filter((crib) => crib !== ''),
  };
}

class Breaking {
  constructor(module, result, languages) {
    const ranker = new Ranker();
    const choices = choicesOf(languages);
    this.result = result;
    this.lines = new LineBreaking(module, ranker, choices, (message) => this.view.setStatus(message));
    this.view = new RankingView(module, () => this.lines.on(), result);
    this.ranking = new TextRanking(module, ranker, this.view, choices);
    this.ranking.onShown = () => this.offer();
    this.timer = null; // the ranking that typing waits for
    // Whether a text that reads as no language as it is may be shown
    // deciphered with its most probable shift: not once the visitor has set
    // the shift or direction by hand, or chosen to keep them.
    this.offering = true;
  }

  // The result shows the most probable reading of a ciphertext at once,
  // while the settings stay as they are.
  offer() {
    const best = this.view.offerable();
    const wanted = this.offering && !this.lines.on() && best !== null && best.shift !== currentShift();
    this.result.offer(wanted ? best.shift : null);
    this.view.showSettings();
  }

  stopOffering() {
    this.offering = false;
    this.result.offer(null);
    this.view.showSettings();
  }

  // Ranks at once, for the button, a language chosen and the first look;
  // typing waits.
  rankNow() {
    clearTimeout(this.timer);
    this.timer = null;
    this.lines.invalidate();
    const settled = this.ranking.rank();
    this.lines.rank();
    return settled;
  }

  // A new known word ranks again too: one path, cheap at 64 KiB, and never
  // a list that mixes an old text with a new word.
  rankSoon() {
    this.ranking.invalidate();
    this.lines.invalidate();
    this.view.setStale(true);
    if (this.lines.on()) this.lines.setStale();
    clearTimeout(this.timer);
    this.timer = setTimeout(() => this.rankNow(), RANK_DELAY);
  }

  // The ranking of the text as it is now, once it has settled.
  ranked() {
    return this.timer !== null ? this.rankNow() : this.ranking.settled;
  }

  start() {
    for (const id of ['shift', 'decode']) byId(id).addEventListener('input', () => this.stopOffering());
    byId('keep-settings').addEventListener('click', () => this.stopOffering());
    byId('take-offer').addEventListener('click', () => {
      const shift = this.result.offered;
      if (shift === null) return;
      this.result.offer(null);
      takeShift(shift);
    });
    sourceText.onChange(() => this.rankSoon());
    cribField.addEventListener('input', () => this.rankSoon());
    languageChoice.addEventListener('change', () => {
      this.view.setStale(true);
      if (this.lines.on()) this.lines.setStale();
      this.rankNow();
    });
    onSettingsChanged(() => this.view.showSettings());
    eachLine.addEventListener('change', () => {
      section.classList.toggle('lines-on', this.lines.on());
      if (this.lines.on()) {
        this.result.offer(null);
        this.lines.turnOn();
      } else {
        this.lines.turnOff(() => this.result.show());
      }
      this.offer();
    });
    section.classList.toggle('lines-on', this.lines.on());
    byId('result').addEventListener('copy', copyLinesByHand);
    this.result.showLinesWith({
      on: () => this.lines.on(),
      whole: (onProgress) => {
        if (this.timer !== null) this.rankNow();
        return this.lines.whole(onProgress);
      },
    });
    byId('break').addEventListener('click', async () => {
      await this.ranked();
      const best = this.view.recommended();
      if (best) {
        this.result.offer(null);
        takeShift(best.shift);
      }
    });
    // A text the browser kept from an earlier visit is ranked at once.
    if (sourceText.length() > 0) this.rankNow();
  }
}

export function startBreaking(module, result) {
  if (typeof module.breakText !== 'function') {
    byId('break-status').textContent = 'Breaking is not available in this build.';
    eachLine.disabled = true;
    return;
  }
  const languages = module.builtInLanguages();
  for (const language of languages) {
    const option = document.createElement('option');
    option.value = language.code;
    option.textContent = language.name;
    languageChoice.append(option);
  }
  new Breaking(module, result, languages).start();
}
