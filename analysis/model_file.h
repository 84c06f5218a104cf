// The model file: the counts a model is built from, in a line-based text
// form that diffs well and that the generator writes too.
//
//     caesar-language-model 1 order 3
//     letters COUNT_a ... COUNT_z
//     ngrams N                       then N lines "abc COUNT": a trigram, _ the boundary
//     words W lines L                then L lines "COUNT word word ...": W words in all
//
// The trigrams come in byte order, and so do the words: a run of words with
// the same count shares a line of at most about 100 bytes.
#ifndef CAESAR_ANALYSIS_MODEL_FILE_H
#define CAESAR_ANALYSIS_MODEL_FILE_H

#include "spelling_model.h"
#include "word_table.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace caesar::analysis::detail {

struct ModelCounts {
    std::array<std::uint64_t, 26> letters{};
    TrigramCounts trigrams = TrigramCounts(trigramCount);
    WordList words; // distinct, in byte order
};

// Every count of a model file is at most this, so that sums of counts stay
// exact in a double.
constexpr std::uint64_t countLimit = std::uint64_t{1} << 40U;

// The words' counts together are at most this: scoring divides by their
// total, and the running totals of the word table must neither wrap around
// in 64 bits nor lose their exactness in a double.
constexpr std::uint64_t wordTotalLimit = std::uint64_t{1} << 53U;

// The counts of a model file, with its words in byte order whatever their
// order in the file. Throws std::invalid_argument, naming the line and the
// fault, when the bytes are not a well-formed model with at least one letter
// and one word.
ModelCounts readModelFile(std::string_view bytes);

// The model file of these counts; the same counts always give the same bytes.
std::string writeModelFile(const std::array<std::uint64_t, 26>& letters,
                           const TrigramCounts& trigrams, const WordList& words);

} // namespace caesar::analysis::detail

#endif
