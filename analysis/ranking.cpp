#include "ranking.h"

#include "calibration.h"
#include "language_model.h"
#include "model_inspection.h"
#include "scoring.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

namespace caesar::analysis {

const detail::ModelParts& detail::partsOf(const LanguageModel& model)
{
    return *model.parts_;
}

detail::LetterTable detail::letterTable(const LanguageModel& model)
{
    const ModelParts& parts = partsOf(model);
    LetterTable table{};
    const double total = static_cast<double>(std::accumulate(
                             parts.letters.begin(), parts.letters.end(), std::uint64_t{0})) +
                         26.0;
    for (std::size_t letter = 0; letter < 52; ++letter) {
        table.logFrequencies[letter] =
            std::log((static_cast<double>(parts.letters[letter % 26]) + 1.0) / total);
    }
    return table;
}

detail::ShiftScores detail::plainShiftPriors()
{
    ShiftScores priors{};
    priors[0] = std::log(plainShiftOdds);
    return priors;
}

namespace {

// A text without ASCII letters reads the same in every shift: there is
// nothing to choose, and no shift is likelier than another.
detail::ShiftScores shiftPriorsOf(std::string_view text)
{
    return hasLetters(text) ? detail::plainShiftPriors() : detail::ShiftScores{};
}

} // namespace

std::vector<detail::ShiftScores>
detail::prunedScores(std::string_view text, const std::vector<const LanguageModel*>& models,
                     const std::vector<double>& logModelPriors, const ShiftScores& logShiftPriors,
                     TextEnd end)
{
    // Which reading each (model, shift) has had: 0 letters alone, 1
    // spelling, 2 words as divided, 3 in full.
    ShiftedText shifted(text, end);
    std::vector<ShiftScores> scores(models.size());
    std::vector<std::array<int, 26>> depth(models.size());
    const auto weighted = [&](std::size_t model, std::size_t shift) {
        return scores[model][shift] + logModelPriors[model] + logShiftPriors[shift];
    };
    const double minusInfinity = -std::numeric_limits<double>::infinity();
    // With several models, each shift is read only in the languages whose
    // letters fit it about as well as the best one's: a text's letters tell
    // its language well, but not its shift (a line rich in z, q and j reads
    // badly by letters in its own shift too).
    std::vector<LetterTable> tables;
    const std::array<std::uint64_t, 26> counts = letterCounts(text);
    const std::uint64_t asciiLetters =
        std::accumulate(counts.begin(), counts.end(), std::uint64_t{0});
    if (models.size() > 1) {
        for (const LanguageModel* model : models) {
            tables.push_back(letterTable(*model));
        }
        for (std::size_t model = 0; model < models.size(); ++model) {
            const std::array<double, 52>& logFrequencies = tables[model].logFrequencies;
            ShiftScores& sums = scores[model];
            sums.fill(0);
            for (std::size_t letter = 0; letter < 26; ++letter) {
                if (counts[letter] == 0) {
                    continue;
                }
                const auto count = static_cast<double>(counts[letter]);
                const double* moved = logFrequencies.data() + letter + 26;
                for (std::size_t shift = 0; shift < 26; ++shift) {
                    sums[shift] += count * *(moved - shift);
                }
            }
        }
    }
    // The model each shift's letters fit best (the first of equals).
    std::array<std::size_t, 26> bestModel{};
    for (std::size_t shift = 0; shift < 26; ++shift) {
        for (std::size_t model = 1; model < models.size(); ++model) {
            if (weighted(model, shift) > weighted(bestModel[shift], shift)) {
                bestModel[shift] = model;
            }
        }
    }
    const auto bestOf = [&](std::size_t shift) { return weighted(bestModel[shift], shift); };
    double bestOfAll = minusInfinity;
    for (std::size_t shift = 0; shift < 26; ++shift) {
        bestOfAll = std::max(bestOfAll, bestOf(shift));
    }
    const double shiftMargin =
        letterMargin + lettersShiftMargin * static_cast<double>(asciiLetters);
    // A shift that the letters put far below the best is read only in the
    // language they fit best, enough to tell whether its words lift it.
    for (std::size_t shift = 0; shift < 26; ++shift) {
        const bool near = bestOf(shift) >= bestOfAll - letterMargin;
        const bool kept = bestOf(shift) >= bestOfAll - shiftMargin;
        for (std::size_t model = 0; model < models.size(); ++model) {
            const bool read = near ? weighted(model, shift) >= bestOf(shift) - letterMargin
                                   : kept && model == bestModel[shift];
            depth[model][shift] = read ? 1 : 0;
        }
    }
    for (std::size_t model = 0; model < models.size(); ++model) {
        const ModelParts& parts = partsOf(*models[model]);
        // No probability a spelling gives is as small as the least normal
        // double: every trigram's is a mixture with the smoothed letters'.
        const double floor =
            tables.empty()
                ? 0.0
                : shifted.floorBound(parts, std::log(std::numeric_limits<double>::min()));
        for (std::size_t shift = 0; shift < 26; ++shift) {
            scores[model][shift] = depth[model][shift] == 1
                                       ? shifted.spellingBound(parts, static_cast<int>(shift))
                                       : floor;
        }
    }
    // Reads further each (model, shift) read as far as `from` (and not
    // left at the letters) that comes within the margin of the best of
    // them, each weighed with its model's `bias` added.
    const auto readFurther = [&](int from, double margin, const std::vector<double>& bias,
                                 auto read) {
        double best = minusInfinity;
        for (std::size_t model = 0; model < models.size(); ++model) {
            for (std::size_t shift = 0; shift < 26; ++shift) {
                if (depth[model][shift] >= 1 && depth[model][shift] <= from) {
                    best = std::max(best, weighted(model, shift) + bias[model]);
                }
            }
        }
        for (std::size_t model = 0; model < models.size(); ++model) {
            for (std::size_t shift = 0; shift < 26; ++shift) {
                if (depth[model][shift] >= 1 && depth[model][shift] <= from &&
                    weighted(model, shift) + bias[model] >= best - margin) {
                    scores[model][shift] = read(partsOf(*models[model]), static_cast<int>(shift));
                    depth[model][shift] = from + 1;
                }
            }
        }
    };
    // The spelling bound charges every word as unknown, which costs a model
    // that knows many words (a small unknown weight) more than one that
    // knows few; the words it knows pay that back. So the spellings are
    // compared without that charge.
    std::vector<double> unknownCharge(models.size());
    for (std::size_t model = 0; model < models.size(); ++model) {
        unknownCharge[model] =
            -shifted.wordCount() * std::log(partsOf(*models[model]).unknownWeight);
    }
    const bool prose = shifted.anyDivisionWeight() <= proseAnyDivisionWeight;
    // The few words of a short text may each be known though spelled as
    // no word is (ctf, brb, omg), which lifts them further above their
    // spelling than any margin allows: each is read with its words.
    const bool fewLetters = asciiLetters <= wordReadLetters;
    readFurther(1,
                fewLetters ? std::numeric_limits<double>::infinity()
                : prose    ? proseSpellingMargin
                           : unspacedSpellingMargin,
                unknownCharge, [&](const ModelParts& model, int shift) {
                    return shifted.asDividedBound(model, shift);
                });
    // Whatever was read last, the best is read in full: every reading is a
    // bound below the full one.
    readFurther(2, prose ? proseReadingMargin : unspacedReadingMargin,
                std::vector<double>(models.size(), 0.0), [&](const ModelParts& model, int shift) {
                    return shifted.readingScore(model, shift);
                });
    return scores;
}

std::vector<Candidate> detail::rankScores(const ShiftScores& scores, double temperature,
                                          const ShiftScores& logShiftPriors, double doubt)
{
    const auto weighed = [&](std::size_t shift) {
        return scores[shift] / temperature + logShiftPriors[shift];
    };
    double best = -std::numeric_limits<double>::infinity();
    for (std::size_t shift = 0; shift < scores.size(); ++shift) {
        best = std::max(best, weighed(shift));
    }
    double total = 0;
    std::vector<Candidate> candidates;
    candidates.reserve(scores.size());
    for (int shift = 0; shift < static_cast<int>(scores.size()); ++shift) {
        const auto index = static_cast<std::size_t>(shift);
        candidates.push_back({shift, scores[index], std::exp(weighed(index) - best)});
        total += candidates.back().probability;
    }
    for (Candidate& candidate : candidates) {
        candidate.probability /= total;
    }
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const Candidate& x, const Candidate& y) { return x.probability > y.probability; });
    // After the order is set, so that shifts the doubt makes all but equal
    // keep the order of their evidence.
    for (Candidate& candidate : candidates) {
        candidate.probability =
            (1 - doubt) * candidate.probability + doubt / static_cast<double>(scores.size());
    }
    return candidates;
}

