#include "options.h"

#include "io.h"
#include "messages.h"
#include "quoting.h"
#include "stream.h"

#include <caesar/analysis.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include <getopt.h>

#ifndef CAESAR_VERSION
#define CAESAR_VERSION "unknown"
#endif

namespace caesar::cli::options {

namespace {

// What getopt_long returns for each option: the letter of those that have a
// short form, a number past every letter for the others.
enum Code : int {
    decodeCode = 'd',
    shiftCode = 's',
    verboseCode = 'v',
    crackCode = 256,
    candidatesCode,
    sampleCode,
    languageCode,
    cribCode,
    linesCode,
    jobsCode,
    helpCode,
    versionCode,
};

// One row per option: the parser, the error messages and --help all read it.
struct OptionRow {
    Code code;
    const char* longName;
    int argument;          // no_argument, required_argument or optional_argument
    const char* valueName; // the argument's name in --help, or null for none
    const char* help;      // lines after the first begin with '\n'
};

const OptionRow optionTable[] = {
    {decodeCode, "decode", no_argument, nullptr, "decipher instead of encipher"},
    {shiftCode, "shift", required_argument, "N",
     "move letters N places; N is any integer within the\n"
     "range of int, reduced modulo 26 (default 3)"},
    {crackCode, "crack", no_argument, nullptr,
     "decipher with the most probable shift, chosen from\n"
     "the start of the input"},
    {candidatesCode, "candidates", optional_argument, "N",
     "list the N most probable shifts (default and at\n"
     "most all 26), best first: SHIFT, PROBABILITY and a\n"
     "PREVIEW of the text deciphered with it, separated\n"
     "by tabs; reads only the start of the input"},
    {sampleCode, "sample", required_argument, "FILE",
     "with --crack or --candidates: rank the shifts by a\n"
     "model of the language of FILE instead of a built-in\n"
     "one (so not with --language);\n"
     "a FILE of - is standard input, which then cannot\n"
     "be an input too"},
    {languageCode, "language", required_argument, "LANG",
     "with --crack or --candidates: rank the shifts by\n"
     "the built-in model of LANG, in upper or lower case:\n"
     "{languages};\n"
     "or auto, every one of them at once, each weighted\n"
     "by how well it fits"},
    {cribCode, "crib", required_argument, "TEXT",
     "with --crack or --candidates: only the shifts whose\n"
     "deciphered text contains TEXT (letters in any case,\n"
     "other bytes exactly); may be repeated, all must match"},
    {linesCode, "lines", no_argument, nullptr,
     "with --crack or --candidates: break each line on\n"
     "its own, and write it as soon as it is complete"},
    {jobsCode, "jobs", required_argument, "N",
     "with --lines: rank the lines on N processors at once\n"
     "(default: every one the command may use; at most\n"
     "256); the output is the same whatever N"},
    {verboseCode, "verbose", no_argument, nullptr,
     "with --crack: report the shift chosen and its\n"
     "probability on standard error, and with\n"
     "--language=auto the language found and its own\n"
     "(with --lines, one message a line)"},
    {helpCode, "help", no_argument, nullptr, "display this help and exit"},
    {versionCode, "version", no_argument, nullptr, "output version information and exit"},
};

bool hasShortForm(Code code)
{
    return code < 256;
}

const OptionRow* findOption(int code)
{
    for (const OptionRow& row : optionTable) {
        if (row.code == code) {
            return &row;
        }
    }
    return nullptr;
}

// Accepts an optional sign followed by decimal digits, nothing else, within
// the range of int. strtoll alone would also skip leading blanks.
bool parseInteger(const char* text, int& number)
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
    number = static_cast<int>(value);
    return true;
}

// The most shifts --candidates lists.
constexpr std::size_t allShifts = 26;

// Accepts decimal digits with an optional '+', from 1 up and of any size,
// held to `most`: more shifts than there are lists them all, as head lists
// a short file whole, and more jobs than threads read at once would wait.
bool parseCount(const char* text, std::size_t& count, std::size_t most)
{
    if (*text == '+') {
        ++text;
    }
    if (*text == '\0') {
        return false;
    }
    count = 0;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9') {
            return false;
        }
        count = std::min(most, count * 10 + static_cast<std::size_t>(*text - '0'));
    }
    return count > 0;
}

// The value --language takes for every built-in language at once.
constexpr const char* allLanguages = "auto";

