// The analysis's breaking entry for JavaScript.
//
//   builtInLanguages()                [{code, name}], English first: the
//                                     languages whose models the site carries
//   LanguageModel.deserialize(bytes)  the model from its file's bytes
//   model.letterFrequencies()         26 numbers, a..z, summing to 1
//   firstPartBound                    how much of a text, or of one line, its
//                                     line end counted, is broken, in bytes
//   previewCharacters                 how much of each candidate's deciphered
//                                     text a list shows, in characters
//   breakText(bytes, models, cribs[, plainModels])
//                                     breaks a text's first part (its first
//                                     firstPartBound bytes; a shorter part is
//                                     the whole text) under the models (an
//                                     array, at least one) together, keeping
//                                     the shifts whose deciphered text holds
//                                     every crib (an array of texts, maybe
//                                     empty): {candidates: [{shift, score,
//                                     probability}], best first, maybe none;
//                                     hasLetters; readsAsNoLanguage; language:
//                                     with several models the index of the
//                                     most probable, else null;
//                                     languageProbability: its probability, 0
//                                     with one model; namesLanguage: whether
//                                     the text gives grounds to name it};
//                                     with one model, plainModels (an array,
//                                     maybe empty) are the other languages'
//                                     that read a short text at shift 0 too,
//                                     as the command's breaker of one
//                                     built-in language reads it
//   readsInPlainModels(bytes)         whether breakText reads the text's
//                                     first part in plainModels at all: a
//                                     longer one is ranked alike without
//   breakLines(bytes, models, whole, cribs[, plainModels])
//                                     each line of the text broken in turn,
//                                     weighed by the lines before it; `whole`
//                                     says whether a last line without a line
//                                     end is all of the text: {lines: one
//                                     {shift, probability, start, end} a line,
//                                     its most probable shift among those
//                                     whose line holds every crib, or shift 0
//                                     and probability null when none does;
//                                     text: a Uint8Array of the text, each
//                                     line deciphered with its shift, in which
//                                     a line's own text (without its line end)
//                                     is text.subarray(start, end)}
//   new LineStream(models, cribs[, jobs[, plainModels]])
//                                     breakLines for a text given in pieces:
//                                     stream.take(bytes) and, at the end,
//                                     stream.finish() each return the
//                                     deciphered text (a Uint8Array) of the
//                                     lines they decided; delete() when done.
//                                     With jobs above 1, in the module built
//                                     with threads (caesar_threads.js), each
//                                     piece's lines are read on that many
//                                     threads at once (the module's pool
//                                     must hold jobs - 1), the output the
//                                     same; the module without threads
//                                     reads them on one.
//                                     stream.record(count): the beliefs
//                                     carried after each of the next count
//                                     line ends are kept, which
//                                     stream.recorded() gives as a
//                                     Float64Array of rows [bytes taken by
//                                     then, beliefs...] (models + 28 numbers
//                                     a row); stream.joinWith(rows) watches
//                                     every line end from then on for a row
//                                     of another stream's (its offsets made
//                                     this stream's) whose beliefs are this
//                                     stream's to the bit, and
//                                     stream.joined() gives where it found
//                                     one (bytes taken), -1 while it has
//                                     not, -2 once past the last row: from
//                                     there on, the other stream's output is
//                                     this one's. stream.checkpointEvery(n):
//                                     the beliefs after every n-th line end
//                                     are kept as well, for the whole
//                                     stream, which stream.checkpoints()
//                                     gives as rows of the same form
//   preview(bytes, shift)             the first previewCharacters characters of
//                                     the text deciphered with shift 0..25,
//                                     as a list shows them (a Uint8Array of
//                                     UTF-8; see caesar/analysis.h)
//   hasLetters(bytes)                 whether any shift changes the text
//   letterCounts(bytes)               26 numbers, a..z
//
// Texts are given as for the Caesar class (a Uint8Array, an ArrayBuffer or a
// string). The models come from the files beside the page (each model's
// prepared form, as the command carries it) rather than the ones compiled
// into the library, which keeps them out of the module: the
// page loads each only when a text is to be broken in its language, and the
// browser can cache them apart. Nothing here may reach the compiled-in
// models (LanguageModel::builtIn, Breaker::builtInModels), or the module
// would carry all of them.

#include "bytes.h"

