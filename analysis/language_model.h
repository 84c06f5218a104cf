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
#include <mutex>
#include <string>
#include <utility>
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
    SpellingModel spelling;
    WordTable words;
    // The share of the probability kept for words the model has not seen.
    double unknownWeight;

    // The natural log of the share of a letter of another alphabet (as
    // foldedLetter folds it) among the model's letters of other alphabets,
    // its words weighed by their counts. The spelling reads every such
    // letter as one symbol (see spellingSymbol), which costs "ç" in German
    // what it costs "ü"; this is what tells them apart. Made the first time
    // it is asked for: most texts have no such letter, and reading every
    // word costs more than a short text's ranking.
    double otherLetterLogShare(std::uint32_t codePoint) const;
    // The natural log of the share of the letters of other alphabets among
    // all the letters of the model's words, weighed as above.
    double otherLettersLogShareOfAll() const;

private:
    struct OtherLetters {
        std::vector<std::pair<std::uint32_t, double>> counts; // by code point
        double total = 0;
        double ascii = 0;
    };
    const OtherLetters& otherLetters() const;
    mutable std::once_flag otherLettersMade_;
    mutable OtherLetters otherLetters_;
};

} // namespace caesar::analysis::detail

#endif
