// The lines of a file ranked one after another, with what the lines before
// have said about its languages and shifts.
#include "analysis.h"
#include "calibration.h"
#include "ranking.h"

#include <cmath>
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

// The weight every shift and every language has before any line: as much as
// that many lines' worth. Enough that the chance repeats of a file whose
// lines each have their own shift weigh little against a line's own letters.
constexpr double shiftPseudoLines = 5.0;
constexpr double languagePseudoLines = 0.5;

// The log of each mass's share, with `pseudo` added to each.
template <typename Masses>
Masses logShares(const Masses& masses, double pseudo)
{
    const double total = std::accumulate(masses.begin(), masses.end(), 0.0) +
                         pseudo * static_cast<double>(masses.size());
    Masses shares = masses;
    for (double& share : shares) {
        share = std::log((share + pseudo) / total);
    }
    return shares;
}

bool hasLetters(std::string_view text)
{
    const std::array<std::uint64_t, 26> counts = letterCounts(text);
    return std::accumulate(counts.begin(), counts.end(), std::uint64_t{0}) != 0;
}

} // namespace

LineRanker::LineRanker(std::vector<const LanguageModel*> models)
    : models_(std::move(models)), languageMass_(models_.size(), 0.0)
{
    if (models_.empty()) {
        throw std::invalid_argument("a line ranker needs a model");
    }
    for (const LanguageModel* model : models_) {
        tables_.push_back(detail::letterTable(*model));
    }
}

// Out of line, where what the tables are is known.
LineRanker::LineRanker(const LineRanker&) = default;
LineRanker& LineRanker::operator=(const LineRanker&) = default;
LineRanker::~LineRanker() = default;

LanguageRanking LineRanker::rank(std::string_view line, TextEnd end)
{
    // A line without letters reads the same with every shift: it says
    // nothing, and is told nothing, so that it keeps shift 0.
    if (!hasLetters(line)) {
        return rankShifts(line, models_, end);
    }
    const std::vector<double> languagePriors = logShares(languageMass_, languagePseudoLines);
    const detail::ShiftScores shiftPriors = logShares(shiftMass_, shiftPseudoLines);
    LanguageRanking ranking = detail::rankLanguages(
        detail::prunedScores(line, models_, languagePriors, shiftPriors, end, &tables_),
        languagePriors, shiftPriors, detail::shiftTemperature(line, models_.size()),
        detail::languageTemperature(line));
    for (std::size_t language = 0; language < models_.size(); ++language) {
        languageMass_[language] =
            languageMass_[language] * languageFade + ranking.languageProbabilities[language];
    }
    for (double& mass : shiftMass_) {
        mass *= shiftFade;
    }
    for (const Candidate& candidate : ranking.candidates) {
        shiftMass_[static_cast<std::size_t>(candidate.shift)] += candidate.probability;
    }
    return ranking;
}

} // namespace caesar::analysis
