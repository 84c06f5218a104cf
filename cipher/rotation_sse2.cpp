#include "rotation.h"

#if defined(CAESAR_HAVE_X86_KERNELS)

#include "block_walk.h"

#include <emmintrin.h>

namespace caesar::detail {
namespace {

constexpr std::size_t width = 16;

// Folding case (bit 0x20) and adding a bias puts the letters at -128..-103
// as signed bytes, so that one signed comparison finds the letters of both
// alphabets and another the ones that wrap past z.
struct Rotation {
    __m128i caseBit;
    __m128i bias;
    __m128i pastLastLetter;
    __m128i lastUnwrapped;
    __m128i forward;
    __m128i alphabetLength;
};

inline Rotation makeRotation(unsigned steps)
{
    const int s = static_cast<int>(steps);
    return Rotation{_mm_set1_epi8(0x20),
                    _mm_set1_epi8(static_cast<char>(128 - 'a')),
                    _mm_set1_epi8(-128 + 26),
                    _mm_set1_epi8(static_cast<char>(-128 + 25 - s)),
                    _mm_set1_epi8(static_cast<char>(s)),
                    _mm_set1_epi8(26)};
}

__attribute__((always_inline)) inline void rotateBlock(const Rotation& r, const unsigned char* in,
                                                       unsigned char* out)
{
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i biased = _mm_add_epi8(_mm_or_si128(c, r.caseBit), r.bias);
    const __m128i letter = _mm_cmpgt_epi8(r.pastLastLetter, biased);
    const __m128i wrap = _mm_cmpgt_epi8(biased, r.lastUnwrapped);
    // SSE2 has no byte blend: steps - (26 where the letter wraps).
    const __m128i step =
        _mm_and_si128(letter, _mm_sub_epi8(r.forward, _mm_and_si128(wrap, r.alphabetLength)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_add_epi8(c, step));
}

} // namespace

void rotateSse2(const unsigned char* in, unsigned char* out, std::size_t size, int offset)
{
    if (size < width) {
        rotatePortable(in, out, size, offset);
        return;
    }
    const Rotation rotation = makeRotation(forwardSteps(offset));
    const BlockWalk walk(in, out, size, width);
    std::size_t i = walk.first;
#pragma GCC unroll 4
    for (std::size_t n = walk.count; n != 0; --n, i += walk.stride) {
        rotateBlock(rotation, in + i, out + i);
    }
    rotateBlock(rotation, in + walk.last, out + walk.last);
}

} // namespace caesar::detail

#endif // CAESAR_HAVE_X86_KERNELS
