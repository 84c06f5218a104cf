// How often the shift is found on short snippets of each language's held-out
// text, with that language's model alone, with every built-in language at
// once (as when the language is not given), and by chi-squared on the
// language's letter frequencies; how often the language found is the
// right one; and how reliable the printed probabilities are.
//
//     caesar_language_accuracy [--fit] TRIALS CODE=FILE...
//
// CODE is a built-in language's code; a code given again adds its file to
// that language's text. Each trial takes a snippet of whole words (see
// isWords) with a given number of letters (of any alphabet, as the analysis
// reads words),
// within one line of prose (see isProse), from a word start chosen at
// random (fixed seed), enciphers it with a random shift 1..25 and asks for
// the shift. Prints one tab-separated line per language and length: code,
// letters, trials, the share right with the language's own model (as the
// command breaks with the language given: the others read at shift 0),
// with all languages, by chi-squared, and the share of snippets whose most
// probable language is the right one.
//
// Each file's first half (to the line nearest its middle) is set aside for
// fitting the calibration of the probabilities, its second half for
// judging it. Then, on as many snippets again drawn from the second
// halves, for each language ("others": the other languages together;
// "pooled": all of them) and band of printed top probability: the answers
// in it, their mean probability, the share right, the number wrong and the
// answers they are worth once the snippets drawn more than once are counted
// as such, of the shift with the language's own model and with all
// languages, and of the language found with all languages, each as the
// scores' softmax makes it (raw) and as the library prints it
// (calibrated).
//
// With --fit, snippets are drawn from the first halves instead, and it
// prints the calibration scales that fit them best (the maximum of the
// likelihood of the true shifts with each language's own model, with all
// of them at once, and of the true languages), which the library's are to
// be.
#include <Caesar.h>
#include <caesar/analysis.h>
#include <model_internals.h>

#include "chi_squared_shift.h"
#include <calibration.h>
#include <letters.h>

#include <algorithm>
#include <array>
#include <cmath>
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

// Man pages set a table's columns apart by runs of spaces wider than
// justified prose puts between its words (a table of characters reads
// "EE     \u00ee     I"): each column of a line is read on its own.
const std::string columnGap = "    ";

// Adds the starts of the words of text[from, to) to `starts`.
void addWordStarts(const std::string& text, std::size_t from, std::size_t to,
                   std::vector<std::size_t>& starts)
{
    bool inWord = false;
    for (std::size_t i = from; i < to;) {
        const std::size_t length = letterAt(text, i).length;
        if (length != 0 && !inWord) {
            starts.push_back(i);
        }
        inWord = length != 0;
        i += std::max<std::size_t>(length, 1);
    }
}

// The starts of the words of the text's lines, and columns, of prose.
std::vector<std::size_t> wordStarts(const std::string& text)
{
    std::vector<std::size_t> starts;
    for (std::size_t line = 0; line < text.size();) {
        const std::size_t end = std::min(text.find('\n', line), text.size());
        for (std::size_t column = line; column < end;) {
            const std::size_t columnEnd = std::min(text.find(columnGap, column), end);
            if (isProse(text.substr(column, columnEnd - column))) {
                addWordStarts(text, column, columnEnd, starts);
            }
            column = columnEnd + columnGap.size();
        }
        line = end + 1;
    }
    return starts;
}

