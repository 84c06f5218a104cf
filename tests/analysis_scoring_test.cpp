// Scoring: the probabilities of words and texts under the tiny model,
// worked out by hand.
#include "analysis_tiny_model.h"

#include <caesar/analysis.h>
#include <language_model.h>
#include <model_file.h>
#include <model_internals.h>
#include <scoring.h>
#include <word_division.h>
#include <word_table.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace {

using caesar::analysis::LanguageModel;
using caesar::analysis::detail::logAdd;
using caesar::analysis::detail::ModelParts;
using caesar::analysis::detail::readModelFile;
using caesar::analysis::detail::unknownWordWeight;
using caesar::analysis::test::tinyModelFile;

const ModelParts& tinyModel()
{
    static const ModelParts model(readModelFile(tinyModelFile));
    return model;
}

TEST(Scoring, LogAddIsTheLogOfTheSum)
{
    const double infinity = std::numeric_limits<double>::infinity();
    EXPECT_NEAR(logAdd(std::log(0.25), std::log(0.5)), std::log(0.75), 1e-12);
    EXPECT_NEAR(logAdd(std::log(0.5), std::log(0.25)), std::log(0.75), 1e-12);
    EXPECT_NEAR(logAdd(0, 0), std::log(2.0), 1e-12);
    // Far below double's range, where exp() of either is zero: the same
    // sum, 3e-400 + 1e-400, relative to 1e-400.
    EXPECT_NEAR(logAdd(-400 * std::log(10.0) + std::log(3.0), -400 * std::log(10.0)),
                -400 * std::log(10.0) + std::log(4.0), 1e-12);
    EXPECT_EQ(logAdd(-2, -infinity), -2);
    EXPECT_EQ(logAdd(-infinity, -2), -2);
    EXPECT_EQ(logAdd(-infinity, -infinity), -infinity);
}

// The words scoring reads in a text: letters of any alphabet kept in their
// word, folded and in UTF-8 whatever form the text had them in; signs,
// punctuation and spaces of other alphabets end a word.
TEST(Scoring, WordsHoldTheLettersOfEveryAlphabet)
{
    struct Case {
        std::string_view text;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"F\xc3\xbcr mich", {"f\xc3\xbcr", "mich"}}, // "Fuer mich", u with diaeresis
        {"F\xdcR", {"f\xc3\xbcr"}},                  // the same letter in Latin-1
        {"o\xc3\xb9 ni\xc3\xb1o citt\xc3\xa0", {"o\xc3\xb9", "ni\xc3\xb1o", "citt\xc3\xa0"}},
        {"\xc5\x81\xc3\x93"
         "d\xc5\xb9",
         {"\xc5\x82\xc3\xb3"
          "d\xc5\xba"}},                                            // Polish, capitals
        {"\xd0\x9c\xd0\xb8\xd1\x80", {"\xd0\xbc\xd0\xb8\xd1\x80"}}, // Cyrillic, capital
        {"l'\xc3\xa9t\xc3\xa9 l\xe2\x80\x99\xc3\xa9t\xc3\xa9",
         {"l'\xc3\xa9t\xc3\xa9", "l'\xc3\xa9t\xc3\xa9"}},
        {"nai\xcc\x88ve", {"nai\xcc\x88ve"}}, // a combining diaeresis
        {"\xc2\xab"
         "oui\xc2\xa0\xc2\xbb\xe2\x80\x94non\xc3\x97"
         "2",
         {"oui", "non"}},
        {"caf\xe9 \x80s", {"caf\xc3\xa9", "s"}}, // a lone byte 0x80 is no letter
        {"\xc3", {"\xc3\xa3"}},                  // nor UTF-8 cut short: Latin-1
    };
    for (const Case& c : cases) {
        std::vector<std::string> words;
        caesar::analysis::detail::forEachWord(
            c.text, caesar::analysis::TextEnd::whole,
            [&](const std::string& word, bool) { words.push_back(word); });
        EXPECT_EQ(words, c.words) << c.text;
        for (const std::string& word : words) {
            EXPECT_TRUE(caesar::analysis::detail::isWordSpelling(word)) << word;
        }
    }
    for (const char* notKept : {"F\xc3\xbcr", "f\xc3\x9cr", "f\xfcr", "f\xc3", "\xc3\x97"}) {
        EXPECT_FALSE(caesar::analysis::detail::isWordSpelling(notKept)) << notKept;
    }
}

