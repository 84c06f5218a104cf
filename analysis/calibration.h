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
//
// A shift weighed over several languages has a scale of its own: most of a
// mixture's doubtful answers are a choice between two languages' readings,
// which a softmax at the one model's temperature makes too doubtful.
inline constexpr double shiftCalibrationScale = 1.94;
inline constexpr double mixtureShiftCalibrationScale = 2.63;
inline constexpr double languageCalibrationScale = 1.98;

// However well a text reads in one language, it may be in another: a name,
// or a word or phrase of that other language quoted in a text of this one,
// read alone. Of the answers that the softmax makes certain, about one in
// 2,000 is such a text on the evaluation texts, so this share of the
// languages' probability is spread evenly over them all: no language of
// several is ever certain, and the scale is fitted with it.
inline constexpr double languageDoubt = 0.0005;
inline constexpr std::size_t fewestCalibratedLetters = 4;

// A short text says too little to be sure of: whatever its best reading,
// it may be an abbreviation, a name or a code that no model knows, and
// another shift's reading as likely, the more so when several languages
// read it. Of the shifts' probability, a share shortTextDoubtAtOneLetter *
// exp(-(letters - 1) / length) is spread evenly over the 26; set on
// everyday messages (bench/messages/) so that of the answers printed at 0.9
// or more at most one in 20 is wrong at any length, and of those at 0.99 or
// more one in 1,000; past about 20 letters it no longer shows.
inline constexpr double shortTextDoubtAtOneLetter = 0.5;
inline constexpr double shortTextDoubtLength = 1.2;
inline constexpr double mixtureShortTextDoubtLength = 2.5;
inline constexpr std::size_t mostCalibratedLetters = 20;

double temperatureOf(std::size_t letters, double scale);

// The temperatures of the shifts' scores of `text` (ranked in `languages`
// languages at once) and of the languages' scores.
double shiftTemperature(std::string_view text, std::size_t languages = 1);
double languageTemperature(std::string_view text);

// The share of the shifts' probability of `text` (ranked in `languages`
// languages at once) spread evenly over them (see shortTextDoubtAtOneLetter).
double shortTextDoubt(std::string_view text, std::size_t languages = 1);

} // namespace caesar::analysis::detail

#endif
