#include "scoring.h"

#include "word_division.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace caesar::analysis::detail {

void DistinctWords::add(std::string_view text, TextEnd end)
{
    forEachWord(text, end,
                [this](const std::string& word, bool complete) { addWord(word, complete); });
}

void DistinctWords::addWord(const std::string& word, bool complete)
{
    // A line has a few words, which are looked through faster than hashed.
    constexpr std::size_t fewWords = 32;
    occurrences_ += 1.0;
    if (complete && words_.size() < fewWords) {
        for (Word& known : words_) {
            if (known.complete && known.letters == word) {
                known.occurrences += 1.0;
                return;
            }
        }
    } else if (complete) {
        if (places_.empty()) {
            for (std::size_t i = 0; i < words_.size(); ++i) {
                if (words_[i].complete) {
                    places_.emplace(words_[i].letters, i);
                }
            }
        }
        const auto [place, fresh] = places_.try_emplace(word, words_.size());
        if (!fresh) {
            words_[place->second].occurrences += 1.0;
            return;
        }
    }
    words_.push_back({word, complete, 1.0});
}

double dictionaryProbability(const WordTable& words, std::string_view word, bool complete)
{
    const double total = words.countBefore(words.size());
    if (complete) {
        const std::optional<std::size_t> index = words.find(word);
        return index ? static_cast<double>(words.count(*index)) / total : 0.0;
    }
    const auto [first, last] = words.prefixRange(word);
    return (words.countBefore(last) - words.countBefore(first)) / total;
}

double logAdd(double a, double b)
{
    if (a < b) {
        std::swap(a, b);
    }
    if (b == -std::numeric_limits<double>::infinity()) {
        return a;
    }
    return a + std::log1p(std::exp(b - a));
}

double unknownWordWeight(double types, double tokens)
{
    return types / (tokens + types);
}

double wordLogProbability(const ModelParts& model, std::string_view word, bool complete)
{
    const double whole =
        wordLogProbability(model, dictionaryProbability(model.words, word, complete),
                           model.spelling.logProbability(word, complete));
    // An elided article or pronoun ("j'arrive", "t'aime", "dell'utente")
    // makes countless words that no list holds whole, though the model knows
    // both halves: read so, the word is as likely as the elision, followed
    // by the rest as a word of its own. The elision is as likely as the
    // words that start with it together, or as its letters alone, as lists
    // that part words at apostrophes count them, whichever is more. The
    // likelier reading stands, so a contraction the model knows whole
    // ("don't", "o'clock") scores as before, and a word never less than its
    // spelling alone makes it. A single letter after the apostrophe is the
    // end of a contraction ("I'm", "it's"), not a word: read as one, any
    // two letters of a wrong shift would pass as two common words ("a'e").
    const std::size_t apostrophe = word.find('\'');
    if (apostrophe == std::string_view::npos) {
        return whole;
    }
    const std::string_view rest = word.substr(apostrophe + 1);
    if (rest.empty() || letterAt(rest, 0).length == rest.size()) {
        return whole;
    }
    const double elided =
        std::max(dictionaryProbability(model.words, word.substr(0, apostrophe + 1), false),
                 dictionaryProbability(model.words, word.substr(0, apostrophe), true));
    if (elided == 0) {
        return whole;
    }
    return std::max(whole, std::log((1.0 - model.unknownWeight) * elided) +
                               wordLogProbability(model, rest, complete));
}

double wordLogProbability(const ModelParts& model, double known, double spelledLog)
{
    const double spelled = std::log(model.unknownWeight) + spelledLog;
    if (known == 0) {
        return spelled;
    }
    return logAdd(std::log((1.0 - model.unknownWeight) * known), spelled);
}

std::string deciphered(std::string word, int shift)
{
    for (char& byte : word) {
        if (byte >= 'a' && byte <= 'z') {
            byte = static_cast<char>('a' + movedBack(byte - 'a', shift));
        }
    }
    return word;
}

double textScore(const ModelParts& model, std::string_view text, TextEnd end)
{
    double sum = 0;
    forEachWord(text, end, [&](const std::string& word, bool complete) {
        sum += wordLogProbability(model, word, complete);
    });
    return sum;
}

std::array<double, 26> shiftScores(const ModelParts& model, std::string_view text, TextEnd end)
{
    DistinctWords distinct;
    distinct.add(text, end);
    std::array<double, 26> scores{};
    for (int shift = 0; shift < 26; ++shift) {
        double sum = 0;
        for (const DistinctWords::Word& word : distinct.words()) {
            sum += word.occurrences *
                   wordLogProbability(model, deciphered(word.letters, shift), word.complete);
        }
        scores[static_cast<std::size_t>(shift)] = sum;
    }
    return scores;
}