// Letters run together, or set in groups of one length from four to six
// letters with a last group no longer, are as likely words without their
// spacing as words in their own right; any other spacing reads as prose.
// Each length at its bound, either side.
TEST(Scoring, GroupsOfOneLengthReadAsLettersRunTogether)
{
    using caesar::analysis::detail::anyDivisionWeight;
    using caesar::analysis::detail::proseAnyDivisionWeight;
    using caesar::analysis::detail::unspacedAnyDivisionWeight;
    struct Case {
        std::string_view text;
        double weight;
    };
    const Case cases[] = {
        {"ATTACKATDAWN", unspacedAnyDivisionWeight},
        {"LEELN VLEOL", unspacedAnyDivisionWeight}, // the last group as long as the others
        {"ATTAC KATDA WN", unspacedAnyDivisionWeight},
        {"ATTAC KATDAW", proseAnyDivisionWeight}, // the last group longer
        {"ATTA CKAT DAWN", unspacedAnyDivisionWeight},
        {"ATT ACK ATD", proseAnyDivisionWeight},
        {"ATTACK ATDAWN", unspacedAnyDivisionWeight},
        {"ATTACKA TDAWNXX", proseAnyDivisionWeight},
        {"ATTAC KATDA WNN\xc3\xa9S", unspacedAnyDivisionWeight}, // a letter of two bytes
        {"", proseAnyDivisionWeight},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(anyDivisionWeight(c.text), c.weight) << '"' << c.text << '"';
    }
}

// Witten-Bell for words: new kinds among kinds and words together.
TEST(Scoring, TheUnknownWordWeightIsKindsOverWordsAndKinds)
{
    EXPECT_EQ(unknownWordWeight(2, 3), 2.0 / (3 + 2));
    EXPECT_EQ(unknownWordWeight(1, 1), 0.5);
    EXPECT_EQ(unknownWordWeight(1, 1000), 1.0 / 1001);
    // The tiny model: 2 kinds, 3 words.
    EXPECT_EQ(tinyModel().unknownWeight, 0.4);
}

// Under the tiny model a word's probability is
//     P(w) = (1 - 2/5) * count(w) / 3 + 2/5 * spelling(w),
// the spellings those worked out in the spelling model's test:
//     spelling(a)  = 529/560 * 261/875                (__a _a_)
//     spelling(az) = 529/560 * 502/875 * 284/315      (__a _az az_)
//     spelling(za) = 3/560 * 4/105 * 43/175
//     spelling(b)  = 1/560 * 4/35
// The start of a word counts every word it goes on to and leaves out the
// closing boundary of its spelling.
TEST(Scoring, WordProbabilitiesMixCountsAndSpelling)
{
    struct Case {
        const char* word;
        bool complete;
        double probability;
    };
    const Case cases[] = {
        {"a", true, 0.6 * 1 / 3 + 0.4 * (529.0 / 560) * (261.0 / 875)}, // 0.3127093877...
        {"az", true, 0.6 * 2 / 3 + 0.4 * (529.0 / 560) * (502.0 / 875) * (284.0 / 315)},
        {"za", true, 0.4 * (3.0 / 560) * (4.0 / 105) * (43.0 / 175)}, // unknown: spelling only
        {"b", true, 0.4 * (1.0 / 560) * (4.0 / 35)},
        // Prefixes: a goes on to a and az (3 of 3), az to az (2 of 3).
        {"a", false, 0.6 * 3 / 3 + 0.4 * (529.0 / 560)},                  // 0.9778571428...
        {"az", false, 0.6 * 2 / 3 + 0.4 * (529.0 / 560) * (502.0 / 875)}, // 0.6167820408...
        {"z", false, 0.4 * (3.0 / 560)},
        {"aza", false, 0.4 * (529.0 / 560) * (502.0 / 875) * (4.0 / 315)},
        {"", false, 0.6 + 0.4}, // every word starts so
        // An elision, read as the word its letters make (a, 1 of 3) and
        // then a word of its own, which its whole spelling reads worse:
        // "a'az" as "a" and then "az".
        {"a'az", true,
         0.6 * 1 / 3 * (0.6 * 2 / 3 + 0.4 * (529.0 / 560) * (502.0 / 875) * (284.0 / 315))},
    };
    for (const Case& c : cases) {
        const double expected = std::log(c.probability);
        EXPECT_NEAR(caesar::analysis::detail::wordLogProbability(tinyModel(), c.word, c.complete),
                    expected, 1e-12)
            << '"' << c.word << "\" " << c.complete;
        EXPECT_NEAR(
            wordLogProbability(LanguageModel::deserialize(tinyModelFile), c.word, c.complete),
            expected, 1e-12)
            << '"' << c.word << "\" " << c.complete;
    }
}

