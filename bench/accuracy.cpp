// How often the ranking's top candidate is the true shift, on short snippets
// of held-out English text, against chi-squared on letter frequencies; and
// how long ranking a 64 KiB text takes.
//
//     caesar_accuracy TRIALS FILE...
//
// The files are read as one text. Each trial cuts a snippet of a given
// number of letters, starting at a word start chosen at random (fixed seed),
// enciphers it with a random shift 1..25 and asks both methods for the shift.
// Prints one tab-separated line per snippet length: letters, trials, the
// share the model gets right, the share chi-squared gets right.
#include <Caesar.h>
#include <analysis.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

bool isLetter(char byte)
{
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}

// The shift whose deciphered letter counts fit the language's letter
// frequencies best by the chi-squared statistic.
int chiSquaredShift(const std::string& text, const std::array<double, 26>& frequencies)
{
    const std::array<double, 26> statistics =
        caesar::analysis::chiSquaredStatistics(text, frequencies);
    return static_cast<int>(std::min_element(statistics.begin(), statistics.end()) -
                            statistics.begin());
}

// The text from `start` up to and including its `letters`-th letter.
std::string snippet(const std::string& text, std::size_t start, int letters)
{
    std::size_t end = start;
    for (int seen = 0; end < text.size() && seen < letters; ++end) {
        seen += isLetter(text[end]) ? 1 : 0;
    }
    return text.substr(start, end - start);
}

double medianMilliseconds(const std::string& text, int runs)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const auto ranking =
            caesar::analysis::rankShifts(text, caesar::analysis::LanguageModel::english());
        const auto stop = std::chrono::steady_clock::now();
        if (ranking.size() != 26) {
            std::abort();
        }
        times.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: caesar_accuracy TRIALS FILE...\n";
        return 2;
    }
    const int trials = std::atoi(argv[1]);
    std::string text;
    for (int i = 2; i < argc; ++i) {
        std::ifstream file(argv[i], std::ios::binary);
        if (!file) {
            std::cerr << "caesar_accuracy: cannot read " << argv[i] << '\n';
            return 1;
        }
        text.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        text += '\n';
    }

    const auto loadStart = std::chrono::steady_clock::now();
    const caesar::analysis::LanguageModel& model = caesar::analysis::LanguageModel::english();
    const auto loadStop = std::chrono::steady_clock::now();
    const std::array<double, 26> frequencies = model.letterFrequencies();

    std::vector<std::size_t> wordStarts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isLetter(text[i]) && (i == 0 || !isLetter(text[i - 1]))) {
            wordStarts.push_back(i);
        }
    }

    std::mt19937_64 random(20240601);
    Caesar cipher;
    std::cout << "letters\ttrials\tmodel\tchi_squared\n";
    for (int letters : {4, 6, 8, 10, 15, 20, 30}) {
        int modelRight = 0;
        int chiRight = 0;
        for (int trial = 0; trial < trials; ++trial) {
            const std::size_t start = wordStarts[random() % wordStarts.size()];
            const int shift = 1 + static_cast<int>(random() % 25);
            const std::string secret = cipher.encode(shift, snippet(text, start, letters));
            modelRight +=
                caesar::analysis::rankShifts(secret, model).front().shift == shift ? 1 : 0;
            chiRight += chiSquaredShift(secret, frequencies) == shift ? 1 : 0;
        }
        std::printf("%d\t%d\t%.4f\t%.4f\n", letters, trials,
                    modelRight / static_cast<double>(trials),
                    chiRight / static_cast<double>(trials));
    }

    // 64 KiB of the held-out text, repeated as needed, enciphered.
    std::string sample;
    while (sample.size() < 65536) {
        sample += text;
    }
    sample = cipher.encode(11, sample.substr(0, 65536));
    std::fprintf(stderr, "model load: %.1f ms; ranking 64 KiB: %.2f ms (median of 21)\n",
                 std::chrono::duration<double, std::milli>(loadStop - loadStart).count(),
                 medianMilliseconds(sample, 21));
}
