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
#include <cstdint>
#include <iterator>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <utility>

namespace caesar::analysis {

namespace {

std::array<double, 52> logFrequenciesOf(const std::array<std::uint64_t, 26>& letters)
{
    // The 26 matches the one added to each count below, so that the 26 shares add up to 1. With
    // 974 letters seen the total is 1000, and a letter with no count gets log(1/1000), about -6.9.
    const double total =
        static_cast<double>(std::accumulate(letters.begin(), letters.end(), std::uint64_t{0})) +
        26.0;
    std::array<double, 52> logFrequencies{};
    for (std::size_t letter = 0; letter < 52; ++letter) {
        logFrequencies[letter] =
            std::log((static_cast<double>(letters[letter % 26]) + 1.0) / total);
    }
    return logFrequencies;
}

} // namespace

// Members are made in the order the struct declares them, whatever the order here: letters before
// their logs, words before unknownWeight and otherLetters, which read them. Moving a declaration
// in the header could make one member read another that is not made yet.
detail::ModelParts::ModelParts(ModelCounts&& counts)
    : letters(counts.letters), letterLogFrequencies(logFrequenciesOf(letters)),
      spelling(counts.trigrams), words(counts.words),
      unknownWeight(
          unknownWordWeight(static_cast<double>(words.size()), words.countBefore(words.size()))),
      otherLetters(otherLetterCounts(words))
{
    countOtherLetters();
}

// The string and vectors of sampleWords are given away, so the caller must not count on their
// contents afterwards.
detail::ModelParts::ModelParts(const std::array<std::uint64_t, 26>& letterCounts,
                               const TrigramCounts& trigrams, SampleWords&& sampleWords)
    : letters(letterCounts), letterLogFrequencies(logFrequenciesOf(letters)), spelling(trigrams),
      words(std::move(sampleWords.text), std::move(sampleWords.starts),
            std::move(sampleWords.cumulative)),
      unknownWeight(
          unknownWordWeight(static_cast<double>(words.size()), words.countBefore(words.size()))),
      otherLetters(otherLetterCounts(words))
{
    countOtherLetters();
}

// Takes the spelling, the words and the other letters from prepared tables; the letter logs,
// unknownWeight and the two sums over the other letters are worked out again.
detail::ModelParts::ModelParts(const PreparedModel& prepared)
    : letters(prepared.letters), letterLogFrequencies(logFrequenciesOf(letters)),
      spelling(prepared.spelling), words(prepared.words),
      unknownWeight(
          unknownWordWeight(static_cast<double>(words.size()), words.countBefore(words.size()))),
      otherLetters(prepared.otherLetters)
{
    countOtherLetters();
}

void detail::ModelParts::countOtherLetters()
{
    // As if every letter of the other alphabets had been seen once more, so
    // that one the words never have is unlikely, not impossible.
    otherLettersSeen_ = static_cast<double>(otherAlphabetLetters);
    // The last entry stands for the words' remaining letters, so the loop leaves it out and only
    // the share below uses it. With 866 letters of other alphabets seen the sum is 1134 + 866 =
    // 2000; a last entry of 198000 then makes the share 0.01, its log about -4.6.
    for (std::size_t letter = 0; letter + 1 < otherLetters.size(); ++letter) {
        otherLettersSeen_ += static_cast<double>(otherLetters[letter]);
    }
    otherLettersLogShareOfAll_ = std::log(
        otherLettersSeen_ / (otherLettersSeen_ + static_cast<double>(otherLetters.back())));
}

double detail::ModelParts::otherLetterLogShare(std::uint32_t codePoint) const
{
    // Slots are counted from U+00C0, so the range is checked before indexing. A code point outside
    // it counts as unseen: with otherLettersSeen_ at 2000 it gets log(1/2000), about -7.6.
    const double count =
        isOtherLetter(codePoint) ? static_cast<double>(otherLetters[codePoint - 0xC0]) : 0.0;
    return std::log((count + 1) / otherLettersSeen_);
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
    // Built once, on the first call, and kept until the program ends, so callers may hold on to
    // the reference.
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
    // Writes the whole prepared form again from the rebuilt parts and compares it byte for byte,
    // so that a table at odds with the counts is refused.
    if (detail::writePreparedModel({parts->letters, parts->spelling.views(), parts->words.views(),
                                    parts->otherLetters}) != bytes) {
        throw std::invalid_argument(
            "malformed prepared model: its tables are not those its counts make");
    }
    return LanguageModel(std::move(parts));
}

// Gives the text form whichever form the model was read from. The words go into the list in the
// table's order, which is also their order in the file.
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
    // The plain counts, without the one added to each for the logs: a letter never seen has
    // frequency 0 here. The total must not be 0, which readLetters makes sure of for a model file.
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
