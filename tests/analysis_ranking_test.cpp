// Ranking: scores made probabilities, worked out by hand, chi-squared, and
// the lines of an input broken as they come.
#include "analysis_tiny_model.h"

#include <caesar/analysis.h>
#include <calibration.h>
#include <model_internals.h>
#include <ranking.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using caesar::analysis::Candidate;
using caesar::analysis::LanguageModel;
using caesar::analysis::rankShifts;
using caesar::analysis::detail::rankScores;

// exp(score) of shift 7 is 4, of shift 3 is 2, of every other shift 1: 30 in
// all. At temperature 2 each likelihood counts as its square root: 2, sqrt(2)
// and 1, 26 + sqrt(2) in all. The offset, far below where exp() underflows,
// changes nothing.
TEST(Ranking, ProbabilitiesAreShareOfTheTemperedLikelihoodsBestFirst)
{
    struct Case {
        double temperature;
        double best;
        double second;
        double rest;
        double total;
    };
    const Case cases[] = {{1, 4, 2, 1, 30}, {2, 2, std::sqrt(2.0), 1, 26 + std::sqrt(2.0)}};
    for (const Case& c : cases) {
        for (const double offset : {0.0, -1e4, 700.0}) {
            std::array<double, 26> scores{};
            scores.fill(offset);
            scores[7] = offset + std::log(4.0);
            scores[3] = offset + std::log(2.0);
            const std::vector<Candidate> ranking = rankScores(scores, c.temperature);
            ASSERT_EQ(ranking.size(), 26U);
            EXPECT_EQ(ranking[0].shift, 7);
            EXPECT_NEAR(ranking[0].probability, c.best / c.total, 1e-12) << offset;
            EXPECT_EQ(ranking[0].score, scores[7]);
            EXPECT_EQ(ranking[1].shift, 3);
            EXPECT_NEAR(ranking[1].probability, c.second / c.total, 1e-12) << offset;
            // Ties in ascending shift order.
            const int rest[] = {0, 1, 2, 4, 5, 6, 8};
            for (std::size_t i = 0; i < std::size(rest); ++i) {
                EXPECT_EQ(ranking[2 + i].shift, rest[i]);
                EXPECT_NEAR(ranking[2 + i].probability, c.rest / c.total, 1e-12) << offset;
            }
            EXPECT_EQ(ranking.back().shift, 25);
        }
    }
}

// The text "a " under the tiny model: deciphered with shift s its word is
// a - s; the probabilities of those words, from the scoring test:
//     shift 0, a:    0.6 * 1/3 + 0.4 * 529/560 * 261/875
//     shift 1, z:    0.4 * 3/560 * 74/105               (__z, then z_ after _z as after z)
//     shift 2..25:   0.4 * 1/560 * 4/35                 (any other letter)
// Its one letter is calibrated as four, at temperature sqrt(4) / scale: each
// likelihood counts raised to the power scale / 2, shift 0's times its
// prior odds, and each shift's probability is that over the sum of all 26,
// less the doubt of a one-letter text, which is spread evenly over them.
double withDoubt(double weight, double total, double doubt)
{
    return (1 - doubt) * weight / total + doubt / 26;
}

TEST(Ranking, ShiftProbabilitiesOfTheTinyModel)
{
    using caesar::analysis::detail::plainShiftOdds;
    const double power = caesar::analysis::detail::shiftCalibrationScale / 2;
    const double doubt = caesar::analysis::detail::shortTextDoubtAtOneLetter;
    const double a = 0.6 * 1 / 3 + 0.4 * (529.0 / 560) * (261.0 / 875);
    const double z = 0.4 * (3.0 / 560) * (74.0 / 105);
    const double other = 0.4 * (1.0 / 560) * (4.0 / 35);
    const double total =
        plainShiftOdds * std::pow(a, power) + std::pow(z, power) + 24 * std::pow(other, power);

    const std::vector<Candidate> ranking =
        rankShifts("a ", LanguageModel::deserialize(caesar::analysis::test::tinyModelFile));
    ASSERT_EQ(ranking.size(), 26U);
    EXPECT_EQ(ranking[0].shift, 0);
    EXPECT_NEAR(ranking[0].probability,
                withDoubt(plainShiftOdds * std::pow(a, power), total, doubt), 1e-12);
    EXPECT_NEAR(ranking[0].score, std::log(a), 1e-12);
    EXPECT_EQ(ranking[1].shift, 1);
    EXPECT_NEAR(ranking[1].probability, withDoubt(std::pow(z, power), total, doubt), 1e-12);
    for (int shift = 2; shift < 26; ++shift) {
        const Candidate& candidate = ranking[static_cast<std::size_t>(shift)];
        EXPECT_EQ(candidate.shift, shift);
        EXPECT_NEAR(candidate.probability, withDoubt(std::pow(other, power), total, doubt), 1e-12);
    }
}

