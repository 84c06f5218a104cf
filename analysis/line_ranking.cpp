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
// alphabets and its form say beforehand, as for a text on its own (see
// ranking.h).
template <typename Priors>
Priors withOtherLettersOf(std::string_view line, const std::vector<const LanguageModel*>& models,
                          Priors priors)
{
    if (models.size() == 1) {
        priors.shifts[0] += detail::plainLogOddsOfOtherLetters(line, *models.front());
        return priors;
    }
    priors.languages = detail::weighedByWhatNoShiftMoves(line, models, std::move(priors.languages));
    return priors;
}

} // namespace

LineRanker::LineRanker(std::vector<const LanguageModel*> models,
                       std::vector<const LanguageModel*> plainModels)
    : models_(std::move(models)), plainModels_(std::move(plainModels))
{
    if (models_.empty()) {
        throw std::invalid_argument("a line ranker needs a model");
    }
    beliefs_.languageMass.assign(models_.size(), 0.0);
}

LanguageRanking LineRanker::rank(std::string_view line, TextEnd end)
{
    // A line without letters reads the same with every shift: it says
    // nothing, and is told nothing, so that it keeps shift 0.
    if (!hasLetters(line)) {
        return rankShifts(line, models_, end);
    }
    detail::TextReadings readings(line, end, models_, plainModels_);
    return rank(readings);
}

LineRanker::Priors LineRanker::priorsOf(const Beliefs& beliefs)
{
    Priors priors;
    priors.languages = logShares(beliefs.languageMass, languagePseudoLines);

    // The next line's shift as the file's shares would have it, and as a
    // text on its own would; weighed by how well each has foretold the
    // lines so far.
    static const std::array<double, 26> own = ownPrior();
    const std::array<double, 26>& mass = beliefs.shiftMass;
    const double lines = std::accumulate(mass.begin(), mass.end(), 0.0);
    for (std::size_t shift = 0; shift < 26; ++shift) {
        priors.kept[shift] =
            (mass[shift] + shiftPseudoLines * own[shift]) / (lines + shiftPseudoLines);
    }
    const double keptWeight =
        std::min(1 - leastOwnPrior, 1 / (1 + std::exp(-beliefs.keptShiftsEvidence)));
    for (std::size_t shift = 0; shift < 26; ++shift) {
        priors.shifts[shift] =
            std::log(keptWeight * priors.kept[shift] + (1 - keptWeight) * own[shift]);
    }
    return priors;
}

namespace {

// The beliefs faded and a line's shares and evidence added.
template <typename Beliefs, typename LanguageShare, typename ShiftShare>
void fadeIn(Beliefs& beliefs, LanguageShare languageShare, ShiftShare shiftShare,
            double keptShiftsEvidence)
{
    for (std::size_t language = 0; language < beliefs.languageMass.size(); ++language) {
        beliefs.languageMass[language] =
            beliefs.languageMass[language] * languageFade + languageShare(language);
    }
    beliefs.keptShiftsEvidence = beliefs.keptShiftsEvidence * shiftFade + keptShiftsEvidence;
    for (std::size_t shift = 0; shift < 26; ++shift) {
        beliefs.shiftMass[shift] *= shiftFade;
        beliefs.shiftMass[shift] += shiftShare(shift);
    }
}

} // namespace

void LineRanker::add(Beliefs& beliefs, const Said& said)
{
    fadeIn(
        beliefs, [&](std::size_t language) { return said.languages[language]; },
        [&](std::size_t shift) { return said.shifts[shift]; }, said.keptShiftsEvidence);
}

