// The public LanguageModel: where its parts are built and where its members
// reach them.
#include "language_model.h"

#include "analysis.h"
#include "model_file.h"
#include "scoring.h"

#include <algorithm>
#include <array>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace caesar::analysis {

detail::ModelParts::ModelParts(ModelCounts&& counts)
    : letters(counts.letters), spelling(counts.trigrams), words(std::move(counts.words)),
      unknownWeight(
          unknownWordWeight(static_cast<double>(words.size()), words.countBefore(words.size())))
{
}

detail::ModelParts::ModelParts(const PreparedModel& prepared)
    : letters(prepared.letters), spelling(prepared.spelling), words(prepared.words),
      unknownWeight(
          unknownWordWeight(static_cast<double>(words.size()), words.countBefore(words.size())))
{
}

LanguageModel::LanguageModel(detail::ModelCounts counts)
    : parts_(std::make_shared<const detail::ModelParts>(std::move(counts)))
{
}

LanguageModel::LanguageModel(std::shared_ptr<const detail::ModelParts> parts)
    : parts_(std::move(parts))
{
}

const std::vector<Language>& builtInLanguages()
{
    // In the order of the models' files (analysis/CMakeLists.txt).
    static const std::vector<Language> languages{
        {"en", "English"}, {"de", "German"},  {"fr", "French"},
        {"es", "Spanish"}, {"it", "Italian"}, {"pt", "Portuguese"},
        {"nl", "Dutch"},   {"pl", "Polish"},  {"sv", "Swedish"},
    };
    return languages;
}

LanguageModel LanguageModel::fromSample(std::string_view sample)
{
    detail::ModelCounts counts;
    // Hashed, then sorted once: a tree of strings would take many times the
    // sample's own size.
    std::unordered_map<std::string, std::uint64_t> words;
    // A sample is whole: its last word is a word, not the start of one.
    detail::forEachWord(sample, TextEnd::whole, [&](const std::string& word, bool) {
        ++words[word];
        for (char letter : word) {
            if (letter >= 'a' && letter <= 'z') {
                ++counts.letters[static_cast<std::size_t>(letter - 'a')];
            }
        }
        detail::forEachTrigram(word, true, [&](std::size_t a, std::size_t b, std::size_t c) {
            ++counts.trigrams[detail::trigramIndex(a, b, c)];
        });
    });
    // Letter frequencies need the letters a shift moves.
    if (std::accumulate(counts.letters.begin(), counts.letters.end(), std::uint64_t{0}) == 0) {
        throw std::invalid_argument("the sample has no letters");
    }
    detail::WordList unsorted;
    for (const auto& [word, count] : words) {
        unsorted.add(word, count);
    }
    words.clear();
    counts.words = detail::sortedByBytes(unsorted);
    return LanguageModel(std::move(counts));
}

LanguageModel LanguageModel::deserialize(std::string_view bytes)
{
    return LanguageModel(detail::readModelFile(bytes));
}

std::string LanguageModel::serialize() const
{
    const detail::WordTable& table = parts_->words;
    detail::WordList words;
    for (std::size_t i = 0; i < table.size(); ++i) {
        words.add(table.word(i), table.count(i));
    }
    return detail::writeModelFile(parts_->letters, parts_->spelling.counts(), words);
}

std::array<double, 26> LanguageModel::letterFrequencies() const
{
    const std::array<std::uint64_t, 26>& letters = parts_->letters;
    const auto total =
        static_cast<double>(std::accumulate(letters.begin(), letters.end(), std::uint64_t{0}));
    std::array<double, 26> frequencies{};
    for (std::size_t i = 0; i < frequencies.size(); ++i) {
        frequencies[i] = static_cast<double>(letters[i]) / total;
    }
    return frequencies;
}

double LanguageModel::wordLogProbability(std::string_view word, bool complete) const
{
    if (!detail::isWordSpelling(word)) {
        throw std::invalid_argument(
            "a word is lower-case letters in UTF-8, apostrophes between them");
    }
    return detail::wordLogProbability(*parts_, word, complete);
}

double LanguageModel::score(std::string_view text, TextEnd end) const
{
    return detail::readingScore(*parts_, text, end);
}

std::array<double, 26> LanguageModel::shiftScores(std::string_view text, TextEnd end) const
{
    return detail::readingScores(*parts_, text, end);
}

std::size_t LanguageModel::vocabularySize() const
{
    return parts_->words.size();
}

} // namespace caesar::analysis
