"""Breaking: crack, candidates and crack_lines against the command on the same inputs."""

import re
import sys
import threading

import pytest

import caesar

A_LONG_TEXT = caesar.encode(
    "It was the best of times, it was the worst of times, it was the age of wisdom. " * 1200, 7)
assert len(A_LONG_TEXT) > caesar.FIRST_PART_BOUND

# (name, text, keyword arguments): what crack and candidates are compared on.
MESSAGES = [
    ("english", "Wkh vkls vdlov dw gdzq", {}),
    ("plain", "Meet me by the old oak tree at noon", {}),
    ("rot13", "Uryyb jbeyq, guvf vf n grfg", {}),
    ("groups of five", "QEBNR FZHYO LTKCL UGRJM PLSBO QEBIX WVALD", {}),
    ("german", caesar.encode("Der schnelle braune Fuchs springt über den faulen Hund", 4), {"language": "de"}),
    ("auto, french", caesar.encode("Le renard brun rapide saute par-dessus le chien paresseux", 9),
     {"language": "auto"}),
    ("auto, polish", caesar.encode("Zażółć gęślą jaźń, to jest zdanie po polsku o kocie i psie", 17),
     {"language": "auto"}),
    ("auto, English in capitals", "WKH TXLFN EURZQ IRA MXPSV RYHU WKH ODCB GRJ", {"language": "Auto"}),
    ("crib", "Gur dhvpx oebja sbk", {"cribs": ["QUICK"]}),
    ("two cribs", "Gur dhvpx oebja sbk", {"cribs": ("the", b"fox")}),
    ("a crib as one text", "Gur dhvpx oebja sbk", {"cribs": "brown"}),
    ("no letters", "12345 !?", {}),
    ("no letters, auto", "12345 !?", {"language": "auto"}),
    ("one letter", "a", {}),
    ("empty", "", {}),
    ("random letters", "xqzvkj wpqzrt jxvbq zqxjk vwqpz fjqxz kqwvz jxqpv zqkjw", {}),
    ("random letters, auto", "xqzvkj wpqzrt jxvbq zqxjk vwqpz fjqxz kqwvz jxqpv zqkjw",
     {"language": "auto"}),
    ("cyrillic, auto", "Съешь же ещё этих мягких французских булок", {"language": "auto"}),
    ("embedded NULs", "Wkh\x00vkls\x00vdlov\x00dw\x00gdzq", {}),
    ("bytes, latin-1", b"Hv xq yuhp\xe9 fdi\xe9 d Sdulv", {"language": "FR"}),
    ("bytearray", bytearray(b"Wkh vkls vdlov dw gdzq"), {"language": "en"}),
    ("memoryview", memoryview(b"Wkh vkls vdlov dw gdzq"), {}),
    ("longer than the first part", A_LONG_TEXT, {}),
    ("longer than the first part, auto", A_LONG_TEXT, {"language": "auto"}),
    ("sample", "Wkh vkls vdlov dw gdzq",
     {"sample": "the ship and the sea and the sails of the ship at the dawn of day"}),
    ("sample model", "Gur fuvc fnvyf",
     {"sample": caesar.LanguageModel.from_sample("the ship sails on the sea at dawn")}),
    ("built-in model", caesar.encode("Das Schiff segelt im Morgengrauen", 5),
     {"language": caesar.LanguageModel.built_in("de")}),
]


def as_bytes(text):
    return text.encode() if isinstance(text, str) else bytes(text)


def command_options(arguments, tmp_path):
    """The command's options for the keyword arguments of a call."""
    options = []
    language = arguments.get("language")
    if isinstance(language, caesar.LanguageModel):
        language = language.code
    if language is not None:
        options.append(f"--language={language}")
    cribs = arguments.get("cribs", ())
    for crib in [cribs] if isinstance(cribs, (str, bytes)) else cribs:
        options.append(f"--crib={crib if isinstance(crib, str) else crib.decode()}")
    sample = arguments.get("sample")
    if isinstance(sample, caesar.LanguageModel):
        sample = "the ship sails on the sea at dawn"
    if sample is not None:
        path = tmp_path / "sample.txt"
        path.write_text(sample)
        options.append(f"--sample={path}")
    return options


def listed(output):
    """The command's candidate list: (shift, probability as printed, preview) a line."""
    return [tuple(line.split("\t")) for line in output.decode().splitlines()]


def printed(candidate):
    return (str(candidate.shift), f"{candidate.probability:.4f}", candidate.preview)


# The -v messages: the shift, and the language where one is named.
VERBOSE = re.compile(r"(?:line (\d+): )?shift (\d+) \(probability ([0-9.]+)\)"
                     r"(?:, (\w+) \(probability ([0-9.]+)\))?")
