// The spelling of words: a letter trigram model over a..z and a word
// boundary, smoothed by Witten-Bell interpolation, which gives every
// spelling, seen or not, a probability above zero.
#ifndef CAESAR_ANALYSIS_SPELLING_MODEL_H
#define CAESAR_ANALYSIS_SPELLING_MODEL_H

#include "table_view.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace caesar::analysis::detail {

// Symbols 0..25 are the letters a..z; 26 is the boundary before and after a
// word.
constexpr std::size_t symbolCount = 27;
constexpr std::size_t boundary = 26;
constexpr std::size_t trigramCount = symbolCount * symbolCount * symbolCount;

// How often symbol c followed a, b: index (a * 27 + b) * 27 + c.
using TrigramCounts = std::vector<std::uint64_t>;

constexpr std::size_t trigramIndex(std::size_t a, std::size_t b, std::size_t c)
{
    return (a * symbolCount + b) * symbolCount + c;
}

// The symbol a byte of a word stands for in its spelling: a..z as
// themselves; the first byte of a letter of another alphabet, and an
// apostrophe inside the word, as a boundary ("don't" as "don_t", "für" as
// "f_r"); and noSymbol for the later bytes of such a letter. The trigrams
// around such a boundary, "on_", "n_t" and "_t_", only words that have one
// teach the model, so that an apostrophe or an accented letter where none
// belongs costs a spelling what it should; and a letter the cipher never
// moves needs no symbol of its own to tell the shifts apart.
constexpr std::size_t noSymbol = symbolCount;

constexpr std::size_t spellingSymbol(char byte)
{
    if (byte >= 'a' && byte <= 'z') {
        return static_cast<std::size_t>(byte - 'a');
    }
    return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U ? noSymbol : boundary;
}

// Calls onTrigram(a, b, c) for each trigram of a word as forEachWord gives
// it, padded with two boundaries in front and, when `complete`, one behind.
template <typename OnTrigram>
void forEachTrigram(std::string_view word, bool complete, OnTrigram onTrigram)
{
    std::size_t a = boundary;
    std::size_t b = boundary;
    for (char byte : word) {
        const std::size_t c = spellingSymbol(byte);
        if (c == noSymbol) {
            continue;
        }
        onTrigram(a, b, c);
        a = b;
        b = c;
    }
    if (complete) {
        onTrigram(a, b, boundary);
    }
}

using Distribution = std::array<double, symbolCount>;

// Witten-Bell: the counts of what followed one context, interpolated with
// the distribution `lower` of a shorter context, which gets as much weight as
// the number of different symbols the context has been seen followed by.
Distribution interpolateWittenBell(const Distribution& seenAfter, const Distribution& lower);

// The tables of a SpellingModel, as views (see table_view.h), each indexed by
// trigramIndex.
//
// The probabilities themselves are made from the counts a context at a time
// (27 divisions), when a division of letters into words first reads that
// context: few are read, and making all 19,683 would cost a model more than
// a ranking of a line does, or keeping them 157 KB of every model. What
// they are made from, the bigram level that each context falls back on, is
// kept beside the counts.
struct SpellingViews {
    UnsignedView counts;
    DoubleView logProbabilities;
    // P(c | b), index b * 27 + c.
    DoubleView bigramProbabilities;
};

// The natural log of x > 0, made of IEEE 754's own operations (+ - * / and
// the exact frexp) alone, so that every machine computes the same bits: the
// spelling's tables are prepared on the machine that builds and computed
// again from a model file wherever one is read, and both must agree to the
// last bit. Within a few units in the last place of std::log.
double portableLog(double x);

class SpellingModel {
public:
    explicit SpellingModel(const TrigramCounts& counts);
    // Tables made by another SpellingModel, which must outlive this one.
    explicit SpellingModel(const SpellingViews& prepared);
    // The views may point into the model's own storage.
    SpellingModel(const SpellingModel&) = delete;
    SpellingModel& operator=(const SpellingModel&) = delete;

    const SpellingViews& views() const { return views_; }
    TrigramCounts counts() const;
    // Natural log of P(c | a b).
    double logProbability(std::size_t a, std::size_t b, std::size_t c) const
    {
        return views_.logProbabilities[trigramIndex(a, b, c)];
    }
    // P(c | a b) itself, for the sums that would cost a logarithm a step.
    double probability(std::size_t a, std::size_t b, std::size_t c) const
    {
        const std::size_t context = a * symbolCount + b;
        if (!contextMade_[context].load(std::memory_order_acquire)) {
            makeContext(context);
        }
        return probabilities_[trigramIndex(a, b, c)];
    }
    // Natural log of the probability of a word's spelling; with
    // `complete` false, of a word that starts with it.
    double logProbability(std::string_view word, bool complete) const
    {
        double sum = 0;
        forEachTrigram(word, complete, [&](std::size_t a, std::size_t b, std::size_t c) {
            sum += logProbability(a, b, c);
        });
        return sum;
    }

private:
    // The probabilities of the context a * 27 + b, from its counts.
    void makeContext(std::size_t context) const;

    SpellingViews views_;
    // What the views point into, for a model built from counts.
    std::string counts_;
    std::string logProbabilities_;
    std::string bigramProbabilities_;
    // Each context's probabilities, once contextMade_ says they are made;
    // the memory of those never read is never touched.
    std::unique_ptr<double[]> probabilities_;
    mutable std::array<std::atomic<bool>, symbolCount * symbolCount> contextMade_{};
    mutable std::mutex making_;
};

} // namespace caesar::analysis::detail

#endif
