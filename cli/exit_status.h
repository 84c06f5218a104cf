// The command's exit statuses, as cat and tr use them.

#ifndef CAESAR_CLI_EXIT_STATUS_H
#define CAESAR_CLI_EXIT_STATUS_H

#include <cstdlib>

namespace caesar::cli {

enum class ExitStatus : int {
    success = EXIT_SUCCESS,
    // An input could not be read or was the output file, the output could
    // not be written, or memory ran out.
    failure = EXIT_FAILURE,
    // The command line, or the sample it names, cannot be used.
    usageError = 2,
};

} // namespace caesar::cli

#endif
