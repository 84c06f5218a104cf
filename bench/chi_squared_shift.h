// The textbook method the accuracy benchmarks compare the word model with.
#ifndef CAESAR_BENCH_CHI_SQUARED_SHIFT_H
#define CAESAR_BENCH_CHI_SQUARED_SHIFT_H

#include <caesar/analysis.h>
#include <model_internals.h>

#include <algorithm>
#include <array>
#include <string_view>

// The shift whose deciphered letter counts fit the language's letter
// frequencies best by the chi-squared statistic.
inline int chiSquaredShift(std::string_view text, const std::array<double, 26>& frequencies)
{
    const std::array<double, 26> statistics =
        caesar::analysis::chiSquaredStatistics(text, frequencies);
    return static_cast<int>(std::min_element(statistics.begin(), statistics.end()) -
                            statistics.begin());
}

#endif
