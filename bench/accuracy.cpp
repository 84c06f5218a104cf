// How often the ranking's top candidate is the true shift, on short snippets
// of held-out English text in the forms messages come in, against
// chi-squared on letter frequencies; and how long ranking a 64 KiB text takes.
//
//     caesar_accuracy TRIALS FILE...
//
// The files are read as one text. Each trial takes a snippet of whole words
// with a given number of letters, from a word start chosen at random (fixed
// seed), enciphers it with a random shift 1..25 and asks for the shift: as
// the text stands (spaced prose, with its punctuation and no final
// newline), with its letters run together ("ATTACKATDAWN"), and in groups of
// five, four and six letters ("ATTAC KATDA WN"). Prints one tab-separated
// line per snippet length: letters, trials, the share the model gets right in
// each form, and the share chi-squared gets right.
#include <Caesar.h>
#include <caesar/analysis.h>

#include "chi_squared_shift.h"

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

// The whole words from `start` on that hold exactly `letters` letters, or
// nothing when a word runs past that count.
std::string wholeWords(const std::string& text, std::size_t start, int letters)
{
    std::size_t end = start;
    int seen = 0;
    while (end < text.size() && (seen < letters || isLetter(text[end]))) {
        seen += isLetter(text[end]) ? 1 : 0;
        ++end;
    }
    return seen == letters ? text.substr(start, end - start) : std::string();
}

// The snippet's letters alone, set in groups of `group` letters (0: all run
// together).
std::string regrouped(const std::string& snippet, std::size_t group)
{
    std::string out;
    std::size_t letters = 0;
    for (char byte : snippet) {
        if (!isLetter(byte)) {
            continue;
        }
        if (group != 0 && letters != 0 && letters % group == 0) {
            out += ' ';
        }
        out += byte;
        ++letters;
    }
    return out;
}

double medianMilliseconds(const caesar::analysis::Breaker& breaker, const std::string& text,
                          int runs)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const auto ranking = breaker.breakFirstPart(text).candidates;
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
    const caesar::analysis::LanguageModel& model = caesar::analysis::LanguageModel::builtIn("en");
    const auto loadStop = std::chrono::steady_clock::now();
    const std::array<double, 26> frequencies = model.letterFrequencies();
    // English as the command breaks it by default: the other languages read
    // the text at shift 0.
    const caesar::analysis::Breaker english(caesar::analysis::Breaker::builtInModels("en"), {},
                                            caesar::analysis::Breaker::otherBuiltInModels("en"));

    std::vector<std::size_t> wordStarts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isLetter(text[i]) && (i == 0 || !isLetter(text[i - 1]))) {
            wordStarts.push_back(i);
        }
    }

    std::mt19937_64 random(20240601);
    Caesar cipher;
    const std::size_t groups[] = {0, 5, 4, 6};
    std::cout << "letters\ttrials\tspaced\ttogether\tgroups5\tgroups4\tgroups6\tchi_squared\n";
    for (int letters : {3, 4, 6, 8, 10, 12, 15, 20, 30}) {
        int spacedRight = 0;
        int groupedRight[4] = {};
        int chiRight = 0;
        for (int trial = 0; trial < trials; ++trial) {
            std::string plain;
            while (plain.empty()) {
                plain = wholeWords(text, wordStarts[random() % wordStarts.size()], letters);
            }
            const int shift = 1 + static_cast<int>(random() % 25);
            const auto found = [&](const std::string& form) {
                const std::string secret = cipher.encode(shift, form);
                return english.breakFirstPart(secret).candidates.front().shift == shift ? 1 : 0;
            };
            spacedRight += found(plain);
            for (std::size_t g = 0; g < 4; ++g) {
                groupedRight[g] += found(regrouped(plain, groups[g]));
            }
            chiRight += chiSquaredShift(cipher.encode(shift, plain), frequencies) == shift ? 1 : 0;
        }
        const auto share = [trials](int right) { return right / static_cast<double>(trials); };
        std::printf("%d\t%d\t%.4f\t%.4f\t%.4f\t%.4f\t%.4f\t%.4f\n", letters, trials,
                    share(spacedRight), share(groupedRight[0]), share(groupedRight[1]),
                    share(groupedRight[2]), share(groupedRight[3]), share(chiRight));
    }

    // How often text of 20 letters or more is said to read as no language:
    // English snippets (spaced, and run together) against random letters,
    // base64 and binary data with as many letters.
    std::cout << "\n\nletters\ttrials\tenglish\ttogether\trandom\tbase64\tbinary (share judged no "
                 "language)\n";
    const std::string base64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int letters : {20, 40}) {
        int judged[5] = {};
        for (int trial = 0; trial < trials; ++trial) {
            std::string plain;
            while (plain.empty()) {
                plain = wholeWords(text, wordStarts[random() % wordStarts.size()], letters);
            }
            std::string forms[5] = {plain, regrouped(plain, 0), "", "", ""};
            while (forms[2].size() < static_cast<std::size_t>(letters)) {
                forms[2] += static_cast<char>('a' + random() % 26);
            }
            for (int seen = 0; seen < letters;) {
                forms[3] += base64[random() % base64.size()];
                seen += isLetter(forms[3].back()) ? 1 : 0;
            }
            for (int seen = 0; seen < letters;) {
                forms[4] += static_cast<char>(random() % 256);
                seen += isLetter(forms[4].back()) ? 1 : 0;
            }
            const int shift = 1 + static_cast<int>(random() % 25);
            for (int f = 0; f < 5; ++f) {
                const std::string secret = f < 2 ? cipher.encode(shift, forms[f]) : forms[f];
                judged[f] += english.breakFirstPart(secret).readsAsNoLanguage ? 1 : 0;
            }
        }
        const auto share = [trials](int count) { return count / static_cast<double>(trials); };
        std::printf("%d\t%d\t%.4f\t%.4f\t%.4f\t%.4f\t%.4f\n", letters, trials, share(judged[0]),
                    share(judged[1]), share(judged[2]), share(judged[3]), share(judged[4]));
    }

    // 64 KiB of the held-out text, repeated as needed, enciphered.
    std::string sample;
    while (sample.size() < 65536) {
        sample += text;
    }
    sample = cipher.encode(11, sample.substr(0, 65536));
    std::fprintf(stderr, "model load: %.1f ms; ranking 64 KiB: %.2f ms (median of 21)\n",
                 std::chrono::duration<double, std::milli>(loadStop - loadStart).count(),
                 medianMilliseconds(english, sample, 21));
}
