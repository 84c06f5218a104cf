#include "spelling_model.h"

#include <cmath>
#include <numeric>

namespace caesar::analysis::detail {

Distribution interpolateWittenBell(const Distribution& seenAfter, const Distribution& lower)
{
    double total = 0;
    double kinds = 0;
    for (double count : seenAfter) {
        total += count;
        kinds += count > 0 ? 1.0 : 0.0;
    }
    Distribution out{};
    for (std::size_t c = 0; c < symbolCount; ++c) {
        out[c] = total > 0 ? (seenAfter[c] + kinds * lower[c]) / (total + kinds) : lower[c];
    }
    return out;
}

SpellingModel::SpellingModel(const TrigramCounts& counts)
    : logProbabilities_(trigramCount, 0.0), probabilities_(trigramCount, 0.0)
{
    views_.counts = UnsignedView::store(counts, counts_);
    // Unigrams with add-one smoothing at the bottom, so that no symbol has
    // probability zero; bigrams and trigrams interpolated above them.
    Distribution unigram{};
    std::array<Distribution, symbolCount> bigram{};
    for (std::size_t a = 0; a < symbolCount; ++a) {
        for (std::size_t b = 0; b < symbolCount; ++b) {
            for (std::size_t c = 0; c < symbolCount; ++c) {
                const auto count = static_cast<double>(counts[trigramIndex(a, b, c)]);
                unigram[c] += count;
                bigram[b][c] += count;
            }
        }
    }
    const double unigramTotal = std::accumulate(unigram.begin(), unigram.end(), 0.0);
    Distribution p1{};
    for (std::size_t c = 0; c < symbolCount; ++c) {
        p1[c] = (unigram[c] + 1.0) / (unigramTotal + static_cast<double>(symbolCount));
    }
    std::array<Distribution, symbolCount> p2{};
    for (std::size_t b = 0; b < symbolCount; ++b) {
        p2[b] = interpolateWittenBell(bigram[b], p1);
    }
    for (std::size_t a = 0; a < symbolCount; ++a) {
        for (std::size_t b = 0; b < symbolCount; ++b) {
            Distribution trigram{};
            for (std::size_t c = 0; c < symbolCount; ++c) {
                trigram[c] = static_cast<double>(counts[trigramIndex(a, b, c)]);
            }
            const Distribution p3 = interpolateWittenBell(trigram, p2[b]);
            for (std::size_t c = 0; c < symbolCount; ++c) {
                logProbabilities_[trigramIndex(a, b, c)] = std::log(p3[c]);
                probabilities_[trigramIndex(a, b, c)] = p3[c];
            }
        }
    }
    views_.logProbabilities = ArrayView<double>(logProbabilities_);
    views_.probabilities = ArrayView<double>(probabilities_);
}

TrigramCounts SpellingModel::counts() const
{
    TrigramCounts counts(views_.counts.size());
    for (std::size_t i = 0; i < counts.size(); ++i) {
        counts[i] = views_.counts[i];
    }
    return counts;
}

} // namespace caesar::analysis::detail
