#include "calibration.h"

#include "letters.h"

#include <algorithm>
#include <cmath>

namespace caesar::analysis::detail {

namespace {

// The letters of the text, but no more than one past `most`: only whether
// the count lies past them matters.
std::size_t lettersUpTo(std::string_view text, std::size_t most)
{
    std::size_t letters = 0;
    forEachLetter(text, [&](Letter, std::size_t) { return ++letters <= most; });
    return letters;
}

std::size_t calibratedLetters(std::string_view text)
{
    return lettersUpTo(text, mostCalibratedLetters);
}

} // namespace

double temperatureOf(std::size_t letters, double scale)
{
    const std::size_t held = std::clamp(letters, fewestCalibratedLetters, mostCalibratedLetters);
    return std::sqrt(static_cast<double>(held)) / scale;
}

double shiftTemperature(std::string_view text, std::size_t languages)
{
    return temperatureOf(calibratedLetters(text),
                         languages > 1 ? mixtureShiftCalibrationScale : shiftCalibrationScale);
}

double shortTextDoubt(std::string_view text, std::size_t languages)
{
    const double length = languages > 1 ? mixtureShortTextDoubtLength : shortTextDoubtLength;
    // Past this many lengths the doubt is far below what four places show.
    const auto letters =
        static_cast<double>(lettersUpTo(text, static_cast<std::size_t>(12 * length)));
    return letters == 0 ? 0.0 : shortTextDoubtAtOneLetter * std::exp(-(letters - 1) / length);
}

double languageTemperature(std::string_view text)
{
    return temperatureOf(calibratedLetters(text), languageCalibrationScale);
}

} // namespace caesar::analysis::detail