void LineRanker::add(Beliefs& beliefs, const std::vector<const Guessed*>& lines)
{
    // Each line's word faded by the lines after it, in one pass over the
    // lines rather than over all the beliefs for each.
    const auto lineCount = static_cast<double>(lines.size());
    const double languageFaded = std::pow(languageFade, lineCount);
    const double shiftFaded = std::pow(shiftFade, lineCount);
    for (double& mass : beliefs.languageMass) {
        mass *= languageFaded;
    }
    for (double& mass : beliefs.shiftMass) {
        mass *= shiftFaded;
    }
    beliefs.keptShiftsEvidence *= shiftFaded;
    double languageWeight = 1;
    double shiftWeight = 1;
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        beliefs.languageMass[(*line)->language] += languageWeight;
        beliefs.shiftMass[(*line)->shift] += shiftWeight;
        beliefs.keptShiftsEvidence += shiftWeight * (*line)->keptShiftsEvidence;
        languageWeight *= languageFade;
        shiftWeight *= shiftFade;
    }
}

LineRanker::Said LineRanker::saidBy(const LanguageRanking& ranking, const Priors& priors)
{
    static const std::array<double, 26> own = ownPrior();
    LineRanker::Said said;
    said.languages = ranking.languageProbabilities;
    // What the line's own letters say of each shift is its probability over
    // its prior; how well the shares and the prior of a text on its own
    // foretold it, their means under that.
    std::array<double, 26> ownEvidence{};
    double top = -std::numeric_limits<double>::infinity();
    for (const Candidate& candidate : ranking.candidates) {
        const auto shift = static_cast<std::size_t>(candidate.shift);
        ownEvidence[shift] = std::log(candidate.probability) - priors.shifts[shift];
        top = std::max(top, ownEvidence[shift]);
        said.shifts[shift] = candidate.probability;
    }
    double byKept = 0;
    double byOwn = 0;
    for (std::size_t shift = 0; shift < 26; ++shift) {
        const double weight = detail::expOrZero(ownEvidence[shift] - top);
        byKept += weight * priors.kept[shift];
        byOwn += weight * own[shift];
    }
    said.keptShiftsEvidence = std::log(byKept / byOwn);
    return said;
}

LineRanker::ReadAhead LineRanker::readAhead(detail::TextReadings& readings,
                                            const Priors& filePriors)
{
    ReadAhead ahead;
    ahead.priors = withOtherLettersOf(readings.text, readings.models, filePriors);
    // One model's choices come near going otherwise seldom enough, and its
    // ranking costs little enough beside its reading, that watching them
    // costs its threads more than it saves the ranker.
    std::shared_ptr<detail::ReadingChoices> choices;
    if (readings.models.size() > 1) {
        choices = std::make_shared<detail::ReadingChoices>();
    }
    ahead.scores =
        detail::prunedScores(readings, ahead.priors.languages, ahead.priors.shifts, choices.get());
    ahead.choices = std::move(choices);
    std::size_t bestModel = 0;
    std::size_t bestShift = 0;
    double best = -std::numeric_limits<double>::infinity();
    for (std::size_t model = 0; model < ahead.scores.size(); ++model) {
        for (std::size_t shift = 0; shift < 26; ++shift) {
            const double weighed = ahead.scores[model][shift] + ahead.priors.languages[model] +
                                   ahead.priors.shifts[shift];
            if (weighed > best) {
                best = weighed;
                bestModel = model;
                bestShift = shift;
            }
        }
    }
    static const std::array<double, 26> own = ownPrior();
    ahead.guessed = {bestModel, bestShift, std::log(ahead.priors.kept[bestShift] / own[bestShift])};
    return ahead;
}

LanguageRanking LineRanker::rank(detail::TextReadings& readings, const ReadAhead* readAhead)
{
    const Priors priors = withOtherLettersOf(readings.text, models_, this->priors());
    const bool readAlike =
        readAhead != nullptr && readAhead->choices != nullptr &&
        detail::sameChoices(*readAhead->choices, readings, readAhead->priors.languages,
                            readAhead->priors.shifts, priors.languages, priors.shifts);
    std::vector<detail::ShiftScores> readNow;
    if (!readAlike) {
        readNow = detail::prunedScores(readings, priors.languages, priors.shifts);
    }
    LanguageRanking ranking = detail::rankLanguages(
        readings, readAlike ? readAhead->scores : readNow, priors.languages, priors.shifts);
    add(beliefs_, saidBy(ranking, priors));
    return ranking;
}

} // namespace caesar::analysis