NAMES = {name: code for code, name in caesar.languages().items()}


def verbose_messages(err):
    return [VERBOSE.search(line) for line in err.splitlines() if VERBOSE.search(line)]


@pytest.mark.parametrize("name,text,arguments", MESSAGES, ids=[m[0] for m in MESSAGES])
def test_crack_and_candidates_give_what_the_command_gives(command, tmp_path, name, text, arguments):
    options = command_options(arguments, tmp_path)
    data = as_bytes(text)
    status, listing, _ = command.run("--candidates", *options, data=data)
    found = caesar.crack(text, **arguments)
    ranked = caesar.candidates(text, **arguments)
    if status == 1:
        # No shift gives every crib.
        assert found is None and ranked == []
        return
    assert status == 0
    assert [printed(c) for c in ranked] == listed(listing)
    assert [printed(c) for c in caesar.candidates(text, n=3, **arguments)] == listed(listing)[:3]

    deciphered, err = command.output("--crack", "-v", *options, data=data)
    assert (str(found.shift), f"{found.probability:.4f}") == listed(listing)[0][:2]
    assert as_bytes(found.text) == deciphered
    assert type(found.text) is (str if isinstance(text, str) else bytes)
    assert as_bytes(ranked[0].text) == deciphered
    assert found.reads_as_language == ("no shift makes this read as" not in err)
    assert found.has_letters == ("no letters" not in err)
    message = verbose_messages(err)
    if message and message[0].group(4):
        assert found.language == NAMES[message[0].group(4)]
        assert f"{found.language_probability:.2f}" == message[0].group(5)
    else:
        assert found.language is None and found.language_probability is None


def test_the_outcomes_the_table_is_meant_to_cover():
    # The table above holds each outcome, so that comparing with the command
    # compares each.
    assert caesar.crack("12345 !?").has_letters is False
    assert caesar.crack("xqzvkj wpqzrt jxvbq zqxjk vwqpz fjqxz kqwvz jxqpv zqkjw").reads_as_language is False
    french = caesar.crack(caesar.encode("Le renard brun rapide saute par-dessus le chien paresseux", 9),
                          language="auto")
    assert (french.shift, french.language) == (9, "fr")
    assert caesar.crack("Съешь же ещё этих мягких французских булок", language="auto").language is None
    long = caesar.crack(A_LONG_TEXT)
    assert (long.shift, long.text) == (7, caesar.decode(A_LONG_TEXT, 7))


# (name, lines, keyword arguments) for crack_lines.
LINES = [
    ("english", "Wkh vkls vdlov dw gdzq\nUryyb jbeyq\nplain text here\n", {}),
    ("no end at the end", "Wkh vkls vdlov\nUryyb jbeyq", {}),
    ("blank lines and no letters", "Wkh vkls\n\n12345\n\nUryyb\n", {}),
    ("CRLF", "Wkh vkls vdlov dw gdzq\r\nUryyb jbeyq\r\n", {}),
    ("auto", caesar.encode("Guten Morgen, wie geht es dir heute\nDas Wetter ist schön\n", 3)
     + caesar.encode("Bonjour tout le monde, comment allez-vous\n", 11), {"language": "auto"}),
    ("cribs", "Gur dhvpx oebja sbk\nWkh vkls vdlov\nUryyb\n", {"cribs": ["the"]}),
    ("NULs and bytes", b"Wkh\x00vkls\nUryyb\xff jbeyq\n", {}),
    ("a line longer than the bound", A_LONG_TEXT + "\nUryyb jbeyq\n", {}),
    ("sample", "Wkh vkls\nUryyb jbeyq\n", {"sample": "the ship sails and hello world to the sea"}),
    ("many lines, many shifts", "".join(caesar.encode(f"Entry {i} of the log: all is well at sea\n", i % 5)
                                        for i in range(300)), {"language": "auto"}),
]


def expected_lines(command, tmp_path, data, arguments):
    """Per line of the command: (shift, probability or None, language, text)."""
    options = command_options(arguments, tmp_path)
    status, out, err = command.run("--crack", "--lines", "-v", *options, data=data)
    assert status in (0, 1), err
    texts = out.splitlines(keepends=True)
    messages = {}
    for line in err.splitlines():
        number = int(re.match(r"caesar: line (\d+): ", line).group(1))
        match = VERBOSE.search(line)
        messages[number] = match
    expected = []
    for number, text in enumerate(texts, start=1):
        match = messages.get(number)
        if match is None:
            expected.append((None, None, None, text))
        else:
            expected.append((int(match.group(2)), match.group(3),
                             NAMES[match.group(4)] if match.group(4) else None, text))
    return expected, options


