#include "lines.h"

#include "io.h"
#include "messages.h"
#include "stream.h"

#include <Caesar.h>
#include <caesar/analysis.h>

#include <string>
#include <string_view>

namespace caesar::cli::lines {

namespace {

// Writes the lines as the analysis decides them: deciphered, or their
// candidates, with -v's message about each between the lines it follows
// and the line it is about.
class LineWriter final : public analysis::LineSink {
public:
    LineWriter(const options::Options& options, const breaking::ModelChoice& choice)
        : options_(options), choice_(choice)
    {
    }

    void decided(const analysis::BrokenLine& line) override
    {
        const analysis::Broken& broken = line.broken;
        // What is said of a line comes after the lines before it, as --crack
        // says it before its text; not at all once the lines cannot be
        // written.
        const bool told =
            broken.readsAsNoLanguage || (options_.verbose && options_.mode == options::Mode::crack);
        if (told && !flush()) {
            return;
        }
        if (options_.mode == options::Mode::candidates) {
            tellReadsAsNoLanguage(line);
            out_ += breaking::candidateList(line.text, broken.candidates, options_.candidates,
                                            std::to_string(line.number) + '\t');
            return;
        }
        if (!options_.verbose) {
            tellReadsAsNoLanguage(line);
            return;
        }
        if (!broken.hasLetters) {
            messages::lineHasNoLetters(line.number);
        } else if (broken.candidates.empty()) {
            messages::lineHasNoCrib(line.number, options_.cribs);
        } else if (choice_.namesLanguageFound && broken.namesLanguage) {
            messages::lineShiftAndLanguageChosen(
                line.number, line.shift, broken.candidates.front().probability,
                std::string(analysis::builtInLanguages()[*broken.language].name),
                broken.languageProbability);
        } else {
            messages::lineShiftChosen(line.number, line.shift,
                                      broken.candidates.front().probability);
        }
        tellReadsAsNoLanguage(line);
    }

    void pass(std::string_view bytes, int shift) override
    {
        if (options_.mode == options::Mode::crack && !stream::outputFailed()) {
            // A shift of 0 leaves the bytes as they are: no need to run them
            // through the cipher.
            out_ += shift == 0 ? std::string(bytes) : cipher_.decode(shift, std::string(bytes));
        }
    }

    void tellReadsAsNoLanguage(const analysis::BrokenLine& line) const
    {
        if (line.broken.readsAsNoLanguage) {
            messages::lineReadsAsNoLanguage(line.number, choice_.languageName);
        }
    }

    // Writes what is complete; false when that failed, now or before.
    bool flush()
    {
        const bool written = out_.empty() ? !stream::outputFailed() : stream::write(out_);
        out_.clear();
        return written;
    }

private:
    const options::Options& options_;
    const breaking::ModelChoice& choice_;
    Caesar cipher_;
    std::string out_; // what is complete and not yet written
};

} // namespace

ExitStatus run(const options::Options& options, const breaking::ModelChoice& choice)
{
    // Lists and messages outgrow the lines, and a line waits for its end.
    stream::Inputs inputs(options.files, stream::OutputPace::unbounded);
    const analysis::Breaker breaker(choice.models, options.cribs, choice.plainModels);
    const std::size_t jobs = options.jobs != 0 ? options.jobs : io::usableProcessors();
    analysis::LineBreaker lines(breaker, jobs);
    LineWriter writer(options, choice);
    std::string chunk(stream::chunkSize, '\0');
    bool written = true;
    for (std::size_t got; written && (got = inputs.readSome(&chunk[0], chunk.size())) != 0;) {
        lines.take(std::string_view(chunk).substr(0, got), writer);
        // Every complete line goes out before the next read, which may wait.
        written = writer.flush();
    }
    if (written) {
        lines.finish(writer);
        writer.flush();
    }
    if (!lines.anyLineHeldTheCribs()) {
        messages::noShiftContains(options.cribs);
        return ExitStatus::failure;
    }
    return inputs.status();
}

} // namespace caesar::cli::lines
