// The committed models, prepared on the machine that builds the program (see
// prepared_model.h) and carried in it as data, so that a built-in model costs
// next to nothing to start. A library of its own (caesar_built_in_models),
// which hosts that load models themselves do without.
#ifndef CAESAR_ANALYSIS_BUILT_IN_MODELS_H
#define CAESAR_ANALYSIS_BUILT_IN_MODELS_H

#include "languages.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace caesar::analysis::detail {

// The prepared form of each language's model, in the order of
// builtInLanguages().
const std::array<std::string_view, builtInLanguageCount>& builtInModels();

} // namespace caesar::analysis::detail

#endif