LanguageRanking detail::rankLanguages(const std::vector<ShiftScores>& scores,
                                      const std::vector<double>& logModelPriors,
                                      const ShiftScores& logShiftPriors, double shiftTemperature,
                                      double languageTemperature, double doubt)
{
    // A shift's likelihood under the mixture is the prior-weighted mean over
    // the languages, and the text's likelihood in a language the
    // prior-weighted sum over its shifts. All in logs: the likelihoods of a
    // long text underflow any double.
    // Each sum of exponentials is taken relative to the largest term of all
    // (priors, logs of shares, lower a term by a few nats at most), which
    // keeps it from overflowing; terms too far below it to count underflow
    // to 0, and a sum that has only such terms is taken relative to its own
    // largest.
    const double minusInfinity = -std::numeric_limits<double>::infinity();
    double top = minusInfinity;
    for (std::size_t language = 0; language < scores.size(); ++language) {
        for (std::size_t shift = 0; shift < 26; ++shift) {
            top = std::max(top, scores[language][shift] + logModelPriors[language]);
        }
    }
    // A term this far below the largest adds less than a double's rounding
    // to a sum that holds it, and exp of one further down underflows, and
    // slowly.
    constexpr double negligible = -50;
    const auto logSum = [top, minusInfinity](const auto& terms) {
        double sum = 0;
        for (double term : terms) {
            if (term - top > negligible) {
                sum += std::exp(term - top);
            }
        }
        if (sum > 0) {
            return top + std::log(sum);
        }
        double largest = minusInfinity;
        for (double term : terms) {
            largest = std::max(largest, term);
        }
        for (double term : terms) {
            sum += std::exp(term - largest);
        }
        return largest + std::log(sum);
    };
    ShiftScores mixed{};
    std::vector<double> terms(scores.size());
    for (std::size_t shift = 0; shift < mixed.size(); ++shift) {
        for (std::size_t language = 0; language < scores.size(); ++language) {
            terms[language] = scores[language][shift] + logModelPriors[language];
        }
        mixed[shift] = logSum(terms);
    }
    // A language's evidence is the text's likelihood in it, calibrated; its
    // prior stands as it is.
    std::vector<double> languageScores(scores.size());
    ShiftScores shiftTerms{};
    for (std::size_t language = 0; language < scores.size(); ++language) {
        for (std::size_t shift = 0; shift < 26; ++shift) {
            shiftTerms[shift] = scores[language][shift] + logShiftPriors[shift];
        }
        languageScores[language] =
            logSum(shiftTerms) / languageTemperature + logModelPriors[language];
    }
    LanguageRanking ranking{rankScores(mixed, shiftTemperature, logShiftPriors, doubt),
                            std::vector<double>(scores.size()), 0};
    const double best = *std::max_element(languageScores.begin(), languageScores.end());
    double total = 0;
    for (std::size_t language = 0; language < scores.size(); ++language) {
        ranking.languageProbabilities[language] = std::exp(languageScores[language] - best);
        total += ranking.languageProbabilities[language];
    }
    const double evenShare = languageDoubt / static_cast<double>(scores.size());
    for (double& probability : ranking.languageProbabilities) {
        probability = (1 - languageDoubt) * probability / total + evenShare;
    }
    ranking.language = static_cast<std::size_t>(
        std::max_element(languageScores.begin(), languageScores.end()) - languageScores.begin());
    return ranking;
}

