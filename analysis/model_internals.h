// What tests, fuzz targets and benchmarks look into beyond the hosts'
// interface: a model's own numbers, the plain score of every shift, and the
// textbook method kept for comparison.
#ifndef CAESAR_ANALYSIS_MODEL_INTERNALS_H
#define CAESAR_ANALYSIS_MODEL_INTERNALS_H

#include <caesar/analysis.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace caesar::analysis {

// The model in the form that LanguageModel::deserialize reads. The same
// model always gives the same bytes.
std::string serialize(const LanguageModel& model);

// How many distinct words the model knows.
std::size_t vocabularySize(const LanguageModel& model);

// Natural log of the probability of one word, given in lower-case letters
// (a..z, and the other alphabets' in UTF-8), with apostrophes between
// letters allowed; anything else throws std::invalid_argument. With
// `complete` false the word may go on: the probability is that of a word
// starting with these letters.
double wordLogProbability(const LanguageModel& model, std::string_view word, bool complete = true);

// score() of the text deciphered with each shift 0..25, each read in full,
// in shift order.
std::array<double, 26> shiftScores(const LanguageModel& model, std::string_view text,
                                   TextEnd end = TextEnd::whole);

// rankShifts over every built-in language: `language` is an index into
// builtInLanguages().
LanguageRanking rankShiftsInBuiltInLanguages(std::string_view text, TextEnd end = TextEnd::whole);

// Whether `text` deciphered with `shift` contains `crib`, compared as
// candidatesContaining compares. An empty crib is in every text.
bool decipheredContains(std::string_view text, int shift, std::string_view crib);

// For each shift 0..25, the chi-squared statistic of the letter counts of
// the text deciphered with it against the letter frequencies `expected`
// (which sum to 1); the lowest fits best. A letter the frequencies never
// expect makes any text that has it score infinity.
std::array<double, 26> chiSquaredStatistics(std::string_view text,
                                            const std::array<double, 26>& expected);

} // namespace caesar::analysis

#endif
