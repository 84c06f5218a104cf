// How names and values that come from the user appear in a message: quoted
// for a POSIX shell with their odd bytes escaped, the way the GNU tools do
// it, so that they cannot break the message or play tricks on the terminal,
// and can be pasted back into a command line.

#ifndef CAESAR_CLI_QUOTING_H
#define CAESAR_CLI_QUOTING_H

#include <string>

namespace caesar::cli::quoting {

// A file name: as it is when it is plain, quoted otherwise ('a'$'\n''b').
std::string quoteName(const std::string& name);

// An option's value, always quoted, since it stands inside a sentence:
// 'abc', ''$'\033''[31m'.
std::string quoteValue(const std::string& value);

// Text known to be UTF-8 (a candidate's preview), for the terminal: each
// character that the locale cannot show as itself (any beyond ASCII in the
// C locale) replaced by '?', as ls -q does.
std::string printableText(const std::string& utf8);

} // namespace caesar::cli::quoting

#endif
