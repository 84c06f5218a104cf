'use strict';
// The page's WebAssembly module under node: its Caesar class against the
// reference rotation of the native tests, every byte value under every shift,
// with both call forms, and the state the members keep; breaking's texts,
// bounds, cribs, judgement, lines and previews as they cross into the library.
//
// Usage: node module_test.js CAESAR_JS REFERENCE_JS [CAESAR_THREADS_JS]

const assert = require('assert');
const fs = require('fs');

// The module is given its .wasm file directly: emscripten's loader would
// otherwise try node's fetch, which cannot read a file path.
function create(jsPath, options = {}) {
  const factory = require(jsPath);
  return factory({ wasmBinary: fs.readFileSync(jsPath.replace(/\.js$/, '.wasm')), ...options });
}
const load = (jsPath) => create(jsPath);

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
function checkBreaking(module, jsPath) {
  const model = module.LanguageModel.deserialize(fs.readFileSync(jsPath.replace(/caesar\.js$/, 'english.model')));
  const bytes = (text) => new Uint8Array(Buffer.from(text, 'latin1'));
  // The library's bounds, as the command's --candidates reads and shows.
  assert.strictEqual(module.firstPartBound, 64 * 1024);
  assert.strictEqual(module.previewCharacters, 60);

  // A crib's bytes arrive as they are: 0xff is no UTF-8, and must not match 0xc3 0xbf.
  const text = bytes('Wkh \xff glh lv fdvw');
  const everything = module.breakText(text, [model], []).candidates;
  assert.strictEqual(everything.length, 26);
  const shifts = (cribs) => module.breakText(text, [model], cribs).candidates.map((c) => c.shift);
  assert.deepStrictEqual(shifts([bytes('THE \xff DIE')]), [3]);
  assert.deepStrictEqual(shifts([bytes('the'), bytes('cast')]), [3]);
  assert.deepStrictEqual(shifts([bytes('the'), bytes('flag')]), []);
  assert.deepStrictEqual(shifts([Buffer.from('\xff', 'utf8')]), []);
  assert.deepStrictEqual(shifts([]), everything.map((c) => c.shift));
  // Renormalised among those kept, even when the best was left out.
  const wrong = module.breakText(text, [model], [bytes('Xli')]);
  assert.ok(wrong.candidates.length > 0 && !wrong.candidates.some((c) => c.shift === 3));
  assert.ok(Math.abs(wrong.candidates.reduce((sum, c) => sum + c.probability, 0) - 1) < 1e-9,
            'probabilities sum to 1');
  // No candidate holds the crib: nothing to judge.
  const none = module.breakText(text, [model], [bytes('flag')]);
  assert.deepStrictEqual([none.readsAsNoLanguage, none.namesLanguage, none.hasLetters], [false, false, true]);

  const noise = bytes('xqjzv kwpbf mzqxj vbnkq wzpxj qkvmb');
  assert.strictEqual(module.breakText(noise, [model], []).readsAsNoLanguage, true, 'random letters');
  assert.strictEqual(module.breakText(text, [model], []).readsAsNoLanguage, false, 'too few letters to judge');
  const english = module.breakText(bytes('Wkh glh lv fdvw dqg wkh urdg lv rshq'), [model], []);
  assert.strictEqual(english.readsAsNoLanguage, false, 'English');
  // One model: no language to find, none to name.
  assert.deepStrictEqual([english.language, english.languageProbability, english.namesLanguage], [null, 0, false]);

  // Without letters a shift moves, nothing to choose.
  for (const [what, sample, expected] of [['digits', '1234 !?', false], ['Japanese', '日本語', false],
                                          ['accents alone', 'é ü', false], ['one letter', '1 a', true]]) {
    assert.strictEqual(module.hasLetters(sample), expected, what);
    assert.strictEqual(module.breakText(sample, [model], []).hasLetters, expected, what);
  }

  // A part shorter than the bound is the whole text, so that its last word
  // is whole; past the bound nothing is read.
  const short = module.breakLines('Wkh ir', [model], true, []).lines[0].probability;
  assert.notStrictEqual(short, module.breakLines('Wkh ir', [model], false, []).lines[0].probability,
                        'whole and cut told apart');
  assert.strictEqual(module.breakText('Wkh ir', [model], []).candidates[0].probability, short);
  const filled = 'Wkh txlfn eurzq ira mxpsv ryhu wkh odcb grj. '.repeat(1500).slice(0, module.firstPartBound);
  assert.deepStrictEqual(module.breakText(`${filled}Hyhq pruh`, [model], []), module.breakText(filled, [model], []));

  // A preview: the first previewCharacters characters deciphered, as a list
  // shows them: UTF-8 as it is, controls as their pictures, anything that
  // would break the line or is no UTF-8 as U+FFFD, each maximal subpart of
  // an ill-formed sequence one character.
  const previewOf = (given, shift = 0) => new TextDecoder().decode(module.preview(given, shift));
  const raw = (...values) => Uint8Array.from(values);
  const withBytes = (before, values, after) => new Uint8Array([...bytes(before), ...values, ...bytes(after)]);
  const previews = [
    ['a byte that is no UTF-8, deciphered', text, 3, 'The \ufffd die is cast'],
    ['accented letters', 'Zażółć gęślą jaźń', 0, 'Zażółć gęślą jaźń'],
    ['German and Spanish', 'Gruß aus München, estación', 0, 'Gruß aus München, estación'],
    ['characters of three and four bytes', '日本語 😀 €', 0, '日本語 😀 €'],
    ['tab, line end, carriage return, escape, DEL', 'a\tb\nc\rd\u001be\u007ff', 0, 'a␉b␊c␍d␛e␡f'],
    ['a NUL', raw(0x41, 0x00, 0x42), 0, 'A␀B'],
    ['a C1 control', 'a\u009bb', 0, 'a\ufffdb'],
    ['bidirectional controls and separators', 'a\u202eb\u2066c\u2028d', 0, 'a\ufffdb\ufffdc\ufffdd'],
    ['a lone continuation byte', withBytes('a', [0x80], 'b'), 0, 'a\ufffdb'],
    ['a sequence cut short, its prefix one character', withBytes('a', [0xe6, 0x97], 'b'), 0, 'a\ufffdb'],
    ['an overlong form, each byte', withBytes('a', [0xc0, 0xaf], 'b'), 0, 'a\ufffd\ufffdb'],
    ['a surrogate, each byte', withBytes('a', [0xed, 0xa0, 0x80], 'b'), 0, 'a\ufffd\ufffd\ufffdb'],
    ['past U+10FFFF', withBytes('a', [0xf4, 0x90, 0x80, 0x80], 'b'), 0, 'a\ufffd\ufffd\ufffd\ufffdb'],
    ['bytes that are never UTF-8', raw(0xff, 0xfe, 0x41), 0, '\ufffd\ufffdA'],
    ['nothing', '', 3, ''],
  ];
  for (const [what, given, shift, expected] of previews) {
    assert.strictEqual(previewOf(given, shift), expected, `preview of ${what}`);
  }
  // Counted in characters, whatever their bytes.
  assert.strictEqual(previewOf(filled, 3), 'The quick brown fox jumps over the lazy dog. The quick brown');
  assert.strictEqual(Array.from(previewOf('ż'.repeat(100))).length, 60, 'preview of two-byte characters');
  assert.strictEqual(Array.from(previewOf('😀'.repeat(100))).length, 60, 'preview of four-byte characters');
  assert.strictEqual(Array.from(previewOf(new Uint8Array(100).fill(0xff))).length, 60, 'preview of bad bytes');
  assert.throws(() => module.preview(text, 26), RangeError);
}