// Whether each of the snippet's space-separated parts is a word, letters
// joined by hyphens or apostrophes, in no more punctuation than prose puts
// around a word. Addresses, paths, options and numbers ("www.gnu.org",
// "/etc/nologin", "--help", "3.0") are in no language, and no message
// written in one is made of them.
bool isWords(const std::string& snippet)
{
    const std::string before = "(\"'";
    const std::string after = ")\"',.;:!?";
    for (std::size_t i = 0; i < snippet.size();) {
        if (snippet[i] == ' ') {
            ++i;
            continue;
        }
        while (i < snippet.size() && before.find(snippet[i]) != std::string::npos) {
            ++i;
        }
        bool letterLast = false;
        bool any = false;
        while (i < snippet.size() && snippet[i] != ' ') {
            const std::size_t length = letterAt(snippet, i).length;
            if (length != 0) {
                letterLast = any = true;
                i += length;
            } else if ((snippet[i] == '-' || snippet[i] == '\'') && letterLast &&
                       i + 1 < snippet.size() && letterAt(snippet, i + 1).length != 0) {
                letterLast = false;
                ++i;
            } else {
                break;
            }
        }
        while (i < snippet.size() && after.find(snippet[i]) != std::string::npos) {
            ++i;
        }
        if (!any || (i < snippet.size() && snippet[i] != ' ')) {
            return false;
        }
    }
    return true;
}

// The whole words from `start` on that hold exactly `letters` letters, or
// nothing when a word runs past that count, they span two lines or
// columns or they are not all words.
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
    return seen == letters && snippet.find('\n') == std::string::npos &&
                   snippet.find(columnGap) == std::string::npos && isWords(snippet)
               ? snippet
               : std::string();
}

// The text's first and second halves, split after the line end nearest its
// middle.
std::pair<std::string, std::string> halves(const std::string& text)
{
    const std::size_t middle = std::min(text.find('\n', text.size() / 2), text.size());
    return {text.substr(0, middle), middle < text.size() ? text.substr(middle + 1) : ""};
}

// A snippet of `letters` letters from a random word start.
std::string snippet(const std::string& text, const std::vector<std::size_t>& starts, int letters,
                    std::mt19937_64& random)
{
    std::string plain;
    while (plain.empty()) {
        plain = wholeWords(text, starts[random() % starts.size()], letters);
    }
    return plain;
}

// The ranking of a text with a language given, as the command makes it:
// under that language's model, the others reading it at shift 0.
std::vector<caesar::analysis::Candidate> ownRanking(const std::string& text,
                                                    const std::string& code)
{
    using caesar::analysis::Breaker;
    static std::map<std::string, Breaker> breakers;
    auto found = breakers.find(code);
    if (found == breakers.end()) {
        found = breakers
                    .emplace(code, Breaker(Breaker::builtInModels(code), {},
                                           Breaker::otherBuiltInModels(code)))
                    .first;
    }
    return found->second.breakFirstPart(text).candidates;
}

// The top candidate's probability as the plain softmax of the scores gives
// it, before calibration.
double rawTopProbability(const std::vector<caesar::analysis::Candidate>& candidates)
{
    double total = 0;
    for (const caesar::analysis::Candidate& candidate : candidates) {
        total += std::exp(candidate.score - candidates.front().score);
    }
    return 1 / total;
}

// The languages' probabilities without the share of doubt the library
// spreads over them (see languageDoubt), no lower than the least double.
std::vector<double> undoubted(const std::vector<double>& probabilities)
{
    using caesar::analysis::detail::languageDoubt;
    const double evenShare = languageDoubt / static_cast<double>(probabilities.size());
    std::vector<double> undone;
    undone.reserve(probabilities.size());
    for (double probability : probabilities) {
        undone.push_back(std::max((probability - evenShare) / (1 - languageDoubt), 1e-300));
    }
    return undone;
}

// The most probable language's probability before calibration: the
// library's probabilities are the raw ones raised to the power
// 1 / temperature, renormalised, and given their share of doubt.
double rawTopProbability(const std::vector<double>& probabilities, std::size_t top,
                         double temperature)
{
    const std::vector<double> undone = undoubted(probabilities);
    double total = 0;
    for (double probability : undone) {
        total += std::pow(probability / undone[top], temperature);
    }
    return 1 / total;
}

// One fitting trial: scores (of the shifts, or of the languages) such that
// scale * unit * score is what the library would take for them at that
// scale, the index of the true one, and the share of doubt spread evenly
// over them all after their softmax.
struct Trial {
    std::vector<double> scores;
    double unit;
    std::size_t truth;
    double doubt = 0;
};

