// The prepared form of a model: the tables its counts give, in bytes that
// are the same on every machine (little-endian numbers, see table_view.h),
// made on the machine that builds the program by caesar_prepare_model and
// carried in it or served to the page. Reading it costs no more than
// checking its layout: the tables are used where they lie.
//
// The spelling's probabilities are in it as the bits of their doubles, which
// every machine computes alike from the counts (see portableLog), so that a
// prepared model scores exactly as its file does on every target.
#ifndef CAESAR_ANALYSIS_PREPARED_MODEL_H
#define CAESAR_ANALYSIS_PREPARED_MODEL_H

#include "model_file.h"
#include "spelling_model.h"
#include "table_view.h"
#include "word_table.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace caesar::analysis::detail {

struct PreparedModel {
    std::array<std::uint64_t, 26> letters{};
    SpellingViews spelling;
    WordTableViews words;
    // otherLetterCounts(words): made from the words, but read where every
    // text that has a letter beyond a-z needs it, and reading every word
    // then costs more than the ranking of a short text.
    std::vector<std::uint64_t> otherLetters;
};

inline constexpr std::size_t otherLetterCountsSize = 0x530 - 0xC0 + 1;

// How many of each letter of other alphabets (isOtherLetter, from U+00C0 on)
// the words have, each word as often as its count, and after them how many
// ASCII letters; saturated at 2^62, which no real model reaches.
std::vector<std::uint64_t> otherLetterCounts(const WordTable& words);

// The prepared form of a model's letter counts, spelling and word table; the
// same counts always give the same bytes, whatever the machine.
std::string writePreparedModel(const PreparedModel& model);

// Views of the tables in `bytes`, which must outlive them. Throws
// std::invalid_argument when the bytes are not laid out as the form is; the
// tables' contents are trusted, as the build made them.
PreparedModel readPreparedModel(std::string_view bytes);

// Whether the bytes start as the prepared form does.
bool isPreparedModel(std::string_view bytes);

// The counts that the prepared form in `bytes` was made from, for bytes
// given at run time (the page fetches the prepared form), which are trusted
// no further than a model file: every number is checked as readModelFile
// checks its own, and the bytes must be exactly what writePreparedModel
// makes of those counts (see LanguageModel::deserialize). Throws
// std::invalid_argument, naming the fault, when they are not.
ModelCounts preparedModelCounts(std::string_view bytes);

} // namespace caesar::analysis::detail

#endif