// Several models weighed together, each read from its file beside the
// module under the name the page fetches it by.
function checkBreakingInLanguages(module, jsPath) {
  const languages = module.builtInLanguages();
  assert.deepStrictEqual(languages.map((l) => l.code), ['en', 'de', 'fr', 'es', 'it', 'pt', 'nl', 'pl', 'sv']);
  assert.strictEqual(languages[1].name, 'German');
  const models = new Map(languages.map(({ code, name }) => [code, module.LanguageModel.deserialize(
    fs.readFileSync(jsPath.replace(/caesar\.js$/, `${name.toLowerCase()}.model`)))]));
  const cipher = new module.Caesar();
  const german = cipher.encode(5, 'Der alte Fischer ging jeden Morgen früh zum Hafen, um seine Netze zu prüfen.');
  const broken = (codes, text = german) => module.breakText(text, codes.map((code) => models.get(code)), []);

  // The language is an index into the models as given, whatever their order.
  for (const codes of [['en', 'de'], ['de', 'en'], ['fr', 'de', 'en', 'sv']]) {
    const found = broken(codes);
    assert.strictEqual(codes[found.language], 'de', `German among ${codes}`);
    assert.strictEqual(found.candidates[0].shift, 5);
    assert.strictEqual(found.candidates.length, 26);
    const sum = found.candidates.reduce((total, c) => total + c.probability, 0);
    assert.ok(Math.abs(sum - 1) < 1e-9, `candidates of ${codes} sum to ${sum}`);
    assert.ok(found.languageProbability > 0.5 && found.languageProbability <= 1, `${found.languageProbability}`);
    assert.strictEqual(found.namesLanguage, true);
  }
  // One model weighed alone finds no language.
  const alone = broken(['de']);
  assert.strictEqual(alone.candidates[0].shift, 5);
  assert.deepStrictEqual([alone.language, alone.languageProbability, alone.namesLanguage], [null, 0, false]);
  // The judgement takes the mixture's best as it takes a single model's,
  // and a text that reads as no language names none.
  const noise = broken([...models.keys()], 'xqjzv kwpbf mzqxj vbnkq wzpxj qkvmb');
  assert.deepStrictEqual([noise.readsAsNoLanguage, noise.namesLanguage], [true, false]);
  assert.strictEqual(broken([...models.keys()]).readsAsNoLanguage, false);
  // Letters of no built-in language: not named, however the models share out.
  assert.strictEqual(broken([...models.keys()], 'Съешь же ещё этих мягких французских булок, да выпей чаю a').namesLanguage,
                     false);

  // With one model, the others read a short text as it stands too: a plain
  // Polish message stays plain under English, as the command keeps it.
  const polish = 'Przyjdziesz dzisiaj?';
  const others = [...models].filter(([code]) => code !== 'en').map(([, model]) => model);
  assert.notStrictEqual(broken(['en'], polish).candidates[0].shift, 0, 'English alone shifts it');
  assert.strictEqual(module.breakText(polish, [models.get('en')], [], others).candidates[0].shift, 0);
  assert.strictEqual(module.breakLines(polish, [models.get('en')], true, [], others).lines[0].shift, 0);

  assert.throws(() => module.breakText(german, [], []), RangeError);
  assert.throws(() => module.breakText(german, [models.get('en'), {}], []));
  cipher.delete();
}

