#include "ranking.h"

#include "scoring.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace caesar::analysis {

std::vector<Candidate> detail::rankScores(const std::array<double, 26>& scores)
{
    const double best = *std::max_element(scores.begin(), scores.end());
    double total = 0;
    std::vector<Candidate> candidates;
    candidates.reserve(scores.size());
    for (int shift = 0; shift < static_cast<int>(scores.size()); ++shift) {
        const double score = scores[static_cast<std::size_t>(shift)];
        candidates.push_back({shift, score, std::exp(score - best)});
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

std::vector<Candidate> rankShifts(std::string_view text, const LanguageModel& model)
{
    return detail::rankScores(model.shiftScores(text));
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
