#include "ranking.h"

#include "calibration.h"
#include "language_model.h"
#include "letters.h"
#include "model_internals.h"
#include "scoring.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <utility>

namespace caesar::analysis {

const detail::ModelParts& detail::partsOf(const LanguageModel& model)
{
    return *model.parts_;
}

detail::ShiftScores detail::plainShiftPriors()
{
    ShiftScores priors{};
    priors[0] = std::log(plainShiftOdds);
    return priors;
}

namespace {

bool hasOtherLetters(std::string_view text)
{
    return std::any_of(text.begin(), text.end(),
                       [](char byte) { return static_cast<unsigned char>(byte) >= 0xC0; });
}

// Calls onLetter(its code point, folded) for each Latin letter beyond a-z
// (U+00C0..U+024F): no built-in language is written in Greek or Cyrillic,
// so their letters are names or quotations, which say nothing of the
// language around them.
template <typename OnLetter>
void forEachOtherLetter(std::string_view text, OnLetter onLetter)
{
    detail::forEachLetter(text, [&](detail::Letter letter, std::size_t) {
        if (letter.codePoint >= 0xC0 && letter.codePoint < 0x250) {
            onLetter(detail::foldedLetter(letter.codePoint));
        }
        return true;
    });
}

} // namespace

bool detail::hasFlagForm(std::string_view text)
{
    for (std::size_t open = text.find('{'); open != std::string_view::npos;
         open = text.find('{', open + 1)) {
        if (open == 0 || letterIndex(text[open - 1]) < 0) {
            continue;
        }
        const std::size_t close = text.find_first_of("{} \t\n\v\f\r", open + 1);
        if (close != std::string_view::npos && text[close] == '}' &&
            hasLetters(text.substr(open + 1, close - open - 1))) {
            return true;
        }
    }
    return false;
}

std::vector<double>
detail::weighedByWhatNoShiftMoves(std::string_view text,
                                  const std::vector<const LanguageModel*>& models,
                                  std::vector<double> logPriors)
{
    const bool otherLetters = hasOtherLetters(text);
    const bool flag = hasFlagForm(text);
    if (!otherLetters && !flag) {
        return logPriors;
    }
    if (otherLetters) {
        forEachOtherLetter(text, [&](std::uint32_t letter) {
            for (std::size_t model = 0; model < models.size(); ++model) {
                logPriors[model] += partsOf(*models[model]).otherLetterLogShare(letter);
            }
        });
    }
    if (flag) {
        for (std::size_t model = 0; model < models.size(); ++model) {
            logPriors[model] += wordLogProbability(partsOf(*models[model]), "ctf", true);
        }
    }
    const double best = *std::max_element(logPriors.begin(), logPriors.end());
    double total = 0;
    for (double prior : logPriors) {
        total += std::exp(prior - best);
    }
    const double logTotal = best + std::log(total);
    for (double& prior : logPriors) {
        prior -= logTotal;
    }
    return logPriors;
}

double detail::plainLogOddsOfOtherLetters(std::string_view text, const LanguageModel& model)
{
    if (!hasOtherLetters(text) || !hasLetters(text)) {
        return 0;
    }
    const ModelParts& parts = partsOf(model);
    double odds = 0;
    forEachOtherLetter(text, [&](std::uint32_t letter) {
        const double logShare =
            parts.otherLettersLogShareOfAll() + parts.otherLetterLogShare(letter);
        odds += std::max(0.0, std::log(otherLetterShareWhereUsed) - logShare);
    });
    return std::min(odds, std::log(mostPlainOddsOfOtherLetters));
}

namespace {

// A text without ASCII letters reads the same in every shift: there is
// nothing to choose, and no shift is likelier than another. Under one
// model, its letters beyond a-z may make it likelier plain.
detail::ShiftScores shiftPriorsOf(std::string_view text,
                                  const std::vector<const LanguageModel*>& models)
{
    if (!hasLetters(text)) {
        return {};
    }
    detail::ShiftScores priors = detail::plainShiftPriors();
    if (models.size() == 1) {
        priors[0] += detail::plainLogOddsOfOtherLetters(text, *models.front());
    }
    return priors;
}

} // namespace

namespace {

constexpr double notRead = std::numeric_limits<double>::quiet_NaN();

// How far a (model, shift) has been read. Each reading is a lower bound of
// the next, so that one left behind can be passed over by how it read so
// far.
enum class Reading {
    letters,   // its letters alone: it scores the floor of its spelling
    spelling,  // its words by their spelling, each as a word the model does not know
    asDivided, // its words as the text divides them
    full,      // in full, as readingScores reads it
};

// The scores of a text deciphered with each shift under each model, read in
// steps, each (model, shift) only as far as it may still matter. What is
// read is kept in the text's readings, and what they hold already is not
// read again.
class PrunedReading {
public:
    PrunedReading(detail::TextReadings& readings, const std::vector<double>& logModelPriors,
                  const detail::ShiftScores& logShiftPriors)
        : readings_(readings), logModelPriors_(logModelPriors), logShiftPriors_(logShiftPriors),
          scores_(readings.models.size()), stages_(readings.models.size())
    {
    }

