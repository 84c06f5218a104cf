// The command line: the options the command knows, how they are parsed and
// how --help and --version describe them.

#ifndef CAESAR_CLI_OPTIONS_H
#define CAESAR_CLI_OPTIONS_H

#include <string>
#include <vector>

namespace options {

struct Options {
    bool decode = false;
    int shift = 3;
    std::vector<std::string> files; // in order; "-" is standard input
};

enum class Action { transform, showHelp, showVersion, usageError };

// Fills options from the command line. A usage error has been reported by
// the time it returns Action::usageError.
Action parse(int argc, char** argv, Options& options);

std::string helpText();
std::string versionText();

} // namespace options

#endif
