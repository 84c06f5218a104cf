// A text of more than 2^31 bytes: positions past the range of a 32-bit int
// must be transformed like every other. Needs about 6.5 GiB of memory.
#include <Caesar.h>

#include "reference.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace {

constexpr std::size_t textSize = (std::size_t{1} << 31) + 29;

// Position-dependent bytes, so that a result moved, truncated or wrapped
// around at 2^31 cannot match.
unsigned char patternAt(std::size_t i)
{
    return static_cast<unsigned char>((i * 7 + (i >> 20)) & 0xFF);
}

std::size_t firstMismatch(const std::string& result, int offset)
{
    for (std::size_t i = 0; i < result.size(); ++i) {
        if (static_cast<unsigned char>(result[i]) !=
            caesar::reference::rotateByte(patternAt(i), offset)) {
            return i;
        }
    }
    return result.size();
}

TEST(LargeText, LongerThanInt32Max)
{
    static_assert(sizeof(std::size_t) >= 8, "needs a 64-bit address space");
    std::string text(textSize, '\0');
    for (std::size_t i = 0; i < textSize; ++i) {
        text[i] = static_cast<char>(patternAt(i));
    }

    Caesar cipher;
    cipher.setShift(5);
    cipher.setInput(std::move(text));
    std::string enciphered = cipher.encode();
    ASSERT_EQ(enciphered.size(), textSize);
    EXPECT_EQ(firstMismatch(enciphered, 5), textSize);

    // Hand the result back in and decipher it: the pattern must return.
    std::string deciphered = cipher.decode(5, std::move(enciphered));
    ASSERT_EQ(deciphered.size(), textSize);
    EXPECT_EQ(firstMismatch(deciphered, 0), textSize);
}

} // namespace