std::vector<Candidate> rankShifts(std::string_view text, const LanguageModel& model, TextEnd end)
{
    const std::vector<const LanguageModel*> models{&model};
    const detail::ShiftScores priors = shiftPriorsOf(text);
    return detail::rankScores(detail::prunedScores(text, models, {0.0}, priors, end).front(),
                              detail::shiftTemperature(text), priors, detail::shortTextDoubt(text));
}

LanguageRanking rankShifts(std::string_view text, const std::vector<const LanguageModel*>& models,
                           TextEnd end)
{
    // Every language equally likely beforehand.
    const std::vector<double> priors(models.size(), -std::log(static_cast<double>(models.size())));
    const detail::ShiftScores shiftPriors = shiftPriorsOf(text);
    return detail::rankLanguages(detail::prunedScores(text, models, priors, shiftPriors, end),
                                 priors, shiftPriors, detail::shiftTemperature(text, models.size()),
                                 detail::languageTemperature(text),
                                 detail::shortTextDoubt(text, models.size()));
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
                                            const std::vector<std::string>& cribs,
                                            std::size_t languages)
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
    // The ranking's probabilities, priors and all, given that the text holds
    // the cribs; from the scores when the kept ones' probabilities all
    // underflowed to 0, as when the best candidates were the ones left out.
    double total = 0;
    for (const Candidate& candidate : kept) {
        total += candidate.probability;
    }
    if (total < std::numeric_limits<double>::min() * 1e10) {
        const double best =
            std::max_element(kept.begin(), kept.end(), [](const Candidate& x, const Candidate& y) {
                return x.score < y.score;
            })->score;
        const double temperature = detail::shiftTemperature(text, languages);
        total = 0;
        for (Candidate& candidate : kept) {
            candidate.probability = std::exp((candidate.score - best) / temperature);
            total += candidate.probability;
        }
    }
    for (Candidate& candidate : kept) {
        candidate.probability /= total;
    }
    return kept;
}

