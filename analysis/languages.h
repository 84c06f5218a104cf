// The built-in languages as the build made them from analysis/languages.txt,
// known when compiling, so that tables can be sized by them.
#ifndef CAESAR_ANALYSIS_LANGUAGES_H
#define CAESAR_ANALYSIS_LANGUAGES_H

#include <caesar/analysis.h>

#include <cstddef>
#include <iterator>

namespace caesar::analysis::detail {

inline constexpr Language builtInLanguageTable[] = {
#include "built_in_languages.inc"
};

inline constexpr std::size_t builtInLanguageCount = std::size(builtInLanguageTable);

} // namespace caesar::analysis::detail

#endif
