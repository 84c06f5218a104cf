#include "rotation.h"

#if defined(CAESAR_HAVE_X86_KERNELS)

#include "block_walk.h"

#include <immintrin.h>

// Built for AVX2 through target attributes alone, so that the rest of the
// library stays runnable on every x86-64 CPU.
#define CAESAR_AVX2 __attribute__((target("avx2")))

namespace caesar::detail {
namespace {

constexpr std::size_t width = 32;

// Folding case (bit 0x20) and adding a bias puts the letters at -128..-103
// as signed bytes, so that one signed comparison finds the letters of both
// alphabets and another the ones that wrap past z.
struct Rotation {
    __m256i caseBit;
    __m256i bias;
    __m256i pastLastLetter;
    __m256i lastUnwrapped;
    __m256i forward;
    __m256i wrapped;
};

CAESAR_AVX2 inline Rotation makeRotation(unsigned steps)
{
    const int s = static_cast<int>(steps);
    return Rotation{_mm256_set1_epi8(0x20),
                    _mm256_set1_epi8(static_cast<char>(128 - 'a')),
                    _mm256_set1_epi8(-128 + 26),
                    _mm256_set1_epi8(static_cast<char>(-128 + 25 - s)),
                    _mm256_set1_epi8(static_cast<char>(s)),
                    _mm256_set1_epi8(static_cast<char>(s - 26))};
}

CAESAR_AVX2 __attribute__((always_inline)) inline void
rotateBlock(const Rotation& r, const unsigned char* in, unsigned char* out)
{
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    const __m256i biased = _mm256_add_epi8(_mm256_or_si256(c, r.caseBit), r.bias);
    const __m256i letter = _mm256_cmpgt_epi8(r.pastLastLetter, biased);
    const __m256i wrap = _mm256_cmpgt_epi8(biased, r.lastUnwrapped);
    const __m256i step = _mm256_and_si256(letter, _mm256_blendv_epi8(r.forward, r.wrapped, wrap));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_add_epi8(c, step));
}

} // namespace

CAESAR_AVX2 void rotateAvx2(const unsigned char* in, unsigned char* out, std::size_t size,
                            int offset)
{
    if (size < width) {
        rotateSse2(in, out, size, offset);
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