#include <Caesar.h>
#include <caesar/analysis.h>
#include <emscripten/bind.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using caesar::analysis::Breaker;
using caesar::analysis::Broken;
using caesar::analysis::BrokenLine;
using caesar::analysis::Candidate;
using caesar::analysis::Language;
using caesar::analysis::LanguageModel;
using caesar::analysis::LineBreaker;
using caesar::analysis::LineSink;
using caesar::analysis::TextEnd;
using caesar::web::fromBytes;
using caesar::web::toUint8Array;
using emscripten::optional_override;
using emscripten::val;

template <typename Number, std::size_t size>
val toArray(const std::array<Number, size>& numbers)
{
    val array = val::array();
    for (const Number number : numbers) {
        // Counts above 2^53 would lose precision as JavaScript numbers; no
        // text a page can hold comes near.
        array.call<void>("push", static_cast<double>(number));
    }
    return array;
}

val toObjects(const std::vector<Candidate>& candidates)
{
    val array = val::array();
    for (const Candidate& candidate : candidates) {
        val entry = val::object();
        entry.set("shift", candidate.shift);
        entry.set("score", candidate.score);
        entry.set("probability", candidate.probability);
        array.call<void>("push", entry);
    }
    return array;
}

// The models of a JavaScript array, maybe none. Copies of a model share its
// tables: taking them by value costs little.
std::vector<LanguageModel> modelsFrom(const val& models)
{
    std::vector<LanguageModel> given;
    const auto count = models["length"].as<std::size_t>();
    given.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        given.push_back(models[i].as<LanguageModel>());
    }
    return given;
}

// The models a text is broken under: at least one.
std::vector<LanguageModel> breakingModelsFrom(const val& models)
{
    std::vector<LanguageModel> given = modelsFrom(models);
    if (given.empty()) {
        val::global("RangeError").new_(val("breaking needs at least one model")).throw_();
    }
    return given;
}

std::vector<const LanguageModel*> pointersTo(const std::vector<LanguageModel>& models)
{
    std::vector<const LanguageModel*> pointers;
    pointers.reserve(models.size());
    for (const LanguageModel& model : models) {
        pointers.push_back(&model);
    }
    return pointers;
}

std::vector<std::string> textsFrom(const val& texts)
{
    std::vector<std::string> result;
    const auto count = texts["length"].as<std::size_t>();
    for (std::size_t i = 0; i < count; ++i) {
        result.push_back(fromBytes(texts[i]));
    }
    return result;
}

val breakText(const val& text, const val& models, const val& cribs, const val& plainModels)
{
    const std::vector<LanguageModel> given = breakingModelsFrom(models);
    const std::vector<LanguageModel> plain = modelsFrom(plainModels);
    const Breaker breaker(pointersTo(given), textsFrom(cribs), pointersTo(plain));
    const Broken broken = breaker.breakFirstPart(fromBytes(text));
    val result = val::object();
    result.set("candidates", toObjects(broken.candidates));
    result.set("hasLetters", broken.hasLetters);
    result.set("readsAsNoLanguage", broken.readsAsNoLanguage);
    result.set("language",
               broken.language ? val(static_cast<double>(*broken.language)) : val::null());
    result.set("languageProbability", broken.languageProbability);
    result.set("namesLanguage", broken.namesLanguage);
    return result;
}

// The lines as a LineBreaker decides them, and the text each line
// deciphered with its shift, for breakLines.
class DecipheredLines final : public LineSink {
public:
    void decided(const BrokenLine& line) override
    {
        const std::vector<Candidate>& candidates = line.broken.candidates;
        lines_.push_back(
            {line.shift,
             candidates.empty() ? std::nullopt : std::optional(candidates.front().probability),
             text_.size(), text_.size()});
    }

    void pass(std::string_view bytes, int shift) override
    {
        text_ += cipher_.decode(shift, std::string(bytes));
        // The line's own text stops before its line end.
        lines_.back().end = text_.size() - (!bytes.empty() && bytes.back() == '\n' ? 1 : 0);
    }

    val toObject() const
    {
        val lines = val::array();
        for (const Line& line : lines_) {
            val entry = val::object();
            entry.set("shift", line.shift);
            entry.set("probability", line.probability ? val(*line.probability) : val::null());
            entry.set("start", static_cast<double>(line.start));
            entry.set("end", static_cast<double>(line.end));
            lines.call<void>("push", entry);
        }
        val result = val::object();
        result.set("lines", lines);
        result.set("text", toUint8Array(text_));
        return result;
    }

private:
    struct Line {
        int shift;
        std::optional<double> probability; // none when no shift gives a line holding every crib
        std::size_t start;                 // where its deciphered text starts in text_
        std::size_t end;                   // and where it stops, before its line end
    };

