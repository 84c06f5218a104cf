#!/usr/bin/env python3
"""Builds the English language model from two texts that Debian packages.

    make_model.py GCIDE.dict.dz WORDLIST OUTPUT

GCIDE.dict.dz is the GNU Collaborative International Dictionary of English in
dictd form (package dict-gcide): its definitions and quotations give the word
counts, the letter counts and the letter n-gram counts. WORDLIST is a plain
word list, one word a line (package wamerican): every word in it counts once
more, so that the model knows the words the dictionary's prose never uses.

The output is the model file in the form that LanguageModel::deserialize
reads and LanguageModel::serialize writes, and the same inputs always give
the same bytes. Standard library only.
"""
import collections
import gzip
import re
import sys

ALPHABET = "abcdefghijklmnopqrstuvwxyz"
BOUNDARY = "_"
ORDER = 3
# A word seen only once in the dictionary's prose is more often a misprint or
# a fragment of markup than a word; the word list still brings in real ones.
MIN_DICTIONARY_COUNT = 2
LINE_LIMIT = 100

# An apostrophe between two letters keeps them in one word ("don't",
# "o'clock", "dog's"), as the library reads words; elsewhere it is a quote.
WORD = re.compile(r"[a-z]+(?:'[a-z]+)*")
LISTED_WORD = re.compile(r"[A-Za-z]+(?:'[A-Za-z]+)*")
INNERMOST_BRACKETS = re.compile(r"\[[^\[\]]*\]")
PRONUNCIATION = re.compile(r"\\[^\\\n]*\\")
CITATION = re.compile(r"--[^\n]*")
HEADWORD_LINE = re.compile(r"^\S[^\n]*$", re.MULTILINE)


def dictionary_prose(path):
    """The dictionary's definitions and quotations as plain text: without the
    database's own entries, headword lines, pronunciations, bracketed
    etymologies and notes, cross-reference braces and citations."""
    with gzip.open(path, "rb") as f:
        text = f.read().decode("ascii", errors="replace")
    # The database's own entries (licence, origin) come first; the first
    # entry of the dictionary proper opens the letter A.
    start = re.search(r"^A \\", text, re.MULTILINE)
    if start is None:
        sys.exit(f"{path}: not the dictd form of the dictionary")
    text = text[start.start():]
    # Etymologies nest brackets ("[OE. ... AS. [=a]f?ran.]"): remove the
    # innermost ones until none is left.
    while True:
        text, removed = INNERMOST_BRACKETS.subn(" ", text)
        if removed == 0:
            break
    text = PRONUNCIATION.sub(" ", text)
    text = CITATION.sub(" ", text)
    text = HEADWORD_LINE.sub(" ", text)
    return text.replace("{", " ").replace("}", " ")


def add_words(words, letters, ngrams):
    # An apostrophe inside a word is spelled as a boundary, as the library
    # spells it, and is no letter.
    for word in words:
        for letter in word.replace("'", ""):
            letters[letter] += 1
        padded = BOUNDARY * (ORDER - 1) + word.replace("'", BOUNDARY) + BOUNDARY
        for i in range(len(padded) - ORDER + 1):
            ngrams[padded[i:i + ORDER]] += 1


def serialize(letters, ngrams, words):
    lines = [f"caesar-language-model 1 order {ORDER}",
             "letters " + " ".join(str(letters[c]) for c in ALPHABET),
             f"ngrams {len(ngrams)}"]
    lines += [f"{gram} {ngrams[gram]}" for gram in sorted(ngrams)]
    # The words in byte order, the order the library keeps them in, so that
    # reading the model needs no sort; a run of words with the same count
    # shares one line and its count.
    body = []
    line, line_count = "", None
    for word in sorted(words):
        count = words[word]
        if count != line_count or len(line) + 1 + len(word) > LINE_LIMIT:
            if line:
                body.append(line)
            line, line_count = str(count), count
        line += " " + word
    if line:
        body.append(line)
    lines.append(f"words {len(words)} lines {len(body)}")
    lines += body
    return "\n".join(lines) + "\n"


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: make_model.py GCIDE.dict.dz WORDLIST OUTPUT")
    gcide, wordlist, output = sys.argv[1:]

    prose_words = WORD.findall(dictionary_prose(gcide).lower())
    letters = collections.Counter()
    ngrams = collections.Counter()
    add_words(prose_words, letters, ngrams)
    prose_counts = collections.Counter(prose_words)

    # Letter frequencies are those of running prose; the word list adds
    # coverage of words and their spellings, not letter statistics.
    letter_counts = collections.Counter(letters)
    with open(wordlist, encoding="utf-8", errors="replace") as f:
        listed = sorted({w.lower() for w in f.read().split() if LISTED_WORD.fullmatch(w)})
    add_words(listed, collections.Counter(), ngrams)

    words = {w: c for w, c in prose_counts.items() if c >= MIN_DICTIONARY_COUNT}
    for word in listed:
        words[word] = words.get(word, 0) + 1

    with open(output, "w", encoding="ascii", newline="\n") as f:
        f.write(serialize(letter_counts, ngrams, words))


if __name__ == "__main__":
    main()
