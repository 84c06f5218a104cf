// Times the first ranking of a one-line message in every built-in language,
// which is all a program that breaks one message pays: what making the
// built-in models costs comes first. One figure a run, in milliseconds;
// run it in fresh processes (see compare_start.py) and take the median.
#include <caesar/analysis.h>
#include <model_internals.h>

#include <chrono>
#include <cstdio>

int main()
{
    // "the enemy attacks at dawn", shifted by 3.
    const char* const message = "wkh hqhpb dwwdfnv dw gdzq";
    const auto start = std::chrono::steady_clock::now();
    const caesar::analysis::LanguageRanking ranking =
        caesar::analysis::rankShiftsInBuiltInLanguages(message);
    const std::chrono::duration<double, std::milli> elapsed =
        std::chrono::steady_clock::now() - start;
    std::printf("%.3f\n", elapsed.count());
    return ranking.candidates.empty() ? 1 : 0;
}
