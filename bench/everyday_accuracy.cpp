// How the breaker does on the messages people type first: greetings, chat,
// questions, flags and names, in each built-in language (bench/messages/).
//
//     caesar_everyday_accuracy [--half=first|second] [--wrong] CODE=FILE...
//
// Each line of a FILE is a message in the language CODE. Every message is
// enciphered with each shift 1..25 and broken with the default (English),
// with its own language's model and with every built-in language at once
// (auto), the first two as the command breaks with one language (the
// others read at shift 0); and it is also given as it stands, which must
// keep shift 0. Prints, for each band of letters (of any alphabet) and each
// way of breaking: the cases, the share whose shift was found, the share of
// plain messages kept plain, and of the answers printed at 0.9 or more and
// at 0.99 or more how many there were and how many were wrong; then the
// same over messages of three letters or more; and last ("others"), the
// plain messages of every length in the eight languages but English under
// the default. With --half, only the first (odd lines) or the second half
// (even lines) of each file is read: one to fit on, one to judge. With
// --wrong, each wrong answer is printed first (with the default, for
// English messages and plain ones only): letters, way, shift, probability,
// message.
#include <Caesar.h>
#include <caesar/analysis.h>
#include <model_internals.h>

#include <letters.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace analysis = caesar::analysis;

struct Message {
    std::string code;
    std::string text;
    std::size_t letters;
};

std::size_t lettersOf(const std::string& text)
{
    std::size_t letters = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = analysis::detail::letterAt(text, i).length;
        letters += length != 0 ? 1U : 0U;
        i += std::max<std::size_t>(length, 1);
    }
    return letters;
}

// What one way of breaking got right in one band.
struct Tally {
    std::size_t cases = 0;
    std::size_t right = 0;
    std::size_t plain = 0;
    std::size_t plainKept = 0;
    std::size_t sure = 0; // printed at 0.9 or more
    std::size_t sureWrong = 0;
    std::size_t certain = 0; // printed at 0.99 or more
    std::size_t certainWrong = 0;

    void add(const analysis::Candidate& best, int shift)
    {
        const bool isRight = best.shift == shift;
        (shift == 0 ? plain : cases) += 1;
        (shift == 0 ? plainKept : right) += isRight ? 1U : 0U;
        // As the command prints it, to four places.
        const double printed = std::round(best.probability * 1e4) / 1e4;
        if (printed >= 0.9) {
            ++sure;
            sureWrong += isRight ? 0U : 1U;
        }
        if (printed >= 0.99) {
            ++certain;
            certainWrong += isRight ? 0U : 1U;
        }
    }

    Tally& operator+=(const Tally& other)
    {
        cases += other.cases;
        right += other.right;
        plain += other.plain;
        plainKept += other.plainKept;
        sure += other.sure;
        sureWrong += other.sureWrong;
        certain += other.certain;
        certainWrong += other.certainWrong;
        return *this;
    }
};

constexpr std::array<const char*, 3> ways = {"default", "own", "auto"};
constexpr std::array<std::size_t, 6> bandStarts = {1, 3, 4, 6, 10, 20};

std::size_t bandOf(std::size_t letters)
{
    std::size_t band = 0;
    while (band + 1 < bandStarts.size() && letters >= bandStarts[band + 1]) {
        ++band;
    }
    return band;
}

std::string bandName(std::size_t band)
{
    const std::size_t from = bandStarts[band];
    if (band + 1 == bandStarts.size()) {
        return std::to_string(from) + "+";
    }
    const std::size_t to = bandStarts[band + 1] - 1;
    return from == to ? std::to_string(from) : std::to_string(from) + "-" + std::to_string(to);
}

double share(std::size_t part, std::size_t whole)
{
    return whole == 0 ? 0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

void print(const std::string& band, const char* way, const Tally& tally)
{
    std::printf("%s\t%s\t%zu\t%.1f\t%.1f\t%zu\t%zu\t%zu\t%zu\n", band.c_str(), way, tally.cases,
                share(tally.right, tally.cases), share(tally.plainKept, tally.plain), tally.sure,
                tally.sureWrong, tally.certain, tally.certainWrong);
}

} // namespace

