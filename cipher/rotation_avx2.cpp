#include "rotation.h"

#if defined(CAESAR_HAVE_X86_KERNELS)

#include "block_walk.h"

#include <immintrin.h>

// Built for AVX2 through target attributes alone, so that the rest of the
// library stays runnable on every x86-64 CPU.
#define CAESAR_AVX2 __attribute__((target("avx2")))

namespace caesar::detail {
namespace {

class Avx2Rotation {
public:
    static constexpr std::size_t width = 32;

    CAESAR_AVX2 explicit Avx2Rotation(unsigned steps)
        : caseBit(_mm256_set1_epi8(0x20)), bias(_mm256_set1_epi8(static_cast<char>(128 - 'a'))),
          pastLastLetter(_mm256_set1_epi8(-128 + 26)),
          lastUnwrapped(_mm256_set1_epi8(static_cast<char>(-128 + 25 - static_cast<int>(steps)))),
          forward(_mm256_set1_epi8(static_cast<char>(steps))),
          wrapped(_mm256_set1_epi8(static_cast<char>(static_cast<int>(steps) - 26)))
    {
    }

    CAESAR_AVX2 void operator()(const unsigned char* in, unsigned char* out) const
    {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
        const __m256i biased = _mm256_add_epi8(_mm256_or_si256(c, caseBit), bias);
        const __m256i letter = _mm256_cmpgt_epi8(pastLastLetter, biased);
        const __m256i wrap = _mm256_cmpgt_epi8(biased, lastUnwrapped);
        const __m256i step = _mm256_and_si256(letter, _mm256_blendv_epi8(forward, wrapped, wrap));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_add_epi8(c, step));
    }

private:
    __m256i caseBit;
    __m256i bias;
    __m256i pastLastLetter;
    __m256i lastUnwrapped;
    __m256i forward;
    __m256i wrapped;
};

} // namespace

// The shared driver is built for the baseline, and no compiler inlines an
// AVX2 function into one that is not: flattening inlines the driver here
// first, and the block rotation into it then.
CAESAR_AVX2 __attribute__((flatten)) void rotateAvx2(const unsigned char* in, unsigned char* out,
                                                     std::size_t size, int offset)
{
    rotateInBlocks<Avx2Rotation>(in, out, size, offset, rotateSse2);
}

} // namespace caesar::detail

#endif // CAESAR_HAVE_X86_KERNELS
