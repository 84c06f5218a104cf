// The command line: the options the command knows, how they are parsed and
// how --help and --version describe them.

#ifndef CAESAR_CLI_OPTIONS_H
#define CAESAR_CLI_OPTIONS_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace caesar::cli::options {

enum class Mode {
    transform,  // encipher, or decipher with -d, with the shift given
    crack,      // decipher with the most probable shift
    candidates, // list the most probable shifts
};

struct Options {
    Mode mode = Mode::transform;
    bool decode = false;
    int shift = 3;
    std::size_t candidates = 26; // how many --candidates lists: 1..26
    bool verbose = false;
    bool lines = false;                // break each line on its own
    std::size_t jobs = 0;              // lines ranked at once; 0: one a usable processor
    std::optional<std::string> sample; // the file --sample names; "-" is standard input
    // The built-in language --language names ("en", "de", ...), or "auto" for
    // all of them at once; English when not given.
    std::optional<std::string> language;
    std::vector<std::string> cribs; // what the deciphered text must all contain
    std::vector<std::string> files; // in order; "-" is standard input
};

enum class Action { run, showHelp, showVersion, usageError };

// Fills options from the command line. A usage error has been reported by
// the time it returns Action::usageError. It may be called again, on
// another command line, with fresh options.
Action parse(int argc, char** argv, Options& options);

std::string helpText();
std::string versionText();

} // namespace caesar::cli::options

#endif
