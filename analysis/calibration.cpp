#include "calibration.h"

#include "letters.h"

#include <algorithm>
#include <cmath>

namespace caesar::analysis::detail {

namespace {

// The letters of the text, but no more than one past the most calibrated:
// only whether the count lies past them matters.
std::size_t calibratedLetters(std::string_view text)
{
    std::size_t letters = 0;
    for (std::size_t i = 0; i < text.size() && letters <= mostCalibratedLetters;) {
        const std::size_t length = letterAt(text, i).length;
        letters += length != 0 ? 1U : 0U;
        i += std::max<std::size_t>(length, 1);
    }
    return letters;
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

double languageTemperature(std::string_view text)
{
    return temperatureOf(calibratedLetters(text), languageCalibrationScale);
}

} // namespace caesar::analysis::detail