    // Which (model, shift) are read by their spelling, from their letters:
    // with several models, the shifts whose letters fit some language about
    // as well as the best shift's are read in every language, and the rest
    // only in the language they fit best, enough to tell whether its words
    // lift it. Letters alone tell neither the shift nor the language of a
    // text rich in z, q and j: English "the jazz quiz" reads far better
    // letter by letter as Polish, and badly in its own shift.
    void chooseSpellings();
    // Those chosen score their spelling, the rest the floor below it.
    void readSpellings();
    // Reads each (model, shift) read by its spelling but not yet as far as
    // `to` that comes within the margin of the best of them, each weighed
    // with its model's `bias` added.
    void readFurther(Reading to, double margin, const std::vector<double>& bias);
    // Reads in full the (model, shift) that the ranking puts first, which
    // divides the scores by `temperature` before it adds the shift's prior.
    void readFirstInFull(double temperature);

    std::vector<detail::ShiftScores> scores() && { return std::move(scores_); }

private:
    std::size_t modelCount() const { return readings_.models.size(); }
    // A score weighed by the priors, as the ranking weighs it.
    double weighted(std::size_t model, std::size_t shift) const
    {
        return scores_[model][shift] + logModelPriors_[model] + logShiftPriors_[shift];
    }
    // Whether it was read by its spelling at least, but not yet as far as
    // `to`.
    bool readShortOf(std::size_t model, std::size_t shift, Reading to) const
    {
        return stages_[model][shift] != Reading::letters && stages_[model][shift] < to;
    }
    // The reading `to` of a (model, shift), read now unless it was before.
    double reading(Reading to, std::size_t model, std::size_t shift);
    double floor(std::size_t model);

