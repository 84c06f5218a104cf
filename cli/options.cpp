#include "options.h"

#include "messages.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include <getopt.h>

#ifndef CAESAR_VERSION
#define CAESAR_VERSION "unknown"
#endif

namespace options {

namespace {

// What getopt_long returns for each option: the letter of those that have a
// short form, a number past every letter for the others.
enum Code : int {
    decodeCode = 'd',
    shiftCode = 's',
    helpCode = 256,
    versionCode,
};

// One row per option: the parser, the error messages and --help all read it.
struct Spec {
    Code code;
    const char* longName;
    const char* valueName; // the argument's name in --help, or null for none
    const char* help;      // lines after the first begin with '\n'
};

const Spec specs[] = {
    {decodeCode, "decode", nullptr, "decipher instead of encipher"},
    {shiftCode, "shift", "N",
     "move letters N places; N is any integer within the\n"
     "range of int, reduced modulo 26 (default 3)"},
    {helpCode, "help", nullptr, "display this help and exit"},
    {versionCode, "version", nullptr, "output version information and exit"},
};

bool hasShortForm(Code code)
{
    return code < 256;
}

const Spec* findSpec(int code)
{
    for (const Spec& spec : specs) {
        if (spec.code == code) {
            return &spec;
        }
    }
    return nullptr;
}

// Accepts an optional sign followed by decimal digits, nothing else, within
// the range of int. strtoll alone would also skip leading blanks.
bool parseShift(const char* text, int& shift)
{
    if (*text == '\0' || !(*text == '-' || *text == '+' || (*text >= '0' && *text <= '9'))) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < INT_MIN || value > INT_MAX) {
        return false;
    }
    shift = static_cast<int>(value);
    return true;
}

// getopt_long is told to stay quiet: its own messages would name the
// program after argv[0] and, in some C libraries, word them differently.
// These are the GNU C library's texts.
void reportParseError(int result, const char* element)
{
    const Spec* spec = findSpec(optopt);
    std::string text;
    if (spec != nullptr && spec->valueName == nullptr) {
        // Only its long form can go wrong: it was given an argument.
        text = std::string("option '--") + spec->longName + "' doesn't allow an argument";
    } else if (result == ':') {
        // Only the last element can lack its argument.
        if (std::strncmp(element, "--", 2) == 0) {
            text = std::string("option '--") + spec->longName + "' requires an argument";
        } else {
            text =
                std::string("option requires an argument -- '") + static_cast<char>(optopt) + "'";
        }
    } else if (optopt != 0) {
        text = std::string("invalid option -- '") + static_cast<char>(optopt) + "'";
    } else {
        // A long option that matches none, or more than one, of the names.
        const char* name = element + 2;
        const std::size_t length = std::strcspn(name, "=");
        std::string possibilities;
        int matches = 0;
        for (const Spec& candidate : specs) {
            if (std::strncmp(candidate.longName, name, length) == 0) {
                possibilities += std::string(" '--") + candidate.longName + "'";
                ++matches;
            }
        }
        if (matches > 1) {
            text = std::string("option '") + element +
                   "' is ambiguous; possibilities:" + possibilities;
        } else {
            text = std::string("unrecognized option '") + element + "'";
        }
    }
    messages::usageError(text);
}

} // namespace

Action parse(int argc, char** argv, Options& options)
{
    std::vector<option> longOptions;
    // A leading ':' has a missing argument reported apart from an unknown
    // option.
    std::string shortOptions = ":";
    for (const Spec& spec : specs) {
        const int argument = spec.valueName != nullptr ? required_argument : no_argument;
        longOptions.push_back({spec.longName, argument, nullptr, spec.code});
        if (hasShortForm(spec.code)) {
            shortOptions += static_cast<char>(spec.code);
            if (argument == required_argument) {
                shortOptions += ':';
            }
        }
    }
    longOptions.push_back({nullptr, 0, nullptr, 0});

    opterr = 0;
    int code;
    while ((code = getopt_long(argc, argv, shortOptions.c_str(), longOptions.data(), nullptr)) !=
           -1) {
        switch (code) {
        case decodeCode:
            options.decode = true;
            break;
        case shiftCode:
            if (!parseShift(optarg, options.shift)) {
                messages::usageError(std::string("invalid shift '") + optarg +
                                     "': expected a whole number within the range of int");
                return Action::usageError;
            }
            break;
        case helpCode:
            return Action::showHelp;
        case versionCode:
            return Action::showVersion;
        default:
            reportParseError(code, argv[optind - 1]);
            return Action::usageError;
        }
    }
    // getopt_long has moved the files behind the options, in their order.
    options.files.assign(argv + optind, argv + argc);
    if (options.files.empty()) {
        options.files.emplace_back("-");
    }
    return Action::transform;
}

std::string helpText()
{
    const std::string name = messages::programName;
    std::string text = "Usage: " + name +
                       " [OPTION]... [FILE]...\n"
                       "Encipher each FILE with the Caesar cipher, or decipher it with -d,\n"
                       "and write the result to standard output.\n"
                       "\n"
                       "With no FILE, or when FILE is -, read standard input.\n"
                       "\n"
                       "Only the ASCII letters A-Z and a-z change; every other byte passes\n"
                       "through unchanged, so binary input is safe.\n"
                       "\n";
    constexpr std::size_t column = 19;
    for (const Spec& spec : specs) {
        std::string form = hasShortForm(spec.code)
                               ? std::string("  -") + static_cast<char>(spec.code) + ", --"
                               : std::string("      --");
        form += spec.longName;
        if (spec.valueName != nullptr) {
            form += std::string("=") + spec.valueName;
        }
        form += "  ";
        form.resize(std::max(form.size(), column), ' ');
        std::string help = spec.help;
        for (std::size_t at = 0; (at = help.find('\n', at)) != std::string::npos;
             at += column + 1) {
            help.insert(at + 1, column, ' ');
        }
        text += form + help + '\n';
    }
    text += "\n"
            "Options may come before, between or after the FILEs; -- ends them,\n"
            "so that a FILE named like an option can follow.\n"
            "\n"
            "Exit status: 0 on success, 1 if an input could not be read or the output\n"
            "could not be written, 2 on a usage error.\n"
            "\n"
            "Example: echo 'Hello' | " +
            name + " -s 13 | " + name + " -d -s 13\n";
    return text;
}

std::string versionText()
{
    return std::string(messages::programName) + " " + CAESAR_VERSION +
           "\n"
           "Copyright (C) 2026 The Caesar authors\n"
           "License MIT: <https://opensource.org/license/mit>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

} // namespace options
