// What a LanguageModel is made of, built once from a model's counts, or
// prepared when the program is built, and shared, read-only, by its copies.
#ifndef CAESAR_ANALYSIS_LANGUAGE_MODEL_H
#define CAESAR_ANALYSIS_LANGUAGE_MODEL_H

#include "model_file.h"
#include "spelling_model.h"
#include "word_table.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace caesar::analysis::detail {

// The tables of a model as the program carries them (see built_in_models.h),
// made by the ModelParts of its counts when the program was built.
struct PreparedModel {
    std::array<std::uint64_t, 26> letters;
    SpellingViews spelling;
    WordTableViews words;
};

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

    // The tables to carry, for the program to build these parts again
    // without their counts.
    PreparedModel prepared() const { return {letters, spelling.views(), words.views()}; }

    std::array<std::uint64_t, 26> letters;
    SpellingModel spelling;
    WordTable words;
    // The share of the probability kept for words the model has not seen.
    double unknownWeight;
};

} // namespace caesar::analysis::detail

#endif