// Each line broken on its own: its shift, whatever the lines around it have,
// a plain line and a line without letters kept at 0, under one model and
// under all of them; a known word keeps to the lines that hold it; the text
// comes back each line deciphered with its shift.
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
  const enciphered = lines.map(([line, shift]) => decoder(cipher.encode(shift, line)));
  const text = enciphered.join('\n');
  const plain = lines.map(([line]) => line);
  const shifts = (chosen, bytes = text, cribs = []) =>
    module.breakLines(bytes, chosen, true, cribs).lines.map((line) => line.shift);
  // Each line's own text, as the page shows it.
  const texts = ({ lines: found, text: deciphered }) =>
    found.map(({ start, end }) => decoder(deciphered.subarray(start, end)));
  const expected = lines.map(([, shift]) => shift);
  for (const [what, chosen] of [['English', [models[0]]], ['every language', models]]) {
    const broken = module.breakLines(text, chosen, true, []);
    assert.deepStrictEqual(broken.lines.map((line) => line.shift), expected, what);
    assert.strictEqual(decoder(broken.text), plain.join('\n'), `${what}: the text deciphered`);
    assert.deepStrictEqual(texts(broken), plain, `${what}: each line's text`);
    // A line end at the end adds no line; the last line keeps its shift.
    const ended = module.breakLines(`${text}\n`, chosen, true, []);
    assert.deepStrictEqual(ended.lines.map((line) => line.shift), expected, `${what}, newline at the end`);
    assert.strictEqual(decoder(ended.text), `${plain.join('\n')}\n`, `${what}, newline at the end: the text`);
    assert.deepStrictEqual(texts(ended), plain, `${what}, newline at the end: each line's text`);
  }
  const ranked = module.breakLines(text, models, true, []).lines;
  for (const [i, line] of ranked.entries()) {
    assert.ok(line.probability > 0 && line.probability <= 1, `line ${i + 1}: probability ${line.probability}`);
  }
  const empty = module.breakLines('', models, true, []);
  assert.deepStrictEqual([empty.lines, empty.text.length], [[], 0]);
  assert.deepStrictEqual(shifts(models, '\n\n'), [0, 0]);
  // Every byte comes back: a line end of CR LF keeps its CR, and bytes that
  // are no UTF-8 stay as they are.
  const bytes = module.breakLines(new Uint8Array([0x57, 0x6b, 0x68, 0xff, 0x0d, 0x0a, 0x80]), models, true, []);
  assert.deepStrictEqual(Array.from(bytes.text.subarray(bytes.lines[1].start, bytes.lines[1].end)), [0x80]);
  assert.strictEqual(bytes.text.length, 7);
  assert.deepStrictEqual(bytes.lines.map(({ start, end }) => [start, end]), [[0, 5], [6, 7]]);

  // The same lines given in pieces that end anywhere, as the page's copy of a
  // long text gives them: the same bytes, whatever the pieces.
  const whole = new Uint8Array([...new TextEncoder().encode(`${text}\n`), 0xff, 0x80]);
  for (const size of [1, 7, 64, whole.length]) {
    const stream = new module.LineStream(models, ['the']);
    const pieces = [];
    for (let at = 0; at < whole.length; at += size) pieces.push(...stream.take(whole.subarray(at, at + size)));
    pieces.push(...stream.finish());
    stream.delete();
    bytesEqual(Uint8Array.from(pieces), module.breakLines(whole, models, true, ['the']).text, `LineStream in pieces of ${size}`);
  }

  // A known word: the lines holding it under some shift keep that shift,
  // and the others pass with none, as they are.
  const withCribs = module.breakLines(text, models, true, ['THE']);
  assert.deepStrictEqual(withCribs.lines.map((line) => line.shift), [3, 0, 0, 0, 21, 0, 8]);
  assert.deepStrictEqual(withCribs.lines.map((line) => line.probability === null),
                         [false, false, true, true, false, true, false]);
  assert.deepStrictEqual(texts(withCribs), [plain[0], plain[1], plain[2], enciphered[3], plain[4], '', plain[6]]);
  assert.deepStrictEqual(shifts(models, text, ['tomatoes', 'summer']), [0, 0, 0, 13, 0, 0, 0]);

  // A last line cut short may end inside a word: its last word counts otherwise.
  const last = (whole) => module.breakLines(`${text}\nWkh ir`, [models[0]], whole, []).lines[7].probability;
  assert.notStrictEqual(last(true), last(false), 'whole and cut told apart');

  // A line past the bound is broken on its first firstPartBound bytes, and
  // the rest of it takes the same shift; the next line is its own.
  const longPlain = 'the long road over the hills '.repeat(3000);
  const long = decoder(cipher.encode(5, longPlain));
  const broken = module.breakLines(`${long}\n${lines[0][0]}`, models, true, []);
  assert.deepStrictEqual(broken.lines.map((line) => line.shift), [5, 0]);
  assert.deepStrictEqual(texts(broken), [longPlain, lines[0][0]]);
  assert.throws(() => module.breakLines(text, [], true, []), RangeError);
  cipher.delete();
}