TEST(Scoring, TextScoresSumTheirWordsLastOneAsAStart)
{
    const double a = std::log(0.6 * 1 / 3 + 0.4 * (529.0 / 560) * (261.0 / 875));
    const double az = std::log(0.6 * 2 / 3 + 0.4 * (529.0 / 560) * (502.0 / 875) * (284.0 / 315));
    const double azStart = std::log(0.6 * 2 / 3 + 0.4 * (529.0 / 560) * (502.0 / 875));
    const double b = std::log(0.4 * (1.0 / 560) * (4.0 / 35));
    const double z = std::log(0.4 * (3.0 / 560) * (74.0 / 105)); // __z, then _z_ as z_
    struct Case {
        const char* text;
        double score;
    };
    const Case cases[] = {
        {"az a az\n", az + a + az},
        {"AZ-a, Az", az + a + azStart},
        {"b1z.", b + z},
        {"", 0},
        {" 42 ", 0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(caesar::analysis::detail::textScore(tinyModel(), c.text,
                                                        caesar::analysis::TextEnd::cut),
                    c.score, 1e-12)
            << '"' << c.text << '"';
    }

    // Deciphered with shift s, the letter b becomes b - s: a at 1, z at 2,
    // b itself at 0, some other letter at the other shifts (x: 1/560 * 4/35
    // too, as for b).
    const auto scores =
        caesar::analysis::detail::shiftScores(tinyModel(), "b b.", caesar::analysis::TextEnd::cut);
    EXPECT_NEAR(scores[0], 2 * b, 1e-12);
    EXPECT_NEAR(scores[1], 2 * a, 1e-12);
    EXPECT_NEAR(scores[2], 2 * z, 1e-12);
    EXPECT_NEAR(scores[4], 2 * b, 1e-12);
    // The same word twice counts twice; a last word cut short, as a start.
    // With shift 1, "ba ba b" reads "az az a".
    const double aStart = std::log(0.6 * 3 / 3 + 0.4 * (529.0 / 560));
    EXPECT_NEAR(caesar::analysis::detail::shiftScores(tinyModel(), "ba ba b",
                                                      caesar::analysis::TextEnd::cut)[1],
                2 * az + aStart, 1e-12);
}

// At most anyDivisionLetters letters, here words "a", are read in any
// division of their own: a word past them adds its score as divided, while
// one within them changes the reading of them all. The word that holds the
// last of them is read with them, unless it runs on for as many letters
// again before the text goes on, where the part ends inside it, cut.
TEST(Scoring, TheReadingInAnyDivisionStopsAtItsBound)
{
    using caesar::analysis::TextEnd;
    using caesar::analysis::detail::anyDivisionLetters;
    const auto reading = [](const std::string& text, TextEnd end) {
        return caesar::analysis::detail::readingScore(tinyModel(), text, end);
    };
    const auto asDivided = [](const std::string& text) {
        return caesar::analysis::detail::textScore(tinyModel(), text, TextEnd::whole);
    };
    const auto words = [](std::size_t count) {
        std::string text = "a";
        for (std::size_t i = 1; i < count; ++i) {
            text += " a";
        }
        return text;
    };
    const double a = asDivided("a");
    const auto gain = [&](std::size_t count) {
        return reading(words(count + 1), TextEnd::whole) - reading(words(count), TextEnd::whole) -
               a;
    };
    EXPECT_NEAR(gain(anyDivisionLetters), 0, 1e-9);
    EXPECT_GT(std::abs(gain(anyDivisionLetters - 1)), 1e-6);

    const std::string run(anyDivisionLetters, 'a');
    const std::string within = run + std::string(anyDivisionLetters - 1, 'a');
    EXPECT_NEAR(reading(within + " a", TextEnd::whole), reading(within, TextEnd::whole) + a, 1e-9);
    const std::string past = run + run;
    EXPECT_NEAR(reading(past + " a", TextEnd::whole),
                reading(run, TextEnd::cut) + asDivided(run + " a"), 1e-9);
    // Letters run together to the text's end are read whole, however many.
    const double weight = caesar::analysis::detail::unspacedAnyDivisionWeight;
    EXPECT_NEAR(reading(past, TextEnd::whole),
                logAdd(std::log1p(-weight) + asDivided(past),
                       std::log(weight) + caesar::analysis::detail::anyDivisionLogProbability(
                                              tinyModel(), past, true)),
                1e-9);
}

} // namespace