// A crib keeps the candidates whose text holds it, weighed against each
// other as the ranking weighs them, at the same temperature: "a b"
// deciphered with shift 0 holds "a", with shift 1 ("z a") too, with no
// other. Their probabilities keep their ratio and now sum to 1.
TEST(Ranking, CribsRenormaliseAtTheRankingsTemperature)
{
    const LanguageModel tiny = LanguageModel::deserialize(caesar::analysis::test::tinyModelFile);
    const std::vector<Candidate> ranking = rankShifts("a b", tiny);
    const std::vector<Candidate> kept =
        caesar::analysis::candidatesContaining(ranking, "a b", {std::string("a")});
    ASSERT_EQ(kept.size(), 2U);
    double wanted[2] = {};
    for (const Candidate& candidate : ranking) {
        if (candidate.shift < 2) {
            wanted[candidate.shift] = candidate.probability;
        }
    }
    for (const Candidate& candidate : kept) {
        ASSERT_LT(candidate.shift, 2);
        EXPECT_NEAR(candidate.probability, wanted[candidate.shift] / (wanted[0] + wanted[1]),
                    1e-12);
    }
}

// Two languages at once: the tiny model, and the one of "ba b ba", which is
// the tiny model with every letter one further on (nothing in a model
// favours one letter over another), so that it gives a word the
// probability the tiny model gives the word one letter back. The text
// "b " deciphered with shift s is the word b - s:
//     shift 0, b:   tiny: other;  "ba b ba": a
//     shift 1, a:   tiny: a;      "ba b ba": z
//     shift 2, z:   tiny: z;      "ba b ba": other
//     others:       other under both
// (a, z and other as above). A shift's likelihood is the mean of the two,
// its score the log of that, and its probability that likelihood raised to
// the power scale / 2 (one letter, calibrated as four) over the sum of all
// 26 so raised. Each language explains the text as well as the other,
// summed over the shifts: 1/2 each.
TEST(Ranking, ShiftProbabilitiesOverTwoLanguages)
{
    using caesar::analysis::detail::plainShiftOdds;
    const double power = caesar::analysis::detail::mixtureShiftCalibrationScale / 2;
    const double doubt = caesar::analysis::detail::shortTextDoubtAtOneLetter;
    const double a = 0.6 * 1 / 3 + 0.4 * (529.0 / 560) * (261.0 / 875);
    const double z = 0.4 * (3.0 / 560) * (74.0 / 105);
    const double other = 0.4 * (1.0 / 560) * (4.0 / 35);
    // Deciphered with shift 0, "b " is other under the tiny model and a
    // under the sample's; with shift 1, a and z; with shift 2, z and other.
    const double total = plainShiftOdds * std::pow((a + other) / 2, power) +
                         std::pow((a + z) / 2, power) + std::pow((z + other) / 2, power) +
                         23 * std::pow(other, power);

    const LanguageModel tiny = LanguageModel::deserialize(caesar::analysis::test::tinyModelFile);
    const LanguageModel next = LanguageModel::fromSample("ba b ba");
    const caesar::analysis::LanguageRanking ranking = rankShifts("b ", {&tiny, &next});
    ASSERT_EQ(ranking.candidates.size(), 26U);
    const std::tuple<int, double, double> expected[] = {{0, (a + other) / 2, plainShiftOdds},
                                                        {1, (a + z) / 2, 1},
                                                        {2, (z + other) / 2, 1},
                                                        {3, other, 1},
                                                        {25, other, 1}};
    const std::size_t places[] = {0, 1, 2, 3, 25};
    for (std::size_t i = 0; i < std::size(places); ++i) {
        const Candidate& candidate = ranking.candidates[places[i]];
        const auto [shift, likelihood, prior] = expected[i];
        EXPECT_EQ(candidate.shift, shift);
        EXPECT_NEAR(candidate.probability,
                    withDoubt(prior * std::pow(likelihood, power), total, doubt), 1e-12);
        EXPECT_NEAR(candidate.score, std::log(likelihood), 1e-12);
    }
    // With no crib to keep out any, they are what they were.
    const std::vector<Candidate> kept =
        caesar::analysis::candidatesContaining(ranking.candidates, "b ", {std::string()}, 2);
    ASSERT_EQ(kept.size(), 26U);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        EXPECT_NEAR(kept[i].probability, ranking.candidates[i].probability, 1e-12);
    }
    // Each language's evidence is its likelihood summed over the shifts,
    // each weighed by its prior, raised to languageCalibrationScale / 2.
    ASSERT_EQ(ranking.languageProbabilities.size(), 2U);
    {
        using caesar::analysis::detail::languageDoubt;
        const double languagePower = caesar::analysis::detail::languageCalibrationScale / 2;
        const double tinyRaised =
            std::pow(plainShiftOdds * other + a + z + 23 * other, languagePower);
        const double nextRaised = std::pow(plainShiftOdds * a + z + 24 * other, languagePower);
        EXPECT_NEAR(ranking.languageProbabilities[1],
                    (1 - languageDoubt) * nextRaised / (tinyRaised + nextRaised) +
                        languageDoubt / 2,
                    1e-12);
    }

    // Languages that explain a text unequally: each one's probability is
    // its likelihood summed over the shifts, raised to the power
    // languageCalibrationScale / 2 (four letters), over the sum of the two
    // so raised, less the share of doubt, which is spread evenly over the
    // two. The letters run together, so that every shift is read in full
    // and the sum is over the scores shiftScores gives.
    const LanguageModel third = LanguageModel::fromSample("ab abba b");
    const double languagePower = caesar::analysis::detail::languageCalibrationScale / 2;
    double raised[2] = {};
    const LanguageModel* const models[] = {&tiny, &third};
    for (std::size_t language = 0; language < 2; ++language) {
        double likelihood = 0;
        int shift = 0;
        for (const double score : shiftScores(*models[language], "abaa")) {
            likelihood +=
                (shift++ == 0 ? caesar::analysis::detail::plainShiftOdds : 1) * std::exp(score);
        }
        raised[language] = std::pow(likelihood, languagePower);
    }
    const caesar::analysis::LanguageRanking unequal = rankShifts("abaa", {&tiny, &third});
    EXPECT_GT(std::abs(raised[0] - raised[1]), 0.01 * raised[0]);
    for (std::size_t language = 0; language < 2; ++language) {
        using caesar::analysis::detail::languageDoubt;
        EXPECT_NEAR(unequal.languageProbabilities[language],
                    (1 - languageDoubt) * raised[language] / (raised[0] + raised[1]) +
                        languageDoubt / 2,
                    1e-12);
    }
    EXPECT_EQ(unequal.language, raised[1] > raised[0] ? 1U : 0U);

    // One language alone ranks as rankShifts with that model does.
    const caesar::analysis::LanguageRanking alone = rankShifts("b ", {&next});
    const std::vector<Candidate> single = rankShifts("b ", next);
    for (std::size_t i = 0; i < single.size(); ++i) {
        EXPECT_EQ(alone.candidates[i].shift, single[i].shift);
        EXPECT_DOUBLE_EQ(alone.candidates[i].probability, single[i].probability);
        EXPECT_DOUBLE_EQ(alone.candidates[i].score, single[i].score);
    }
    EXPECT_EQ(alone.languageProbabilities, std::vector<double>{1.0});
}

