// Scoring a text under a model: its division into words, the probability of
// each word, and the sum of their logs, for the text as it stands and for
// each shift.
#ifndef CAESAR_ANALYSIS_SCORING_H
#define CAESAR_ANALYSIS_SCORING_H

#include "analysis.h"
#include "language_model.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace caesar::analysis::detail {

// The cipher's letter rule: the ASCII letters only, case folded; 0..25, or
// -1 for any other byte.
inline int letterIndex(char byte)
{
    if (byte >= 'a' && byte <= 'z') {
        return byte - 'a';
    }
    if (byte >= 'A' && byte <= 'Z') {
        return byte - 'A';
    }
    return -1;
}

// The length of the apostrophe at `at`, ASCII or U+2019 in UTF-8; 0 for
// none. Between two letters it joins them into one word ("don't", "dog's").
inline std::size_t apostropheLength(std::string_view text, std::size_t at)
{
    if (text[at] == '\'') {
        return 1;
    }
    return text.compare(at, 3, "\xE2\x80\x99") == 0 ? 3 : 0;
}

// Calls onWord(word, complete) for each word of the text: a maximal run of
// letters, lower-cased, with any apostrophe between two of its letters kept
// as '\''. The last word is incomplete when the text was cut and ends on a
// letter, since the cut may have fallen inside it.
template <typename OnWord>
void forEachWord(std::string_view text, TextEnd end, OnWord onWord)
{
    std::string word;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int letter = letterIndex(text[i]);
        if (letter >= 0) {
            word += static_cast<char>('a' + letter);
            continue;
        }
        if (word.empty()) {
            continue;
        }
        const std::size_t apostrophe = apostropheLength(text, i);
        if (apostrophe != 0 && i + apostrophe < text.size() &&
            letterIndex(text[i + apostrophe]) >= 0) {
            word += '\'';
            i += apostrophe - 1;
            continue;
        }
        onWord(word, true);
        word.clear();
    }
    if (!word.empty()) {
        onWord(word, end == TextEnd::whole);
    }
}

// The share of the words' counts that the word has, or with `complete`
// false, that the words starting with it have together.
double dictionaryProbability(const WordTable& words, std::string_view word, bool complete);

// log(exp(a) + exp(b)) without overflow or underflow.
double logAdd(double a, double b);

// The Witten-Bell estimate of the chance that the next word is one not seen
// before: the share of new types among tokens and types together.
double unknownWordWeight(double types, double tokens);

// Natural log of the probability of a word in letters a..z, apostrophes
// between them allowed (unchecked): its
// share of the words' counts, weighted by 1 - unknownWeight, plus the
// probability of its spelling, weighted by unknownWeight. With `complete`
// false, of a word starting with these letters.
double wordLogProbability(const ModelParts& model, std::string_view word, bool complete);

// The same from the word's share of the words' counts (`known`, 0 for a word
// the model lacks) and the log of its spelling's probability.
double wordLogProbability(const ModelParts& model, double known, double spelledLog);

// The sum of wordLogProbability over the text's words as they are divided in
// the text; 0 without letters.
double textScore(const ModelParts& model, std::string_view text, TextEnd end);

// textScore of the text deciphered with each shift 0..25.
std::array<double, 26> shiftScores(const ModelParts& model, std::string_view text, TextEnd end);

// The weight of the reading in which the text's spacing says nothing about
// its words, against the reading of its words as the text divides them.
// Spacing that looks like prose (words of different lengths) is believed,
// but for a small chance: as for every weight here, the figure is a prior,
// not fitted to any text. Letters in a single run, or in groups that all
// have the same length of four to six letters but for a shorter last one,
// are as likely words run together or set in groups as words in their own
// right.
inline constexpr double proseAnyDivisionWeight = 1e-3;
inline constexpr double unspacedAnyDivisionWeight = 0.5;

// The weight for a text laid out as `text` is (see above).
double anyDivisionWeight(std::string_view text);

// At most this many letters of a text are read in the divisions of their
// own: beyond them, every form of text is broken as surely as spaced prose,
// and the rest is read as it is divided.
inline constexpr std::size_t anyDivisionLetters = 160;

// For each shift 0..25, the log-likelihood of the deciphered text as a
// mixture of two readings: its words as the text divides them, and its
// letters divided into words in any way (see word_division.h), weighted by
// anyDivisionWeight of the text's layout. Spacing is thus evidence, not law: spaced prose scores
// almost as by shiftScores, and letters run together or in fixed groups
// score as the words they spell.
std::array<double, 26> readingScores(const ModelParts& model, std::string_view text, TextEnd end);

// readingScores of the text as it stands, for shift 0 alone.
double readingScore(const ModelParts& model, std::string_view text, TextEnd end);

} // namespace caesar::analysis::detail

#endif
