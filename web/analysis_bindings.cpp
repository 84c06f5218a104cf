// The ranking of shifts for JavaScript.
//
//   builtInLanguages()                [{code, name}], English first: the
//                                     languages whose models the site carries
//   LanguageModel.deserialize(bytes)  the model from its file's bytes
//   model.letterFrequencies()         26 numbers, a..z, summing to 1
//   TextEnd.whole, TextEnd.cut        whether a text is all there is or its start
//   rankShifts(bytes, model, end)     26 {shift, score, probability}, best first
//   rankShiftsInLanguages(bytes, models, end)
//                                     the ranking under several models (an
//                                     array) at once: {candidates: as
//                                     rankShifts gives them, languageProbabilities:
//                                     one a model, in their order, language: the
//                                     index of the most probable}
//   candidatesContaining(candidates, bytes, cribs, languages)
//                                     those of rankShifts' candidates (ranked
//                                     in `languages` languages) whose
//                                     deciphered text holds every crib (an
//                                     array of texts), renormalised; maybe none
//   readsAsNoLanguage(bytes, best)    whether even `best` reads as no language
//   namesLanguage(bytes, best)        whether the language found may be named
//   rankLines(bytes, models, end, cribs)
//                                     each line of the text (ending at a
//                                     newline, or the text's last bytes) ranked
//                                     in turn, weighed by the lines before it:
//                                     one {shift, probability} a line, its
//                                     most probable shift among those whose
//                                     line holds every crib; {shift: 0,
//                                     probability: null} when none does. `end`
//                                     says whether the text's last line is all
//                                     of it. A line longer than 64 KiB is
//                                     decided from its first 64 KiB
//   letterCounts(bytes)               26 numbers, a..z
//
// Texts are given as for the Caesar class (a Uint8Array, an ArrayBuffer or a
// string). The models come from the files beside the page rather than the
// ones compiled into the library, which keeps them out of the module: the
// page loads each only when a text is to be broken in its language, and the
// browser can cache them apart. Nothing here may reach the compiled-in
// models (LanguageModel::builtIn), or the module would carry all of them.

#include "bytes.h"

#include <caesar/analysis.h>
#include <emscripten/bind.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace {

using caesar::analysis::Candidate;
using caesar::analysis::Language;
using caesar::analysis::LanguageModel;
using caesar::analysis::LanguageRanking;
using caesar::analysis::LineRanker;
using caesar::analysis::TextEnd;
using caesar::web::fromBytes;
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

val toObject(const Candidate& candidate)
{
    val entry = val::object();
    entry.set("shift", candidate.shift);
    entry.set("score", candidate.score);
    entry.set("probability", candidate.probability);
    return entry;
}

// A candidate as toObject gave it; a shift outside 0..25 would send the
// library deciphering with a shift it never made.
Candidate fromObject(const val& entry)
{
    const int shift = entry["shift"].as<int>();
    if (shift < 0 || shift > 25) {
        val::global("RangeError").new_(val("a candidate's shift is 0..25")).throw_();
    }
    return {shift, entry["score"].as<double>(), entry["probability"].as<double>()};
}

val toObjects(const std::vector<Candidate>& candidates)
{
    val array = val::array();
    for (const Candidate& candidate : candidates) {
        array.call<void>("push", toObject(candidate));
    }
    return array;
}

val rankShifts(const val& text, const LanguageModel& model, TextEnd end)
{
    return toObjects(caesar::analysis::rankShifts(fromBytes(text), model, end));
}

// The models of a JavaScript array, at least one. Copies of a model share
// its tables: taking them by value costs little.
std::vector<LanguageModel> modelsFrom(const val& models)
{
    std::vector<LanguageModel> given;
    const auto count = models["length"].as<std::size_t>();
    given.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        given.push_back(models[i].as<LanguageModel>());
    }
    if (given.empty()) {
        val::global("RangeError").new_(val("ranking needs at least one model")).throw_();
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

val rankShiftsInLanguages(const val& text, const val& models, TextEnd end)
{
    const std::vector<LanguageModel> given = modelsFrom(models);
    const LanguageRanking ranking =
        caesar::analysis::rankShifts(fromBytes(text), pointersTo(given), end);
    val result = val::object();
    result.set("candidates", toObjects(ranking.candidates));
    val probabilities = val::array();
    for (const double probability : ranking.languageProbabilities) {
        probabilities.call<void>("push", probability);
    }
    result.set("languageProbabilities", probabilities);
    result.set("language", static_cast<double>(ranking.language));
    return result;
}

// The most of a line that is ranked, its newline counted, as the command
// reads lines: a longer line is ranked from its start as a text cut short.
constexpr std::size_t lineBound = std::size_t{64} * 1024;

val rankLines(const val& text, const val& models, TextEnd end, const val& cribs)
{
    const std::vector<LanguageModel> given = modelsFrom(models);
    const std::vector<std::string> wanted = textsFrom(cribs);
    const std::string bytes = fromBytes(text);
    LineRanker ranker(pointersTo(given));
    val lines = val::array();
    for (std::string_view rest = bytes; !rest.empty();) {
        const std::size_t newline = rest.find('\n');
        const bool last = newline == std::string_view::npos;
        const std::size_t through = last ? rest.size() : newline + 1;
        std::string_view line = rest.substr(0, last ? rest.size() : newline);
        TextEnd lineEnd = last ? end : TextEnd::whole;
        if (through > lineBound) {
            line = rest.substr(0, lineBound);
            lineEnd = TextEnd::cut;
        }
        std::vector<Candidate> ranked = ranker.rank(line, lineEnd).candidates;
        if (!wanted.empty()) {
            ranked = caesar::analysis::candidatesContaining(ranked, line, wanted, given.size());
        }
        val entry = val::object();
        entry.set("shift", ranked.empty() ? 0 : ranked.front().shift);
        entry.set("probability", ranked.empty() ? val::null() : val(ranked.front().probability));
        lines.call<void>("push", entry);
        rest.remove_prefix(through);
    }
    return lines;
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

val candidatesContaining(const val& candidates, const val& text, const val& cribs,
                         std::size_t languages)
{
    std::vector<Candidate> ranked;
    const auto count = candidates["length"].as<std::size_t>();
    for (std::size_t i = 0; i < count; ++i) {
        ranked.push_back(fromObject(candidates[i]));
    }
    return toObjects(caesar::analysis::candidatesContaining(ranked, fromBytes(text),
                                                            textsFrom(cribs), languages));
}

bool readsAsNoLanguage(const val& text, const val& best)
{
    return caesar::analysis::readsAsNoLanguage(fromBytes(text), fromObject(best));
}

bool namesLanguage(const val& text, const val& best)
{
    return caesar::analysis::namesLanguage(fromBytes(text), fromObject(best));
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
    emscripten::enum_<TextEnd>("TextEnd").value("whole", TextEnd::whole).value("cut", TextEnd::cut);
    emscripten::function("builtInLanguages", &builtInLanguages);
    emscripten::function("rankShifts", &rankShifts);
    emscripten::function("rankShiftsInLanguages", &rankShiftsInLanguages);
    emscripten::function("candidatesContaining", &candidatesContaining);
    emscripten::function("readsAsNoLanguage", &readsAsNoLanguage);
    emscripten::function("namesLanguage", &namesLanguage);
    emscripten::function("rankLines", &rankLines);
    emscripten::function("letterCounts", optional_override([](const val& text) {
                             return toArray(caesar::analysis::letterCounts(fromBytes(text)));
                         }));
}
