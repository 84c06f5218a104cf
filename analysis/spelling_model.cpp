#include "spelling_model.h"

#include <algorithm>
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

double portableLog(double x)
{
    // x = m 2^e with m in [sqrt(1/2), sqrt(2)), and log m = 2 atanh(s) with
    // s = (m - 1) / (m + 1), |s| < 0.172: a series in s^2 whose terms past
    // the 11th are below a unit in the last place. m - 1 is exact there.
    int exponent = 0;
    double m = std::frexp(x, &exponent);
    if (m < 0.70710678118654752440) {
        m *= 2;
        --exponent;
    }
    const double f = m - 1;
    const double s = f / (2 + f);
    const double s2 = s * s;
    double series = 0;
    for (int k = 11; k >= 1; --k) {
        series = (series + 1.0 / (2 * k + 1)) * s2;
    }
    // log 2 in two parts, the first with trailing zeros so that its product
    // with any exponent is exact.
    constexpr double ln2High = 6.93147180369123816490e-01;
    constexpr double ln2Low = 1.90821492927058770002e-10;
    const double e = exponent;
    return e * ln2High + ((2 * s + 2 * s * series) + e * ln2Low);
}

namespace {

// P(c | a b) for each c, from the counts of what followed a b and P(c | b).
Distribution contextProbabilities(const UnsignedView& counts, std::size_t a, std::size_t b,
                                  const DoubleView& bigramProbabilities)
{
    Distribution trigram{};
    Distribution lower{};
    for (std::size_t c = 0; c < symbolCount; ++c) {
        trigram[c] = static_cast<double>(counts[trigramIndex(a, b, c)]);
        lower[c] = bigramProbabilities[b * symbolCount + c];
    }
    return interpolateWittenBell(trigram, lower);
}

} // namespace

SpellingModel::SpellingModel(const TrigramCounts& counts) : probabilities_(new double[trigramCount])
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
    std::vector<double> p2;
    p2.reserve(symbolCount * symbolCount);
    for (std::size_t b = 0; b < symbolCount; ++b) {
        const Distribution given = interpolateWittenBell(bigram[b], p1);
        p2.insert(p2.end(), given.begin(), given.end());
    }
    views_.bigramProbabilities = DoubleView::store(p2, bigramProbabilities_);
    std::vector<double> logProbabilities(trigramCount, 0.0);
    for (std::size_t context = 0; context < contextMade_.size(); ++context) {
        makeContext(context);
        for (std::size_t c = 0; c < symbolCount; ++c) {
            const std::size_t index = context * symbolCount + c;
            logProbabilities[index] = portableLog(probabilities_[index]);
        }
    }
    views_.logProbabilities = DoubleView::store(logProbabilities, logProbabilities_);
}

SpellingModel::SpellingModel(const SpellingViews& prepared)
    : views_(prepared), probabilities_(new double[trigramCount])
{
}

void SpellingModel::makeContext(std::size_t context) const
{
    const std::lock_guard<std::mutex> lock(making_);
    if (contextMade_[context].load(std::memory_order_relaxed)) {
        return;
    }
    const Distribution made = contextProbabilities(
        views_.counts, context / symbolCount, context % symbolCount, views_.bigramProbabilities);
    std::copy(made.begin(), made.end(), probabilities_.get() + context * symbolCount);
    contextMade_[context].store(true, std::memory_order_release);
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
