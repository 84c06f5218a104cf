'use strict';
// The page's WebAssembly module under node: its Caesar class against the
// reference rotation of the native tests, every byte value under every shift,
// with both call forms, and the state the members keep; the ranking's texts,
// ends, cribs and judgement as they cross into the library.
//
// Usage: node module_test.js CAESAR_JS REFERENCE_JS

const assert = require('assert');
const fs = require('fs');

// The module is given its .wasm file directly: emscripten's loader would
// otherwise try node's fetch, which cannot read a file path.
function load(jsPath) {
  const create = require(jsPath);
  return create({ wasmBinary: fs.readFileSync(jsPath.replace(/\.js$/, '.wasm')) });
}

function bytesEqual(actual, expected, what) {
  assert.ok(actual instanceof Uint8Array, `${what}: not a Uint8Array`);
  assert.strictEqual(actual.length, expected.length, `${what}: length`);
  const at = actual.findIndex((byte, i) => byte !== expected[i]);
  assert.strictEqual(at, -1, `${what}: byte ${at} is ${actual[at]}, expected ${expected[at]}`);
}

const INT_MIN = -2147483648;
const INT_MAX = 2147483647;
// Every stored shift -25..25 and the values around and beyond the wrap.
const shifts = [];
for (let shift = -60; shift <= 60; shift++) shifts.push(shift);
shifts.push(100, -100, INT_MAX, INT_MIN, INT_MAX - 1, INT_MIN + 1);

// C++ reduces with truncation toward zero, as JavaScript's % does.
const reduce = (shift) => (shift % 26) | 0; // | 0: no -0

const everyByte = Uint8Array.from({ length: 256 }, (_, i) => i);

function checkEveryByteUnderEveryShift(module, reference) {
  const cipher = new module.Caesar();
  for (const shift of shifts) {
    const forward = reference.rotate(everyByte, reduce(shift));
    const back = reference.rotate(everyByte, -reduce(shift));
    bytesEqual(cipher.encode(shift, everyByte), forward, `encode(${shift}, bytes)`);
    assert.strictEqual(cipher.getShift(), reduce(shift), `getShift after ${shift}`);
    bytesEqual(cipher.getInput(), everyByte, `getInput after encode(${shift})`);
    bytesEqual(cipher.getOutput(), forward, `getOutput after encode(${shift})`);
    bytesEqual(cipher.decode(shift, everyByte), back, `decode(${shift}, bytes)`);
    bytesEqual(cipher.decode(shift, forward), everyByte, `decode undoes encode, shift ${shift}`);

    cipher.setShift(shift);
    cipher.setInput(everyByte);
    bytesEqual(cipher.encode(), forward, `setShift(${shift}), encode()`);
    bytesEqual(cipher.decode(), back, `setShift(${shift}), decode()`);
  }
  cipher.delete();
}

function checkState(module) {
  const cipher = new module.Caesar();
  assert.strictEqual(cipher.getShift(), 0);
  bytesEqual(cipher.getInput(), new Uint8Array(), 'new object: input');
  bytesEqual(cipher.getOutput(), new Uint8Array(), 'new object: output');
  bytesEqual(cipher.encode(), new Uint8Array(), 'new object: encode()');

  const text = new Uint8Array([0, 72, 0, 105, 0, 255]); // zero bytes inside the text
  const enciphered = cipher.encode(3, text);
  bytesEqual(enciphered, new Uint8Array([0, 75, 0, 108, 0, 255]), 'zero bytes pass through');
  cipher.setInput(new Uint8Array([65]));
  bytesEqual(cipher.getOutput(), enciphered, 'setInput keeps the earlier result');

  // The returned arrays are copies: changing one changes nothing inside.
  cipher.getInput()[0] = 90;
  bytesEqual(cipher.getInput(), new Uint8Array([65]), 'getInput returns a copy');

  // An ArrayBuffer and a string are texts too; a string gives its UTF-8.
  bytesEqual(cipher.encode(1, new Uint8Array([97, 122]).buffer), new Uint8Array([98, 97]), 'ArrayBuffer');
  bytesEqual(cipher.encode(1, 'Zü'), new Uint8Array([65, 0xc3, 0xbc]), 'string as UTF-8');
  assert.throws(() => cipher.setInput([1, 2, 3]), TypeError, 'a plain array is not a text');

  cipher.reset();
  assert.strictEqual(cipher.getShift(), 0);
  bytesEqual(cipher.getInput(), new Uint8Array(), 'reset: input');
  bytesEqual(cipher.getOutput(), new Uint8Array(), 'reset: output');
  cipher.delete();
}

// A text far longer than one vector step, of random bytes, at an odd length
// and an odd offset into its buffer, so that the kernel's tail is reached.
function checkLongText(module, reference) {
  let seed = 12345;
  const random = () => (seed = (seed * 1103515245 + 12345) >>> 0) >>> 24;
  const buffer = Uint8Array.from({ length: (3 << 20) + 7 }, random);
  const text = buffer.subarray(3);
  const cipher = new module.Caesar();
  for (const shift of [1, 13, -25]) {
    bytesEqual(cipher.encode(shift, text), reference.rotate(text, shift), `long text, shift ${shift}`);
  }
  cipher.delete();
}

