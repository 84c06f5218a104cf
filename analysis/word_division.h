// Letters read as words however they are divided: the reading of a text
// whose spacing tells nothing, such as letters run together ("attackatdawn")
// or set in groups of five ("attac katda wn").
#ifndef CAESAR_ANALYSIS_WORD_DIVISION_H
#define CAESAR_ANALYSIS_WORD_DIVISION_H

#include "language_model.h"

#include <cstddef>
#include <string_view>

namespace caesar::analysis::detail {

// The longest word a division considers; longer words are rare enough that
// their spelling alone, in two pieces, serves. A word the model does not know
// (no word of the model starts with it) is considered up to a shorter
// length: such a word's probability falls by a factor of ten or so a letter,
// so that a long one adds nothing a division into shorter ones would not,
// and the longest take most of a division's time.
inline constexpr std::size_t longestDividedWord = 24;
inline constexpr std::size_t longestUnknownDividedWord = 10;

// Natural log of the probability of the letters (as words hold them, see
// forEachWord, without apostrophes) as a
// sequence of words, summed over every division of them into words of
// at most longestDividedWord bytes (longestUnknownDividedWord for a word
// that no word of the model starts with), each word scored as
// wordLogProbability scores it. With `lastComplete` false the letters may
// have been cut, and their last word is scored as the start of a word. No
// letters: 0.
double anyDivisionLogProbability(const ModelParts& model, std::string_view letters,
                                 bool lastComplete);

} // namespace caesar::analysis::detail

#endif
