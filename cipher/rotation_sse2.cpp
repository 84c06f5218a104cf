#include "rotation.h"

#include <emmintrin.h>

namespace caesar_detail {

// The portable kernel's arithmetic, 16 bytes at a time. Texts of at least one
// vector end with a vector that overlaps the one before it, which is why the
// input and output must not overlap.
void rotateSse2(const unsigned char* in, unsigned char* out, std::size_t size, int offset)
{
    constexpr std::size_t width = 16;
    if (size < width) {
        rotatePortable(in, out, size, offset);
        return;
    }
    const unsigned steps = forwardSteps(offset);
    const __m128i caseBit = _mm_set1_epi8(0x20);
    const __m128i firstLetter = _mm_set1_epi8('a');
    const __m128i lastIndex = _mm_set1_epi8(25);
    const __m128i wrapAbove = _mm_set1_epi8(static_cast<char>(25 - steps));
    const __m128i stepVector = _mm_set1_epi8(static_cast<char>(steps));
    const __m128i alphabetLength = _mm_set1_epi8(26);

    std::size_t i = 0;
    for (;;) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i index = _mm_sub_epi8(_mm_or_si128(c, caseBit), firstLetter);
        const __m128i letter = _mm_cmpeq_epi8(_mm_min_epu8(index, lastIndex), index);
        // Signed comparison: for letters the index is 0..25, and for other
        // bytes the letter mask discards the answer.
        const __m128i wrap = _mm_cmpgt_epi8(index, wrapAbove);
        const __m128i step =
            _mm_and_si128(letter, _mm_sub_epi8(stepVector, _mm_and_si128(wrap, alphabetLength)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_add_epi8(c, step));
        if (i + width == size) {
            return;
        }
        i += width;
        if (i + width > size) {
            i = size - width;
        }
    }
}

} // namespace caesar_detail
