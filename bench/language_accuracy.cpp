// How often the shift is found on short snippets of each language's held-out
// text, with that language's model alone, with every built-in language at
// once (as when the language is not given), and by chi-squared on the
// language's letter frequencies; how often the language found is the
// right one; and how reliable the top candidate's probability is.
//
//     caesar_language_accuracy TRIALS CODE=FILE...
//
// CODE is a built-in language's code; a code given again adds its file to
// that language's text. Each trial takes a snippet of whole words with a
// given number of letters (of any alphabet, as the analysis reads words),
// within one line of prose (see isProse), from a word start chosen at
// random (fixed seed), enciphers it with a
// random shift 1..25 and asks for the shift. Prints one tab-separated line
// per language and length: code, letters, trials, the share right with the
// language's own model, with all languages, by chi-squared, and the share
// of snippets whose most probable language is the right one. Then, for
// each language and band of the top candidate's probability (all languages
// at once), the answers in it, their mean probability and the share right.
#include <Caesar.h>
#include <analysis.h>

#include "chi_squared_shift.h"
#include <letters.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using caesar::analysis::LanguageModel;
using caesar::analysis::detail::letterAt;

// Whether a line reads as prose: at least four in five of its bytes other
// than spaces are letters. Man pages hold tables (of characters, of
// options, of numbers) that are no language's prose and that no message is
// made of.
bool isProse(const std::string& line)
{
    std::size_t letters = 0;
    std::size_t other = 0;
    for (std::size_t i = 0; i < line.size();) {
        const std::size_t length = letterAt(line, i).length;
        letters += length != 0 ? 1U : 0U;
        other += length == 0 && line[i] != ' ' ? 1U : 0U;
        i += std::max<std::size_t>(length, 1);
    }
    return letters >= 4 * other && letters > 0;
}

// The starts of the words of the text's lines of prose.
std::vector<std::size_t> wordStarts(const std::string& text)
{
    std::vector<std::size_t> starts;
    for (std::size_t line = 0; line < text.size();) {
        const std::size_t end = std::min(text.find('\n', line), text.size());
        if (isProse(text.substr(line, end - line))) {
            bool inWord = false;
            for (std::size_t i = line; i < end;) {
                const std::size_t length = letterAt(text, i).length;
                if (length != 0 && !inWord) {
                    starts.push_back(i);
                }
                inWord = length != 0;
                i += std::max<std::size_t>(length, 1);
            }
        }
        line = end + 1;
    }
    return starts;
}

// The whole words from `start` on that hold exactly `letters` letters, or
// nothing when a word runs past that count.
std::string wholeWords(const std::string& text, std::size_t start, int letters)
{
    std::size_t end = start;
    int seen = 0;
    while (end < text.size()) {
        const std::size_t length = letterAt(text, end).length;
        if (seen >= letters && length == 0) {
            break;
        }
        seen += length != 0 ? 1 : 0;
        end += std::max<std::size_t>(length, 1);
    }
    const std::string snippet = text.substr(start, end - start);
    return seen == letters && snippet.find('\n') == std::string::npos ? snippet : std::string();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: caesar_language_accuracy TRIALS CODE=FILE...\n";
        return 2;
    }
    const int trials = std::atoi(argv[1]);
    std::vector<std::string> order;
    std::map<std::string, std::string> texts;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        const std::size_t equals = argument.find('=');
        std::ifstream file(argument.substr(equals + 1), std::ios::binary);
        if (equals == std::string::npos || !file) {
            std::cerr << "caesar_language_accuracy: cannot read " << argument << '\n';
            return 1;
        }
        const std::string code = argument.substr(0, equals);
        if (texts.count(code) == 0) {
            order.push_back(code);
        }
        texts[code].append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        texts[code] += '\n';
    }

    const std::vector<caesar::analysis::Language>& languages = caesar::analysis::builtInLanguages();
    // The bands of printed top probability; the last holds only those
    // printed as 1.0000.
    const std::array<std::pair<double, double>, 6> bands{
        {{0.0, 0.5}, {0.5, 0.7}, {0.7, 0.9}, {0.9, 0.99}, {0.99, 0.99995}, {0.99995, 2.0}}};
    struct Band {
        int answers = 0;
        double probabilitySum = 0;
        int right = 0;
    };
    std::map<std::string, std::array<Band, 6>> reliability;
    std::mt19937_64 random(20240601);
    Caesar cipher;
    std::cout
        << "language\tletters\ttrials\town_model\tall_languages\tchi_squared\tlanguage_found\n";
    for (const std::string& code : order) {
        const std::string& text = texts[code];
        const LanguageModel& own = LanguageModel::builtIn(code);
        const std::array<double, 26> frequencies = own.letterFrequencies();
        const std::vector<std::size_t> starts = wordStarts(text);
        for (int letters : {4, 6, 8, 10, 15, 20}) {
            int ownRight = 0;
            int allRight = 0;
            int chiRight = 0;
            int languageRight = 0;
            for (int trial = 0; trial < trials; ++trial) {
                std::string plain;
                while (plain.empty()) {
                    plain = wholeWords(text, starts[random() % starts.size()], letters);
                }
                const int shift = 1 + static_cast<int>(random() % 25);
                const std::string secret = cipher.encode(shift, plain);
                ownRight += caesar::analysis::rankShifts(secret, own).front().shift == shift;
                const caesar::analysis::LanguageRanking all =
                    caesar::analysis::rankShiftsInBuiltInLanguages(secret);
                allRight += all.candidates.front().shift == shift;
                const double top = all.candidates.front().probability;
                for (std::size_t b = 0; b < bands.size(); ++b) {
                    if (top >= bands[b].first && top < bands[b].second) {
                        Band& band = reliability[code][b];
                        ++band.answers;
                        band.probabilitySum += top;
                        band.right += all.candidates.front().shift == shift ? 1 : 0;
                    }
                }
                languageRight += languages[all.language].code == code;
                chiRight += chiSquaredShift(secret, frequencies) == shift;
            }
            const auto share = [trials](int right) { return right / static_cast<double>(trials); };
            std::printf("%s\t%d\t%d\t%.4f\t%.4f\t%.4f\t%.4f\n", code.c_str(), letters, trials,
                        share(ownRight), share(allRight), share(chiRight), share(languageRight));
            std::fflush(stdout);
        }
    }

    // Reliability: of the top candidates with all languages at once, in each
    // band of their probability, how many there are, their mean probability
    // and the share that is right.
    std::cout << "\n\nlanguage\tband\tanswers\tmean_probability\tright\n";
    for (std::size_t b = 0; b < bands.size(); ++b) {
        for (const auto& [code, tally] : reliability) {
            const Band& band = tally[b];
            std::printf("%s\t%g-%g\t%d\t%.4f\t%.4f\n", code.c_str(), bands[b].first,
                        bands[b].second, band.answers,
                        band.answers ? band.probabilitySum / band.answers : 0.0,
                        band.answers ? band.right / static_cast<double>(band.answers) : 0.0);
        }
    }
}