// The shifts' scores are the log-likelihoods, which the library divides by
// sqrt(letters) / scale.
Trial shiftTrial(int letters, const std::vector<caesar::analysis::Candidate>& candidates, int shift)
{
    Trial trial{std::vector<double>(candidates.size()),
                1 / caesar::analysis::detail::temperatureOf(static_cast<std::size_t>(letters), 1),
                static_cast<std::size_t>(shift)};
    for (const caesar::analysis::Candidate& candidate : candidates) {
        trial.scores[static_cast<std::size_t>(candidate.shift)] = candidate.score;
    }
    return trial;
}

// The languages' log-probabilities as the library gives them, less their
// doubt, are their log-likelihoods already divided by sqrt(letters) / the
// library's scale (less a constant, which the softmax ignores).
Trial languageTrial(const std::vector<double>& probabilities, std::size_t language)
{
    Trial trial{{},
                1 / caesar::analysis::detail::languageCalibrationScale,
                language,
                caesar::analysis::detail::languageDoubt};
    for (double probability : undoubted(probabilities)) {
        trial.scores.push_back(std::log(probability));
    }
    return trial;
}

// Minus the log-likelihood of the true answers at `scale`.
double negativeLogLikelihood(const std::vector<Trial>& trials, double scale)
{
    double sum = 0;
    for (const Trial& trial : trials) {
        const double factor = scale * trial.unit;
        const double best = *std::max_element(trial.scores.begin(), trial.scores.end());
        double total = 0;
        for (double score : trial.scores) {
            total += std::exp(factor * (score - best));
        }
        const double logShare = factor * (trial.scores[trial.truth] - best) - std::log(total);
        // Without doubt in logs throughout: the true answer's share may
        // underflow.
        sum -= trial.doubt == 0 ? logShare
                                : std::log((1 - trial.doubt) * std::exp(logShare) +
                                           trial.doubt / static_cast<double>(trial.scores.size()));
    }
    return sum;
}

