// The spelling model: Witten-Bell interpolation, and the trigram
// probabilities of the tiny model worked out by hand.
#include "analysis_tiny_model.h"

#include <model_file.h>
#include <spelling_model.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <numeric>

namespace {

using caesar::analysis::detail::boundary;
using caesar::analysis::detail::Distribution;
using caesar::analysis::detail::interpolateWittenBell;
using caesar::analysis::detail::readModelFile;
using caesar::analysis::detail::SpellingModel;
using caesar::analysis::detail::symbolCount;

constexpr std::size_t a = 0;
constexpr std::size_t b = 1;
constexpr std::size_t x = 23;
constexpr std::size_t z = 25;
constexpr std::size_t _ = boundary;

TEST(WittenBell, GivesTheShorterContextOneShareForEachKindSeen)
{
    Distribution uniform{};
    uniform.fill(1.0 / 27);
    Distribution seen{};
    seen[a] = 3;
    seen[b] = 1;
    // 4 seen in all, of 2 kinds: P(c) = (count(c) + 2 * 1/27) / (4 + 2).
    const Distribution p = interpolateWittenBell(seen, uniform);
    EXPECT_NEAR(p[a], (3 + 2.0 / 27) / 6, 1e-12); // 83/162
    EXPECT_NEAR(p[b], (1 + 2.0 / 27) / 6, 1e-12); // 29/162
    EXPECT_NEAR(p[z], (2.0 / 27) / 6, 1e-12);     // 1/81
    EXPECT_NEAR(p[_], (2.0 / 27) / 6, 1e-12);
    EXPECT_NEAR(std::accumulate(p.begin(), p.end(), 0.0), 1.0, 1e-12);

    // One kind seen many times keeps nearly all the mass: (9 + 1 * 1/27) / 10.
    Distribution once{};
    once[x] = 9;
    EXPECT_NEAR(interpolateWittenBell(once, uniform)[x], (9 + 1.0 / 27) / 10, 1e-12);
    // Every kind seen once: (1 + 27 * 1/27) / (27 + 27).
    Distribution all{};
    all.fill(1.0);
    EXPECT_NEAR(interpolateWittenBell(all, uniform)[b], 2.0 / 54, 1e-12);

    // A context never seen is the shorter context itself.
    Distribution lower{};
    lower[b] = 0.25;
    lower[z] = 0.75;
    const Distribution none{};
    EXPECT_EQ(interpolateWittenBell(none, lower), lower);
}

// The tiny model's trigrams: __a 3, _a_ 1, _az 2, az_ 2.
//
// Unigrams, add-one over the 27 symbols, of the last symbol of each trigram:
// a 3, _ 3, z 2 of 8, so p1(c) = (n + 1) / 35: p1(a) = p1(_) = 4/35,
// p1(z) = 3/35, any other 1/35.
//
// Bigrams, Witten-Bell over p1, by the middle symbol:
//   after _: a 3 (1 kind)      p2(c|_) = (n + p1(c)) / 4
//            p2(a|_) = (3 + 4/35) / 4 = 109/140, p2(_|_) = 1/35,
//            p2(z|_) = 3/140, any other 1/140
//   after a: _ 1, z 2 (2 kinds) p2(c|a) = (n + 2 p1(c)) / 5
//            p2(_|a) = 43/175, p2(z|a) = 76/175, p2(a|a) = 8/175, other 2/175
//   after z: _ 2 (1 kind)      p2(c|z) = (n + p1(c)) / 3
//            p2(_|z) = 74/105, p2(a|z) = 4/105, p2(z|z) = 1/35, other 1/105
//   after any other letter: p1.
//
// Trigrams, Witten-Bell over p2 of the last symbol of the context:
//   after __: a 3 (1 kind)       p3(c|__) = (n + p2(c|_)) / 4
//   after _a: _ 1, z 2 (2 kinds) p3(c|_a) = (n + 2 p2(c|a)) / 5
//   after az: _ 2 (1 kind)       p3(c|az) = (n + p2(c|z)) / 3
//   after any other context ?b: p2(c|b).
TEST(SpellingModel, TrigramProbabilitiesOfTheTinyModel)
{
    const SpellingModel model(readModelFile(caesar::analysis::test::tinyModelFile).trigrams);
    struct Case {
        std::size_t first, second, next;
        double probability;
    };
    const Case cases[] = {
        {_, _, a, (3 + 109.0 / 140) / 4},    // 529/560
        {_, _, _, (1.0 / 35) / 4},           // 1/140
        {_, _, z, (3.0 / 140) / 4},          // 3/560
        {_, _, b, (1.0 / 140) / 4},          // 1/560
        {_, a, _, (1 + 2 * 43.0 / 175) / 5}, // 261/875
        {_, a, z, (2 + 2 * 76.0 / 175) / 5}, // 502/875
        {_, a, a, (2 * 8.0 / 175) / 5},      // 16/875
        {_, a, x, (2 * 2.0 / 175) / 5},      // 4/875
        {a, z, _, (2 + 74.0 / 105) / 3},     // 284/315
        {a, z, a, (4.0 / 105) / 3},          // 4/315
        {a, z, b, (1.0 / 105) / 3},          // 1/315
        // Contexts never seen: p2 of their last symbol, or p1.
        {_, z, a, 4.0 / 105},
        {z, a, _, 43.0 / 175},
        {b, _, a, 109.0 / 140},
        {_, b, _, 4.0 / 35},
        {x, b, z, 3.0 / 35},
        {x, x, x, 1.0 / 35},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(std::exp(model.logProbability(c.first, c.second, c.next)), c.probability, 1e-12)
            << c.first << ' ' << c.second << ' ' << c.next;
    }

    // Each context's probabilities sum to 1.
    for (std::size_t first = 0; first < symbolCount; ++first) {
        for (std::size_t second = 0; second < symbolCount; ++second) {
            double sum = 0;
            for (std::size_t next = 0; next < symbolCount; ++next) {
                sum += std::exp(model.logProbability(first, second, next));
            }
            ASSERT_NEAR(sum, 1.0, 1e-12) << first << ' ' << second;
        }
    }
}

TEST(SpellingModel, SpellingsAreProductsOfTheirTrigrams)
{
    const SpellingModel model(readModelFile(caesar::analysis::test::tinyModelFile).trigrams);
    struct Case {
        const char* word;
        bool complete;
        double probability;
    };
    const Case cases[] = {
        {"a", true, (529.0 / 560) * (261.0 / 875)},                  // __a _a_
        {"az", true, (529.0 / 560) * (502.0 / 875) * (284.0 / 315)}, // __a _az az_
        {"za", true, (3.0 / 560) * (4.0 / 105) * (43.0 / 175)},      // __z _za za_
        {"b", true, (1.0 / 560) * (4.0 / 35)},                       // __b _b_
        // The start of a word has no boundary behind it.
        {"a", false, 529.0 / 560},
        {"az", false, (529.0 / 560) * (502.0 / 875)},
        {"za", false, (3.0 / 560) * (4.0 / 105)},
        {"", false, 1.0},
        {"", true, 1.0 / 140}, // __ followed by the boundary
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(model.logProbability(c.word, c.complete), std::log(c.probability), 1e-12)
            << '"' << c.word << "\" " << c.complete;
    }
    // A letter of another alphabet, whatever its length in UTF-8, is
    // spelled as one boundary, as an apostrophe inside a word is: a..z
    // are the symbols a shift moves.
    for (const char* word : {"a\xc3\xa4z", "a\xc5\x82z", "a\xd0\xb6z"}) {
        EXPECT_EQ(model.logProbability(word, true), model.logProbability("a'z", true)) << word;
    }
}

} // namespace
