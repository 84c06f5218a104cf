/*
 * Rotates sixteen bytes at a time without branches. The step count fixes six constant vectors at
 * construction, and each block then needs only comparisons, masks and additions against them.
 */
#include "rotation.h"

#if defined(CAESAR_HAVE_X86_KERNELS)

#include "block_walk.h"

#include <emmintrin.h>

namespace caesar::detail {
namespace {

class Sse2Rotation {
public:
    static constexpr std::size_t width = 16;

    explicit Sse2Rotation(unsigned steps)
        : caseBit(_mm_set1_epi8(0x20)), bias(_mm_set1_epi8(static_cast<char>(128 - 'a'))),
          pastLastLetter(_mm_set1_epi8(-128 + 26)),
          lastUnwrapped(_mm_set1_epi8(static_cast<char>(-128 + 25 - static_cast<int>(steps)))),
          forward(_mm_set1_epi8(static_cast<char>(steps))), alphabetLength(_mm_set1_epi8(26))
    {
    }

    void operator()(const unsigned char* in, unsigned char* out) const
    {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        // Byte order comparisons in SSE2 are signed, so the bias maps 'a' to -128 and 'z' to -103;
        // bytes that are no letters all land at -102 or above.
        const __m128i biased = _mm_add_epi8(_mm_or_si128(c, caseBit), bias);
        const __m128i letter = _mm_cmpgt_epi8(pastLastLetter, biased);
        // With 3 steps the limit is -106: 'w' (-106) moves by 3 to 'z', 'x' (-105) by 3 - 26 = -23
        // to 'a'.
        const __m128i wrap = _mm_cmpgt_epi8(biased, lastUnwrapped);
        // SSE2 has no byte blend: steps - (26 where the letter wraps).
        const __m128i step =
            _mm_and_si128(letter, _mm_sub_epi8(forward, _mm_and_si128(wrap, alphabetLength)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_add_epi8(c, step));
    }

private:
    __m128i caseBit;
    __m128i bias;
    __m128i pastLastLetter;
    __m128i lastUnwrapped;
    __m128i forward;
    __m128i alphabetLength;
};

} // namespace

void rotateSse2(const unsigned char* in, unsigned char* out, std::size_t size, int offset)
{
    rotateInBlocks<Sse2Rotation>(in, out, size, offset, rotatePortable);
}

} // namespace caesar::detail

#endif // CAESAR_HAVE_X86_KERNELS
