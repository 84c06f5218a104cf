"""The cipher: encode, decode and the Caesar class, against the command."""

import doctest
import re
import subprocess
import sys
import textwrap
import threading
from pathlib import Path

import pytest

import caesar

INT_MAX = 2**31 - 1
INT_MIN = -(2**31)

# (text, shift): every kind of byte the cipher meets, and shifts that wrap.
CASES = [
    (b"", 3),
    (b"Attack at dawn", 3),
    (b"xyz XYZ abc ABC", 3),
    (b"The quick brown fox", -1),
    (b"Hello, World!", 26),
    (b"Hello, World!", 29),
    (b"Hello, World!", -29),
    (b"Hello, World!", 52),
    (b"all 26 letters: abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ", 13),
    (b"nul\x00inside\x00\x00and at the end\x00", 5),
    (bytes(range(256)), 7),
    ("für Zürich, naïve café, Ελληνικά, кириллица, 漢字 😀".encode(), 11),
    (b"\xff\xfeLatin-1 bytes \xe9\xe8 stay", 20),
    (b"max", INT_MAX),
    (b"min", INT_MIN),
    (b"line one\nline two\r\n", 100),
]


def case_id(case):
    text, shift = case
    return f"{text[:12]!r}-{shift}"


@pytest.mark.parametrize("text,shift", CASES, ids=[case_id(c) for c in CASES])
def test_bytes_like_objects_give_what_the_command_gives(command, text, shift):
    enciphered, _ = command.output(f"--shift={shift}", data=text)
    deciphered, _ = command.output("-d", f"--shift={shift}", data=text)
    for kind in (bytes, bytearray, memoryview):
        assert caesar.encode(kind(text), shift) == enciphered
        assert caesar.decode(kind(text), shift) == deciphered
        assert type(caesar.encode(kind(text), shift)) is bytes
    assert caesar.decode(caesar.encode(text, shift), shift) == text


def _as_str(text):
    try:
        return text.decode()
    except UnicodeDecodeError:
        return None


STR_CASES = [(_as_str(text), shift) for text, shift in CASES if _as_str(text) is not None]


@pytest.mark.parametrize("text,shift", STR_CASES, ids=[case_id((t.encode(), s)) for t, s in STR_CASES])
def test_str_gives_str_with_what_the_command_gives(command, text, shift):
    enciphered, _ = command.output(f"--shift={shift}", data=text.encode())
    result = caesar.encode(text, shift)
    assert type(result) is str
    assert result == enciphered.decode()
    assert caesar.decode(result, shift) == text


def test_a_str_that_has_no_utf8_is_refused():
    with pytest.raises(UnicodeEncodeError):
        caesar.encode("lone \udc80 surrogate", 3)


def test_keywords_and_a_buffer_of_wider_items():
    assert caesar.encode(text="abc", shift=1) == "bcd"
    assert caesar.decode(shift=1, text=b"bcd") == b"abc"
    # A buffer is its bytes, whatever its items.
    assert caesar.encode(memoryview(b"abcd").cast("H"), 1) == b"bcde"


@pytest.mark.parametrize("call,error,message", [
    (lambda: caesar.encode(3, 3), TypeError, "text must be str or a bytes-like object, not int"),
    (lambda: caesar.encode(None, 3), TypeError, "not NoneType"),
    (lambda: caesar.encode(["a"], 3), TypeError, "not list"),
    (lambda: caesar.encode("a", "3"), TypeError, "shift must be an int, not str"),
    (lambda: caesar.encode("a", 3.0), TypeError, "shift must be an int, not float"),
    (lambda: caesar.encode("a", True), TypeError, "shift must be an int, not bool"),
    (lambda: caesar.decode("a", INT_MAX + 1), ValueError, "shift must lie within -2147483648..2147483647"),
    (lambda: caesar.decode("a", INT_MIN - 1), ValueError, "not -2147483649"),
    (lambda: caesar.decode("a", 10**100), ValueError, "shift must lie within"),
    (lambda: caesar.encode(memoryview(b"abcdef")[::2], 1), BufferError, "contiguous"),
])
def test_wrong_arguments_are_refused_with_a_clear_message(call, error, message):
    with pytest.raises(error, match=message.replace(".", r"\.")):
        call()


# setShift's reduction: truncated toward zero, keeping the sign.
REDUCED = [(0, 0), (3, 3), (26, 0), (27, 1), (29, 3), (51, 25), (52, 0), (100, 22), (-3, -3),
           (-27, -1), (-29, -3), (-51, -25), (-52, 0), (-100, -22), (INT_MAX, 23), (INT_MIN, -24)]


