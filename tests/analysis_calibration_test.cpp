// Calibration: the temperature a text's scores are divided by.
#include <calibration.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string_view>

namespace {

using caesar::analysis::detail::languageCalibrationScale;
using caesar::analysis::detail::shiftCalibrationScale;
using caesar::analysis::detail::temperatureOf;

// The square root of the letters over the scale (of the shifts, of the
// languages), the letters held within 4..20 and counted in any alphabet, in
// UTF-8 or Latin-1; digits, punctuation and spaces are no letters.
TEST(Calibration, TemperatureGrowsAsTheSquareRootOfTheLetters)
{
    struct Case {
        std::string_view text;
        double root; // of the letters as held
    };
    const Case cases[] = {
        {"", 2},
        {"12, 34!", 2},
        {"a", 2},
        {"abcd", 2},
        {"abcdefghi", 3},
        {"Gr\xC3\xBC\xC3\x9F"
         "e, J\xC3\xB6rg!",
         3}, // "Grüße, Jörg!": 9 letters
        {"Gr\xFC\xDF"
         "e, J\xF6rg!",
         3}, // the same in Latin-1
        {"abcd efgh ijkl mnop", 4},
        {"abcdefghijklmnopqrst", std::sqrt(20.0)},
        {"abcdefghijklmnopqrstu", std::sqrt(20.0)},
        {"the quick brown fox jumps over the lazy dog, twice: the quick brown fox",
         std::sqrt(20.0)},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(caesar::analysis::detail::shiftTemperature(c.text),
                    c.root / shiftCalibrationScale, 1e-12)
            << c.text;
        EXPECT_NEAR(caesar::analysis::detail::languageTemperature(c.text),
                    c.root / languageCalibrationScale, 1e-12)
            << c.text;
    }
    EXPECT_NEAR(temperatureOf(16, 2), 2, 1e-12);
    EXPECT_NEAR(temperatureOf(1'000'000, 2), std::sqrt(20.0) / 2, 1e-12);
}

} // namespace
