// The committed models, prepared when the program is built: the tables a
// model's counts give, computed then and carried as constant data, so that a
// built-in model costs nothing to start. A library of its own
// (caesar_built_in_models), which hosts that load model files themselves do
// without.
#ifndef CAESAR_ANALYSIS_BUILT_IN_MODELS_H
#define CAESAR_ANALYSIS_BUILT_IN_MODELS_H

#include "language_model.h"

#include <array>
#include <cstddef>

namespace caesar::analysis::detail {

inline constexpr std::size_t builtInLanguageCount = 9;

// The prepared model of each language, in the order of builtInLanguages().
const std::array<const PreparedModel*, builtInLanguageCount>& builtInModels();

} // namespace caesar::analysis::detail

#endif
