// Breaking a message whose shift is unknown: --crack and --candidates, with
// the built-in English model or one built from --sample.

#ifndef CAESAR_CLI_CRACK_H
#define CAESAR_CLI_CRACK_H

#include "options.h"

namespace caesar::cli::crack {

// Runs options.mode, crack or candidates: the exit status, or
// stream::outputFailed.
int run(const options::Options& options);

} // namespace caesar::cli::crack

#endif
