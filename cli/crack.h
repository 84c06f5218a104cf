// Breaking a message whose shift is unknown: --crack and --candidates, with
// the built-in English model or one built from --sample.

#ifndef CAESAR_CLI_CRACK_H
#define CAESAR_CLI_CRACK_H

#include "exit_status.h"
#include "options.h"

#include <analysis.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace caesar::cli::crack {

// How much of the input the shifts are ranked on: enough for any language
// model to be sure, little enough to hold in memory and rank at once.
constexpr std::size_t firstPartSize = std::size_t{64} * 1024;

// The most of a sample that a model is built from: many times what a model
// needs to know a language's words and spelling, so that more adds nothing
// but time and memory.
constexpr std::size_t sampleSizeLimit = std::size_t{16} * 1024 * 1024;

// SHIFT, PROBABILITY and PREVIEW, separated by tabs, for the first count
// candidates, each line after `prefix`.
std::string candidateList(std::string_view text, const std::vector<analysis::Candidate>& ranked,
                          std::size_t count, const std::string& prefix = "");

// Runs options.mode, crack or candidates.
ExitStatus run(const options::Options& options);

} // namespace caesar::cli::crack

#endif
