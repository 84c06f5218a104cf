// libFuzzer target for the model reader (a model file, or the prepared
// form): any bytes are a model or a clear refusal, and a model read is sound and reads back as
// itself.
#include "analysis_properties.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>

using namespace caesar::analysis;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::optional<LanguageModel> model;
    try {
        model = LanguageModel::deserialize(bytes);
    } catch (const std::invalid_argument& error) {
        // A model file's refusal names the line; a prepared form's, the fault.
        const std::string_view what = error.what();
        fuzz::require(what.rfind("malformed language model, line ", 0) == 0 ||
                          what.rfind("malformed prepared model: ", 0) == 0,
                      "a refusal names the line or the fault");
        return 0;
    }
    fuzz::require(vocabularySize(*model) > 0, "a model has words");
    fuzz::requireRoundTrip(*model);
    fuzz::requireSoundFrequencies(*model);
    // A short text, so that each input costs little; its words are often
    // the model's own.
    const std::string_view text = bytes.substr(bytes.size() > 200 ? bytes.size() - 200 : 0);
    fuzz::requireSoundRanking(text, *model);
    fuzz::requireSoundWords(text, *model);
    return 0;
}
