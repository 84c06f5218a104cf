/*
 * Turns the language options into the models to rank under, and ranked candidates into lines of
 * text. A sample takes precedence over a language code; it is fed piece by piece to a builder, and
 * one that cannot be used is reported here, so the empty optional tells the caller only that the
 * choice failed.
 */
#include "breaking.h"

#include "messages.h"
#include "quoting.h"
#include "stream.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace caesar::cli::breaking {

namespace {

// The model of --sample, or nothing after reporting why the file cannot
// serve as one.
std::shared_ptr<const analysis::LanguageModel> loadSample(const std::string& name)
{
    // Built as the sample is read, which is never in memory whole.
    analysis::SampleModelBuilder builder;
    // Stays true only if no piece arrives; a file with bytes but no letters gets past this check
    // and fails in build() instead.
    bool empty = true;
    if (!stream::readFile(name, analysis::sampleSizeLimit, [&](std::string_view piece) {
            empty = false;
            builder.add(piece);
        })) {
        messages::fileError(name, std::string("cannot read the sample: ") + std::strerror(errno));
        return nullptr;
    }
    if (empty) {
        messages::fileError(name, "the sample is empty");
        return nullptr;
    }
    // Only the letterless case becomes a message; other exceptions, such as std::bad_alloc, pass
    // through to the caller.
    try {
        return std::make_shared<const analysis::LanguageModel>(builder.build());
    } catch (const std::invalid_argument&) {
        messages::fileError(name, "the sample has no letters A-Z or a-z");
        return nullptr;
    }
}

} // namespace

std::optional<ModelChoice> chooseModels(const options::Options& options)
{
    if (options.sample) {
        ModelChoice choice;
        choice.sample = loadSample(*options.sample);
        if (!choice.sample) {
            return std::nullopt;
        }
        // A plain pointer into what `sample` owns: it stays valid when the choice is copied or
        // moved, as long as some copy keeps the shared pointer.
        choice.models = {choice.sample.get()};
        choice.languageName = "the sample's language";
        return choice;
    }
    const std::string code = options.language.value_or("en");
    ModelChoice choice;
    // The options accept only "auto" and the codes of built-in languages.
    choice.models = analysis::Breaker::builtInModels(code);
    choice.plainModels = analysis::Breaker::otherBuiltInModels(code);
    if (code == "auto") {
        choice.languageName = "any of the built-in languages";
        choice.namesLanguageFound = true;
    } else {
        for (const analysis::Language& language : analysis::builtInLanguages()) {
            if (language.code == code) {
                choice.languageName = language.name;
            }
        }
    }
    return choice;
}

std::string candidateList(std::string_view text, const std::vector<analysis::Candidate>& ranked,
                          std::size_t count, const std::string& prefix)
{
    std::string list;
    char figures[32];
    for (const analysis::Candidate& candidate : ranked) {
        // Tested before each line, so a count of 0 lists nothing, and one beyond the ranking lists
        // all of it.
        if (count-- == 0) {
            break;
        }
        std::snprintf(figures, sizeof figures, "%d\t%.4f\t", candidate.shift,
                      candidate.probability);
        list += prefix + figures +
                quoting::printableText(analysis::preview(text, candidate.shift)) + '\n';
    }
    return list;
}

} // namespace caesar::cli::breaking