// A flag's form (a word, then letters in braces with digits or marks but no
// space) weighs each language by its probability of the word "ctf", made
// to sum to 1 with the others; any other text leaves the weights as they
// were.
TEST(Ranking, AFlagsFormWeighsTheLanguagesByTheWordCtf)
{
    using caesar::analysis::detail::hasFlagForm;
    const std::pair<std::string_view, bool> cases[] = {
        {"CTF{rot13_ftw}", true},
        {"The flag is picoCTF{shift_happens}.", true},
        {"HTB{y0u_f0und_1t!}", true},
        {"{rot13}", false},    // no word before it
        {"4{rot13}", false},   // nor a digit for one
        {"CTF{13_37}", false}, // no letter inside
        {"CTF{}", false},
        {"CTF{rot 13}", false},        // a space
        {"CTF{rot13", false},          // not closed
        {"if (x) {return y;}", false}, // code
        {"x{} CTF{ok}", true},         // the second one
    };
    for (const auto& [text, flag] : cases) {
        EXPECT_EQ(hasFlagForm(text), flag) << text;
    }

    const LanguageModel games = LanguageModel::fromSample("ctf flag key ctf");
    const LanguageModel other = LanguageModel::fromSample("och och en");
    const std::vector<const LanguageModel*> models{&games, &other};
    const std::vector<double> even(2, std::log(0.5));
    const double gamesCtf = std::exp(wordLogProbability(games, "ctf"));
    const double otherCtf = std::exp(wordLogProbability(other, "ctf"));
    const std::vector<double> weighed =
        caesar::analysis::detail::weighedByWhatNoShiftMoves("THM{r0t_13}", models, even);
    EXPECT_NEAR(std::exp(weighed[0]), gamesCtf / (gamesCtf + otherCtf), 1e-12);
    EXPECT_NEAR(std::exp(weighed[1]), otherCtf / (gamesCtf + otherCtf), 1e-12);
    EXPECT_EQ(caesar::analysis::detail::weighedByWhatNoShiftMoves("THM r0t 13", models, even),
              even);
}

