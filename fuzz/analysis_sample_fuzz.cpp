// libFuzzer target for building a model from a sample: any text with a
// letter gives a sound model of its own counts, any other a refusal.
#include "analysis_properties.h"

#include <letters.h>

#include <cstddef>
#include <cstdint>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string_view>

using namespace caesar::analysis;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view sample(reinterpret_cast<const char*>(data), size);
    const auto counts = letterCounts(sample);
    const std::uint64_t letters = std::accumulate(counts.begin(), counts.end(), std::uint64_t{0});
    std::optional<LanguageModel> model;
    try {
        model = LanguageModel::fromSample(sample);
    } catch (const std::invalid_argument&) {
        fuzz::require(letters == 0, "only a sample without letters is refused");
        return 0;
    }
    fuzz::require(letters > 0, "a sample without letters is refused");
    // The sample's own, or (when the sample is one text over and over) one
    // copy's, whose letters are the sample's.
    const auto frequencies = model->letterFrequencies();
    for (std::size_t i = 0; i < counts.size(); ++i) {
        fuzz::require(frequencies[i] == 0 || counts[i] > 0,
                      "the letter frequencies are of the sample's letters");
    }
    // Words may hold letters of other alphabets alone, which count too.
    std::size_t everyLetter = 0;
    for (std::size_t i = 0; i < sample.size();) {
        const std::size_t length = detail::letterAt(sample, i).length;
        everyLetter += length != 0 ? 1U : 0U;
        i += length != 0 ? length : 1;
    }
    fuzz::require(vocabularySize(*model) > 0 && vocabularySize(*model) <= everyLetter,
                  "each word of the sample once");
    fuzz::requireRoundTrip(*model);
    fuzz::requireSoundFrequencies(*model);
    fuzz::requireSoundRanking(sample, *model);
    fuzz::requireSoundWords(sample, *model);
    return 0;
}