namespace {

// log((1 - w) exp(asDivided) + w exp(anyDivision)), exactly asDivided when
// the two readings agree, as for a single word.
double mixReadings(double asDivided, double anyDivision, double weight)
{
    const double gain = anyDivision - asDivided;
    if (gain <= 0) {
        return asDivided + std::log1p(weight * std::expm1(gain));
    }
    return anyDivision + std::log(weight + (1 - weight) * std::exp(-gain));
}

} // namespace

double anyDivisionWeight(std::string_view text)
{
    // The lengths, in letters, of the runs of letters.
    std::vector<std::size_t> runs;
    std::size_t runEnd = 0;
    forEachLetter(text, [&](Letter letter, std::size_t at) {
        if (runs.empty() || at != runEnd) {
            runs.push_back(0);
        }
        ++runs.back();
        runEnd = at + letter.length;
        return true;
    });
    if (runs.size() == 1) {
        return unspacedAnyDivisionWeight;
    }
    constexpr std::size_t shortestGroup = 4;
    constexpr std::size_t longestGroup = 6;
    const std::size_t group = runs.empty() ? 0 : runs.front();
    const bool grouped = runs.size() >= 2 && group >= shortestGroup && group <= longestGroup &&
                         std::all_of(runs.begin(), runs.end() - 1,
                                     [group](std::size_t run) { return run == group; }) &&
                         runs.back() <= group;
    return grouped ? unspacedAnyDivisionWeight : proseAnyDivisionWeight;
}

namespace {

// A text split where its reading in any division of its letters stops: the
// part read both ways and the rest, read as it is divided.
struct ReadingParts {
    std::string_view part;
    TextEnd partEnd;
    std::string_view rest;
};

ReadingParts splitForDivision(std::string_view text, TextEnd end)
{
    // The part runs up to the end of the word that holds the last of its
    // letters, or to that letter itself when the word runs on for as long
    // again (letters run together), where the part ends cut.
    std::size_t letters = 0;
    std::size_t split = forEachLetter(
        text, [&letters](Letter, std::size_t) { return ++letters < anyDivisionLetters; });
    const std::size_t limit = std::min(text.size(), split + anyDivisionLetters);
    std::size_t wordEnd = split;
    while (wordEnd < limit && letterAt(text, wordEnd).length != 0) {
        wordEnd += letterAt(text, wordEnd).length;
    }
    if (wordEnd < limit || wordEnd >= text.size()) {
        split = std::min(wordEnd, text.size());
    }
    const std::string_view rest = text.substr(split);
    TextEnd partEnd = end;
    if (!rest.empty()) {
        partEnd = letterAt(rest, 0).length != 0 ? TextEnd::cut : TextEnd::whole;
    }
    return {text.substr(0, split), partEnd, rest};
}

// The letters of a text as its words hold them, without anything between
// them.
std::string lettersOf(std::string_view text)
{
    std::string letters;
    forEachWord(text, TextEnd::whole, [&](const std::string& word, bool) {
        for (char byte : word) {
            if (byte != '\'') {
                letters += byte;
            }
        }
    });
    return letters;
}

} // namespace

double readingScore(const ModelParts& model, std::string_view text, TextEnd end)
{
    const ReadingParts reading = splitForDivision(text, end);
    const double anyDivision = anyDivisionLogProbability(
        model, deciphered(lettersOf(reading.part), 0), reading.partEnd == TextEnd::whole);
    return mixReadings(textScore(model, reading.part, reading.partEnd), anyDivision,
                       anyDivisionWeight(reading.part)) +
           textScore(model, reading.rest, end);
}

std::array<double, 26> readingScores(const ModelParts& model, std::string_view text, TextEnd end)
{
    const ReadingParts reading = splitForDivision(text, end);
    const std::array<double, 26> asDivided = shiftScores(model, reading.part, reading.partEnd);
    const std::array<double, 26> restAsDivided = shiftScores(model, reading.rest, end);
    const std::string letters = lettersOf(reading.part);
    const double weight = anyDivisionWeight(reading.part);
    std::array<double, 26> scores{};
    for (int shift = 0; shift < 26; ++shift) {
        const auto index = static_cast<std::size_t>(shift);
        const double anyDivision = anyDivisionLogProbability(model, deciphered(letters, shift),
                                                             reading.partEnd == TextEnd::whole);
        scores[index] = mixReadings(asDivided[index], anyDivision, weight) + restAsDivided[index];
    }
    return scores;
}