// Where the choices of what to read made under some priors are found to go
// the same way under others, reading under those gives the same scores to
// the bit; and priors that move far enough to change a choice are found to.
// The priors move by a random amount on every shift and model, from far
// below the choices' distances to beyond them, under one model and two.
TEST(Ranking, ChoicesFoundToStayGiveTheSameScores)
{
    using caesar::analysis::detail::ShiftScores;
    using caesar::analysis::detail::TextReadings;
    const LanguageModel tiny = LanguageModel::deserialize(caesar::analysis::test::tinyModelFile);
    const LanguageModel other =
        LanguageModel::fromSample("the cat sat on the mat, the dog sat on the log\n");
    std::mt19937 random(7);
    bool stayed = false;
    bool changed = false;
    for (const std::vector<const LanguageModel*>& models :
         {std::vector<const LanguageModel*>{&tiny},
          std::vector<const LanguageModel*>{&tiny, &other}}) {
        for (const std::string_view text :
             {"az a az", "ba b", "qeb zxq pxq lk qeb jxq", "thecatsatonthemat", "b"}) {
            for (int trial = 0; trial < 200; ++trial) {
                const double reach =
                    std::pow(10.0, std::uniform_real_distribution<>(-4, 1)(random));
                std::uniform_real_distribution<> move(-reach, reach);
                std::vector<double> fromModels(models.size(), -std::log(double(models.size())));
                ShiftScores fromShifts = caesar::analysis::detail::plainShiftPriors();
                std::vector<double> toModels = fromModels;
                ShiftScores toShifts = fromShifts;
                for (double& prior : toModels) {
                    prior += move(random);
                }
                for (double& prior : toShifts) {
                    prior += move(random);
                }
                TextReadings from(text, caesar::analysis::TextEnd::whole, models);
                caesar::analysis::detail::ReadingChoices choices;
                const std::vector<ShiftScores> fromScores =
                    caesar::analysis::detail::prunedScores(from, fromModels, fromShifts, &choices);
                TextReadings to(text, caesar::analysis::TextEnd::whole, models);
                const std::vector<ShiftScores> toScores =
                    caesar::analysis::detail::prunedScores(to, toModels, toShifts);
                const bool same = caesar::analysis::detail::sameChoices(
                    choices, from, fromModels, fromShifts, toModels, toShifts);
                if (same) {
                    EXPECT_TRUE(toScores == fromScores) << text << ", moved by " << reach;
                }
                stayed = stayed || same;
                changed = changed || toScores != fromScores;
            }
        }
    }
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(changed);
}

// Text "aab" against a language of half a's, the rest spread evenly (1/50
// each): at shift 0, 3 letters expect 1.5 a's and 0.06 of each other letter.
TEST(Ranking, ChiSquaredByHand)
{
    std::array<double, 26> expected{};
    expected.fill(0.5 / 25);
    expected[0] = 0.5;
    const auto statistics = caesar::analysis::chiSquaredStatistics("aab", expected);
    // a: (2 - 1.5)^2 / 1.5; b: (1 - 0.06)^2 / 0.06; 24 letters (0 - 0.06)^2 / 0.06.
    EXPECT_NEAR(statistics[0], 0.25 / 1.5 + 0.94 * 0.94 / 0.06 + 24 * 0.06, 1e-12);
    // Shift 1 reads "zza": a expects 1.5, sees 1; z expects 0.06, sees 2.
    EXPECT_NEAR(statistics[1], 0.25 / 1.5 + 1.94 * 1.94 / 0.06 + 24 * 0.06, 1e-12);

    expected[25] = 0;
    expected[24] += 0.02;
    EXPECT_EQ(caesar::analysis::chiSquaredStatistics("aab", expected)[1], INFINITY);
}