// Every length around the vector width, so that the kernel's short texts and
// its overlapping last block are reached.
function checkShortTexts(module, reference) {
  const letters = Uint8Array.from({ length: 48 }, (_, i) => 40 + ((i * 7) % 90)); // and others
  const cipher = new module.Caesar();
  for (let length = 0; length <= letters.length; length++) {
    const text = letters.subarray(0, length);
    bytesEqual(cipher.encode(5, text), reference.rotate(text, 5), `${length} bytes, shift 5`);
    bytesEqual(cipher.decode(5, text), reference.rotate(text, -5), `${length} bytes, shift -5`);
  }
  cipher.delete();
}

// The model beside the module, as the page fetches it.
function checkRanking(module, jsPath) {
  const model = module.LanguageModel.deserialize(fs.readFileSync(jsPath.replace(/caesar\.js$/, 'english.model')));
  const bytes = (text) => new Uint8Array(Buffer.from(text, 'latin1'));
  const best = (text, end) => module.rankShifts(bytes(text), model, end)[0];
  // A text cut short may end inside a word: its last word scores otherwise.
  assert.notStrictEqual(best('Wkh txlfn eurzq ira', module.TextEnd.cut).score,
                        best('Wkh txlfn eurzq ira', module.TextEnd.whole).score, 'cut and whole told apart');

  // A crib's bytes arrive as they are: 0xff is no UTF-8, and must not match 0xc3 0xbf.
  const text = bytes('Wkh \xff glh lv fdvw');
  const ranked = module.rankShifts(text, model, module.TextEnd.whole);
  const shifts = (cribs) => module.candidatesContaining(ranked, text, cribs, 1).map((c) => c.shift);
  assert.deepStrictEqual(shifts([bytes('THE \xff DIE')]), [3]);
  assert.deepStrictEqual(shifts([bytes('the'), bytes('cast')]), [3]);
  assert.deepStrictEqual(shifts([bytes('the'), bytes('flag')]), []);
  assert.deepStrictEqual(shifts([Buffer.from('\xff', 'utf8')]), []);
  assert.deepStrictEqual(shifts([]), ranked.map((c) => c.shift));
  // Renormalised among those kept, even when the best was left out.
  const wrong = module.candidatesContaining(ranked, text, [bytes('Xli')], 1);
  assert.ok(wrong.length > 0 && !wrong.some((c) => c.shift === 3));
  assert.ok(Math.abs(wrong.reduce((sum, c) => sum + c.probability, 0) - 1) < 1e-9, 'probabilities sum to 1');
  assert.throws(() => module.candidatesContaining([{ shift: 26, score: 0, probability: 1 }], text, [], 1), RangeError);

  const noise = bytes('xqjzv kwpbf mzqxj vbnkq wzpxj qkvmb');
  const noiseBest = module.rankShifts(noise, model, module.TextEnd.whole)[0];
  assert.strictEqual(module.readsAsNoLanguage(noise, noiseBest), true, 'random letters');
  assert.strictEqual(module.readsAsNoLanguage(text, ranked[0]), false, 'too few letters to judge');
  const english = bytes('Wkh glh lv fdvw dqg wkh urdg lv rshq');
  assert.strictEqual(module.readsAsNoLanguage(english, module.rankShifts(english, model, module.TextEnd.whole)[0]),
                     false, 'English');
}

