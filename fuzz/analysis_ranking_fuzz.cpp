// libFuzzer target for ranking: any text, under the English model and under
// a small model of another sample, gives a sound ranking.
#include "analysis_properties.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace caesar::analysis;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const LanguageModel small = LanguageModel::fromSample("az a az zz, b; ba!");
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const LanguageModel* model : {&LanguageModel::english(), &small}) {
        fuzz::requireSoundRanking(text, *model);
        fuzz::requireSoundWords(text, *model);
        fuzz::requireSoundCribs(text, *model);
    }
    return 0;
}