@pytest.mark.parametrize("name,lines,arguments", LINES, ids=[l[0] for l in LINES])
def test_crack_lines_gives_what_the_command_gives(command, tmp_path, name, lines, arguments):
    data = as_bytes(lines)
    expected, options = expected_lines(command, tmp_path, data, arguments)
    results = list(caesar.crack_lines(lines, **arguments))
    assert [r.line for r in results] == list(range(1, len(expected) + 1))
    # On several threads, to the same bits.
    summary = [(r.shift, r.probability, r.language, r.language_probability, r.text) for r in results]
    assert [(r.shift, r.probability, r.language, r.language_probability, r.text)
            for r in caesar.crack_lines(lines, jobs=4, **arguments)] == summary
    listing = listed(command.output("--candidates", "--lines", *options, data=data)[0])
    for result, (shift, probability, language, text) in zip(results, expected):
        assert as_bytes(result.text) == text
        assert type(result.text) is (str if isinstance(lines, str) else bytes)
        if shift is None:
            # No letters, or no crib: the line passes as it is.
            assert result.shift == 0 and (not result.has_letters or result.probability is None)
        else:
            assert (result.shift, f"{result.probability:.3f}", result.language) == (shift, probability, language)
        # The candidates of the line: the first is the line's shift, to the printed digits.
        first = [entry for entry in listing if entry[0] == str(result.line)]
        if result.probability is not None:
            assert (first[0][1], first[0][2]) == (str(result.shift), f"{result.probability:.4f}")
        else:
            assert first == []


def test_a_candidate_unpacks_as_shift_probability_and_text():
    ranked = caesar.candidates(bytearray(b"Gur dhvpx oebja sbk"), n=2)
    assert [tuple(c) for c in ranked] == [(c.shift, c.probability, c.text) for c in ranked]
    shift, probability, text = ranked[0]
    assert (shift, text) == (13, b"The quick brown fox")


def test_crack_lines_takes_lines_as_a_file_gives_them(command, tmp_path):
    text = "Wkh vkls vdlov dw gdzq\nUryyb jbeyq\nno end"
    path = tmp_path / "lines.txt"
    path.write_text(text)
    from_text = [(r.line, r.shift, r.probability, r.text) for r in caesar.crack_lines(text)]
    with open(path, encoding="utf-8") as lines:
        assert [(r.line, r.shift, r.probability, r.text) for r in caesar.crack_lines(lines)] == from_text
    with open(path, "rb") as lines:
        assert [r.text for r in caesar.crack_lines(lines)] == [t.encode() for _, _, _, t in from_text]
    # Lines without their ends, as a list holds them, come back so.
    bare = [r.text for r in caesar.crack_lines(text.split("\n"))]
    assert bare == [t.rstrip("\n") for _, _, _, t in from_text]
    assert list(caesar.crack_lines([])) == []
    assert list(caesar.crack_lines("")) == []


def test_crack_lines_yields_each_line_as_it_comes():
    given = []

    def lines():
        for line in ["Wkh vkls\n", "Uryyb jbeyq\n"]:
            given.append(line)
            yield line

    cracked = caesar.crack_lines(lines())
    assert next(cracked).text == "The ship\n" and len(given) == 1
    assert next(cracked).text == "Hello world\n" and len(given) == 2
    with pytest.raises(StopIteration):
        next(cracked)


def test_reprs_show_what_was_found():
    found = caesar.crack("Wkh vkls vdlov dw gdzq", language="auto")
    assert repr(found) == ("Cracked(shift=3, probability=0.9995, language='en', language_probability=0.9994, "
                           "reads_as_language=True, text='The ship sails at dawn')")
    assert repr(caesar.candidates("Wkh vkls", n=1)[0]).startswith("Candidate(shift=3, probability=")
    assert repr(next(caesar.crack_lines(b"Wkh vkls\n"))).startswith("CrackedLine(line=1, shift=3, probability=")
    assert repr(caesar.LanguageModel.built_in("de")) == "<caesar.LanguageModel de>"
    assert repr(caesar.LanguageModel.from_sample("hello")) == "<caesar.LanguageModel of a sample>"


def test_languages_are_the_command_s(command):
    languages = caesar.languages()
    assert list(languages)[0] == "en" and languages["de"] == "German" and len(languages) == 9
    for code in languages:
        assert command.run("--crack", f"--language={code}", data=b"abc")[0] == 0


