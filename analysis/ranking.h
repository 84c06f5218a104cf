// Ranking: the 26 shifts ordered by how probable their scores make them
// (calibrated by calibration.h's temperature), and chi-squared on letter
// counts for comparison.
#ifndef CAESAR_ANALYSIS_RANKING_H
#define CAESAR_ANALYSIS_RANKING_H

#include "analysis.h"

#include <array>
#include <vector>

namespace caesar::analysis::detail {

// The candidates of the log-likelihoods of shifts 0..25: each probability
// exp(score / temperature) over the sum of the 26 (computed relative to the
// best score, so that no exponential underflows to zero for all), most
// probable first, equal probabilities in ascending shift order.
std::vector<Candidate> rankScores(const std::array<double, 26>& scores, double temperature);

} // namespace caesar::analysis::detail

#endif