    detail::TextReadings& readings_;
    const std::vector<double>& logModelPriors_;
    const detail::ShiftScores& logShiftPriors_;
    std::vector<detail::ShiftScores> scores_;
    std::vector<std::array<Reading, 26>> stages_;
};

double PrunedReading::reading(Reading to, std::size_t model, std::size_t shift)
{
    detail::TextReadings::Read& read = readings_.read[model];
    double& kept = to == Reading::spelling    ? read.spelling[shift]
                   : to == Reading::asDivided ? read.asDivided[shift]
                                              : read.full[shift];
    if (std::isnan(kept)) {
        const detail::ModelParts& parts = detail::partsOf(*readings_.models[model]);
        const int moved = static_cast<int>(shift);
        kept = to == Reading::spelling    ? readings_.shifted.spellingBound(parts, moved)
               : to == Reading::asDivided ? readings_.shifted.asDividedBound(parts, moved)
                                          : readings_.shifted.readingScore(parts, moved);
    }
    return kept;
}

double PrunedReading::floor(std::size_t model)
{
    // No probability a spelling gives is as small as the least normal
    // double: every trigram's is a mixture with the smoothed letters'.
    // With one model nothing is left at its letters.
    double& kept = readings_.floors[model];
    if (std::isnan(kept)) {
        kept = modelCount() == 1
                   ? 0.0
                   : readings_.shifted.floorBound(detail::partsOf(*readings_.models[model]),
                                                  std::log(std::numeric_limits<double>::min()));
    }
    return kept;
}

void PrunedReading::chooseSpellings()
{
    if (modelCount() > 1) {
        scores_ = readings_.letters;
    }
    // The model each shift's letters fit best (the first of equals).
    std::array<std::size_t, 26> bestModel{};
    for (std::size_t shift = 0; shift < 26; ++shift) {
        for (std::size_t model = 1; model < modelCount(); ++model) {
            if (weighted(model, shift) > weighted(bestModel[shift], shift)) {
                bestModel[shift] = model;
            }
        }
    }
    const auto bestOf = [&](std::size_t shift) { return weighted(bestModel[shift], shift); };
    double bestOfAll = -std::numeric_limits<double>::infinity();
    for (std::size_t shift = 0; shift < 26; ++shift) {
        bestOfAll = std::max(bestOfAll, bestOf(shift));
    }
    const double letterMargin = detail::letterMargin;
    const double shiftMargin =
        letterMargin + detail::lettersShiftMargin * static_cast<double>(readings_.asciiLetters);
    for (std::size_t shift = 0; shift < 26; ++shift) {
        const bool near = bestOf(shift) >= bestOfAll - letterMargin;
        const bool kept = bestOf(shift) >= bestOfAll - shiftMargin;
        for (std::size_t model = 0; model < modelCount(); ++model) {
            const bool read = near || (kept && model == bestModel[shift]);
            stages_[model][shift] = read ? Reading::spelling : Reading::letters;
        }
    }
}

void PrunedReading::readSpellings()
{
    for (std::size_t model = 0; model < modelCount(); ++model) {
        for (std::size_t shift = 0; shift < 26; ++shift) {
            scores_[model][shift] = stages_[model][shift] == Reading::spelling
                                        ? reading(Reading::spelling, model, shift)
                                        : floor(model);
        }
    }
}

void PrunedReading::readFurther(Reading to, double margin, const std::vector<double>& bias)
{
    double best = -std::numeric_limits<double>::infinity();
    for (std::size_t model = 0; model < modelCount(); ++model) {
        for (std::size_t shift = 0; shift < 26; ++shift) {
            if (readShortOf(model, shift, to)) {
                best = std::max(best, weighted(model, shift) + bias[model]);
            }
        }
    }
    for (std::size_t model = 0; model < modelCount(); ++model) {
        for (std::size_t shift = 0; shift < 26; ++shift) {
            if (readShortOf(model, shift, to) &&
                weighted(model, shift) + bias[model] >= best - margin) {
                scores_[model][shift] = reading(to, model, shift);
                stages_[model][shift] = to;
            }
        }
    }
}

void PrunedReading::readFirstInFull(double temperature)
{
    double best = -std::numeric_limits<double>::infinity();
    std::size_t firstModel = 0;
    std::size_t firstShift = 0;
    for (std::size_t model = 0; model < modelCount(); ++model) {
        for (std::size_t shift = 0; shift < 26; ++shift) {
            const double ranked = (scores_[model][shift] + logModelPriors_[model]) / temperature +
                                  logShiftPriors_[shift];
            if (stages_[model][shift] != Reading::letters && ranked > best) {
                best = ranked;
                firstModel = model;
                firstShift = shift;
            }
        }
    }
    if (readShortOf(firstModel, firstShift, Reading::full)) {
        scores_[firstModel][firstShift] = reading(Reading::full, firstModel, firstShift);
        stages_[firstModel][firstShift] = Reading::full;
    }
}

} // namespace

detail::TextReadings::TextReadings(std::string_view readText, TextEnd end,
                                   const std::vector<const LanguageModel*>& readModels)
    : text(readText), models(readModels), shifted(readText, end),
      floors(readModels.size(), notRead), read(readModels.size())
{
    for (Read& each : read) {
        each.spelling.fill(notRead);
        each.asDivided.fill(notRead);
        each.full.fill(notRead);
    }
    unknownCharge.resize(models.size());
    for (std::size_t model = 0; model < models.size(); ++model) {
        unknownCharge[model] =
            -shifted.wordCount() * std::log(partsOf(*models[model]).unknownWeight);
    }
    const std::array<std::uint64_t, 26> counts = letterCounts(text);
    asciiLetters = std::accumulate(counts.begin(), counts.end(), std::uint64_t{0});
    shiftTemperature = detail::shiftTemperature(text, models.size());
    languageTemperature = detail::languageTemperature(text);
    shortTextDoubt = detail::shortTextDoubt(text, models.size());
    if (models.size() == 1) {
        return;
    }
    // With several models, every shift is first read by its letters one by
    // one, from their counts, in each.
    letters.resize(models.size());
    for (std::size_t model = 0; model < models.size(); ++model) {
        const std::array<double, 52>& logFrequencies = partsOf(*models[model]).letterLogFrequencies;
        ShiftScores& sums = letters[model];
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

std::vector<detail::ShiftScores> detail::prunedScores(TextReadings& readings,
                                                      const std::vector<double>& logModelPriors,
                                                      const ShiftScores& logShiftPriors)
{
    PrunedReading reading(readings, logModelPriors, logShiftPriors);
    reading.chooseSpellings();
    reading.readSpellings();

    // The spelling bound charges every word as unknown, which costs a model
    // that knows many words (a small unknown weight) more than one that
    // knows few; the words it knows pay that back. So the spellings are
    // compared without that charge.
    const std::size_t models = readings.models.size();
    const bool prose = readings.shifted.anyDivisionWeight() <= proseAnyDivisionWeight;
    // The few words of a short text may each be known though spelled as
    // no word is (ctf, brb, omg), which lifts them further above their
    // spelling than any margin allows: each is read with its words.
    const bool fewLetters = readings.asciiLetters <= wordReadLetters;
    reading.readFurther(Reading::asDivided,
                        fewLetters ? std::numeric_limits<double>::infinity()
                        : prose    ? proseSpellingMargin
                                   : unspacedSpellingMargin,
                        readings.unknownCharge);
    // Whatever was read last, the best is read in full: every reading is a
    // bound below the full one.
    reading.readFurther(Reading::full, prose ? proseReadingMargin : unspacedReadingMargin,
                        std::vector<double>(models, 0.0));
    // The margins are in nats of score, but the ranking weighs a score less
    // than its prior where the temperature is above 1: a strong prior (shift
    // 0, with letters beyond a-z that the language seldom has) may put first
    // a shift that fell outside them. Reading it in full only lifts it.
    reading.readFirstInFull(readings.shiftTemperature);
    return std::move(reading).scores();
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
        candidates.push_back({shift, scores[index], expOrZero(weighed(index) - best)});
        total += candidates.back().probability;
    }
    for (Candidate& candidate : candidates) {
        candidate.probability /= total;
    }
    // Stable, and for 26 without the buffer std::stable_sort would allocate
    // on every line of a file.
    for (std::size_t sorted = 1; sorted < candidates.size(); ++sorted) {
        const Candidate next = candidates[sorted];
        std::size_t at = sorted;
        for (; at > 0 && candidates[at - 1].probability < next.probability; --at) {
            candidates[at] = candidates[at - 1];
        }
        candidates[at] = next;
    }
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
    // (the shifts' priors lower a term by a few nats at most), which keeps
    // it from overflowing; terms too far below it to count underflow to 0,
    // and a sum that has only such terms, or that overflows, is taken
    // relative to its own largest.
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
        // A language's sum adds the shifts' priors in place of its own, so
        // that one whose prior is far below the others' (the letters beyond
        // a-z of a long text) may have terms far above the largest, which
        // overflow; that sum too is taken relative to its own largest.
        if (sum > 0 && std::isfinite(sum)) {
            return top + std::log(sum);
        }
        double largest = minusInfinity;
        for (double term : terms) {
            largest = std::max(largest, term);
        }
        sum = 0;
        for (double term : terms) {
            sum += expOrZero(term - largest);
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
        ranking.languageProbabilities[language] = expOrZero(languageScores[language] - best);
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
    const detail::ShiftScores priors = shiftPriorsOf(text, models);
    detail::TextReadings readings(text, end, models);
    return detail::rankScores(detail::prunedScores(readings, {0.0}, priors).front(),
                              readings.shiftTemperature, priors, readings.shortTextDoubt);
}

LanguageRanking rankShifts(std::string_view text, const std::vector<const LanguageModel*>& models,
                           TextEnd end)
{
    // Every language equally likely beforehand, but for what no shift moves.
    const std::vector<double> priors = detail::weighedByWhatNoShiftMoves(
        text, models,
        std::vector<double>(models.size(), -std::log(static_cast<double>(models.size()))));
    const detail::ShiftScores shiftPriors = shiftPriorsOf(text, models);
    detail::TextReadings readings(text, end, models);
    return detail::rankLanguages(detail::prunedScores(readings, priors, shiftPriors), priors,
                                 shiftPriors, readings.shiftTemperature,
                                 readings.languageTemperature, readings.shortTextDoubt);
}

bool decipheredContains(std::string_view text, int shift, std::string_view crib)
{
    const int back = ((shift % 26) + 26) % 26;
    const auto matches = [back](char cipherByte, char cribByte) {
        const int letter = detail::letterIndex(cipherByte);
        if (letter < 0) {
            return cipherByte == cribByte;
        }
        return detail::movedBack(letter, back) == detail::letterIndex(cribByte);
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
            candidate.probability = detail::expOrZero((candidate.score - best) / temperature);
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

bool readsBelowChance(const Candidate& best, std::size_t letters)
{
    return best.score / static_cast<double>(letters) < -std::log(26.0) - noLanguageMargin;
}

} // namespace

detail::LetterTally detail::tallyLetters(std::string_view text)
{
    LetterTally tally;
    for (char byte : text) {
        tally.ascii += letterIndex(byte) >= 0 ? 1U : 0U;
    }
    forEachLetter(text, [&tally](Letter letter, std::size_t) {
        ++tally.letters;
        tally.latin += letter.codePoint < 0x250 ? 1U : 0U;
        return true;
    });
    return tally;
}

bool detail::readsAsNoLanguage(const LetterTally& tally, const Candidate& best)
{
    // Letters of other alphabets are spelled too, and so count as letters.
    return tally.ascii >= readingJudgedLetters && readsBelowChance(best, tally.letters);
}

bool detail::namesLanguage(const LetterTally& tally, const Candidate& best)
{
    return tally.ascii != 0 && 2 * tally.latin > tally.letters &&
           !readsBelowChance(best, tally.letters);
}

bool readsAsNoLanguage(std::string_view text, const Candidate& best)
{
    return detail::readsAsNoLanguage(detail::tallyLetters(text), best);
}

bool namesLanguage(std::string_view text, const Candidate& best)
{
    return detail::namesLanguage(detail::tallyLetters(text), best);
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