@pytest.mark.parametrize("call,error,message", [
    (lambda: caesar.crack("abc", language="xx"), ValueError, "unknown language 'xx': the built-in ones are en, de"),
    (lambda: caesar.crack("abc", language=3), TypeError, "language must be a language code"),
    (lambda: caesar.crack("abc", language="de", sample="hallo welt"), ValueError, "a language or a sample, not both"),
    (lambda: caesar.crack("abc", sample="12345"), ValueError, "the sample has no letters A-Z or a-z"),
    (lambda: caesar.crack("abc", sample=""), ValueError, "the sample is empty"),
    (lambda: caesar.crack("abc", sample=3), TypeError, "sample must be str or a bytes-like object"),
    (lambda: caesar.crack(3), TypeError, "text must be str or a bytes-like object, not int"),
    (lambda: caesar.crack("abc", cribs=3), TypeError, "cribs must be a text or an iterable of texts, not int"),
    (lambda: caesar.crack("abc", cribs=["a", 3]), TypeError, "a crib must be str or a bytes-like object"),
    (lambda: caesar.candidates("abc", n=0), ValueError, "n must lie within 1..26, not 0"),
    (lambda: caesar.candidates("abc", n=27), ValueError, "n must lie within 1..26, not 27"),
    (lambda: caesar.candidates("abc", n="3"), TypeError, "n must be an int, not str"),
    (lambda: caesar.crack_lines("abc", jobs=0), ValueError, "jobs must lie within 1..256, not 0"),
    (lambda: caesar.crack_lines("abc", jobs=257), ValueError, "jobs must lie within 1..256, not 257"),
    (lambda: caesar.crack_lines(3), TypeError, "crack_lines\\(\\) takes a text or an iterable of lines, not int"),
    (lambda: list(caesar.crack_lines([b"abc", 3])), TypeError, "a line must be str or a bytes-like object"),
    (lambda: caesar.LanguageModel.from_sample(b"\x00\x01"), ValueError, "no letters"),
    (lambda: caesar.LanguageModel.built_in("auto"), ValueError, "unknown language 'auto'"),
])
def test_wrong_arguments_are_refused_with_a_clear_message(call, error, message):
    with pytest.raises(error, match=message):
        call()


def test_an_error_in_the_lines_reaches_the_caller():
    def lines():
        yield "Wkh vkls\n"
        raise OSError("the disk went away")

    cracked = caesar.crack_lines(lines())
    with pytest.raises(OSError, match="the disk went away"):
        list(cracked)


def test_threads_break_at_once_with_the_results_of_one():
    texts = [caesar.encode(f"Message number {i}: the ship sails at dawn from the harbour " * 400, i % 26)
             for i in range(12)]
    expected = [(c.shift, c.probability) for c in (caesar.crack(t, language="auto") for t in texts)]
    model = caesar.LanguageModel.from_sample("the ship sails at dawn from the harbour, message number")
    by_sample = [caesar.crack(t, sample=model).shift for t in texts]
    results = [None] * len(texts)

    def work(i):
        found = caesar.crack(texts[i], language="auto")
        lines = [r.shift for r in caesar.crack_lines(texts[i][:2000] + "\n" + texts[i][:500])]
        results[i] = ((found.shift, found.probability), caesar.crack(texts[i], sample=model).shift, lines)

    threads = [threading.Thread(target=work, args=(i,)) for i in range(len(texts))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert [r[0] for r in results] == expected
    assert [r[1] for r in results] == by_sample
    assert [r[2] for r in results] == [[i % 26, i % 26] for i in range(len(texts))]


def test_one_iterator_runs_in_one_thread_at_a_time():
    def lines():
        # Asking the iterator itself for its next line, while it is busy.
        yield "Wkh vkls\n"
        next(cracked)

    cracked = caesar.crack_lines(lines())
    next(cracked)
    with pytest.raises(ValueError, match="already executing"):
        next(cracked)


LONG_WORK = {
    "encode": lambda: caesar.encode(b"x" * (16 << 20), 3),
    "the class's encode": lambda: caesar.Caesar().encode(b"x" * (16 << 20), 3),
    "crack": lambda: caesar.crack(A_LONG_TEXT, language="auto"),
    "candidates": lambda: caesar.candidates(A_LONG_TEXT, language="auto"),
    "crack_lines": lambda: list(caesar.crack_lines(A_LONG_TEXT[:20000] + "\n" + A_LONG_TEXT[:20000])),
    "from_sample": lambda: caesar.LanguageModel.from_sample(A_LONG_TEXT),
}


@pytest.mark.parametrize("work", LONG_WORK.values(), ids=LONG_WORK.keys())
def test_long_work_lets_other_threads_run(work):
    # The interpreter never takes the GIL from this thread on its own, so
    # another thread runs only while the work gives it up.
    interval = sys.getswitchinterval()
    sys.setswitchinterval(1000)
    waiting = threading.Event()
    ran = threading.Event()
    other = threading.Thread(target=lambda: (waiting.wait(), ran.set()))
    try:
        other.start()
        waiting.set()
        for _ in range(20):
            work()
            if ran.is_set():
                break
        assert ran.is_set()
    finally:
        sys.setswitchinterval(interval)
        other.join()