// What a LineBreaker sent, line by line: each decision, and the bytes
// passed after it, pieces with the same shift joined, so that how the
// input was split into pieces does not show.
struct RecordedLine {
    std::size_t number;
    std::string text;
    int shift;
    std::vector<std::pair<int, double>> candidates;  // shift, probability
    std::vector<std::pair<int, std::string>> passed; // shift, bytes
    // What else was found: whether it has letters, reads as no language,
    // the language and its probability, and whether it is named.
    std::tuple<bool, bool, std::optional<std::size_t>, double, bool> found;

    bool operator==(const RecordedLine& other) const
    {
        return std::tie(number, text, shift, candidates, passed, found) ==
               std::tie(other.number, other.text, other.shift, other.candidates, other.passed,
                        other.found);
    }
};

class RecordingSink : public caesar::analysis::LineSink {
public:
    void decided(const caesar::analysis::BrokenLine& line) override
    {
        const caesar::analysis::Broken& broken = line.broken;
        RecordedLine recorded{line.number,
                              std::string(line.text),
                              line.shift,
                              {},
                              {},
                              {broken.hasLetters, broken.readsAsNoLanguage, broken.language,
                               broken.languageProbability, broken.namesLanguage}};
        for (const Candidate& candidate : broken.candidates) {
            recorded.candidates.emplace_back(candidate.shift, candidate.probability);
        }
        lines.push_back(recorded);
    }
    void pass(std::string_view bytes, int shift) override
    {
        all.append(bytes);
        if (lines.empty()) {
            passedBeforeAnyDecision = true;
            return;
        }
        std::vector<std::pair<int, std::string>>& passed = lines.back().passed;
        if (passed.empty() || passed.back().first != shift) {
            passed.emplace_back(shift, std::string());
        }
        passed.back().second.append(bytes);
    }

    std::vector<RecordedLine> lines;
    std::string all; // every byte passed, in order
    bool passedBeforeAnyDecision = false;
};

using caesar::analysis::firstPartBound;

// Text of the tiny model's words, "az a az a ...", of `size` bytes; with
// every letter one further on ("ba b ba b ..."), it reads in shift 1.
std::string tinyProse(std::size_t size, bool shifted = false)
{
    std::string text;
    while (text.size() < size) {
        text += shifted ? "ba b " : "az a ";
    }
    text.resize(size);
    return text;
}

RecordingSink breakLines(const caesar::analysis::Breaker& breaker, std::string_view input,
                         std::size_t pieceSize,
                         caesar::analysis::TextEnd end = caesar::analysis::TextEnd::whole,
                         std::size_t jobs = 1)
{
    caesar::analysis::LineBreaker lines(breaker, jobs);
    RecordingSink sink;
    for (std::size_t at = 0; at < input.size(); at += pieceSize) {
        lines.take(input.substr(at, pieceSize), sink);
    }
    lines.finish(sink, end);
    return sink;
}

// A line decides at its newline, or at the bound: a line of exactly
// firstPartBound bytes with its newline is one line, ranked whole; one
// byte more is decided on its first firstPartBound bytes, and the rest,
// newline and all, passes with the same shift. Either way the next line
// is decided on its own, in its own shift.
TEST(LineBreaker, ALineAtTheBoundIsOneLineAndTheNextIsDecidedOnItsOwn)
{
    const LanguageModel tiny = LanguageModel::deserialize(caesar::analysis::test::tinyModelFile);
    const caesar::analysis::Breaker breaker({&tiny});
    const std::string next = "ba b ba\n";
    for (const std::size_t lineSize : {firstPartBound, firstPartBound + 1}) {
        const std::string line = tinyProse(lineSize - 1) + "\n";
        const RecordingSink sink = breakLines(breaker, line + next, line.size() + next.size());
        ASSERT_EQ(sink.lines.size(), 2U) << lineSize;
        const RecordedLine& first = sink.lines[0];
        EXPECT_EQ(first.number, 1U);
        EXPECT_EQ(first.shift, 0);
        EXPECT_EQ(first.text, line.substr(0, std::min(lineSize - 1, firstPartBound))) << lineSize;
        EXPECT_EQ(first.passed, (std::vector<std::pair<int, std::string>>{{0, line}})) << lineSize;
        const RecordedLine& second = sink.lines[1];
        EXPECT_EQ(second.number, 2U);
        EXPECT_EQ(second.text, "ba b ba");
        EXPECT_EQ(second.shift, 1);
        EXPECT_EQ(second.passed, (std::vector<std::pair<int, std::string>>{{1, next}}));
    }
}

