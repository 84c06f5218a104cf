#include "rotation.h"

#include <immintrin.h>

namespace caesar_detail {

// The SSE2 kernel's arithmetic, 32 bytes at a time. Built for AVX2 through
// the target attribute alone, so the rest of the library stays runnable on
// every x86-64 CPU.
__attribute__((target("avx2"))) void rotateAvx2(const unsigned char* in, unsigned char* out,
                                                std::size_t size, int offset)
{
    constexpr std::size_t width = 32;
    if (size < width) {
        rotateSse2(in, out, size, offset);
        return;
    }
    const unsigned steps = forwardSteps(offset);
    const __m256i caseBit = _mm256_set1_epi8(0x20);
    const __m256i firstLetter = _mm256_set1_epi8('a');
    const __m256i lastIndex = _mm256_set1_epi8(25);
    const __m256i wrapAbove = _mm256_set1_epi8(static_cast<char>(25 - steps));
    const __m256i stepVector = _mm256_set1_epi8(static_cast<char>(steps));
    const __m256i alphabetLength = _mm256_set1_epi8(26);

    std::size_t i = 0;
    for (;;) {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i index = _mm256_sub_epi8(_mm256_or_si256(c, caseBit), firstLetter);
        const __m256i letter = _mm256_cmpeq_epi8(_mm256_min_epu8(index, lastIndex), index);
        const __m256i wrap = _mm256_cmpgt_epi8(index, wrapAbove);
        const __m256i step = _mm256_and_si256(
            letter, _mm256_sub_epi8(stepVector, _mm256_and_si256(wrap, alphabetLength)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_add_epi8(c, step));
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
