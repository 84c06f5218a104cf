// What the command tells its user on standard error, in the wording and
// form of the GNU tools.

#ifndef CAESAR_CLI_MESSAGES_H
#define CAESAR_CLI_MESSAGES_H

#include <string>

namespace caesar::cli::messages {

extern const char* const programName;

// A file name as it can be shown in a message: as it is when it is plain,
// otherwise quoted for a POSIX shell with its odd bytes escaped, so that it
// cannot break the message and can be pasted back into a command line.
std::string quoteName(const std::string& name);

// "caesar: TEXT" on standard error, after what was already written to
// standard output, so that both keep their order in one file.
void error(const std::string& text);

// "caesar: NAME: TEXT".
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

// A usage error, and the hint on where to learn the usage.
void usageError(const std::string& text);

} // namespace caesar::cli::messages

#endif
