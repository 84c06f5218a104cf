// The chart of the Break section: the letter frequencies of the text
// deciphered with a shift against those of a language, with a summary of
// the most frequent for a screen reader.

import { percent } from './format.js';

const chart = document.getElementById('chart');

// `counts` are the deciphered text's letters a..z, `language` {name} with its
// `frequencies` a..z.
export function drawChart(shift, counts, { language: { name: languageName }, frequencies: language }) {
  const total = counts.reduce((sum, count) => sum + count, 0) || 1;
  const peak = Math.max(...language, ...counts.map((count) => count / total));
  chart.replaceChildren();
  for (const caption of document.querySelectorAll('.chart-language')) caption.textContent = languageName;
  const summary = [];
  for (let i = 0; i < 26; i++) {
    const letter = String.fromCharCode(97 + i);
    const inText = counts[i] / total;
    const column = document.createElement('div');
    column.className = 'column';
    column.title = `${letter}: ${percent(inText)} of the text, ${percent(language[i])} of ${languageName}`;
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
    chart.append(column);
    summary.push({ letter, inText, inLanguage: language[i] });
  }
  summary.sort((a, b) => b.inText - a.inText);
  chart.setAttribute('aria-label', `Chart of letter frequencies. Most frequent in the text deciphered with shift ${shift}: ` +
    summary.slice(0, 5).map((s) => `${s.letter} ${percent(s.inText)} (${languageName} ${percent(s.inLanguage)})`).join(', ') + '.');
}
