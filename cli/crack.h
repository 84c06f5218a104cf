// Breaking a message whose shift is unknown: --crack and --candidates on the
// whole input.

#ifndef CAESAR_CLI_CRACK_H
#define CAESAR_CLI_CRACK_H

#include "breaking.h"
#include "exit_status.h"
#include "options.h"

namespace caesar::cli::crack {

// Runs options.mode, crack or candidates, ranking the input's first part
// under the models chosen.
ExitStatus run(const options::Options& options, const breaking::ModelChoice& choice);

} // namespace caesar::cli::crack

#endif
