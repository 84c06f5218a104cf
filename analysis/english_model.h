// The committed English model, compiled into the library by the build.
#ifndef CAESAR_ANALYSIS_ENGLISH_MODEL_H
#define CAESAR_ANALYSIS_ENGLISH_MODEL_H

#include <string_view>

namespace caesar::analysis::detail {

// The bytes of the model file, in the form LanguageModel::deserialize reads.
std::string_view englishModel();

} // namespace caesar::analysis::detail

#endif
