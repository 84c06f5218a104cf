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
//   candidatesContaining(candidates, bytes, cribs)
//                                     those of rankShifts' candidates whose
//                                     deciphered text holds every crib (an
//                                     array of texts), renormalised; maybe none
//   readsAsNoLanguage(bytes, best)    whether even `best` reads as no language
//   letterCounts(bytes)               26 numbers, a..z
//
// Texts are given as for the Caesar class (a Uint8Array, an ArrayBuffer or a
// string). The models come from the files beside the page rather than the
// ones compiled into the library, which keeps them out of the module: the
// page loads each only when a text is to be broken in its language, and the
// browser can cache them apart. Nothing here may reach the compiled-in
// models (LanguageModel::builtIn), or the module would carry all of them.

#include "bytes.h"

#include <analysis.h>
#include <emscripten/bind.h>

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace {

using caesar::analysis::Candidate;
using caesar::analysis::Language;
using caesar::analysis::LanguageModel;
using caesar::analysis::LanguageRanking;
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

val rankShiftsInLanguages(const val& text, const val& models, TextEnd end)
{
    // Copies of a model share its tables: taking them by value costs little.
    std::vector<LanguageModel> given;
    const auto count = models["length"].as<std::size_t>();
    given.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        given.push_back(models[i].as<LanguageModel>());
    }
    if (given.empty()) {
        val::global("RangeError").new_(val("ranking needs at least one model")).throw_();
    }
    std::vector<const LanguageModel*> pointers;
    pointers.reserve(given.size());
    for (const LanguageModel& model : given) {
        pointers.push_back(&model);
    }
    const LanguageRanking ranking = caesar::analysis::rankShifts(fromBytes(text), pointers, end);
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

val candidatesContaining(const val& candidates, const val& text, const val& cribs)
{
    std::vector<Candidate> ranked;
    const auto count = candidates["length"].as<std::size_t>();
    for (std::size_t i = 0; i < count; ++i) {
        ranked.push_back(fromObject(candidates[i]));
    }
    std::vector<std::string> wanted;
    const auto cribCount = cribs["length"].as<std::size_t>();
    for (std::size_t i = 0; i < cribCount; ++i) {
        wanted.push_back(fromBytes(cribs[i]));
    }
    return toObjects(caesar::analysis::candidatesContaining(ranked, fromBytes(text), wanted));
}

bool readsAsNoLanguage(const val& text, const val& best)
{
    return caesar::analysis::readsAsNoLanguage(fromBytes(text), fromObject(best));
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
    emscripten::function("letterCounts", optional_override([](const val& text) {
                             return toArray(caesar::analysis::letterCounts(fromBytes(text)));
                         }));
}
