// A model small enough to work out by hand, shared by the tests of the
// analysis library's parts: the one built from the sample "az a az".
//
//   words     a 1, az 2: 3 words of 2 kinds
//   letters   a 3, z 2
//   trigrams  of the words padded with the boundary _ (two in front, one
//             behind): "a" gives __a _a_, each "az" gives __a _az az_; so
//             __a 3, _a_ 1, _az 2, az_ 2, 8 in all
#ifndef CAESAR_TESTS_ANALYSIS_TINY_MODEL_H
#define CAESAR_TESTS_ANALYSIS_TINY_MODEL_H

#include <string_view>

namespace caesar::analysis::test {

inline constexpr std::string_view tinySample = "az a az";

// Its model file, written out by hand.
inline constexpr std::string_view tinyModelFile =
    "caesar-language-model 1 order 3\n"
    "letters 3 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 2\n"
    "ngrams 4\n"
    "__a 3\n"
    "_a_ 1\n"
    "_az 2\n"
    "az_ 2\n"
    "words 2 lines 2\n"
    "1 a\n"
    "2 az\n";

} // namespace caesar::analysis::test

#endif
