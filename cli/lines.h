// --lines: each line of the inputs broken on its own and written as soon as
// it is complete.

#ifndef CAESAR_CLI_LINES_H
#define CAESAR_CLI_LINES_H

#include "exit_status.h"
#include "options.h"

#include <analysis.h>

#include <vector>

namespace caesar::cli::lines {

// Runs options.mode, crack or candidates, line by line, ranking under the
// models given: the built-in ones in their order when `namesLanguage`, and
// then -v names the language found for each line.
ExitStatus run(const options::Options& options,
               const std::vector<const analysis::LanguageModel*>& models, bool namesLanguage);

} // namespace caesar::cli::lines

#endif
