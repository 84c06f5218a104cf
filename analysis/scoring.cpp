#include "scoring.h"

#include <cmath>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace caesar::analysis::detail {
namespace {

// The share of the words' counts that the word has, or with `complete`
// false, that the words starting with it have together.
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

} // namespace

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
    const double known = dictionaryProbability(model.words, word, complete);
    const double spelled =
        std::log(model.unknownWeight) + model.spelling.logProbability(word, complete);
    if (known == 0) {
        return spelled;
    }
    return logAdd(std::log((1.0 - model.unknownWeight) * known), spelled);
}

double textScore(const ModelParts& model, std::string_view text)
{
    double sum = 0;
    forEachWord(text, [&](const std::string& word, bool complete) {
        sum += wordLogProbability(model, word, complete);
    });
    return sum;
}

std::array<double, 26> shiftScores(const ModelParts& model, std::string_view text)
{
    // Each distinct word is scored once per shift, however often it occurs.
    struct Word {
        std::string letters;
        bool complete;
        double occurrences;
    };
    std::vector<Word> distinct;
    std::unordered_map<std::string, std::size_t> seen;
    forEachWord(text, [&](const std::string& word, bool complete) {
        if (!complete) {
            distinct.push_back({word, false, 1.0});
            return;
        }
        const auto [place, fresh] = seen.try_emplace(word, distinct.size());
        if (fresh) {
            distinct.push_back({word, true, 0.0});
        }
        distinct[place->second].occurrences += 1.0;
    });

    constexpr int alphabetSize = 26;
    std::array<double, 26> scores{};
    std::string deciphered;
    for (int shift = 0; shift < alphabetSize; ++shift) {
        double sum = 0;
        for (const Word& word : distinct) {
            deciphered = word.letters;
            for (char& letter : deciphered) {
                letter =
                    static_cast<char>('a' + (letter - 'a' + alphabetSize - shift) % alphabetSize);
            }
            sum += word.occurrences * wordLogProbability(model, deciphered, word.complete);
        }
        scores[static_cast<std::size_t>(shift)] = sum;
    }
    return scores;
}

} // namespace caesar::analysis::detail