ShiftedText::ShiftedText(std::string_view text, TextEnd end) : text_(text), end_(end)
{
    const ReadingParts reading = splitForDivision(text, end);
    weight_ = detail::anyDivisionWeight(reading.part);
    // The readings' bounds are those of the part and the rest as divided,
    // as readingScores adds them.
    words_.add(reading.part, reading.partEnd);
    words_.add(reading.rest, end);

    // Each word's symbols, with a boundary after a complete one.
    std::string symbols;
    std::vector<WordEnd> wordEnds;
    for (const DistinctWords::Word& word : words_.words()) {
        for (char byte : word.letters) {
            const std::size_t c = spellingSymbol(byte);
            if (c != noSymbol) {
                symbols += static_cast<char>(c);
            }
        }
        if (word.complete) {
            symbols += static_cast<char>(boundary);
        }
        wordEnds.push_back({symbols.size(), word.occurrences});
    }
    addTrigrams(symbols, wordEnds);
    deciphered_.resize(words_.words().size() * 26);
}

void ShiftedText::addTrigrams(std::string_view symbols, const std::vector<WordEnd>& wordEnds)
{
    trigramsPerShift_ = symbols.size();
    trigrams_.reserve(trigramsPerShift_ * 26);
    for (int shift = 0; shift < 26; ++shift) {
        // A letter moved back by the shift; the boundary stays.
        std::array<unsigned char, symbolCount> moved{};
        for (int c = 0; c < 26; ++c) {
            moved[static_cast<std::size_t>(c)] = static_cast<unsigned char>(movedBack(c, shift));
        }
        moved[boundary] = boundary;
        std::size_t at = 0;
        for (const WordEnd& wordEnd : wordEnds) {
            unsigned char a = boundary;
            unsigned char b = boundary;
            for (; at < wordEnd.symbols; ++at) {
                const unsigned char c = moved[static_cast<unsigned char>(symbols[at])];
                trigrams_.push_back({a, b, c, wordEnd.occurrences});
                trigramWeight_ += shift == 0 ? wordEnd.occurrences : 0.0;
                a = b;
                b = c;
            }
        }
    }
}

std::array<double, 26> ShiftedText::spellingBounds(const ModelParts& model) const
{
    std::array<double, 26> bounds{};
    for (int shift = 0; shift < 26; ++shift) {
        bounds[static_cast<std::size_t>(shift)] = spellingBound(model, shift);
    }
    return bounds;
}

double ShiftedText::spellingBound(const ModelParts& model, int shift) const
{
    double spelled = 0;
    const Trigram* trigram = trigrams_.data() + static_cast<std::size_t>(shift) * trigramsPerShift_;
    for (std::size_t i = 0; i < trigramsPerShift_; ++i, ++trigram) {
        spelled +=
            trigram->weight * model.spelling.logProbability(trigram->a, trigram->b, trigram->c);
    }
    return std::log1p(-weight_) + wordCount() * std::log(model.unknownWeight) + spelled;
}

double ShiftedText::floorBound(const ModelParts& model, double leastTrigramLog) const
{
    return std::log1p(-weight_) + wordCount() * std::log(model.unknownWeight) +
           trigramWeight_ * leastTrigramLog;
}

double ShiftedText::asDividedBound(const ModelParts& model, int shift)
{
    double sum = std::log1p(-weight_);
    const std::vector<DistinctWords::Word>& words = words_.words();
    for (std::size_t word = 0; word < words.size(); ++word) {
        std::string& plain = deciphered_[word * 26 + static_cast<std::size_t>(shift)];
        if (plain.empty()) {
            plain = deciphered(words[word].letters, shift);
        }
        sum += words[word].occurrences * wordLogProbability(model, plain, words[word].complete);
    }
    return sum;
}

ShiftedText::WhereKnown
ShiftedText::asDividedWhereKnown(const ModelParts& own,
                                 const std::vector<const ModelParts*>& others) const
{
    WhereKnown sums{std::log1p(-weight_), std::vector<double>(others.size(), std::log1p(-weight_))};
    for (const DistinctWords::Word& word : words_.words()) {
        const double inOwn = wordLogProbability(own, word.letters, word.complete);
        sums.own += word.occurrences * inOwn;
        for (std::size_t other = 0; other < others.size(); ++other) {
            const ModelParts& model = *others[other];
            const double known = dictionaryProbability(model.words, word.letters, word.complete);
            sums.others[other] +=
                word.occurrences *
                (known > 0 ? std::log((1.0 - model.unknownWeight) * known) : inOwn);
        }
    }
    return sums;
}

double ShiftedText::readingScore(const ModelParts& model, int shift) const
{
    std::string plain(text_);
    for (char& byte : plain) {
        const int letter = letterIndex(byte);
        if (letter >= 0) {
            const char first = byte >= 'a' ? 'a' : 'A';
            byte = static_cast<char>(first + movedBack(letter, shift));
        }
    }
    return detail::readingScore(model, plain, end_);
}

} // namespace caesar::analysis::detail