// However the input comes, one byte at a time, in pieces around the bound
// or all at once, the same lines are decided alike and every byte is
// passed once, in order, with its line's shift: lines at, over and twice
// over the bound, a line without letters, an empty one, and a last line
// without a newline.
TEST(LineBreaker, TheSplitOfTheInputChangesNothing)
{
    const LanguageModel tiny = LanguageModel::deserialize(caesar::analysis::test::tinyModelFile);
    const caesar::analysis::Breaker breaker({&tiny});
    const std::string input = "a az\n" + tinyProse(firstPartBound - 1) + "\nba b\n12 34\n\n" +
                              tinyProse(firstPartBound, true) + "\naz\n" +
                              tinyProse(2 * firstPartBound + 10, true) + "\nb ba";
    const RecordingSink whole = breakLines(breaker, input, input.size());
    ASSERT_EQ(whole.lines.size(), 9U);
    EXPECT_FALSE(whole.passedBeforeAnyDecision);
    EXPECT_EQ(whole.all, input);
    const int shifts[] = {0, 0, 1, 0, 0, 1, 0, 1, 1};
    for (std::size_t i = 0; i < whole.lines.size(); ++i) {
        const RecordedLine& line = whole.lines[i];
        EXPECT_EQ(line.number, i + 1);
        EXPECT_EQ(line.shift, shifts[i]) << line.number;
        ASSERT_EQ(line.passed.size(), 1U) << line.number;
        EXPECT_EQ(line.passed.front().first, line.shift) << line.number;
    }
    for (const std::size_t pieceSize : {std::size_t{1}, std::size_t{3}, std::size_t{4096},
                                        firstPartBound - 1, firstPartBound, firstPartBound + 1}) {
        const RecordingSink split = breakLines(breaker, input, pieceSize);
        EXPECT_EQ(split.all, input) << pieceSize;
        EXPECT_TRUE(split.lines == whole.lines) << pieceSize;
    }
}

// Lines read on several threads are decided as on one, to the last bit of
// every probability, under one model and under two, with the beliefs of
// the lines before each (here a file in two shifts and two languages,
// with lines without letters and lines over the bound among them), in
// pieces of any size.
TEST(LineBreaker, TheNumberOfJobsChangesNothing)
{
    const LanguageModel tiny = LanguageModel::deserialize(caesar::analysis::test::tinyModelFile);
    const LanguageModel other =
        LanguageModel::fromSample("the cat sat on the mat, the dog sat on the log\n");
    std::string input;
    for (int i = 0; i < 300; ++i) {
        input += i % 3 == 0 ? "az a az\n" : i % 3 == 1 ? "ba b\n" : "the cat sat\n";
        if (i % 50 == 7) {
            input += "\n12 34\n" + tinyProse(firstPartBound + 5, true) + "\n";
        }
    }
    input += "ba b ba";
    for (const std::vector<const LanguageModel*>& models :
         {std::vector<const LanguageModel*>{&tiny},
          std::vector<const LanguageModel*>{&tiny, &other}}) {
        const caesar::analysis::Breaker breaker(models);
        const RecordingSink one = breakLines(breaker, input, input.size());
        ASSERT_EQ(one.lines.size(), 319U);
        for (const std::size_t jobs : {std::size_t{2}, std::size_t{4}, std::size_t{8}}) {
            for (const std::size_t pieceSize : {std::size_t{7}, std::size_t{4096}, input.size()}) {
                const RecordingSink several =
                    breakLines(breaker, input, pieceSize, caesar::analysis::TextEnd::whole, jobs);
                EXPECT_EQ(several.all, input) << jobs << " jobs, pieces of " << pieceSize;
                EXPECT_TRUE(several.lines == one.lines) << jobs << " jobs, pieces of " << pieceSize;
            }
        }
    }
}