namespace {

// Per letter, English prose scores about -1.9 under the built-in model
// (short snippets rarely below -3.3, whatever their spacing), and random
// letters, base64 or binary data about -5 at the best of their shifts,
// rarely above -4.3; letters drawn at random score log(1/26), -3.26,
// under a model that knows nothing. Half a nat below that keeps prose
// clear of the judgement.
constexpr double noLanguageMargin = 0.5;

// The letters of any alphabet, as they are spelled, and of them the Latin
// ones (U+0000..U+024F).
struct LetterTally {
    std::size_t letters = 0;
    std::size_t latin = 0;
};

LetterTally tallyLetters(std::string_view text)
{
    LetterTally tally;
    for (std::size_t i = 0; i < text.size();) {
        const detail::Letter letter = detail::letterAt(text, i);
        if (letter.length != 0) {
            ++tally.letters;
            tally.latin += letter.codePoint < 0x250 ? 1U : 0U;
        }
        i += std::max<std::size_t>(letter.length, 1);
    }
    return tally;
}

bool readsBelowChance(const Candidate& best, std::size_t letters)
{
    return best.score / static_cast<double>(letters) < -std::log(26.0) - noLanguageMargin;
}

} // namespace

bool readsAsNoLanguage(std::string_view text, const Candidate& best)
{
    const std::array<std::uint64_t, 26> counts = letterCounts(text);
    if (std::accumulate(counts.begin(), counts.end(), std::uint64_t{0}) < readingJudgedLetters) {
        return false;
    }
    // Letters of other alphabets are spelled too, and so count as letters.
    return readsBelowChance(best, tallyLetters(text).letters);
}

bool namesLanguage(std::string_view text, const Candidate& best)
{
    const std::array<std::uint64_t, 26> counts = letterCounts(text);
    const LetterTally tally = tallyLetters(text);
    return std::accumulate(counts.begin(), counts.end(), std::uint64_t{0}) != 0 &&
           2 * tally.latin > tally.letters && !readsBelowChance(best, tally.letters);
}

bool hasLetters(std::string_view text)
{
    return std::any_of(text.begin(), text.end(),
                       [](char byte) { return detail::letterIndex(byte) >= 0; });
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
