// What the command tells its user on standard error, in the wording and
// form of the GNU tools.

#ifndef CAESAR_CLI_MESSAGES_H
#define CAESAR_CLI_MESSAGES_H

#include <cstddef>
#include <string>
#include <vector>

namespace caesar::cli::messages {

extern const char* const programName;

// "caesar: TEXT". Each message leaves whole, in one write; standard output
// is never held in a buffer, so a message also comes after all the output
// before it.
void error(const std::string& text);

// "caesar: NAME: TEXT", with NAME quoted as quoting::quoteName does.
void fileError(const std::string& name, const std::string& text);

// "caesar: NAME: " and the system's description of the error number.
void fileError(const std::string& name, int errorNumber);

// A write to standard output failed. A reader that went away is not worth a
// message: where SIGPIPE does not end the process first, the write fails
// with EPIPE, which ends it just as quietly, though not successfully.
void writeError(int errorNumber);

// What --verbose tells of the shift that --crack chose: "caesar: shift 3
// (probability 0.998)".
void shiftChosen(int shift, double probability);

// The same when the language was not given, with the language found:
// "caesar: shift 3 (probability 0.998), German (probability 0.97)".
void shiftAndLanguageChosen(int shift, double probability, const std::string& language,
                            double languageProbability);

// What --verbose tells of each line with --lines: "caesar: line 12: shift
// 13 (probability 0.998)", and the language found when it was not given.
void lineShiftChosen(std::size_t line, int shift, double probability);
void lineShiftAndLanguageChosen(std::size_t line, int shift, double probability,
                                const std::string& language, double languageProbability);

// What --verbose says where there was no shift to choose, the text having
// no letters: "caesar: no letters", "caesar: line 12: no letters".
void noLetters();
void lineHasNoLetters(std::size_t line);

// No shift of a line gives a text with every crib: "caesar: line 12: no
// shift gives a text containing 'flag'".
void lineHasNoCrib(std::size_t line, const std::vector<std::string>& cribs);

// No shift deciphers the text into one that contains every crib: "caesar:
// no shift gives a text containing 'flag'", or 'flag' and 'key', and so on.
void noShiftContains(const std::vector<std::string>& cribs);

// Even the best shift reads as no language of the models: "caesar: no
// shift makes this read as English", where `language` is the name of the
// language, "the sample's language" or "any of the built-in languages";
// with --lines, "caesar: line 12: no shift makes this read as English".
void readsAsNoLanguage(const std::string& language);
void lineReadsAsNoLanguage(std::size_t line, const std::string& language);

// A usage error, and the hint on where to learn the usage.
void usageError(const std::string& text);

// "caesar: out of memory". It allocates nothing, so it works when memory has
// run out for good.
void outOfMemory() noexcept;

} // namespace caesar::cli::messages

#endif
