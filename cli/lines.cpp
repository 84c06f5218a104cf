#include "lines.h"

#include "crack.h"
#include "messages.h"
#include "stream.h"

#include <Caesar.h>

#include <cstring>
#include <string>
#include <string_view>

namespace caesar::cli::lines {

namespace {

// What one read asks for, as when streaming.
constexpr std::size_t readSize = 64 * 1024 - 16;

// Breaks lines as they come: a line is decided once it is complete, or once
// it fills the bound of what is ranked, after which the rest of it follows
// with the same shift.
class LineBreaker {
public:
    LineBreaker(const options::Options& options,
                const std::vector<const analysis::LanguageModel*>& models, bool namesLanguage)
        : options_(options), ranker_(models), namesLanguage_(namesLanguage)
    {
    }

    // Takes the bytes of one read; what they complete goes to out.
    void take(std::string_view bytes)
    {
        while (!bytes.empty() && !stream::outputFailed()) {
            const std::size_t newline = bytes.find('\n');
            const std::size_t through =
                newline == std::string_view::npos ? bytes.size() : newline + 1;
            if (longLineShift_ >= 0) {
                // The rest of a line decided at the bound.
                if (options_.mode == options::Mode::crack) {
                    out_ += cipher_.decode(longLineShift_, std::string(bytes.substr(0, through)));
                }
                if (newline != std::string_view::npos) {
                    longLineShift_ = -1;
                }
                bytes.remove_prefix(through);
                continue;
            }
            const std::size_t room = crack::firstPartSize - line_.size();
            if (through <= room) {
                line_.append(bytes.substr(0, through));
                bytes.remove_prefix(through);
                if (newline != std::string_view::npos) {
                    decide(analysis::TextEnd::whole);
                    line_.clear();
                }
                continue;
            }
            line_.append(bytes.substr(0, room));
            bytes.remove_prefix(room);
            longLineShift_ = decide(analysis::TextEnd::cut);
            line_.clear();
        }
    }

    // The last line, if the input did not end with a line end: kept without
    // one, as sed keeps it.
    void finish()
    {
        if (!line_.empty()) {
            decide(analysis::TextEnd::whole);
            line_.clear();
        }
    }

    // Writes what is complete; false when that failed.
    bool flush()
    {
        const bool written = out_.empty() || stream::write(out_);
        out_.clear();
        return written;
    }

    // Whether some line had a shift whose text holds every crib (or there
    // were no cribs, or no lines).
    bool anyLineHeldTheCribs() const { return matched_ || number_ == 0; }

private:
    // Ranks the line so far and writes it, or its candidates; returns its
    // shift.
    int decide(analysis::TextEnd end)
    {
        ++number_;
        std::string_view text = line_;
        if (!text.empty() && text.back() == '\n') {
            text.remove_suffix(1);
        }
        if (options_.mode == options::Mode::crack && !analysis::hasLetters(text)) {
            return passWithoutLetters(text);
        }
        const analysis::LanguageRanking ranking = ranker_.rank(text, end);
        std::vector<analysis::Candidate> ranked = ranking.candidates;
        if (!options_.cribs.empty()) {
            ranked = analysis::candidatesContaining(ranked, text, options_.cribs,
                                                    ranking.languageProbabilities.size());
        }
        matched_ = matched_ || !ranked.empty();
        if (options_.mode == options::Mode::candidates) {
            out_ += crack::candidateList(text, ranked, options_.candidates,
                                         std::to_string(number_) + '\t');
            return 0;
        }
        const int shift = ranked.empty() ? 0 : ranked.front().shift;
        if (options_.verbose) {
            // The message goes out between the lines it follows and the line
            // it is about, and not at all once they cannot be written.
            if (!flush()) {
                return shift;
            }
            if (ranked.empty()) {
                messages::lineHasNoCrib(number_, options_.cribs);
            } else if (namesLanguage_ && analysis::namesLanguage(text, ranked.front())) {
                messages::lineShiftAndLanguageChosen(
                    number_, shift, ranked.front().probability,
                    std::string(analysis::builtInLanguages()[ranking.language].name),
                    ranking.languageProbabilities[ranking.language]);
            } else {
                messages::lineShiftChosen(number_, shift, ranked.front().probability);
            }
        }
        out_ += cipher_.decode(shift, line_);
        return shift;
    }

    // A line without letters reads the same with every shift: it passes as
    // it is, at the cost of copying it, and tells the ranker nothing. It
    // holds the cribs if its text does.
    int passWithoutLetters(std::string_view text)
    {
        matched_ = matched_ || options_.cribs.empty() ||
                   !analysis::candidatesContaining({{0, 0.0, 1.0}}, text, options_.cribs).empty();
        if (options_.verbose) {
            if (!flush()) {
                return 0;
            }
            messages::lineHasNoLetters(number_);
        }
        out_ += line_;
        return 0;
    }

    const options::Options& options_;
    analysis::LineRanker ranker_;
    bool namesLanguage_;
    Caesar cipher_;
    std::string line_; // the line so far, at most the bound
    std::string out_;  // what is complete and not yet written
    std::size_t number_ = 0;
    int longLineShift_ = -1; // the shift of a line decided at the bound
    bool matched_ = false;
};

} // namespace

ExitStatus run(const options::Options& options,
               const std::vector<const analysis::LanguageModel*>& models, bool namesLanguage)
{
    // Lists and messages outgrow the lines, and a line waits for its end.
    stream::Inputs inputs(options.files, stream::OutputPace::unbounded);
    LineBreaker breaker(options, models, namesLanguage);
    std::string chunk(readSize, '\0');
    bool written = true;
    for (std::size_t got; written && (got = inputs.readSome(&chunk[0], chunk.size())) != 0;) {
        breaker.take(std::string_view(chunk).substr(0, got));
        // Every complete line goes out before the next read, which may wait.
        written = breaker.flush();
    }
    if (written) {
        breaker.finish();
        breaker.flush();
    }
    if (!breaker.anyLineHeldTheCribs()) {
        messages::noShiftContains(options.cribs);
        return ExitStatus::failure;
    }
    return inputs.status();
}

} // namespace caesar::cli::lines