// The code in lower case: codes are told apart by their letters alone, as
// EN, En and en all name English.
std::string lowerCase(std::string code)
{
    for (char& byte : code) {
        if (byte >= 'A' && byte <= 'Z') {
            byte = static_cast<char>(byte - 'A' + 'a');
        }
    }
    return code;
}

// Accepts the code of a built-in language, or "auto", in lower case.
bool isLanguageChoice(const std::string& code)
{
    const std::vector<analysis::Language>& languages = analysis::builtInLanguages();
    return code == allLanguages || std::any_of(languages.begin(), languages.end(),
                                               [&code](const analysis::Language& language) {
                                                   return language.code == code;
                                               });
}

// The number of --candidates goes only after '=': one given as the next word
// is taken for a FILE, as getopt takes any optional argument. When no such
// file exists, that was surely meant as the number, and the user is told
// how to write it, before the file's own error.
void hintAtCandidatesNumber(int argc, char** argv, int next)
{
    if (next >= argc) {
        return;
    }
    std::size_t count = 0;
    if (!parseCount(argv[next], count, allShifts)) {
        return;
    }
    io::FileState state;
    if (io::describeFile(argv[next], state) || errno != ENOENT) {
        return;
    }
    messages::error(quoting::quoteValue(argv[next]) +
                    " after '--candidates' is read as a FILE; for that many candidates, write '" +
                    "--candidates=" + argv[next] + "'");
}

// The choices --language takes, as its error message lists them.
std::string languageChoices()
{
    std::string list;
    for (const analysis::Language& language : analysis::builtInLanguages()) {
        list += (list.empty() ? "" : ", ") + std::string(language.code);
    }
    return list + " or " + allLanguages;
}

// getopt_long is told to stay quiet: its own messages would name the
// program after argv[0] and, in some C libraries, word them differently.
// These are the GNU C library's texts.
void reportParseError(int result, const char* element)
{
    const OptionRow* row = findOption(optopt);
    std::string text;
    if (row != nullptr && row->argument == no_argument) {
        // Only its long form can go wrong: it was given an argument.
        text = std::string("option '--") + row->longName + "' doesn't allow an argument";
    } else if (result == ':') {
        // Only the last element can lack its argument.
        if (std::strncmp(element, "--", 2) == 0) {
            text = std::string("option '--") + row->longName + "' requires an argument";
        } else {
            text = "option requires an argument -- " +
                   quoting::quoteValue(std::string(1, static_cast<char>(optopt)));
        }
    } else if (optopt != 0) {
        text =
            "invalid option -- " + quoting::quoteValue(std::string(1, static_cast<char>(optopt)));
    } else {
        // A long option that matches none, or more than one, of the names.
        const char* name = element + 2;
        const std::size_t length = std::strcspn(name, "=");
        std::string possibilities;
        int matches = 0;
        for (const OptionRow& candidate : optionTable) {
            if (std::strncmp(candidate.longName, name, length) == 0) {
                possibilities += std::string(" '--") + candidate.longName + "'";
                ++matches;
            }
        }
        if (matches > 1) {
            text = "option " + quoting::quoteValue(element) +
                   " is ambiguous; possibilities:" + possibilities;
        } else {
            text = "unrecognized option " + quoting::quoteValue(element);
        }
    }
    messages::usageError(text);
}

// The options that --crack and --candidates exclude, or that need one of
// them, as the user can combine them wrongly.
bool checkCombination(const Options& options, bool shiftGiven)
{
    const char* breaking = options.mode == Mode::crack ? "--crack" : "--candidates";
    std::string text;
    if (options.mode == Mode::transform) {
        if (options.sample) {
            text = "option '--sample' needs '--crack' or '--candidates'";
        } else if (options.language) {
            text = "option '--language' needs '--crack' or '--candidates'";
        } else if (!options.cribs.empty()) {
            text = "option '--crib' needs '--crack' or '--candidates'";
        } else if (options.lines) {
            text = "option '--lines' needs '--crack' or '--candidates'";
        }
    } else if (options.decode) {
        text = std::string("options '") + breaking + "' and '--decode' cannot be combined";
    } else if (shiftGiven) {
        text = std::string("options '") + breaking + "' and '--shift' cannot be combined";
    } else if (options.sample && options.language) {
        // A sample's model replaces the built-in ones.
        text = "options '--sample' and '--language' cannot be combined";
    }
    if (text.empty() && options.jobs != 0 && !options.lines) {
        text = "option '--jobs' needs '--lines'";
    }
    if (!text.empty()) {
        messages::usageError(text);
        return false;
    }
    return true;
}

