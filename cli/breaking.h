// What --crack, --candidates and their --lines forms share: the models the
// options choose, and the list of candidates they print.

#ifndef CAESAR_CLI_BREAKING_H
#define CAESAR_CLI_BREAKING_H

#include "options.h"

#include <caesar/analysis.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace caesar::cli::breaking {

// The models the options rank under, and how messages name their language.
struct ModelChoice {
    // The model of --sample, which `models` then points to.
    std::shared_ptr<const analysis::LanguageModel> sample;
    std::vector<const analysis::LanguageModel*> models;
    // With one built-in language, the others, which read a text as it stands.
    std::vector<const analysis::LanguageModel*> plainModels;
    std::string languageName; // for the message that no shift reads as it
    // Every built-in language at once: messages name the one found, by its
    // index into analysis::builtInLanguages().
    bool namesLanguageFound = false;
};

// The choice of the options, or nothing after reporting why --sample's file
// cannot serve as a sample.
std::optional<ModelChoice> chooseModels(const options::Options& options);

// SHIFT, PROBABILITY and PREVIEW, separated by tabs, for the first count
// candidates, each line after `prefix`.
std::string candidateList(std::string_view text, const std::vector<analysis::Candidate>& ranked,
                          std::size_t count, const std::string& prefix = "");

} // namespace caesar::cli::breaking

#endif
