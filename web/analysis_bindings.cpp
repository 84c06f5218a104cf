// The ranking of shifts for JavaScript.
//
//   LanguageModel.deserialize(bytes)  the model from its file's bytes
//   model.letterFrequencies()         26 numbers, a..z, summing to 1
//   rankShifts(bytes, model)          26 {shift, score, probability}, best first
//   letterCounts(bytes)               26 numbers, a..z
//
// Texts are given as for the Caesar class (a Uint8Array, an ArrayBuffer or a
// string). The model comes from the file beside the page rather than the one
// compiled into the library, which keeps it out of the module: the page loads
// it only when a text is to be broken, and the browser can cache it apart.

#include "bytes.h"

#include <analysis.h>
#include <emscripten/bind.h>

#include <array>
#include <cstddef>

namespace {

using caesar::analysis::LanguageModel;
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

val rankShifts(const val& text, const LanguageModel& model)
{
    val candidates = val::array();
    for (const caesar::analysis::Candidate& candidate :
         caesar::analysis::rankShifts(fromBytes(text), model)) {
        val entry = val::object();
        entry.set("shift", candidate.shift);
        entry.set("score", candidate.score);
        entry.set("probability", candidate.probability);
        candidates.call<void>("push", entry);
    }
    return candidates;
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
    emscripten::function("rankShifts", &rankShifts);
    emscripten::function("letterCounts", optional_override([](const val& text) {
                             return toArray(caesar::analysis::letterCounts(fromBytes(text)));
                         }));
}
