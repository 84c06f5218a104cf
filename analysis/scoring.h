// Scoring a text under a model: its division into words, the probability of
// each word, and the sum of their logs, for the text as it stands and for
// each shift.
#ifndef CAESAR_ANALYSIS_SCORING_H
#define CAESAR_ANALYSIS_SCORING_H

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

// Calls onWord(word, complete) for each maximal run of letters, lower-cased;
// the last run is incomplete when the text ends on a letter, since the text
// may have been cut inside it.
template <typename OnWord>
void forEachWord(std::string_view text, OnWord onWord)
{
    std::string word;
    for (char byte : text) {
        const int letter = letterIndex(byte);
        if (letter >= 0) {
            word += static_cast<char>('a' + letter);
        } else if (!word.empty()) {
            onWord(word, true);
            word.clear();
        }
    }
    if (!word.empty()) {
        onWord(word, false);
    }
}

// log(exp(a) + exp(b)) without overflow or underflow.
double logAdd(double a, double b);

// The Witten-Bell estimate of the chance that the next word is one not seen
// before: the share of new types among tokens and types together.
double unknownWordWeight(double types, double tokens);

// Natural log of the probability of a word in letters a..z (unchecked): its
// share of the words' counts, weighted by 1 - unknownWeight, plus the
// probability of its spelling, weighted by unknownWeight. With `complete`
// false, of a word starting with these letters.
double wordLogProbability(const ModelParts& model, std::string_view word, bool complete);

// The sum of wordLogProbability over the text's words; 0 without letters.
double textScore(const ModelParts& model, std::string_view text);

// textScore of the text deciphered with each shift 0..25.
std::array<double, 26> shiftScores(const ModelParts& model, std::string_view text);

} // namespace caesar::analysis::detail

#endif