// The module with threads reads each piece's lines on several at once:
// the same bytes as one job, whatever the pieces, with every kind of line
// (shifts changing, plain, blank, without letters, past the bound, bytes
// that are no UTF-8, a known word held by some lines only).
async function checkLinesOnThreads(module, threadsPath) {
  const jobs = 4;
  const threaded = await create(threadsPath, { readingThreads: jobs - 1 });
  const modelsOf = (of) => of.builtInLanguages().map(({ name }) => of.LanguageModel.deserialize(
    fs.readFileSync(threadsPath.replace(/caesar_threads\.js$/, `${name.toLowerCase()}.model`))));
  const [models, threadedModels] = [modelsOf(module), modelsOf(threaded)];
  const cipher = new module.Caesar();
  const sentences = ['The ferry leaves the island twice a day when the sea is calm.',
                     'Der alte Fischer ging jeden Morgen zum Hafen.', '', '1999 -- 2024, #7',
                     'Nobody remembered where the spare key to the shed was hidden.'];
  let seed = 7;
  const next = (n) => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n; };
  const lines = [];
  for (let i = 0; i < 3000; i++) lines.push(decoder(cipher.encode(next(26), sentences[next(sentences.length)])));
  lines.splice(1500, 0, decoder(cipher.encode(9, 'the long road over the hills '.repeat(3000))));
  const text = new Uint8Array([...Buffer.from(`${lines.join('\n')}\n`, 'latin1'), 0xff, 0x80, 0x0a, 0x57]);
  for (const cribs of [[], ['the']]) {
    const expected = module.breakLines(text, models, true, cribs).text;
    for (const size of [1000, 64 * 1024, text.length]) {
      const stream = new threaded.LineStream(threadedModels, cribs, jobs);
      const pieces = [];
      for (let at = 0; at < text.length; at += size) pieces.push(stream.take(text.subarray(at, at + size)));
      pieces.push(stream.finish());
      stream.delete();
      bytesEqual(Buffer.concat(pieces), Buffer.from(expected), `${jobs} jobs, pieces of ${size}, cribs ${cribs}`);
    }
  }
  cipher.delete();
}

