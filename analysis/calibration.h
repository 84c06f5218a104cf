// Calibration: how far a text's scores are to be trusted when they become
// probabilities.
#ifndef CAESAR_ANALYSIS_CALIBRATION_H
#define CAESAR_ANALYSIS_CALIBRATION_H

#include <cstddef>
#include <string_view>

namespace caesar::analysis::detail {

// A word model's log-likelihoods overstate their evidence: the letters of
// a text are not the independent draws the model takes them for, and its
// counts come from other text than the messages it reads. The softmax of
// score / temperature is what the probabilities of the shifts, and of the
// languages, are instead of the softmax of the scores; any temperature
// keeps their order.
//
// The temperature is sqrt(letters) / scale, the letters (of any alphabet)
// counted but held within fewest..mostCalibratedLetters, the lengths the
// scales were fitted on: a score gap grows about as the letters do, the
// evidence it is worth about as their square root. Past those lengths,
// nothing says how the evidence grows, and the nearest one's temperature
// holds. The scales are fitted (`caesar_language_accuracy --fit`, which
// says how) on held-out text of every built-in language, so that of the
// answers given probability p about a share p is right.
inline constexpr double shiftCalibrationScale = 1.87;
inline constexpr double languageCalibrationScale = 1.49;
inline constexpr std::size_t fewestCalibratedLetters = 4;
inline constexpr std::size_t mostCalibratedLetters = 20;

double temperatureOf(std::size_t letters, double scale);

// The temperatures of the shifts' and of the languages' scores of `text`.
double shiftTemperature(std::string_view text);
double languageTemperature(std::string_view text);

} // namespace caesar::analysis::detail

#endif
