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
    const double logTotal = logSumExp(logPriors);
    for (double& prior : logPriors) {
        prior -= logTotal;
    }
    return logPriors;
}

std::vector<double> detail::languagePriorsOf(std::string_view text,
                                             const std::vector<const LanguageModel*>& models)
{
    return weighedByWhatNoShiftMoves(
        text, models,
        std::vector<double>(models.size(), -std::log(static_cast<double>(models.size()))));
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

// Notes a choice at `shift` made by the sign of `by` (read where it is not
// below 0).
void noteChoice(detail::ReadingChoices& choices, detail::ReadingChoices::Group& group,
                std::size_t shift, double by)
{
    if (std::isnan(by)) {
        choices.unsure = true;
        return;
    }
    double& least = by >= 0 ? group.above[shift] : group.below[shift];
    least = std::min(least, std::abs(by));
}

// Notes the best of a set, `valueOf` each shift's value in it (at most the
// best; -infinity where none), as what the group's choices compare with.
template <typename ValueOf>
void noteBest(detail::ReadingChoices::Group& group, double best, ValueOf valueOf)
{
    for (std::size_t shift = 0; shift < 26; ++shift) {
        const double value = valueOf(shift);
        if (value == best) {
            group.bestShift = shift;
        }
        if (value >= best - detail::nearBestWindow) {
            group.nearBest |= std::uint32_t{1} << shift;
        }
    }
}

// Which (model, shift) are read by their spelling, from their letters, a
// bit for each shift of each model: with several models, the shifts whose
// letters fit some language about as well as the best shift's are read in
// every language, and the rest only in the language they fit best, enough
// to tell whether its words lift it. Letters alone tell neither the shift
// nor the language of a text rich in z, q and j: English "the jazz quiz"
// reads far better letter by letter as Polish, and badly in its own shift.
std::vector<std::uint32_t> spellingsRead(const detail::TextReadings& readings,
                                         const std::vector<double>& logModelPriors,
                                         const detail::ShiftScores& logShiftPriors,
                                         detail::ReadingChoices* choices = nullptr)
{
    const std::size_t models = readings.models.size();
    // A score weighed by the priors, as the ranking weighs it; with one
    // model, the priors alone.
    const auto weighted = [&](std::size_t model, std::size_t shift) {
        const double letters = models > 1 ? readings.letters[model][shift] : 0.0;
        return letters + logModelPriors[model] + logShiftPriors[shift];
    };
    // The model each shift's letters fit best (the first of equals), and
    // how well.
    std::array<std::size_t, 26> bestModel{};
    detail::ShiftScores bestWeighted{};
    for (std::size_t shift = 0; shift < 26; ++shift) {
        bestWeighted[shift] = weighted(0, shift);
        for (std::size_t model = 1; model < models; ++model) {
            const double fit = weighted(model, shift);
            if (fit > bestWeighted[shift]) {
                bestModel[shift] = model;
                bestWeighted[shift] = fit;
            }
        }
    }
    const auto bestOf = [&](std::size_t shift) { return bestWeighted[shift]; };
    double bestOfAll = -std::numeric_limits<double>::infinity();
    for (std::size_t shift = 0; shift < 26; ++shift) {
        bestOfAll = std::max(bestOfAll, bestOf(shift));
    }
    const double letterMargin = detail::letterMargin;
    const double shiftMargin =
        letterMargin + detail::lettersShiftMargin * static_cast<double>(readings.asciiLetters);
    std::vector<std::uint32_t> read(models);
    for (std::size_t shift = 0; shift < 26; ++shift) {
        const bool near = bestOf(shift) >= bestOfAll - letterMargin;
        const bool kept = bestOf(shift) >= bestOfAll - shiftMargin;
        for (std::size_t model = 0; model < models; ++model) {
            if (near || (kept && model == bestModel[shift])) {
                read[model] |= std::uint32_t{1} << shift;
            }
        }
        if (choices == nullptr) {
            continue;
        }
        using Choices = detail::ReadingChoices;
        noteChoice(*choices, choices->groups[Choices::kept], shift,
                   bestOf(shift) - (bestOfAll - shiftMargin));
        if (models == 1) {
            continue; // near or only kept, its one model is read
        }
        noteChoice(*choices, choices->groups[Choices::near], shift,
                   bestOf(shift) - (bestOfAll - letterMargin));
        if (kept && !near) {
            double next = -std::numeric_limits<double>::infinity();
            for (std::size_t model = 0; model < models; ++model) {
                if (model != bestModel[shift]) {
                    next = std::max(next, weighted(model, shift));
                }
            }
            const double by = bestOf(shift) - next;
            choices->unsure = choices->unsure || std::isnan(by);
            choices->betweenModels = std::min(choices->betweenModels, by);
        }
    }
    if (choices != nullptr) {
        for (const std::size_t group :
             {detail::ReadingChoices::kept, detail::ReadingChoices::near}) {
            noteBest(choices->groups[group], bestOfAll, bestOf);
        }
    }
    return read;
}

// The scores of a text deciphered with each shift under each model, read in
// steps, each (model, shift) only as far as it may still matter. What is
// read is kept in the text's readings, and what they hold already is not
// read again.
class PrunedReading {
public:
    PrunedReading(detail::TextReadings& readings, const std::vector<double>& logModelPriors,
                  const detail::ShiftScores& logShiftPriors, detail::ReadingChoices* choices)
        : readings_(readings), logModelPriors_(logModelPriors), logShiftPriors_(logShiftPriors),
          scores_(readings.models.size()), stages_(readings.models.size()), choices_(choices)
    {
    }

    // Which (model, shift) are read by their spelling (spellingsRead).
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
    detail::ReadingChoices* choices_; // null where the choices are not watched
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
    const std::vector<std::uint32_t> read =
        spellingsRead(readings_, logModelPriors_, logShiftPriors_, choices_);
    for (std::size_t model = 0; model < modelCount(); ++model) {
        for (std::size_t shift = 0; shift < 26; ++shift) {
            stages_[model][shift] =
                (read[model] >> shift & 1U) != 0 ? Reading::spelling : Reading::letters;
        }
    }
    if (choices_ != nullptr) {
        choices_->spellingsRead = read;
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
    // The best of those, and of those of each shift, which the choices
    // watched compare with.
    double best = -std::numeric_limits<double>::infinity();
    detail::ShiftScores shiftBest;
    shiftBest.fill(best);
    for (std::size_t model = 0; model < modelCount(); ++model) {
        for (std::size_t shift = 0; shift < 26; ++shift) {
            if (readShortOf(model, shift, to)) {
                const double value = weighted(model, shift) + bias[model];
                best = std::max(best, value);
                shiftBest[shift] = std::max(shiftBest[shift], value);
            }
        }
    }
    if (choices_ != nullptr) {
        detail::ReadingChoices::Group& group =
            choices_->groups[to == Reading::asDivided ? detail::ReadingChoices::asDivided
                                                      : detail::ReadingChoices::full];
        noteBest(group, best, [&](std::size_t shift) { return shiftBest[shift]; });
        for (std::size_t model = 0; model < modelCount(); ++model) {
            for (std::size_t shift = 0; shift < 26; ++shift) {
                if (readShortOf(model, shift, to)) {
                    noteChoice(*choices_, group, shift,
                               weighted(model, shift) + bias[model] - (best - margin));
                }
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
    const auto ranked = [&](std::size_t model, std::size_t shift) {
        return (scores_[model][shift] + logModelPriors_[model]) / temperature +
               logShiftPriors_[shift];
    };
    double best = -std::numeric_limits<double>::infinity();
    std::size_t firstModel = 0;
    std::size_t firstShift = 0;
    for (std::size_t model = 0; model < modelCount(); ++model) {
        for (std::size_t shift = 0; shift < 26; ++shift) {
            if (stages_[model][shift] != Reading::letters && ranked(model, shift) > best) {
                best = ranked(model, shift);
                firstModel = model;
                firstShift = shift;
            }
        }
    }
    if (choices_ != nullptr) {
        // A rival put first changes what is read unless both are read in
        // full already.
        choices_->firstModel = firstModel;
        choices_->firstShift = firstShift;
        choices_->temperature = temperature;
        const bool firstInFull = !readShortOf(firstModel, firstShift, Reading::full);
        // Far within the rounding that sameChoices allows, and without a
        // division for each.
        const double inverse = 1 / temperature;
        for (std::size_t model = 0; model < modelCount(); ++model) {
            for (std::size_t shift = 0; shift < 26; ++shift) {
                const bool rival = (model != firstModel || shift != firstShift) &&
                                   stages_[model][shift] != Reading::letters &&
                                   (!firstInFull || readShortOf(model, shift, Reading::full));
                if (rival) {
                    const double by =
                        best - ((scores_[model][shift] + logModelPriors_[model]) * inverse +
                                logShiftPriors_[shift]);
                    choices_->unsure = choices_->unsure || std::isnan(by);
                    choices_->firstAbove[shift] = std::min(choices_->firstAbove[shift], by);
                }
            }
        }
    }
    if (readShortOf(firstModel, firstShift, Reading::full)) {
        scores_[firstModel][firstShift] = reading(Reading::full, firstModel, firstShift);
        stages_[firstModel][firstShift] = Reading::full;
    }
}

} // namespace

namespace {

// The log-likelihood of the text as it stands in the languages of
// `plainModels` together, as otherLanguagesPlainWeight reads it: each
// language weighed beforehand by what no shift moves, as a ranking in all of
// them weighs them.
double plainElsewhereOf(detail::TextReadings& readings,
                        const std::vector<const LanguageModel*>& plainModels)
{
    std::vector<const detail::ModelParts*> parts;
    parts.reserve(plainModels.size());
    for (const LanguageModel* plain : plainModels) {
        parts.push_back(&detail::partsOf(*plain));
    }
    const detail::ShiftedText::WhereKnown read =
        readings.shifted.asDividedWhereKnown(detail::partsOf(*readings.models.front()), parts);
    // The model's own, which its ranking reads first of shift 0.
    readings.read.front().asDivided[0] = read.own;
    std::vector<double> weighed = detail::languagePriorsOf(readings.text, plainModels);
    for (std::size_t plain = 0; plain < plainModels.size(); ++plain) {
        weighed[plain] += read.others[plain];
    }
    return std::log(detail::otherLanguagesPlainWeight) + detail::logSumExp(weighed);
}

} // namespace

detail::TextReadings::TextReadings(std::string_view readText, TextEnd end,
                                   const std::vector<const LanguageModel*>& readModels,
                                   const std::vector<const LanguageModel*>& plainModels)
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
        if (!plainModels.empty() && readsInPlainModels(asciiLetters)) {
            plainElsewhere = plainElsewhereOf(*this, plainModels);
        }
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
                                                      const ShiftScores& logShiftPriors,
                                                      ReadingChoices* choices)
{
    PrunedReading reading(readings, logModelPriors, logShiftPriors, choices);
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
    std::vector<ShiftScores> scores = std::move(reading).scores();
    if (!std::isnan(readings.plainElsewhere)) {
        // After the shifts are read in the model's language alone, so that
        // what it reads of them, and so every other shift's score, is as
        // without the others.
        ShiftScores& own = scores.front();
        own[0] = std::max(own[0], readings.plainElsewhere);
    }
    return scores;
}

bool detail::sameChoices(const ReadingChoices& choices, const TextReadings& readings,
                         const std::vector<double>& fromModels, const ShiftScores& fromShifts,
                         const std::vector<double>& toModels, const ShiftScores& toShifts)
{
    if (choices.unsure) {
        return false;
    }
    // How far each prior moves; a weighed score moves by its model's and its
    // shift's. The rounding of a score plus its priors, and of the
    // differences compared, is some ulps of scores of at most millions of
    // nats.
    constexpr double rounding = 1e-6;
    constexpr double infinity = std::numeric_limits<double>::infinity();
    std::vector<double> modelMoves(fromModels.size());
    double leastModel = infinity;
    double mostModel = -infinity;
    for (std::size_t model = 0; model < fromModels.size(); ++model) {
        modelMoves[model] = toModels[model] - fromModels[model];
        leastModel = std::min(leastModel, modelMoves[model]);
        mostModel = std::max(mostModel, modelMoves[model]);
    }
    ShiftScores shiftMoves{};
    double leastShift = infinity;
    double mostShift = -infinity;
    for (std::size_t shift = 0; shift < 26; ++shift) {
        shiftMoves[shift] = toShifts[shift] - fromShifts[shift];
        leastShift = std::min(leastShift, shiftMoves[shift]);
        mostShift = std::max(mostShift, shiftMoves[shift]);
    }
    const auto finite = [](const auto& moves) {
        return std::all_of(moves.begin(), moves.end(),
                           [](double move) { return std::isfinite(move); });
    };
    if (!finite(modelMoves) || !finite(shiftMoves)) {
        return false;
    }
    // Beyond the window, a value far below the best of its set might
    // overtake it.
    const double spread = (mostShift - leastShift) + (mostModel - leastModel);
    if (!(spread + rounding < nearBestWindow)) {
        return false;
    }
    const auto stays = [&](const ReadingChoices::Group& group) {
        // The best of the set moves at least as its own value and at most
        // as the most of those near it.
        const double bestLeast = shiftMoves[group.bestShift] + leastModel;
        double bestMost = -infinity;
        for (std::size_t shift = 0; shift < 26; ++shift) {
            if ((group.nearBest >> shift & 1U) != 0) {
                bestMost = std::max(bestMost, shiftMoves[shift]);
            }
        }
        bestMost += mostModel;
        for (std::size_t shift = 0; shift < 26; ++shift) {
            const bool staysAbove =
                group.above[shift] + shiftMoves[shift] + leastModel - bestMost > rounding;
            const bool staysBelow =
                group.below[shift] - shiftMoves[shift] - mostModel + bestLeast > rounding;
            if (!staysAbove || !staysBelow) {
                return false;
            }
        }
        return true;
    };
    // Where the choices of spellings, which compare the letters of any two
    // shifts, come too near going otherwise, they are made again.
    const bool spellingsStay = choices.betweenModels > mostModel - leastModel + rounding &&
                               stays(choices.groups[ReadingChoices::kept]) &&
                               stays(choices.groups[ReadingChoices::near]);
    if (!spellingsStay && spellingsRead(readings, toModels, toShifts) != choices.spellingsRead) {
        return false;
    }
    if (!stays(choices.groups[ReadingChoices::asDivided]) ||
        !stays(choices.groups[ReadingChoices::full])) {
        return false;
    }
    const double temperature = choices.temperature;
    const double firstMove =
        modelMoves[choices.firstModel] / temperature + shiftMoves[choices.firstShift];
    for (std::size_t shift = 0; shift < 26; ++shift) {
        const double rivalMost = shiftMoves[shift] + mostModel / temperature;
        if (!(choices.firstAbove[shift] + firstMove - rivalMost > rounding)) {
            return false;
        }
    }
    return true;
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
        // Rounding keeps the order, so the largest sum is that of the
        // largest score; two chains of comparisons run at once.
        const ShiftScores& scored = scores[language];
        double even = scored[0];
        double odd = scored[1];
        for (std::size_t shift = 2; shift < 26; shift += 2) {
            even = std::max(even, scored[shift]);
            odd = std::max(odd, scored[shift + 1]);
        }
        top = std::max(top, std::max(even, odd) + logModelPriors[language]);
    }
    // A term this far below the largest adds less than a double's rounding
    // to a sum that holds it, and exp of one further down underflows, and
    // slowly.
    constexpr double negligible = -50;
    const auto logSum = [top](const auto& terms) {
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
        return logSumExp(terms);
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

std::vector<Candidate> detail::rankShifts(TextReadings& readings)
{
    const ShiftScores priors = shiftPriorsOf(readings.text, readings.models);
    return rankScores(prunedScores(readings, {0.0}, priors).front(), readings.shiftTemperature,
                      priors, readings.shortTextDoubt);
}

LanguageRanking detail::rankLanguages(const TextReadings& readings,
                                      const std::vector<ShiftScores>& scores,
                                      const std::vector<double>& logModelPriors,
                                      const ShiftScores& logShiftPriors)
{
    return rankLanguages(scores, logModelPriors, logShiftPriors, readings.shiftTemperature,
                         readings.languageTemperature, readings.shortTextDoubt);
}

std::vector<Candidate> rankShifts(std::string_view text, const LanguageModel& model, TextEnd end)
{
    detail::TextReadings readings(text, end, {&model});
    return detail::rankShifts(readings);
}

LanguageRanking rankShifts(std::string_view text, const std::vector<const LanguageModel*>& models,
                           TextEnd end)
{
    const std::vector<double> priors = detail::languagePriorsOf(text, models);
    const detail::ShiftScores shiftPriors = shiftPriorsOf(text, models);
    detail::TextReadings readings(text, end, models);
    return detail::rankLanguages(readings, detail::prunedScores(readings, priors, shiftPriors),
                                 priors, shiftPriors);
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
