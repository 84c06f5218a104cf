#include "crack.h"

#include "messages.h"
#include "stream.h"

#include <Caesar.h>
#include <analysis.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

namespace caesar::cli::crack {

namespace {

// The most of the deciphered text that --candidates shows of each shift.
constexpr std::size_t previewSize = 60;

// The model of --sample, or nothing after reporting why the file cannot
// serve as one.
std::optional<analysis::LanguageModel> loadSample(const std::string& name)
{
    std::string sample;
    if (!stream::readFile(name, sample)) {
        messages::fileError(name, std::string("cannot read the sample: ") + std::strerror(errno));
        return std::nullopt;
    }
    if (sample.empty()) {
        messages::fileError(name, "the sample is empty");
        return std::nullopt;
    }
    try {
        return analysis::LanguageModel::fromSample(sample);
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

// SHIFT, PROBABILITY and PREVIEW, separated by tabs, for the most probable
// shifts, best first.
std::string candidateList(std::string_view text, const analysis::LanguageModel& model,
                          std::size_t count)
{
    std::string list;
    char figures[32];
    for (const analysis::Candidate& candidate : analysis::rankShifts(text, model)) {
        if (count-- == 0) {
            break;
        }
        std::snprintf(figures, sizeof figures, "%d\t%.4f\t", candidate.shift,
                      candidate.probability);
        list += figures + preview(text, candidate.shift) + '\n';
    }
    return list;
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
    // The English model takes a moment to build, so only the commands that
    // rank shifts, and have no model of their own, build it.
    const analysis::LanguageModel& model = sample ? *sample : analysis::LanguageModel::english();

    stream::Inputs inputs(options.files);
    const std::string_view firstPart = inputs.readAhead(firstPartSize);
    if (options.mode == options::Mode::candidates) {
        stream::write(candidateList(firstPart, model, options.candidates));
        return inputs.status();
    }
    const analysis::Candidate best = analysis::rankShifts(firstPart, model).front();
    if (options.verbose) {
        messages::shiftChosen(best.shift, best.probability);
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
