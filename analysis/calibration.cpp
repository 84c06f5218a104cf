#include "calibration.h"

#include "letters.h"

#include <algorithm>
#include <cmath>

namespace caesar::analysis::detail {

double temperatureOf(std::size_t letters)
{
    const std::size_t held = std::clamp(letters, fewestCalibratedLetters, mostCalibratedLetters);
    return std::sqrt(static_cast<double>(held)) / calibrationScale;
}

double scoreTemperature(std::string_view text)
{
    std::size_t letters = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = letterAt(text, i).length;
        letters += length != 0 ? 1U : 0U;
        // Only whether the count lies past the range matters.
        if (letters > mostCalibratedLetters) {
            break;
        }
        i += std::max<std::size_t>(length, 1);
    }
    return temperatureOf(letters);
}

} // namespace caesar::analysis::detail