    Caesar cipher_;
    std::vector<Line> lines_;
    std::string text_;
};

val breakLines(const val& text, const val& models, bool whole, const val& cribs,
               const val& plainModels)
{
    const std::vector<LanguageModel> given = breakingModelsFrom(models);
    const std::vector<LanguageModel> plain = modelsFrom(plainModels);
    const Breaker breaker(pointersTo(given), textsFrom(cribs), pointersTo(plain));
    LineBreaker lines(breaker);
    DecipheredLines sink;
    lines.take(fromBytes(text), sink);
    lines.finish(sink, whole ? TextEnd::whole : TextEnd::cut);
    return sink.toObject();
}

// Each line of a long text deciphered with its shift as the text comes in
// pieces, for the page's copy and download of a whole text: only the
// deciphered bytes, which are handed over as they are made. `lineEnded` is
// told how many bytes have passed whenever a line has ended.
class DecipheringLines final : public LineSink {
public:
    explicit DecipheringLines(std::function<void(double)> lineEnded)
        : lineEnded_(std::move(lineEnded))
    {
    }

    void decided(const BrokenLine& /*line*/) override {}

    void pass(std::string_view bytes, int shift) override
    {
        text_ += cipher_.decode(shift, std::string(bytes));
        passed_ += static_cast<double>(bytes.size());
        if (!bytes.empty() && bytes.back() == '\n') {
            lineEnded_(passed_);
        }
    }

    val takeText() { return toUint8Array(std::exchange(text_, {})); }

private:
    Caesar cipher_;
    std::string text_;
    double passed_ = 0;
    std::function<void(double)> lineEnded_;
};

// Whether this module runs threads: without them, a LineBreaker of several
// jobs could not start its own.
#ifdef CAESAR_WEB_THREADS
constexpr bool hasThreads = true;
#else
constexpr bool hasThreads = false;
#endif

class LineStream {
public:
    LineStream(const val& models, const val& cribs, std::size_t jobs = 1,
               const val& plainModels = val::array())
        : models_(breakingModelsFrom(models)), plainModels_(modelsFrom(plainModels)),
          breaker_(pointersTo(models_), textsFrom(cribs), pointersTo(plainModels_)),
          lines_(breaker_, hasThreads ? jobs : 1),
          sink_([this](double passed) { lineEnded(passed); })
    {
    }

    val take(const val& bytes)
    {
        lines_.take(fromBytes(bytes), sink_);
        return sink_.takeText();
    }

    val finish()
    {
        lines_.finish(sink_, TextEnd::whole);
        return sink_.takeText();
    }

    // The beliefs after each of the next `count` line ends are kept, each
    // a row of what recorded() gives.
    void record(std::size_t count) { toRecord_ = count; }
    // Whether line ends are still to be recorded.
    bool recording() const { return toRecord_ > 0; }

    // The beliefs after every `every`-th line end are kept too, as rows of
    // what checkpoints() gives, whatever record() asks: a later text that
    // differs from this one only in some place is broken again from them,
    // near that place alone. 0 keeps none.
    void checkpointEvery(std::size_t every) { checkpointEvery_ = every; }
    val checkpoints() const
    {
        return val(emscripten::typed_memory_view(checkpoints_.size(), checkpoints_.data()))
            .call<val>("slice");
    }

    // Rows of [bytes taken by that line end, the beliefs carried there...],
    // one after another.
    val recorded() const
    {
        return val(emscripten::typed_memory_view(recorded_.size(), recorded_.data()))
            .call<val>("slice");
    }

    // Each line end is compared with the rows of another stream's
    // recorded(), their offsets counted as this stream's, until one whose
    // beliefs are this stream's to the bit: from there on the other stream
    // decides every line as this one would.
    void joinWith(const val& rows)
    {
        const auto count = rows["length"].as<std::size_t>();
        std::vector<double> given(count);
        val(emscripten::typed_memory_view(given.size(), given.data())).call<void>("set", rows);
        joinRows_ = std::move(given);
        nextRow_ = 0;
        joined_ = joinRows_.empty() ? -2 : -1;
    }

    // Where this stream's beliefs came to one of the joined rows' (bytes
    // taken by then), or -1: not yet, or -2: never, past the last row.
    double joined() const { return joined_; }

private:
    std::size_t rowWidth() const { return models_.size() + 27 + 1; }