// A text broken in two runs, the second from a line in the middle with the
// beliefs of a text on its own, joined where the first run's beliefs come
// to the second's to the bit: the bytes of one run. Rows one bit off never
// join, nor rows that end before the beliefs have come together.
function checkRunsJoined(module, jsPath) {
  const english = [module.LanguageModel.deserialize(fs.readFileSync(jsPath.replace(/caesar\.js$/, 'english.model')))];
  const cipher = new module.Caesar();
  const sentences = ['The ferry leaves the island twice a day when the sea is calm.', '',
                     'Nobody remembered where the spare key to the shed was hidden.', '1999 -- 2024, #7'];
  const lines = [];
  for (let i = 0; i < 12000; i++) lines.push(decoder(cipher.encode(i % 5 === 0 ? 13 : 3, sentences[i % sentences.length])));
  const text = Buffer.from(`${lines.join('\n')}\n`, 'latin1');
  const expected = Buffer.from(module.breakLines(text, english, true, []).text);
  const second = text.indexOf(10, text.length / 3) + 1;
  const run = (from, to, record, rows) => {
    const stream = new module.LineStream(english, []);
    stream.record(record);
    if (rows) stream.joinWith(rows);
    const out = Buffer.from(stream.take(text.subarray(from, to)));
    const answer = { out, recorded: stream.recorded(), joined: stream.joined() };
    stream.delete();
    return answer;
  };
  // The beliefs kept at every n-th line end are those recorded there.
  const kept = new module.LineStream(english, []);
  kept.record(1000);
  kept.checkpointEvery(7);
  kept.take(text.subarray(0, 100000));
  const [recorded, checkpoints] = [kept.recorded(), kept.checkpoints()];
  kept.delete();
  const width = 1 + 27 + 1;
  assert.ok(checkpoints.length >= 100 * width, `${checkpoints.length / width} checkpoints`);
  for (let row = 0; row < checkpoints.length && (row / width + 1) * 7 <= 1000; row += width) {
    const at = ((row / width + 1) * 7 - 1) * width;
    assert.deepStrictEqual(checkpoints.subarray(row, row + width), recorded.subarray(at, at + width), `checkpoint ${row / width}`);
  }
  const later = run(second, text.length, 8000);
  // The rows' offsets as the first run's, which starts at 0.
  const rows = later.recorded.map((value, i) => (i % width === 0 ? value + second : value));
  const first = run(0, text.length, 0, rows);
  assert.ok(first.joined > second, `joined at ${first.joined}, past ${second}`);
  bytesEqual(Buffer.concat([first.out.subarray(0, first.joined), later.out.subarray(first.joined - second)]),
             expected, 'two runs joined');
  const offByABit = rows.map((value, i) => (i % width === width - 1 ? value * (1 + Number.EPSILON) : value));
  assert.strictEqual(run(0, text.length, 0, offByABit).joined, -2, 'rows one bit off');
  assert.strictEqual(run(0, text.length, 0, rows.slice(0, 100 * width)).joined, -2, 'rows too few');
  assert.strictEqual(run(0, text.length, 0, new Float64Array()).joined, -2, 'no rows');
  cipher.delete();
}

const decoder = (bytes) => Buffer.from(bytes).toString('latin1');

async function main() {
  const [module, reference] = await Promise.all([load(process.argv[2]), load(process.argv[3])]);
  checkEveryByteUnderEveryShift(module, reference);
  checkState(module);
  checkShortTexts(module, reference);
  checkLongText(module, reference);
  checkBreaking(module, process.argv[2]);
  checkBreakingInLanguages(module, process.argv[2]);
  checkLines(module, process.argv[2]);
  checkRunsJoined(module, process.argv[2]);
  if (process.argv[4]) await checkLinesOnThreads(module, process.argv[4]);
  console.log(`module test passed: ${shifts.length} shifts, both directions, both call forms`);
  // The threads' workers, idle in their pool, would keep node running.
  process.exit(0);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
