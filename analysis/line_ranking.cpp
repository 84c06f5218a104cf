// The lines of a file ranked one after another, with what the lines before
// have said about its languages and shifts.
#include "ranking.h"
#include <caesar/analysis.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <utility>

namespace caesar::analysis {

namespace {

// How much of the beliefs each line keeps of the lines before it: a
// line's word counts for about 1 / (1 - fade) lines, so that a file whose
// shifts or language change is followed within some dozens of lines.
constexpr double shiftFade = 0.97;
constexpr double languageFade = 0.99;

// The weight every language has before any line: as much as that many
// lines' worth.
constexpr double languagePseudoLines = 0.5;

// The shares of the lines so far start from the prior of a text on its
// own, worth this many lines: one line that keeps to a shift already makes
// it likelier for the next.
constexpr double shiftPseudoLines = 1.0;

// However much the file has kept to its shifts, each shift keeps this
// share of the prior of a text on its own: a line whose letters clearly
// read in another shift still does.
constexpr double leastOwnPrior = 0.01;

// The log of each mass's share, with `pseudo` added to each.
std::vector<double> logShares(const std::vector<double>& masses, double pseudo)
{
    const double total = std::accumulate(masses.begin(), masses.end(), 0.0) +
                         pseudo * static_cast<double>(masses.size());
    std::vector<double> shares = masses;
    for (double& share : shares) {
        share = std::log((share + pseudo) / total);
    }
    return shares;
}

// The prior of a text on its own, as shares that sum to 1.
std::array<double, 26> ownPrior()
{
    const detail::ShiftScores logs = detail::plainShiftPriors();
    std::array<double, 26> prior{};
    double total = 0;
    for (std::size_t shift = 0; shift < 26; ++shift) {
        prior[shift] = std::exp(logs[shift]);
        total += prior[shift];
    }
    for (double& share : prior) {
        share /= total;
    }
    return prior;
}

// The priors of the lines before, with what the line's letters of other
// alphabets say beforehand, as for a text on its own (see ranking.h).
template <typename Priors>
Priors withOtherLettersOf(std::string_view line, const std::vector<const LanguageModel*>& models,
                          Priors priors)
{
    if (models.size() == 1) {
        priors.shifts[0] += detail::plainLogOddsOfOtherLetters(line, *models.front());
        return priors;
    }
    priors.languages = detail::weighedByOtherLetters(line, models, std::move(priors.languages));
    return priors;
}

} // namespace

LineRanker::LineRanker(std::vector<const LanguageModel*> models)
    : models_(std::move(models)), languageMass_(models_.size(), 0.0)
{
    if (models_.empty()) {
        throw std::invalid_argument("a line ranker needs a model");
    }
}

LanguageRanking LineRanker::rank(std::string_view line, TextEnd end)
{
    // A line without letters reads the same with every shift: it says
    // nothing, and is told nothing, so that it keeps shift 0.
    if (!hasLetters(line)) {
        return rankShifts(line, models_, end);
    }
    detail::TextReadings readings(line, end, models_);
    return rank(readings, priors());
}

LineRanker::Priors LineRanker::priors() const
{
    Priors priors;
    priors.languages = logShares(languageMass_, languagePseudoLines);

    // The next line's shift as the file's shares would have it, and as a
    // text on its own would; weighed by how well each has foretold the
    // lines so far.
    static const std::array<double, 26> own = ownPrior();
    const double lines = std::accumulate(shiftMass_.begin(), shiftMass_.end(), 0.0);
    for (std::size_t shift = 0; shift < 26; ++shift) {
        priors.kept[shift] =
            (shiftMass_[shift] + shiftPseudoLines * own[shift]) / (lines + shiftPseudoLines);
    }
    const double keptWeight = std::min(1 - leastOwnPrior, 1 / (1 + std::exp(-keptShiftsEvidence_)));
    for (std::size_t shift = 0; shift < 26; ++shift) {
        priors.shifts[shift] =
            std::log(keptWeight * priors.kept[shift] + (1 - keptWeight) * own[shift]);
    }
    return priors;
}

LineRanker::ReadAhead LineRanker::readAhead(detail::TextReadings& readings, const Priors& guess)
{
    // The priors change little from one line to the next: what the ranking
    // reads under the true ones is nearly all read under the guess, and
    // mostly its choices go the same way. Reading more ahead, under wider
    // margins, costs more than the rest costs later.
    ReadAhead ahead{withOtherLettersOf(readings.text, readings.models, guess), {}, {}};
    auto choices = std::make_shared<detail::ReadingChoices>();
    ahead.scores =
        detail::prunedScores(readings, ahead.priors.languages, ahead.priors.shifts, choices.get());
    ahead.choices = std::move(choices);
    return ahead;
}

LanguageRanking LineRanker::rank(detail::TextReadings& readings, const Priors& filePriors,
                                 const ReadAhead* readAhead)
{
    const Priors priors = withOtherLettersOf(readings.text, models_, filePriors);
    const std::vector<double>& languagePriors = priors.languages;
    const std::array<double, 26>& shiftPriors = priors.shifts;
    const std::array<double, 26>& kept = priors.kept;
    static const std::array<double, 26> own = ownPrior();

    const bool readAlike =
        readAhead != nullptr &&
        detail::sameChoices(*readAhead->choices, readings, readAhead->priors.languages,
                            readAhead->priors.shifts, languagePriors, shiftPriors);
    std::vector<detail::ShiftScores> readNow;
    if (!readAlike) {
        readNow = detail::prunedScores(readings, languagePriors, shiftPriors);
    }
    LanguageRanking ranking = detail::rankLanguages(
        readAlike ? readAhead->scores : readNow, languagePriors, shiftPriors,
        readings.shiftTemperature, readings.languageTemperature, readings.shortTextDoubt);

    for (std::size_t language = 0; language < models_.size(); ++language) {
        languageMass_[language] =
            languageMass_[language] * languageFade + ranking.languageProbabilities[language];
    }
    // What the line's own letters say of each shift is its probability over
    // its prior; how well the shares and the prior of a text on its own
    // foretold it, their means under that.
    std::array<double, 26> ownEvidence{};
    double top = -std::numeric_limits<double>::infinity();
    for (const Candidate& candidate : ranking.candidates) {
        const auto shift = static_cast<std::size_t>(candidate.shift);
        ownEvidence[shift] = std::log(candidate.probability) - shiftPriors[shift];
        top = std::max(top, ownEvidence[shift]);
    }
    double byKept = 0;
    double byOwn = 0;
    for (std::size_t shift = 0; shift < 26; ++shift) {
        const double weight = detail::expOrZero(ownEvidence[shift] - top);
        byKept += weight * kept[shift];
        byOwn += weight * own[shift];
    }
    keptShiftsEvidence_ = keptShiftsEvidence_ * shiftFade + std::log(byKept / byOwn);
    for (double& mass : shiftMass_) {
        mass *= shiftFade;
    }
    for (const Candidate& candidate : ranking.candidates) {
        shiftMass_[static_cast<std::size_t>(candidate.shift)] += candidate.probability;
    }
    return ranking;
}

} // namespace caesar::analysis