// Several models weighed together, each read from its file beside the
// module under the name the page fetches it by.
function checkRankingInLanguages(module, jsPath) {
  const languages = module.builtInLanguages();
  assert.deepStrictEqual(languages.map((l) => l.code), ['en', 'de', 'fr', 'es', 'it', 'pt', 'nl', 'pl', 'sv']);
  assert.strictEqual(languages[1].name, 'German');
  const models = new Map(languages.map(({ code, name }) => [code, module.LanguageModel.deserialize(
    fs.readFileSync(jsPath.replace(/caesar\.js$/, `${name.toLowerCase()}.model`)))]));
  const cipher = new module.Caesar();
  const german = cipher.encode(5, 'Der alte Fischer ging jeden Morgen früh zum Hafen, um seine Netze zu prüfen.');
  const rank = (codes, text = german) =>
    module.rankShiftsInLanguages(text, codes.map((code) => models.get(code)), module.TextEnd.whole);

  // The language is an index into the models as given, whatever their order.
  for (const codes of [['en', 'de'], ['de', 'en'], ['fr', 'de', 'en', 'sv']]) {
    const ranking = rank(codes);
    assert.strictEqual(codes[ranking.language], 'de', `German among ${codes}`);
    assert.strictEqual(ranking.candidates[0].shift, 5);
    assert.strictEqual(ranking.candidates.length, 26);
    assert.strictEqual(ranking.languageProbabilities.length, codes.length);
    const sum = ranking.languageProbabilities.reduce((total, p) => total + p, 0);
    assert.ok(Math.abs(sum - 1) < 1e-9, `language probabilities of ${codes} sum to ${sum}`);
    assert.strictEqual(ranking.languageProbabilities[ranking.language],
                       Math.max(...ranking.languageProbabilities));
  }
  // One model weighed alone is that model's own ranking.
  const alone = rank(['de']);
  assert.deepStrictEqual(alone.candidates, module.rankShifts(german, models.get('de'), module.TextEnd.whole));
  assert.deepStrictEqual(alone.languageProbabilities, [1]);
  // The judgement takes the mixture's best as it takes a single model's.
  const noise = 'xqjzv kwpbf mzqxj vbnkq wzpxj qkvmb';
  assert.strictEqual(module.readsAsNoLanguage(noise, rank([...models.keys()], noise).candidates[0]), true);
  assert.strictEqual(module.readsAsNoLanguage(german, rank([...models.keys()]).candidates[0]), false);

  assert.throws(() => module.rankShiftsInLanguages(german, [], module.TextEnd.whole), RangeError);
  assert.throws(() => module.rankShiftsInLanguages(german, [models.get('en'), {}], module.TextEnd.whole));
  cipher.delete();
}

// Each line broken on its own: its shift, whatever the lines around it have,
// a plain line and a line without letters kept at 0, under one model and
// under all of them; a known word keeps to the lines that hold it.
function checkLines(module, jsPath) {
  const models = module.builtInLanguages().map(({ name }) => module.LanguageModel.deserialize(
    fs.readFileSync(jsPath.replace(/caesar\.js$/, `${name.toLowerCase()}.model`))));
  const cipher = new module.Caesar();
  const lines = [
    ['The ferry leaves the island twice a day when the sea is calm.', 3],
    ['Please bring a warm coat, because the wind on deck is strong.', 0],
    ['2024-05-17 12:30 -- #42 / 7.5%', 0],
    ['Our garden grew more tomatoes this summer than we could ever eat.', 13],
    ['Nobody remembered where the spare key to the shed was hidden.', 21],
    ['', 0],
    ['My sister painted the kitchen yellow while we were away on holiday.', 8],
  ];
  const text = lines.map(([line, shift]) => decoder(cipher.encode(shift, line))).join('\n');
  const shifts = (chosen, bytes = text, cribs = []) =>
    module.rankLines(bytes, chosen, module.TextEnd.whole, cribs).map((line) => line.shift);
  const expected = lines.map(([, shift]) => shift);
  for (const [what, chosen] of [['English', [models[0]]], ['every language', models]]) {
    assert.deepStrictEqual(shifts(chosen), expected, what);
    // A line end at the end adds no line; the last line keeps its shift.
    assert.deepStrictEqual(shifts(chosen, `${text}\n`), expected, `${what}, newline at the end`);
  }
  const ranked = module.rankLines(text, models, module.TextEnd.whole, []);
  for (const [i, line] of ranked.entries()) {
    assert.ok(line.probability > 0 && line.probability <= 1, `line ${i + 1}: probability ${line.probability}`);
  }
  assert.deepStrictEqual(module.rankLines('', models, module.TextEnd.whole, []), []);
  assert.deepStrictEqual(shifts(models, '\n\n'), [0, 0]);

  // A known word: the lines holding it under some shift keep that shift,
  // and the others pass with none.
  const withCribs = module.rankLines(text, models, module.TextEnd.whole, ['THE']);
  assert.deepStrictEqual(withCribs.map((line) => line.shift), [3, 0, 0, 0, 21, 0, 8]);
  assert.deepStrictEqual(withCribs.map((line) => line.probability === null),
                         [false, false, true, true, false, true, false]);
  assert.deepStrictEqual(shifts(models, text, ['tomatoes', 'summer']), [0, 0, 0, 13, 0, 0, 0]);

  // A line past the bound is ranked from its first 64 KiB; the next line is
  // its own.
  const long = decoder(cipher.encode(5, 'the long road over the hills '.repeat(3000)));
  assert.deepStrictEqual(shifts(models, `${long}\n${lines[0][0]}`), [5, 0]);
  assert.throws(() => module.rankLines(text, [], module.TextEnd.whole, []), RangeError);
  cipher.delete();
}

const decoder = (bytes) => Buffer.from(bytes).toString('latin1');

async function main() {
  const [module, reference] = await Promise.all([load(process.argv[2]), load(process.argv[3])]);
  checkEveryByteUnderEveryShift(module, reference);
  checkState(module);
  checkShortTexts(module, reference);
  checkLongText(module, reference);
  checkRanking(module, process.argv[2]);
  checkRankingInLanguages(module, process.argv[2]);
  checkLines(module, process.argv[2]);
  console.log(`module test passed: ${shifts.length} shifts, both directions, both call forms`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