// Standard input read for the sample has nothing left for the text, under
// whatever name either reaches it; the files are those given, before "-"
// stands in for none. Nothing is read before this is known.
bool checkSampleInput(const Options& options)
{
    if (!options.sample || !stream::readsStandardInput(*options.sample)) {
        return true;
    }
    const std::string sampleOption = quoting::quoteValue("--sample=" + *options.sample);
    if (options.files.empty()) {
        messages::usageError("option " + sampleOption +
                             " reads the sample from standard input: name the FILEs to break");
        return false;
    }
    for (const std::string& file : options.files) {
        if (stream::readsStandardInput(file)) {
            messages::usageError("standard input cannot be both the sample (" + sampleOption +
                                 ") and an input (" + quoting::quoteValue(file) + ")");
            return false;
        }
    }
    return true;
}

// Sets the mode, unless another one was chosen already.
bool chooseMode(Options& options, Mode mode)
{
    if (options.mode != Mode::transform && options.mode != mode) {
        messages::usageError("options '--crack' and '--candidates' cannot be combined");
        return false;
    }
    options.mode = mode;
    return true;
}

// How --help shows an option, before its description.
std::string optionForm(const OptionRow& row)
{
    std::string form = hasShortForm(row.code)
                           ? std::string("  -") + static_cast<char>(row.code) + ", --"
                           : std::string("      --");
    form += row.longName;
    if (row.argument == required_argument) {
        form += std::string("=") + row.valueName;
    } else if (row.argument == optional_argument) {
        form += std::string("[=") + row.valueName + "]";
    }
    return form;
}

// The bound of the text that --crack and --candidates rank, as --help
// gives it.
std::string firstPartText()
{
    static_assert(analysis::firstPartBound % 1024 == 0, "the first part is a whole number of KiB");
    return std::to_string(analysis::firstPartBound / 1024) + " KiB";
}

// The most of a sample that --sample reads, as --help gives it.
std::string sampleLimitText()
{
    constexpr std::size_t mebibyte = std::size_t{1024} * 1024;
    static_assert(analysis::sampleSizeLimit % mebibyte == 0,
                  "the sample's bound is a whole number of MiB");
    return std::to_string(analysis::sampleSizeLimit / mebibyte) + " MiB";
}

// --help around the table of options; helpText() fills in each {name}.
constexpr const char* helpTemplate = R"(Usage: {program} [OPTION]... [FILE]...
Encipher each FILE with the Caesar cipher, or decipher it with -d,
and write the result to standard output. With --crack, decipher
a message whose shift is unknown.

With no FILE, or when FILE is -, read standard input.

Only the ASCII letters A-Z and a-z change; every other byte passes
through unchanged, so binary input is safe.

{options}

Options may come before, between or after the FILEs; -- ends them,
so that a FILE named like an option can follow. --crack and
--candidates rank the shifts from the first {first part} of the FILEs, taken
as one text; their output starts once that much, or all, is read.
The letters are read as words however they are spaced: as written,
run together (ATTACKATDAWN) or in groups (ATTAC KATDA WN); an
apostrophe between letters joins a word (don't), and a text that
ends before that bound ends on a whole word, final newline or not.
A --crib must lie within that part.

With --lines, each line is broken on its own instead (a line longer
than that bound is decided from its start), and written deciphered
with its own most probable shift as soon as it is complete; a line
that reads best as it stands, or has no letters, passes unchanged.
A short line is also weighed by the language and the shifts of the
lines before it. With --crib, a line whose shifts all lack a crib
passes unchanged; when no line has one, all have passed as read and
the status is 1. --candidates lists LINE, SHIFT, PROBABILITY and
PREVIEW for each line, numbered from 1.

When even the best shift reads as no language (random letters,
binary data, another cipher), a message on standard error says so;
the output stays the same (--lines judges no line so). --sample
reads at most the first {sample limit} of its FILE.

Exit status: 0 on success, 1 if an input could not be read, the output
could not be written, memory ran out or no shift gives a text with
every --crib, 2 on a usage error or an unusable --sample.

Examples:
  echo 'Hello' | {program} -s 13 | {program} -d -s 13
  {program} --crack secret.txt
  {program} --candidates=3 secret.txt
  {program} --crack -v --language=auto secret.txt
  {program} --candidates --crib=flag secret.txt
  {program} --crack --lines -v thread.txt
)";

// The text with every `name` in it replaced by `value`.
std::string replaced(std::string text, std::string_view name, std::string_view value)
{
    for (std::size_t at = 0; (at = text.find(name, at)) != std::string::npos; at += value.size()) {
        text.replace(at, name.size(), value);
    }
    return text;
}

