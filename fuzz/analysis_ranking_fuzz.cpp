// libFuzzer target for ranking: any text, under the English and German
// models, under a small model of another sample, under the three at once,
// and under English with the other languages reading it as it stands, gives
// a sound ranking, as do its lines ranked one after another.
#include "analysis_properties.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

using namespace caesar::analysis;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const LanguageModel small = LanguageModel::fromSample("az a az zz, b; ba!");
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<const LanguageModel*> models{&LanguageModel::builtIn("en"),
                                                   &LanguageModel::builtIn("de"), &small};
    fuzz::requireSoundLanguageRanking(text, models);
    fuzz::requireSoundLineRankings(text, models);
    fuzz::requireSoundPlainReading(text);
    for (const LanguageModel* model : models) {
        fuzz::requireSoundRanking(text, *model);
        fuzz::requireSoundWords(text, *model);
        fuzz::requireSoundCribs(text, *model);
    }
    return 0;
}
