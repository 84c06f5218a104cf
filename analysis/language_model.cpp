// The public LanguageModel: where its parts are built and where its members
// reach them.
#include "language_model.h"

#include "languages.h"
#include "letters.h"
#include "model_file.h"
#include "model_internals.h"
#include "scoring.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <utility>

namespace caesar::analysis {

detail::ModelParts::ModelParts(ModelCounts&& counts)
    : letters(counts.letters), spelling(counts.trigrams), words(counts.words),
      unknownWeight(
          unknownWordWeight(static_cast<double>(words.size()), words.countBefore(words.size())))
{
}

detail::ModelParts::ModelParts(const std::array<std::uint64_t, 26>& letterCounts,
                               const TrigramCounts& trigrams, SampleWords&& sampleWords)
    : letters(letterCounts), spelling(trigrams),
      words(std::move(sampleWords.text), std::move(sampleWords.starts),
            std::move(sampleWords.cumulative)),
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

const detail::ModelParts::OtherLetters& detail::ModelParts::otherLetters() const
{
    std::call_once(otherLettersMade_, [this] {
        std::map<std::uint32_t, double> counts;
        words.forEachWord([&](std::string_view word, std::uint64_t count) {
            const auto weight = static_cast<double>(count);
            forEachLetter(word, [&](Letter letter, std::size_t) {
                if (letter.codePoint < 0x80) {
                    otherLetters_.ascii += weight;
                } else {
                    counts[letter.codePoint] += weight;
                }
                return true;
            });
        });
        otherLetters_.counts.assign(counts.begin(), counts.end());
        for (const auto& entry : counts) {
            otherLetters_.total += entry.second;
        }
    });
    return otherLetters_;
}

double detail::ModelParts::otherLetterLogShare(std::uint32_t codePoint) const
{
    const OtherLetters& other = otherLetters();
    const auto found = std::lower_bound(
        other.counts.begin(), other.counts.end(), codePoint,
        [](const std::pair<std::uint32_t, double>& entry, std::uint32_t wanted) {
            return entry.first < wanted;
        });
    const double count =
        found != other.counts.end() && found->first == codePoint ? found->second : 0.0;
    // As if every letter of the other alphabets had been seen once more, so
    // that one the words never have is unlikely, not impossible.
    return std::log((count + 1) / (other.total + static_cast<double>(otherAlphabetLetters)));
}

double detail::ModelParts::otherLettersLogShareOfAll() const
{
    const OtherLetters& other = otherLetters();
    const double total = other.total + static_cast<double>(otherAlphabetLetters);
    return std::log(total / (total + other.ascii));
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
    static const std::vector<Language> languages(std::begin(detail::builtInLanguageTable),
                                                 std::end(detail::builtInLanguageTable));
    return languages;
}

// The prepared form too, as the page fetches it: read from its counts, as
// a model file is, it must be the very bytes those counts prepare.
LanguageModel LanguageModel::deserialize(std::string_view bytes)
{
    if (!detail::isPreparedModel(bytes)) {
        return LanguageModel(detail::readModelFile(bytes));
    }
    auto parts = std::make_shared<const detail::ModelParts>(detail::preparedModelCounts(bytes));
    if (detail::writePreparedModel(
            {parts->letters, parts->spelling.views(), parts->words.views()}) != bytes) {
        throw std::invalid_argument(
            "malformed prepared model: its tables are not those its counts make");
    }
    return LanguageModel(std::move(parts));
}

std::string serialize(const LanguageModel& model)
{
    const detail::ModelParts& parts = detail::partsOf(model);
    const detail::WordTable& table = parts.words;
    detail::WordList words;
    for (std::size_t i = 0; i < table.size(); ++i) {
        words.add(table.word(i), table.count(i));
    }
    return detail::writeModelFile(parts.letters, parts.spelling.counts(), words);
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

double wordLogProbability(const LanguageModel& model, std::string_view word, bool complete)
{
    if (!detail::isWordSpelling(word)) {
        throw std::invalid_argument(
            "a word is lower-case letters in UTF-8, apostrophes between them");
    }
    return detail::wordLogProbability(detail::partsOf(model), word, complete);
}

double LanguageModel::score(std::string_view text, TextEnd end) const
{
    return detail::readingScore(*parts_, text, end);
}

std::array<double, 26> shiftScores(const LanguageModel& model, std::string_view text, TextEnd end)
{
    return detail::readingScores(detail::partsOf(model), text, end);
}

std::size_t vocabularySize(const LanguageModel& model)
{
    return detail::partsOf(model).words.size();
}

} // namespace caesar::analysis
