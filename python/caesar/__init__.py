"""The Caesar cipher, and breaking it, over str and bytes.

Every ASCII letter moves a fixed number of places along its own alphabet
(A-Z or a-z), wrapping at the ends; every other character or byte passes
through unchanged. A str comes back as a str, and any bytes-like object
(bytes, bytearray, memoryview) as bytes:

>>> import caesar
>>> caesar.encode("Attack at dawn", 3)
'Dwwdfn dw gdzq'
>>> caesar.decode(b"Dwwdfn dw gdzq", 3)
b'Attack at dawn'

A message whose shift is unknown is broken by ranking the 26 shifts under
models of nine languages (see languages()), with calibrated probabilities:

>>> found = caesar.crack("Wkh vkls vdlov dw gdzq")
>>> found.shift, found.text
(3, 'The ship sails at dawn')

candidates() gives the whole ranking, crack_lines() breaks each line on its
own, and LanguageModel.from_sample() builds a model of any language from a
sample. Breaking reads at most the text's first FIRST_PART_BOUND bytes; the
rest takes the same shift. Long work runs without the GIL, so threads break
texts in parallel.
"""

from __future__ import annotations

from collections.abc import Iterable, Iterator
from typing import Union

from . import _caesar
from ._caesar import Caesar, Candidate, Cracked, CrackedLine, LanguageModel

__all__ = [
    "FIRST_PART_BOUND",
    "PREVIEW_BYTES",
    "Caesar",
    "Candidate",
    "Cracked",
    "CrackedLine",
    "LanguageModel",
    "candidates",
    "crack",
    "crack_lines",
    "decode",
    "encode",
    "languages",
]
__version__ = "1.0.0"

FIRST_PART_BOUND: int = _caesar.FIRST_PART_BOUND
"""How many bytes of a text (or of a line) breaking reads; the rest takes the same shift."""
PREVIEW_BYTES: int = _caesar.PREVIEW_BYTES
"""How many bytes of its deciphered text a Candidate's preview shows."""

Text = Union[str, bytes, bytearray, memoryview]
Language = Union[str, LanguageModel, None]
Cribs = Union[Text, Iterable[Text], None]


def encode(text: Text, shift: int) -> Text:
    """Enciphers text: letters move forward by shift (any 32-bit int; negative
    moves them back). A str gives a str, anything bytes-like gives bytes."""
    return _caesar.encode(text, shift)


def decode(text: Text, shift: int) -> Text:
    """Deciphers what encode(text, shift) enciphered: letters move back by shift."""
    return _caesar.decode(text, shift)


def crack(text: Text, language: Language = None, cribs: Cribs = (),
          sample: Text | LanguageModel | None = None) -> Cracked | None:
    """Breaks text: the most probable shift, its probability and the text deciphered.

    language is a built-in language's code (English when not given), "auto"
    for all of them at once (the result then names the language found, where
    the text gives grounds to), or a LanguageModel. sample is a text in the
    message's language, whose model is used instead (not with language).
    cribs are texts the deciphered text must all contain (letters in any
    case, other characters exactly); with none found, the result is None.

    Raises ValueError for an unknown language or an unusable sample, and
    TypeError for arguments of the wrong kind.
    """
    return _caesar.crack(text, language, cribs, sample)


def candidates(text: Text, n: int = 26, language: Language = None, cribs: Cribs = (),
               sample: Text | LanguageModel | None = None) -> list[Candidate]:
    """The n (1..26) most probable shifts of text, most probable first.

    Each Candidate has its shift, its probability, a preview (the start of
    the text deciphered, as a list shows it) and the whole text deciphered.
    The other arguments are as crack()'s; with cribs, only the shifts whose
    text holds them all are listed, their probabilities shared out among
    them, and none may be.
    """
    return _caesar.candidates(text, n, language, cribs, sample)


def crack_lines(lines_or_text: Text | Iterable[Text], language: Language = None,
                cribs: Cribs = (), sample: Text | LanguageModel | None = None,
                jobs: int = 1) -> Iterator[CrackedLine]:
    """Breaks each line on its own, weighed by the lines before it.

    Takes a text, split at its line ends, or an iterable of lines such as an
    open file (each item one line, with or without its line end), and yields
    a CrackedLine for each line as soon as it is complete. What the lines
    before say (the language of the file, shifts that recur) weighs on each
    line, so that short lines of a file break as the file does. A line where
    no shift gives every crib keeps shift 0 and has probability None.

    With jobs (1..256) above 1, the lines that come together (a text's, say)
    are read on that many threads at once; the results are the same
    whatever the number.
    """
    return _caesar.crack_lines(lines_or_text, language, cribs, sample, jobs)


def languages() -> dict[str, str]:
    """The built-in languages: code to name in English, English first."""
    return _caesar.languages()