// The scale of most likelihood: a golden-section search, the likelihood
// having one maximum in the inverse temperature.
double fittedScale(const std::vector<Trial>& trials)
{
    double low = 0.1;
    double high = 10;
    const double golden = (std::sqrt(5.0) - 1) / 2;
    for (int step = 0; step < 60; ++step) {
        const double left = high - golden * (high - low);
        const double right = low + golden * (high - low);
        if (negativeLogLikelihood(trials, left) < negativeLogLikelihood(trials, right)) {
            high = right;
        } else {
            low = left;
        }
    }
    return (low + high) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    using caesar::analysis::detail::languageTemperature;
    const bool fit = argc > 1 && std::string(argv[1]) == "--fit";
    if (argc < 3 + (fit ? 1 : 0)) {
        std::cerr << "usage: caesar_language_accuracy [--fit] TRIALS CODE=FILE...\n";
        return 2;
    }
    const int trials = std::atoi(argv[fit ? 2 : 1]);
    std::vector<std::string> order;
    std::map<std::string, std::string> texts;
    std::map<std::string, std::string> fitTexts;
    std::map<std::string, std::string> judgeTexts;
    for (int i = fit ? 3 : 2; i < argc; ++i) {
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
        const std::string text{std::istreambuf_iterator<char>(file),
                               std::istreambuf_iterator<char>()};
        texts[code] += text + '\n';
        const auto [first, second] = halves(text);
        fitTexts[code] += first + '\n';
        judgeTexts[code] += second + '\n';
    }
    const std::vector<caesar::analysis::Language>& languages = caesar::analysis::builtInLanguages();
    const int lengths[] = {4, 6, 8, 10, 15, 20};
    Caesar cipher;

    if (fit) {
        std::mt19937_64 random(20240602);
        std::vector<Trial> own;
        std::vector<Trial> all;
        std::vector<Trial> found;
        for (const std::string& code : order) {
            const std::string& text = fitTexts[code];
            const std::vector<std::size_t> starts = wordStarts(text);
            const auto index = static_cast<std::size_t>(
                std::find_if(languages.begin(), languages.end(),
                             [&code](const caesar::analysis::Language& language) {
                                 return language.code == code;
                             }) -
                languages.begin());
            for (int letters : lengths) {
                for (int trial = 0; trial < trials; ++trial) {
                    const std::string plain = snippet(text, starts, letters, random);
                    const int shift = 1 + static_cast<int>(random() % 25);
                    const std::string secret = cipher.encode(shift, plain);
                    own.push_back(shiftTrial(letters, ownRanking(secret, code), shift));
                    const caesar::analysis::LanguageRanking ranking =
                        caesar::analysis::rankShiftsInBuiltInLanguages(secret);
                    all.push_back(shiftTrial(letters, ranking.candidates, shift));
                    found.push_back(languageTrial(ranking.languageProbabilities, index));
                }
            }
        }
        // A shift ranked with one model takes the scale that fits each
        // language's own; ranked in all of them at once, the scale that
        // fits the mixture.
        std::printf("shifts: scale fitted, own models: %.2f\n", fittedScale(own));
        std::printf("shifts: scale in the library: %.2f\n",
                    caesar::analysis::detail::shiftCalibrationScale);
        std::printf("shifts: scale fitted, all languages at once: %.2f\n", fittedScale(all));
        std::printf("shifts: scale in the library, all languages at once: %.2f\n",
                    caesar::analysis::detail::mixtureShiftCalibrationScale);
        std::printf("languages: scale fitted: %.2f\n", fittedScale(found));
        std::printf("languages: scale in the library: %.2f\n",
                    caesar::analysis::detail::languageCalibrationScale);
        return 0;
    }

    std::mt19937_64 random(20240601);
    std::cout
        << "language\tletters\ttrials\town_model\tall_languages\tchi_squared\tlanguage_found\n";
    for (const std::string& code : order) {
        const std::string& text = texts[code];
        const LanguageModel& own = LanguageModel::builtIn(code);
        const std::array<double, 26> frequencies = own.letterFrequencies();
        const std::vector<std::size_t> starts = wordStarts(text);
        for (int letters : lengths) {
            int ownRight = 0;
            int allRight = 0;
            int chiRight = 0;
            int languageRight = 0;
            for (int trial = 0; trial < trials; ++trial) {
                const std::string plain = snippet(text, starts, letters, random);
                const int shift = 1 + static_cast<int>(random() % 25);
                const std::string secret = cipher.encode(shift, plain);
                ownRight += ownRanking(secret, code).front().shift == shift;
                const caesar::analysis::LanguageRanking all =
                    caesar::analysis::rankShiftsInBuiltInLanguages(secret);
                allRight += all.candidates.front().shift == shift;
                languageRight += languages[all.language].code == code;
                chiRight += chiSquaredShift(secret, frequencies) == shift;
            }
            const auto share = [trials](int right) { return right / static_cast<double>(trials); };
            std::printf("%s\t%d\t%d\t%.4f\t%.4f\t%.4f\t%.4f\n", code.c_str(), letters, trials,
                        share(ownRight), share(allRight), share(chiRight), share(languageRight));
            std::fflush(stdout);
        }
    }

    // The bands of printed top probability; the last holds only those
    // printed as 1.0000.
    const std::array<std::pair<double, double>, 6> bands{
        {{0.0, 0.5}, {0.5, 0.7}, {0.7, 0.9}, {0.9, 0.99}, {0.99, 0.99995}, {0.99995, 2.0}}};
    const char* const forms[] = {"own_raw",        "own_calibrated", "all_raw",
                                 "all_calibrated", "language_raw",   "language_calibrated"};
    // A snippet drawn again is ranked as before, whatever its shift: the
    // same words give the same 26 readings. So a band's answers are worth
    // only as much as its distinct snippets, weighted by how often each was
    // drawn: (sum of the counts)^2 / (sum of their squares) answers drawn
    // independently.
    struct Band {
        int answers = 0;
        double probabilitySum = 0;
        int right = 0;
        std::map<std::string, int> drawn;

        double effectiveAnswers() const
        {
            double squares = 0;
            for (const auto& entry : drawn) {
                squares += static_cast<double>(entry.second) * entry.second;
            }
            return squares > 0 ? static_cast<double>(answers) * answers / squares : 0.0;
        }
    };
    using Tally = std::array<std::array<Band, bands.size()>, std::size(forms)>;
    std::map<std::string, Tally> reliability;
    const auto count = [&bands](Tally& tally, std::size_t form, double probability, bool right,
                                const std::string& plain) {
        for (std::size_t b = 0; b < bands.size(); ++b) {
            if (probability >= bands[b].first && probability < bands[b].second) {
                Band& band = tally[form][b];
                ++band.answers;
                band.probabilitySum += probability;
                band.right += right ? 1 : 0;
                ++band.drawn[plain];
            }
        }
    };
    // Besides each language: the other eight together, and all nine. Only
    // all nine together can hold the language's probabilities, and the
    // shift's over all languages, to what they print: a snippet that reads
    // as well in two languages is rightly given each one's share, and is
    // right in the one's text and wrong in the other's, whatever it prints.
    const std::string others = "others";
    const std::string pooled = "pooled";
    std::mt19937_64 judgeRandom(20240603);
    for (const std::string& code : order) {
        const std::string& text = judgeTexts[code];
        const std::vector<std::size_t> starts = wordStarts(text);
        for (int letters : lengths) {
            for (int trial = 0; trial < trials; ++trial) {
                const std::string plain = snippet(text, starts, letters, judgeRandom);
                const int shift = 1 + static_cast<int>(judgeRandom() % 25);
                const std::string secret = cipher.encode(shift, plain);
                const std::vector<caesar::analysis::Candidate> own = ownRanking(secret, code);
                const caesar::analysis::LanguageRanking all =
                    caesar::analysis::rankShiftsInBuiltInLanguages(secret);
                const bool ownRight = own.front().shift == shift;
                const bool allRight = all.candidates.front().shift == shift;
                std::vector<Tally*> tallies{&reliability[code], &reliability[pooled]};
                if (code != "en") {
                    tallies.push_back(&reliability[others]);
                }
                for (Tally* tally : tallies) {
                    count(*tally, 0, rawTopProbability(own), ownRight, plain);
                    count(*tally, 1, own.front().probability, ownRight, plain);
                    count(*tally, 2, rawTopProbability(all.candidates), allRight, plain);
                    count(*tally, 3, all.candidates.front().probability, allRight, plain);
                    const bool languageRight = languages[all.language].code == code;
                    count(*tally, 4,
                          rawTopProbability(all.languageProbabilities, all.language,
                                            languageTemperature(secret)),
                          languageRight, plain);
                    count(*tally, 5, all.languageProbabilities[all.language], languageRight, plain);
                }
            }
        }
    }
    order.push_back(others);
    order.push_back(pooled);

    // Reliability, on the second halves: for each language, form and band
    // of printed top probability, the answers, their mean probability, the
    // share right, the number wrong and how many independent answers they
    // are worth (see Band).
    std::cout << "\n\nlanguage\tform\tband\tanswers\tmean_probability\tright\twrong"
              << "\teffective_answers\n";
    for (const std::string& code : order) {
        const Tally& tally = reliability[code];
        for (std::size_t form = 0; form < std::size(forms); ++form) {
            for (std::size_t b = 0; b < bands.size(); ++b) {
                const Band& band = tally[form][b];
                std::printf("%s\t%s\t%g-%g\t%d\t%.4f\t%.4f\t%d\t%.0f\n", code.c_str(), forms[form],
                            bands[b].first, bands[b].second, band.answers,
                            band.answers ? band.probabilitySum / band.answers : 0.0,
                            band.answers ? band.right / static_cast<double>(band.answers) : 0.0,
                            band.answers - band.right, band.effectiveAnswers());
            }
        }
    }
}
