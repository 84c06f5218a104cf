#include "crack.h"

#include "lines.h"
#include "messages.h"
#include "stream.h"

#include <Caesar.h>
#include <analysis.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace caesar::cli::crack {

namespace {

// The most of the deciphered text that --candidates shows of each shift.
constexpr std::size_t previewSize = 60;

// The model of --sample, or nothing after reporting why the file cannot
// serve as one.
std::optional<analysis::LanguageModel> loadSample(const std::string& name)
{
    // Built as the sample is read, which is never in memory whole.
    analysis::SampleModelBuilder builder;
    bool empty = true;
    if (!stream::readFile(name, sampleSizeLimit, [&](std::string_view piece) {
            empty = false;
            builder.add(piece);
        })) {
        messages::fileError(name, std::string("cannot read the sample: ") + std::strerror(errno));
        return std::nullopt;
    }
    if (empty) {
        messages::fileError(name, "the sample is empty");
        return std::nullopt;
    }
    try {
        return builder.build();
    } catch (const std::invalid_argument&) {
        messages::fileError(name, "the sample has no letters A-Z or a-z");
        return std::nullopt;
    }
}

// The start of the text deciphered with a shift, on one line of the list:
// tabs, line ends and every other control or non-ASCII byte as a space.
std::string preview(std::string_view text, int shift)
{
    Caesar cipher;
    std::string shown = cipher.decode(shift, std::string(text.substr(0, previewSize)));
    for (char& byte : shown) {
        const auto code = static_cast<unsigned char>(byte);
        if (code < 0x20 || code >= 0x7f) {
            byte = ' ';
        }
    }
    return shown;
}

} // namespace

std::string candidateList(std::string_view text, const std::vector<analysis::Candidate>& ranked,
                          std::size_t count, const std::string& prefix)
{
    std::string list;
    char figures[32];
    for (const analysis::Candidate& candidate : ranked) {
        if (count-- == 0) {
            break;
        }
        std::snprintf(figures, sizeof figures, "%d\t%.4f\t", candidate.shift,
                      candidate.probability);
        list += prefix + figures + preview(text, candidate.shift) + '\n';
    }
    return list;
}

namespace {

// A first part shorter than its bound holds the whole of the inputs; one
// that fills it may stop inside a word.
analysis::TextEnd endOf(std::string_view firstPart)
{
    return firstPart.size() < firstPartSize ? analysis::TextEnd::whole : analysis::TextEnd::cut;
}

// The models the options rank under, and how messages name their language.
struct ModelChoice {
    std::vector<const analysis::LanguageModel*> models;
    std::string languageName; // for the message that no shift reads as it
    // Every built-in language at once: messages name the one found.
    bool allBuiltIn = false;
};

ModelChoice chooseModels(const options::Options& options,
                         const std::optional<analysis::LanguageModel>& sample)
{
    if (sample) {
        return {{&*sample}, "the sample's language", false};
    }
    const std::string code = options.language.value_or("en");
    if (code == "auto") {
        return {analysis::builtInLanguageModels(), "any of the built-in languages", true};
    }
    const auto& languages = analysis::builtInLanguages();
    const auto language =
        std::find_if(languages.begin(), languages.end(),
                     [&code](const analysis::Language& each) { return each.code == code; });
    // The options accept only the codes of built-in languages.
    return {{&analysis::LanguageModel::builtIn(code)}, std::string(language->name), false};
}

// The shifts ranked, and with every built-in language at once the language
// found and how sure.
struct Ranking {
    std::vector<analysis::Candidate> candidates;
    std::optional<std::pair<std::string, double>> languageFound;
};

Ranking rank(const ModelChoice& choice, std::string_view text)
{
    const analysis::TextEnd end = endOf(text);
    if (!choice.allBuiltIn) {
        return {analysis::rankShifts(text, *choice.models.front(), end), std::nullopt};
    }
    analysis::LanguageRanking ranking = analysis::rankShifts(text, choice.models, end);
    const analysis::Language& found = analysis::builtInLanguages()[ranking.language];
    return {
        std::move(ranking.candidates),
        std::make_pair(std::string(found.name), ranking.languageProbabilities[ranking.language])};
}

} // namespace

ExitStatus run(const options::Options& options)
{
    std::optional<analysis::LanguageModel> sample;
    if (options.sample) {
        sample = loadSample(*options.sample);
        if (!sample) {
            return ExitStatus::usageError;
        }
    }
    const ModelChoice choice = chooseModels(options, sample);
    if (options.lines) {
        return lines::run(options, choice.models, choice.allBuiltIn);
    }

    stream::Inputs inputs(options.files, options.mode == options::Mode::crack
                                             ? stream::OutputPace::byteForByte
                                             : stream::OutputPace::unbounded);
    const std::string_view firstPart = inputs.readAhead(firstPartSize);
    if (!inputs.anyReadable()) {
        // Nothing was read, so nothing is ranked: the errors say why.
        return inputs.status();
    }
    const Ranking ranking = rank(choice, firstPart);
    const std::vector<analysis::Candidate> ranked = analysis::candidatesContaining(
        ranking.candidates, firstPart, options.cribs, choice.models.size());
    if (ranked.empty()) {
        messages::noShiftContains(options.cribs);
        return ExitStatus::failure;
    }
    const analysis::Candidate& best = ranked.front();
    if (options.verbose && options.mode == options::Mode::crack) {
        if (!analysis::hasLetters(firstPart)) {
            messages::noLetters();
        } else if (ranking.languageFound && analysis::namesLanguage(firstPart, best)) {
            messages::shiftAndLanguageChosen(best.shift, best.probability,
                                             ranking.languageFound->first,
                                             ranking.languageFound->second);
        } else {
            messages::shiftChosen(best.shift, best.probability);
        }
    }
    if (analysis::readsAsNoLanguage(firstPart, best)) {
        messages::readsAsNoLanguage(choice.languageName);
    }
    if (options.mode == options::Mode::candidates) {
        stream::write(candidateList(firstPart, ranked, options.candidates));
        return inputs.status();
    }
    // The first part comes out of the inputs again, in chunks like the rest.
    // Deciphered whole, it would leave the cipher a result 16 bytes longer
    // than a chunk's, whose copies then lie 16 bytes apart from it modulo a
    // page: some CPUs copy several times slower so, which made --crack twice
    // as slow as -d.
    stream::transform(inputs, best.shift, stream::Direction::decipher);
    return inputs.status();
}

} // namespace caesar::cli::crack