// The built-in languages' codes as --help lists them, English first.
std::string builtInLanguageList()
{
    std::string list;
    const std::vector<analysis::Language>& languages = analysis::builtInLanguages();
    for (std::size_t i = 0; i < languages.size(); ++i) {
        list += i == 0 ? "" : i + 1 == languages.size() ? " or " : ", ";
        list += languages[i].code;
        list += i == 0 ? " (the default)" : "";
    }
    return list;
}

} // namespace

Action parse(int argc, char** argv, Options& options)
{
    std::vector<option> longOptions;
    // A leading ':' has a missing argument reported apart from an unknown
    // option.
    std::string shortOptions = ":";
    for (const OptionRow& row : optionTable) {
        longOptions.push_back({row.longName, row.argument, nullptr, row.code});
        if (hasShortForm(row.code)) {
            shortOptions += static_cast<char>(row.code);
            if (row.argument == required_argument) {
                shortOptions += ':';
            }
        }
    }
    longOptions.push_back({nullptr, 0, nullptr, 0});

    opterr = 0;
    // 0 rather than 1 has GNU getopt start afresh, also within a word of
    // combined short options that an earlier call left half read.
    optind = 0;
    bool shiftGiven = false;
    int code;
    while ((code = getopt_long(argc, argv, shortOptions.c_str(), longOptions.data(), nullptr)) !=
           -1) {
        switch (code) {
        case decodeCode:
            options.decode = true;
            break;
        case shiftCode:
            if (!parseInteger(optarg, options.shift)) {
                messages::usageError("invalid shift " + quoting::quoteValue(optarg) +
                                     ": expected a whole number within the range of int");
                return Action::usageError;
            }
            shiftGiven = true;
            break;
        case crackCode:
            if (!chooseMode(options, Mode::crack)) {
                return Action::usageError;
            }
            break;
        case candidatesCode:
            if (!chooseMode(options, Mode::candidates)) {
                return Action::usageError;
            }
            options.candidates = 26;
            if (optarg == nullptr) {
                hintAtCandidatesNumber(argc, argv, optind);
            }
            if (optarg != nullptr && !parseCount(optarg, options.candidates, allShifts)) {
                messages::usageError("invalid number of candidates " + quoting::quoteValue(optarg) +
                                     ": expected a whole number from 1 up");
                return Action::usageError;
            }
            break;
        case sampleCode:
            options.sample = optarg;
            break;
        case languageCode:
            if (!isLanguageChoice(lowerCase(optarg))) {
                messages::usageError("invalid language " + quoting::quoteValue(optarg) +
                                     ": expected " + languageChoices());
                return Action::usageError;
            }
            options.language = lowerCase(optarg);
            break;
        case cribCode:
            options.cribs.emplace_back(optarg);
            break;
        case verboseCode:
            options.verbose = true;
            break;
        case linesCode:
            options.lines = true;
            break;
        case jobsCode:
            if (!parseCount(optarg, options.jobs, analysis::LineBreaker::maxJobs)) {
                messages::usageError("invalid number of jobs " + quoting::quoteValue(optarg) +
                                     ": expected a whole number from 1 up");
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
    if (!checkCombination(options, shiftGiven)) {
        return Action::usageError;
    }
    // getopt_long has moved the files behind the options, in their order.
    options.files.assign(argv + optind, argv + argc);
    if (!checkSampleInput(options)) {
        return Action::usageError;
    }
    if (options.files.empty()) {
        options.files.emplace_back("-");
    }
    return Action::run;
}

std::string helpText()
{
    std::size_t column = 0;
    for (const OptionRow& row : optionTable) {
        column = std::max(column, optionForm(row).size() + 2);
    }
    std::string table;
    for (const OptionRow& row : optionTable) {
        std::string form = optionForm(row);
        form.resize(column, ' ');
        std::string help = replaced(row.help, "{languages}", builtInLanguageList());
        for (std::size_t at = 0; (at = help.find('\n', at)) != std::string::npos;
             at += column + 1) {
            help.insert(at + 1, column, ' ');
        }
        table += form + help + '\n';
    }
    std::string text = replaced(helpTemplate, "{options}\n", table);
    text = replaced(std::move(text), "{first part}", firstPartText());
    text = replaced(std::move(text), "{sample limit}", sampleLimitText());
    return replaced(std::move(text), "{program}", messages::programName);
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

} // namespace caesar::cli::options