// A run of the lines begun at a line in the middle, with the beliefs of a
// text on its own, carries other beliefs than the run from the start at
// first, and comes to theirs to the bit within some thousands of lines
// (each line's word fades); from the first line end where they are equal,
// it decides every line as the run from the start does, on one job or
// several.
TEST(LineBreaker, RunsWhoseCarriedBeliefsAreEqualDecideAlikeFromThere)
{
    const LanguageModel tiny = LanguageModel::deserialize(caesar::analysis::test::tinyModelFile);
    const LanguageModel other =
        LanguageModel::fromSample("the cat sat on the mat, the dog sat on the log\n");
    const caesar::analysis::Breaker breaker({&tiny, &other});
    std::string input;
    for (int i = 0; i < 12000; ++i) {
        input += i % 5 == 0   ? "ba b ba\n"
                 : i % 7 == 0 ? "\n"
                 : i % 3 == 0 ? "the cat sat\n"
                              : "az a az\n";
    }
    // The beliefs after each line end, by the bytes before it.
    struct CarryingSink : RecordingSink {
        explicit CarryingSink(const caesar::analysis::LineBreaker& breaker) : carrier(&breaker) {}
        const caesar::analysis::LineBreaker* carrier;
        std::vector<std::pair<std::size_t, std::vector<double>>> carried;
        void pass(std::string_view bytes, int shift) override
        {
            RecordingSink::pass(bytes, shift);
            carried.emplace_back(all.size(), carrier->carriedBeliefs());
        }
    };
    const auto run = [&](std::size_t from, std::size_t jobs) {
        caesar::analysis::LineBreaker lines(breaker, jobs);
        CarryingSink sink(lines);
        lines.take(std::string_view(input).substr(from), sink);
        lines.finish(sink);
        return sink;
    };
    const CarryingSink whole = run(0, 1);
    ASSERT_EQ(whole.carried.front().second.size(), 2U + 26 + 1);
    const std::size_t from = input.find('\n', input.size() / 3) + 1;
    for (const std::size_t jobs : {std::size_t{1}, std::size_t{4}}) {
        const CarryingSink later = run(from, jobs);
        const auto wholeAt = [&](std::size_t end) {
            return std::find_if(whole.carried.begin(), whole.carried.end(),
                                [&](const auto& each) { return each.first == end; });
        };
        EXPECT_NE(later.carried.front().second,
                  wholeAt(from + later.carried.front().first)->second);
        const auto joined =
            std::find_if(later.carried.begin(), later.carried.end(), [&](const auto& each) {
                return each.second == wholeAt(from + each.first)->second;
            });
        ASSERT_NE(joined, later.carried.end()) << jobs << " jobs";
        const std::size_t lineAt = static_cast<std::size_t>(joined - later.carried.begin()) + 1;
        EXPECT_GT(lineAt, 100U);
        const std::size_t wholeLine =
            static_cast<std::size_t>(wholeAt(from + joined->first) - whole.carried.begin()) + 1;
        ASSERT_EQ(later.lines.size() - lineAt, whole.lines.size() - wholeLine);
        for (std::size_t i = 0; i < later.lines.size() - lineAt; ++i) {
            const RecordedLine& a = later.lines[lineAt + i];
            const RecordedLine& b = whole.lines[wholeLine + i];
            EXPECT_TRUE(a.candidates == b.candidates && a.passed == b.passed && a.found == b.found)
                << jobs << " jobs, line " << wholeLine + i + 1;
        }
        EXPECT_EQ(later.all.substr(joined->first), whole.all.substr(from + joined->first));
    }
}