    void lineEnded(double passed)
    {
        const bool checkpoint = checkpointEvery_ > 0 && ++linesEnded_ % checkpointEvery_ == 0;
        if (toRecord_ == 0 && joinRows_.empty() && !checkpoint) {
            return;
        }
        const std::vector<double> carried = lines_.carriedBeliefs();
        const auto appendRow = [&](std::vector<double>& rows) {
            rows.push_back(passed);
            rows.insert(rows.end(), carried.begin(), carried.end());
        };
        if (checkpoint) {
            appendRow(checkpoints_);
        }
        if (toRecord_ > 0) {
            --toRecord_;
            appendRow(recorded_);
        }
        if (joined_ != -1 || joinRows_.empty()) {
            return;
        }
        const std::size_t width = rowWidth();
        while (nextRow_ + width <= joinRows_.size() && joinRows_[nextRow_] < passed) {
            nextRow_ += width;
        }
        if (nextRow_ + width <= joinRows_.size() && joinRows_[nextRow_] == passed) {
            if (std::memcmp(&joinRows_[nextRow_ + 1], carried.data(),
                            carried.size() * sizeof(double)) == 0) {
                joined_ = passed;
                return;
            }
            nextRow_ += width;
        }
        if (nextRow_ + width > joinRows_.size()) {
            joined_ = -2;
        }
    }

    std::vector<LanguageModel> models_; // before the breaker, which points at them
    std::vector<LanguageModel> plainModels_;
    Breaker breaker_;
    LineBreaker lines_;
    DecipheringLines sink_;
    std::size_t toRecord_ = 0;
    std::vector<double> recorded_;
    std::vector<double> joinRows_;
    std::size_t nextRow_ = 0;
    double joined_ = -1;
    std::size_t checkpointEvery_ = 0;
    std::size_t linesEnded_ = 0;
    std::vector<double> checkpoints_;
};

val preview(const val& text, int shift)
{
    if (shift < 0 || shift > 25) {
        val::global("RangeError").new_(val("a candidate's shift is 0..25")).throw_();
    }
    return toUint8Array(caesar::analysis::preview(fromBytes(text), shift));
}

val builtInLanguages()
{
    val languages = val::array();
    for (const Language& language : caesar::analysis::builtInLanguages()) {
        val entry = val::object();
        entry.set("code", std::string(language.code));
        entry.set("name", std::string(language.name));
        languages.call<void>("push", entry);
    }
    return languages;
}

} // namespace

EMSCRIPTEN_BINDINGS(analysis)
{
    emscripten::class_<LanguageModel>("LanguageModel")
        .class_function("deserialize", optional_override([](const val& bytes) {
                            return LanguageModel::deserialize(fromBytes(bytes));
                        }))
        .function("letterFrequencies", optional_override([](const LanguageModel& model) {
                      return toArray(model.letterFrequencies());
                  }));
    emscripten::class_<LineStream>("LineStream")
        .constructor<const val&, const val&>()
        .constructor<const val&, const val&, std::size_t>()
        .constructor<const val&, const val&, std::size_t, const val&>()
        .function("take", &LineStream::take)
        .function("finish", &LineStream::finish)
        .function("record", &LineStream::record)
        .function("recorded", &LineStream::recorded)
        .function("recording", &LineStream::recording)
        .function("joinWith", &LineStream::joinWith)
        .function("joined", &LineStream::joined)
        .function("checkpointEvery", &LineStream::checkpointEvery)
        .function("checkpoints", &LineStream::checkpoints);
    emscripten::constant("firstPartBound", caesar::analysis::firstPartBound);
    emscripten::constant("previewCharacters", caesar::analysis::previewCharacters);
    emscripten::function("builtInLanguages", &builtInLanguages);
    // Without the plain models, as with none.
    emscripten::function("breakText", &breakText);
    emscripten::function(
        "breakText", optional_override([](const val& text, const val& models, const val& cribs) {
            return breakText(text, models, cribs, val::array());
        }));
    emscripten::function("breakLines", &breakLines);
    emscripten::function("breakLines", optional_override([](const val& text, const val& models,
                                                            bool whole, const val& cribs) {
                             return breakLines(text, models, whole, cribs, val::array());
                         }));
    emscripten::function("preview", &preview);
    emscripten::function("readsInPlainModels", optional_override([](const val& text) {
                             return Breaker::readsInPlainModels(fromBytes(text));
                         }));
    emscripten::function("hasLetters", optional_override([](const val& text) {
                             return caesar::analysis::hasLetters(fromBytes(text));
                         }));
    emscripten::function("letterCounts", optional_override([](const val& text) {
                             return toArray(caesar::analysis::letterCounts(fromBytes(text)));
                         }));
}