@pytest.mark.parametrize("given,stored", REDUCED)
def test_the_class_reduces_the_shift_as_the_library_does(given, stored):
    cipher = caesar.Caesar()
    cipher.shift = given
    assert cipher.shift == stored
    cipher.encode("a", given)
    assert cipher.shift == stored


def test_the_class_keeps_its_state_as_the_library_does():
    cipher = caesar.Caesar()
    assert (cipher.input, cipher.output, cipher.shift) == (b"", b"", 0)
    assert cipher.encode() == b""
    assert cipher.encode("Hello\x00ü", 5) == "Mjqqt\x00ü"
    assert (cipher.input, cipher.output, cipher.shift) == ("Hello\x00ü".encode(), "Mjqqt\x00ü".encode(), 5)
    # Setting the input or the shift leaves the last result.
    cipher.input = bytearray(b"xyz")
    cipher.shift = -1
    assert cipher.output == "Mjqqt\x00ü".encode()
    assert cipher.encode() == b"wxy"
    assert cipher.decode() == b"yza"
    assert cipher.decode(b"Mjqqt", 5) == b"Hello"
    copy = cipher.input
    assert copy == b"Mjqqt"
    cipher.reset()
    assert (cipher.input, cipher.output, cipher.shift) == (b"", b"", 0)
    assert copy == b"Mjqqt"


def test_the_class_takes_both_arguments_or_neither():
    cipher = caesar.Caesar()
    with pytest.raises(TypeError, match="both text and shift, or neither"):
        cipher.encode("abc")
    with pytest.raises(TypeError, match="both text and shift, or neither"):
        cipher.decode(shift=3)
    with pytest.raises(TypeError, match="input must be str or a bytes-like object"):
        cipher.input = 5
    with pytest.raises(ValueError, match="shift must lie within"):
        cipher.shift = 2**31


def test_reprs_show_the_state():
    cipher = caesar.Caesar()
    cipher.encode(b"x" * 100, 1)
    assert repr(cipher) == f"Caesar(shift=1, input={b'x' * 40!r}..., output={b'y' * 40!r}...)"


def test_docstrings_show_in_help():
    assert "caesar.encode(\"Attack at dawn\", 3)" in caesar.__doc__
    for name in caesar.__all__:
        assert getattr(caesar, name).__doc__, name


def test_threads_share_an_object_and_run_their_own():
    text = b"The quick brown fox jumps over the lazy dog. " * 20000
    expected = {shift: caesar.encode(text, shift) for shift in range(8)}
    shared = caesar.Caesar()
    failures = []

    def work(shift):
        for _ in range(5):
            if caesar.encode(text, shift) != expected[shift]:
                failures.append(("function", shift))
            # One object, many threads: each call runs alone, whole.
            result = shared.encode(text, shift)
            if result != expected[shift]:
                failures.append(("object", shift))

    threads = [threading.Thread(target=work, args=(shift,)) for shift in range(8)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert failures == []


def test_memory_running_out_is_a_memory_error():
    # In a child whose address space cannot hold the copies.
    program = textwrap.dedent("""
        import resource
        import caesar
        text = bytes(256 << 20)
        limit = int(open("/proc/self/statm").read().split()[0]) * resource.getpagesize()
        resource.setrlimit(resource.RLIMIT_AS, (limit + (64 << 20), resource.RLIM_INFINITY))
        for call in (lambda: caesar.encode(text, 3), lambda: caesar.Caesar().encode(text, 3)):
            try:
                call()
            except MemoryError:
                print("MemoryError")
        print(caesar.encode(b"still works", 1).decode())
    """)
    done = subprocess.run([sys.executable, "-c", program], capture_output=True, text=True, check=False)
    assert done.returncode == 0, done.stderr
    assert done.stdout.split("\n") == ["MemoryError", "MemoryError", "tujmm xpslt", ""]


def test_the_examples_of_the_readme_and_the_docstrings_run():
    readme = (Path(__file__).resolve().parents[2] / "README.md").read_text()
    example = re.search(r"<!-- block: python -->\n```python\n(.*?)```", readme, re.S).group(1)
    parser = doctest.DocTestParser()
    runner = doctest.DocTestRunner()
    runner.run(parser.get_doctest(example, {}, "README.md", "README.md", 0))
    assert runner.summarize(verbose=False) == (0, 3)
    assert doctest.testmod(caesar).failed == 0