int main(int argc, char** argv)
{
    int half = 0; // 0 both, 1 first, 2 second
    bool wrongs = false;
    std::vector<Message> messages;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--wrong") {
            wrongs = true;
            continue;
        }
        if (argument == "--half=first" || argument == "--half=second") {
            half = argument == "--half=first" ? 1 : 2;
            continue;
        }
        const std::size_t equals = argument.find('=');
        std::ifstream file(equals == std::string::npos ? "" : argument.substr(equals + 1));
        if (!file) {
            std::cerr
                << "usage: caesar_everyday_accuracy [--half=first|second] [--wrong] CODE=FILE...\n";
            return 2;
        }
        const std::string code = argument.substr(0, equals);
        std::size_t number = 0;
        for (std::string line; std::getline(file, line);) {
            ++number;
            if (line.empty() || (half != 0 && static_cast<int>(number % 2 == 1 ? 1 : 2) != half)) {
                continue;
            }
            messages.push_back({code, line, lettersOf(line)});
        }
    }

    std::vector<std::array<Tally, ways.size()>> bands(bandStarts.size());
    std::map<std::string, std::array<Tally, ways.size()>> languagesFromThree;
    // The plain messages of the other languages at every length, under the
    // default: the ones people paste first to see what it does.
    Tally othersUnderDefault;
    Caesar cipher;
    // Each language as the command breaks it: alone, with the others read at
    // shift 0.
    std::map<std::string, analysis::Breaker> breakers;
    for (const analysis::Language& language : analysis::builtInLanguages()) {
        const std::string code(language.code);
        breakers.emplace(code, analysis::Breaker(analysis::Breaker::builtInModels(code), {},
                                                 analysis::Breaker::otherBuiltInModels(code)));
    }
    const analysis::Breaker& english = breakers.at("en");
    for (const Message& message : messages) {
        const analysis::Breaker& own = breakers.at(message.code);
        auto& tallies = bands[bandOf(message.letters)];
        for (int shift = 0; shift < 26; ++shift) {
            const std::string text = cipher.encode(shift, message.text);
            const std::array<std::vector<analysis::Candidate>, ways.size()> ranked = {
                english.breakFirstPart(text).candidates, own.breakFirstPart(text).candidates,
                analysis::rankShiftsInBuiltInLanguages(text).candidates};
            for (std::size_t way = 0; way < ways.size(); ++way) {
                tallies[way].add(ranked[way].front(), shift);
                if (wrongs && ranked[way].front().shift != shift &&
                    (way != 0 || message.code == "en" || shift == 0)) {
                    std::printf("wrong\t%zu\t%s\t%d\t%.4f\t%s\n", message.letters, ways[way], shift,
                                ranked[way].front().probability, message.text.c_str());
                }
                if (message.letters >= 3) {
                    languagesFromThree[message.code][way].add(ranked[way].front(), shift);
                }
                if (way == 0 && shift == 0 && message.code != "en") {
                    othersUnderDefault.add(ranked[way].front(), shift);
                }
            }
        }
    }

    std::printf("letters\tway\tcases\tright%%\tplain kept%%\tat 0.9+\twrong\tat 0.99+\twrong\n");
    std::array<Tally, ways.size()> fromThree{};
    for (std::size_t band = 0; band < bands.size(); ++band) {
        for (std::size_t way = 0; way < ways.size(); ++way) {
            print(bandName(band), ways[way], bands[band][way]);
            if (bandStarts[band] >= 3) {
                fromThree[way] += bands[band][way];
            }
        }
    }
    for (std::size_t way = 0; way < ways.size(); ++way) {
        print("3+", ways[way], fromThree[way]);
    }
    for (const auto& [code, tallies] : languagesFromThree) {
        for (std::size_t way = 0; way < ways.size(); ++way) {
            print(code + " 3+", ways[way], tallies[way]);
        }
    }
    print("others", ways[0], othersUnderDefault);
}
