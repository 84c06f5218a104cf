// --lines: each line of the inputs broken on its own and written as soon as
// it is complete.

#ifndef CAESAR_CLI_LINES_H
#define CAESAR_CLI_LINES_H

#include "breaking.h"
#include "exit_status.h"
#include "options.h"

namespace caesar::cli::lines {

// Runs options.mode, crack or candidates, line by line, ranking under the
// models chosen.
ExitStatus run(const options::Options& options, const breaking::ModelChoice& choice);

} // namespace caesar::cli::lines

#endif
