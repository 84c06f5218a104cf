#include "ranking.h"

#include "calibration.h"
#include "scoring.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace caesar::analysis {

std::vector<Candidate> detail::rankScores(const std::array<double, 26>& scores, double temperature)
{
    const double best = *std::max_element(scores.begin(), scores.end());
    double total = 0;
    std::vector<Candidate> candidates;
    candidates.reserve(scores.size());
    for (int shift = 0; shift < static_cast<int>(scores.size()); ++shift) {
        const double score = scores[static_cast<std::size_t>(shift)];
        candidates.push_back({shift, score, std::exp((score - best) / temperature)});
        total += candidates.back().probability;
    }
    for (Candidate& candidate : candidates) {
        candidate.probability /= total;
    }
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const Candidate& x, const Candidate& y) { return x.probability > y.probability; });
    return candidates;
}

std::vector<Candidate> rankShifts(std::string_view text, const LanguageModel& model, TextEnd end)
{
    return detail::rankScores(model.shiftScores(text, end), detail::shiftTemperature(text));
}

LanguageRanking rankShifts(std::string_view text, const std::vector<const LanguageModel*>& models,
                           TextEnd end)
{
    // With every shift and language equally likely beforehand, a shift's
    // likelihood under the mixture is the mean over the languages, and the
    // text's likelihood in a language the sum over its shifts. All in logs:
    // the likelihoods of a long text underflow any double.
    const double minusInfinity = -std::numeric_limits<double>::infinity();
    std::array<double, 26> mixed{};
    mixed.fill(minusInfinity);
    std::vector<double> languageScores(models.size(), minusInfinity);
    for (std::size_t language = 0; language < models.size(); ++language) {
        const std::array<double, 26> scores = models[language]->shiftScores(text, end);
        for (std::size_t shift = 0; shift < mixed.size(); ++shift) {
            mixed[shift] = detail::logAdd(mixed[shift], scores[shift]);
            languageScores[language] = detail::logAdd(languageScores[language], scores[shift]);
        }
    }
    for (double& score : mixed) {
        score -= std::log(static_cast<double>(models.size()));
    }
    LanguageRanking ranking{detail::rankScores(mixed, detail::shiftTemperature(text)),
                            std::vector<double>(models.size()), 0};
    const double best = *std::max_element(languageScores.begin(), languageScores.end());
    const double temperature = detail::languageTemperature(text);
    double total = 0;
    for (std::size_t language = 0; language < models.size(); ++language) {
        ranking.languageProbabilities[language] =
            std::exp((languageScores[language] - best) / temperature);
        total += ranking.languageProbabilities[language];
    }
    for (double& probability : ranking.languageProbabilities) {
        probability /= total;
    }
    ranking.language = static_cast<std::size_t>(
        std::max_element(languageScores.begin(), languageScores.end()) - languageScores.begin());
    return ranking;
}

LanguageRanking rankShiftsInBuiltInLanguages(std::string_view text, TextEnd end)
{
    std::vector<const LanguageModel*> models;
    for (const Language& language : builtInLanguages()) {
        models.push_back(&LanguageModel::builtIn(language.code));
    }
    return rankShifts(text, models, end);
}

bool decipheredContains(std::string_view text, int shift, std::string_view crib)
{
    const int back = ((shift % 26) + 26) % 26;
    const auto matches = [back](char cipherByte, char cribByte) {
        const int letter = detail::letterIndex(cipherByte);
        if (letter < 0) {
            return cipherByte == cribByte;
        }
        return (letter + 26 - back) % 26 == detail::letterIndex(cribByte);
    };
    // Searching for nothing finds it at the start, which is the end of an
    // empty text.
    return crib.empty() ||
           std::search(text.begin(), text.end(), crib.begin(), crib.end(), matches) != text.end();
}

std::vector<Candidate> candidatesContaining(const std::vector<Candidate>& candidates,
                                            std::string_view text,
                                            const std::vector<std::string>& cribs)
{
    std::vector<Candidate> kept;
    for (const Candidate& candidate : candidates) {
        if (std::all_of(cribs.begin(), cribs.end(), [&](const std::string& crib) {
                return decipheredContains(text, candidate.shift, crib);
            })) {
            kept.push_back(candidate);
        }
    }
    if (kept.empty()) {
        return kept;
    }
    // From the scores rather than the old probabilities, which may all have
    // underflowed to 0 when the best candidates were the ones left out.
    const double best =
        std::max_element(kept.begin(), kept.end(), [](const Candidate& x, const Candidate& y) {
            return x.score < y.score;
        })->score;
    const double temperature = detail::shiftTemperature(text);
    double total = 0;
    for (Candidate& candidate : kept) {
        candidate.probability = std::exp((candidate.score - best) / temperature);
        total += candidate.probability;
    }
    for (Candidate& candidate : kept) {
        candidate.probability /= total;
    }
    return kept;
}

bool readsAsNoLanguage(std::string_view text, const Candidate& best)
{
    // Per letter, English prose scores about -1.9 under the built-in model
    // (short snippets rarely below -3.3, whatever their spacing), and random
    // letters, base64 or binary data about -5 at the best of their shifts,
    // rarely above -4.3; letters drawn at random score log(1/26), -3.26,
    // under a model that knows nothing. Half a nat below that keeps prose
    // clear of the judgement.
    constexpr double margin = 0.5;
    const std::array<std::uint64_t, 26> counts = letterCounts(text);
    if (std::accumulate(counts.begin(), counts.end(), std::uint64_t{0}) < readingJudgedLetters) {
        return false;
    }
    // Letters of other alphabets are spelled too, and so count as letters.
    std::size_t letters = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = detail::letterAt(text, i).length;
        letters += length != 0 ? 1U : 0U;
        i += std::max<std::size_t>(length, 1);
    }
    return best.score / static_cast<double>(letters) < -std::log(26.0) - margin;
}

std::array<std::uint64_t, 26> letterCounts(std::string_view text)
{
    std::array<std::uint64_t, 26> counts{};
    for (char byte : text) {
        const int letter = detail::letterIndex(byte);
        if (letter >= 0) {
            ++counts[static_cast<std::size_t>(letter)];
        }
    }
    return counts;
}

std::array<double, 26> chiSquaredStatistics(std::string_view text,
                                            const std::array<double, 26>& expected)
{
    const std::array<std::uint64_t, 26> counts = letterCounts(text);
    const auto letters =
        static_cast<double>(std::accumulate(counts.begin(), counts.end(), std::uint64_t{0}));
    std::array<double, 26> statistics{};
    for (std::size_t shift = 0; shift < statistics.size(); ++shift) {
        double statistic = 0;
        for (std::size_t plain = 0; plain < expected.size(); ++plain) {
            const auto observed = static_cast<double>(counts[(plain + shift) % counts.size()]);
            const double wanted = letters * expected[plain];
            if (wanted > 0) {
                statistic += (observed - wanted) * (observed - wanted) / wanted;
            } else if (observed > 0) {
                statistic = std::numeric_limits<double>::infinity();
            }
        }
        statistics[shift] = statistic;
    }
    return statistics;
}

} // namespace caesar::analysis
