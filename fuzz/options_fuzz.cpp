// libFuzzer target for the command's option parsing. The input is a command
// line after the program's name, its words separated by zero bytes.
// Whatever the words, parsing ends in one of its actions with options that
// the rest of the command can use as they are, and the same words parse the
// same way a second time. Each word is also quoted as messages quote file
// names and option values: the result holds no control byte and reads back,
// by the shell's rules, as the word. A violation aborts, which libFuzzer
// reports as a finding.
#include "options.h"
#include "quoting.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using caesar::cli::options::Action;
using caesar::cli::options::Mode;
using caesar::cli::options::Options;

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "property violated: %s\n", what);
        std::abort();
    }
}

std::vector<std::string> splitWords(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> words;
    std::string word;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    words.push_back(word);
    return words;
}

// getopt_long reorders the vector it is given, never the strings, so each
// parse gets a vector of its own.
Action parseWords(std::vector<std::string>& words, Options& options)
{
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(&word[0]);
    }
    argv.push_back(nullptr);
    return caesar::cli::options::parse(static_cast<int>(argv.size() - 1), argv.data(), options);
}

bool same(const Options& one, const Options& other)
{
    return one.mode == other.mode && one.decode == other.decode && one.shift == other.shift &&
           one.candidates == other.candidates && one.verbose == other.verbose &&
           one.sample == other.sample && one.cribs == other.cribs && one.files == other.files;
}

void requireUsable(const Options& options)
{
    require(!options.files.empty(), "there is always an input");
    require(options.candidates >= 1 && options.candidates <= 26, "1 to 26 candidates");
    if (options.mode == Mode::transform) {
        require(!options.sample, "a sample only for breaking a shift");
        require(options.cribs.empty(), "cribs only for breaking a shift");
    } else {
        require(!options.decode && options.shift == 3, "breaking takes no -d and no -s");
    }
    if (options.sample == "-") {
        require(std::find(options.files.begin(), options.files.end(), "-") == options.files.end(),
                "standard input is the sample or an input, never both");
    }
}

// What a POSIX shell makes of the quoting that messages use: '...', $'...'
// with C escapes and octal bytes, "..." without anything special inside,
// a character after a backslash, and plain characters, none of them special
// to the shell.
std::string unquote(const std::string& quoted)
{
    std::string word;
    std::size_t at = 0;
    const auto next = [&] {
        require(at < quoted.size(), "quotes are closed");
        return quoted[at++];
    };
    while (at < quoted.size()) {
        const char c = next();
        if (c == '\'') {
            for (char inside = next(); inside != '\''; inside = next()) {
                word += inside;
            }
        } else if (c == '"') {
            for (char inside = next(); inside != '"'; inside = next()) {
                require(inside != '\\' && inside != '$' && inside != '`', "plain double quotes");
                word += inside;
            }
        } else if (c == '$' && at < quoted.size() && quoted[at] == '\'') {
            ++at;
            for (char inside = next(); inside != '\''; inside = next()) {
                if (inside != '\\') {
                    word += inside;
                    continue;
                }
                const char escape = next();
                const std::string letters = "abfnrtv";
                const std::string controls = "\a\b\f\n\r\t\v";
                if (letters.find(escape) != std::string::npos) {
                    word += controls[letters.find(escape)];
                } else if (escape == '\\' || escape == '\'') {
                    word += escape;
                } else {
                    require(escape >= '0' && escape <= '3', "an octal escape");
                    int byte = escape - '0';
                    for (int digit = 0; digit < 2; ++digit) {
                        const char octal = next();
                        require(octal >= '0' && octal <= '7', "three octal digits");
                        byte = byte * 8 + (octal - '0');
                    }
                    word += static_cast<char>(byte);
                }
            }
        } else if (c == '\\') {
            word += next();
        } else {
            require(std::string(" \t\n|&;<>()$`\"*?[!^").find(c) == std::string::npos &&
                        !(at == 1 && (c == '#' || c == '~')),
                    "nothing special to the shell outside quotes");
            word += c;
        }
    }
    return word;
}

void requireQuotedWell(const std::string& word, const std::string& quoted)
{
    for (const char c : quoted) {
        const auto byte = static_cast<unsigned char>(c);
        // In the C locale every byte outside ASCII is escaped too.
        require(byte >= 0x20 && byte < 0x7f, "no control byte, nothing outside ASCII");
    }
    require(unquote(quoted) == word, "the quoting reads back as the word");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> words = splitWords(data, size);
    for (const std::string& word : words) {
        requireQuotedWell(word, caesar::cli::quoting::quoteName(word));
        const std::string value = caesar::cli::quoting::quoteValue(word);
        requireQuotedWell(word, value);
        require(value.front() == '\'' || value.front() == '"', "a value is always quoted");
    }

    words.insert(words.begin(), "caesar");
    std::vector<std::string> again = words;
    Options first;
    const Action action = parseWords(words, first);
    Options second;
    require(parseWords(again, second) == action, "the same words, the same action");
    if (action == Action::run) {
        requireUsable(first);
        require(same(first, second), "the same words, the same options");
    }
    return 0;
}
