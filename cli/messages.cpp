/*
 * Composes the command's diagnostics and writes them to standard error. The public functions join
 * fragments such as shiftText() and lineText() and pass them to error(), which adds the program
 * name and newline before emit() writes the result. usageError() and outOfMemory() go round
 * error(): the first adds a second line without the prefix, the second must not allocate. No state
 * is kept between messages.
 */
#include "messages.h"

#include "io.h"
#include "quoting.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

// A macro, so that the out-of-memory message can be one literal.
#define CAESAR_PROGRAM_NAME "caesar"

namespace caesar::cli::messages {

const char* const programName = CAESAR_PROGRAM_NAME;

namespace {

void emit(const std::string& text)
{
    // The result is dropped, so a message that cannot be written does not change what the command
    // does next.
    io::writeAll(io::standardError, text.data(), text.size());
}

std::string line(const std::string& text)
{
    return std::string(programName) + ": " + text + '\n';
}

} // namespace

void error(const std::string& text)
{
    emit(line(text));
}

void fileError(const std::string& name, const std::string& text)
{
    error(quoting::quoteName(name) + ": " + text);
}

void fileError(const std::string& name, int errorNumber)
{
    // The description is copied at once, because a later strerror() call may overwrite the buffer
    // it points to.
    fileError(name, std::string(std::strerror(errorNumber)));
}

void writeError(int errorNumber)
{
    if (errorNumber != EPIPE) {
        error(std::string("write error: ") + std::strerror(errorNumber));
    }
}

namespace {

std::string shiftText(int shift, double probability)
{
    // Ample for a probability from 0 to 1: even the lowest int makes only 37 characters. Rounding
    // to three places shows 0.9996 as 1.000.
    char text[64];
    std::snprintf(text, sizeof text, "shift %d (probability %.3f)", shift, probability);
    return text;
}

// Starts with a comma because it is only ever appended to shiftText().
std::string languageText(const std::string& language, double languageProbability)
{
    // The fixed words and a probability such as 0.97 take 21 characters, which leaves 106 bytes
    // for the name; with a longer one snprintf() cuts off the end of the text.
    char text[128];
    std::snprintf(text, sizeof text, ", %s (probability %.2f)", language.c_str(),
                  languageProbability);
    return text;
}

std::string lineText(std::size_t line)
{
    return "line " + std::to_string(line) + ": ";
}

std::string noShiftText(const std::vector<std::string>& cribs)
{
    std::string text = "no shift gives a text containing ";
    for (std::size_t i = 0; i < cribs.size(); ++i) {
        if (i > 0) {
            // The separator goes before each crib but the first, and is " and " before the last:
            // three cribs read 'a', 'b' and 'c', two read 'a' and 'b'.
            text += i + 1 == cribs.size() ? " and " : ", ";
        }
        text += quoting::quoteValue(cribs[i]);
    }
    return text;
}

} // namespace

void shiftChosen(int shift, double probability)
{
    error(shiftText(shift, probability));
}

void shiftAndLanguageChosen(int shift, double probability, const std::string& language,
                            double languageProbability)
{
    error(shiftText(shift, probability) + languageText(language, languageProbability));
}

void lineShiftChosen(std::size_t line, int shift, double probability)
{
    error(lineText(line) + shiftText(shift, probability));
}

void lineShiftAndLanguageChosen(std::size_t line, int shift, double probability,
                                const std::string& language, double languageProbability)
{
    error(lineText(line) + shiftText(shift, probability) +
          languageText(language, languageProbability));
}

void noLetters()
{
    error("no letters");
}

void lineHasNoLetters(std::size_t line)
{
    error(lineText(line) + "no letters");
}

void lineHasNoCrib(std::size_t line, const std::vector<std::string>& cribs)
{
    error(lineText(line) + noShiftText(cribs));
}

void noShiftContains(const std::vector<std::string>& cribs)
{
    error(noShiftText(cribs));
}

std::string noLanguageText(const std::string& language)
{
    return "no shift makes this read as " + language;
}

void readsAsNoLanguage(const std::string& language)
{
    error(noLanguageText(language));
}

void lineReadsAsNoLanguage(std::size_t line, const std::string& language)
{
    error(lineText(line) + noLanguageText(language));
}

void usageError(const std::string& text)
{
    // Both lines leave in a single emit(), which keeps the hint directly behind its error.
    emit(line(text) + "Try '" + programName + " --help' for more information.\n");
}

void outOfMemory() noexcept
{
    // Joined at compile time and held in static storage. Building a std::string here could throw
    // again, and an exception leaving a noexcept function ends the program. The length is one less
    // than the array's size, so that the terminating null byte is not written.
    static const char text[] = CAESAR_PROGRAM_NAME ": out of memory\n";
    io::writeAll(io::standardError, text, sizeof text - 1);
}

} // namespace caesar::cli::messages
