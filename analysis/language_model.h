// What a LanguageModel is made of, built once from a model's counts or read
// from its prepared form (see prepared_model.h), and shared, read-only, by
// its copies.
#ifndef CAESAR_ANALYSIS_LANGUAGE_MODEL_H
#define CAESAR_ANALYSIS_LANGUAGE_MODEL_H

#include "model_file.h"
#include "prepared_model.h"
#include "spelling_model.h"
#include "word_table.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace caesar::analysis::detail {

// The words of a sample's model, for the WordTable of 32-bit numbers.
struct SampleWords {
    std::string text;
    std::vector<std::uint32_t> starts;
    std::vector<std::uint32_t> cumulative;
};

struct ModelParts {
    // The counts must have at least one word.
    explicit ModelParts(ModelCounts&& counts);
    ModelParts(const std::array<std::uint64_t, 26>& letterCounts, const TrigramCounts& trigrams,
               SampleWords&& sampleWords);
    // Reads the prepared tables where they are, which must outlive the
    // parts.
    explicit ModelParts(const PreparedModel& prepared);
    ModelParts(const ModelParts&) = delete;
    ModelParts& operator=(const ModelParts&) = delete;

    std::array<std::uint64_t, 26> letters;
    // What a ranking under several models reads of each first: the log of
    // each letter's frequency (with one more of each, so that none is
    // impossible), twice over so that the letters a shift moves a letter
    // back to are one run.
    std::array<double, 52> letterLogFrequencies;
    SpellingModel spelling;
    WordTable words;
    // The share of the probability kept for words the model has not seen.
    double unknownWeight;

    // otherLetterCounts(words) (see prepared_model.h).
    std::vector<std::uint64_t> otherLetters;

    // The natural log of the share of a letter of another alphabet (as
    // foldedLetter folds it) among the model's letters of other alphabets,
    // its words weighed by their counts. The spelling reads every such
    // letter as one symbol (see spellingSymbol), which costs "ç" in German
    // what it costs "ü"; this is what tells them apart.
    double otherLetterLogShare(std::uint32_t codePoint) const;
    // The natural log of the share of the letters of other alphabets among
    // all the letters of the model's words, weighed as above.
    double otherLettersLogShareOfAll() const { return otherLettersLogShareOfAll_; }

private:
    void countOtherLetters();

    // The letters of other alphabets of the words, and one more of each.
    double otherLettersSeen_ = 0;
    double otherLettersLogShareOfAll_ = 0;
};

} // namespace caesar::analysis::detail

#endif
