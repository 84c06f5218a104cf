// The committed models, compiled into the library by the build.
#ifndef CAESAR_ANALYSIS_BUILT_IN_MODELS_H
#define CAESAR_ANALYSIS_BUILT_IN_MODELS_H

#include <array>
#include <string_view>

namespace caesar::analysis::detail {

inline constexpr std::size_t builtInLanguageCount = 9;

// The bytes of each model file, in the form LanguageModel::deserialize
// reads, in the order of builtInLanguages().
const std::array<std::string_view, builtInLanguageCount>& builtInModelFiles();

} // namespace caesar::analysis::detail

#endif