// A sink that fails (a full disk, say) stops the lines on any number of
// jobs: its failure comes out of take(), in the middle of a read's lines,
// with no thread left reading them; the breaker then goes, and another
// breaks the same lines as before.
TEST(LineBreaker, AFailingSinkStopsTheLinesOnEveryJob)
{
    const LanguageModel tiny = LanguageModel::deserialize(caesar::analysis::test::tinyModelFile);
    const caesar::analysis::Breaker breaker({&tiny});
    class FailingSink : public RecordingSink {
    public:
        void decided(const caesar::analysis::BrokenLine& line) override
        {
            if (line.number == 40) {
                throw std::runtime_error("no room left");
            }
            RecordingSink::decided(line);
        }
    };
    std::string input;
    for (int i = 0; i < 200; ++i) {
        input += i % 2 == 0 ? "az a az\n" : "ba b\n";
    }
    const RecordingSink one = breakLines(breaker, input, input.size());
    for (const std::size_t jobs : {std::size_t{1}, std::size_t{2}, std::size_t{8}}) {
        {
            caesar::analysis::LineBreaker lines(breaker, jobs);
            FailingSink sink;
            EXPECT_THROW(lines.take(input, sink), std::runtime_error) << jobs << " jobs";
            ASSERT_EQ(sink.lines.size(), 39U) << jobs << " jobs";
            EXPECT_TRUE(std::equal(sink.lines.begin(), sink.lines.end(), one.lines.begin()))
                << jobs << " jobs";
        }
        const RecordingSink again =
            breakLines(breaker, input, input.size(), caesar::analysis::TextEnd::whole, jobs);
        EXPECT_TRUE(again.lines == one.lines) << jobs << " jobs";
    }
}

// A last line without a newline is decided when the input ends, as a whole
// text or as one cut short, which the first line of an input is ranked as
// rankShifts ranks it; an input that ends with its newline, or with
// nothing, has nothing left to decide.
TEST(LineBreaker, FinishDecidesTheLastLineAsTheInputEnded)
{
    using caesar::analysis::TextEnd;
    const LanguageModel tiny = LanguageModel::deserialize(caesar::analysis::test::tinyModelFile);
    const caesar::analysis::Breaker breaker({&tiny});
    std::vector<std::pair<int, double>> best;
    for (const TextEnd end : {TextEnd::whole, TextEnd::cut}) {
        const RecordingSink sink = breakLines(breaker, "a a", 3, end);
        ASSERT_EQ(sink.lines.size(), 1U);
        EXPECT_EQ(sink.lines[0].text, "a a");
        EXPECT_EQ(sink.lines[0].passed,
                  (std::vector<std::pair<int, std::string>>{{sink.lines[0].shift, "a a"}}));
        const std::vector<Candidate> alone = rankShifts("a a", {&tiny}, end).candidates;
        ASSERT_EQ(sink.lines[0].candidates.size(), alone.size());
        for (std::size_t i = 0; i < alone.size(); ++i) {
            EXPECT_EQ(sink.lines[0].candidates[i].first, alone[i].shift);
            EXPECT_DOUBLE_EQ(sink.lines[0].candidates[i].second, alone[i].probability);
        }
        best.push_back(sink.lines[0].candidates.front());
    }
    // The last word cut short may be the start of "az": the end counts.
    EXPECT_NE(best[0].second, best[1].second);
    for (const TextEnd end : {TextEnd::whole, TextEnd::cut}) {
        EXPECT_EQ(breakLines(breaker, "a a\n", 4, end).lines.size(), 1U);
        EXPECT_TRUE(breakLines(breaker, "", 1, end).lines.empty());
    }
}

// With cribs, a line no shift of which holds them has no candidates, and
// is passed as it stands; whether any line held them is told at the end.
// No lines at all, or no cribs, hold nothing back.
TEST(LineBreaker, TellsWhetherAnyLineHeldTheCribs)
{
    const LanguageModel tiny = LanguageModel::deserialize(caesar::analysis::test::tinyModelFile);
    struct Case {
        std::vector<std::string> cribs;
        const char* input;
        bool held;
    };
    const Case cases[] = {
        {{"zzz"}, "a az\nba b\n", false}, {{"az", "a"}, "a az\nba b\n", true}, {{"zzz"}, "", true},
        {{}, "a az\nba b\n", true},       {{"b"}, "12 34\n", false},
    };
    for (const Case& c : cases) {
        const caesar::analysis::Breaker breaker({&tiny}, c.cribs);
        caesar::analysis::LineBreaker lines(breaker);
        RecordingSink sink;
        lines.take(c.input, sink);
        lines.finish(sink);
        EXPECT_EQ(lines.anyLineHeldTheCribs(), c.held) << c.input;
        EXPECT_EQ(sink.all, c.input);
        for (const RecordedLine& line : sink.lines) {
            if (!c.held) {
                EXPECT_TRUE(line.candidates.empty()) << line.text;
                EXPECT_EQ(line.shift, 0) << line.text;
            }
        }
    }
}

} // namespace
