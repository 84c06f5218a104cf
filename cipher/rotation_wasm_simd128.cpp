// The SSE2 kernel's method with WebAssembly's 128-bit vectors. The portable
// loop, vectorised by the compiler for this target, widens every byte to 32
// bits and runs at about half this speed.
#include "rotation.h"

#if defined(CAESAR_HAVE_WASM_SIMD128_KERNEL)

#include "block_walk.h"

#include <wasm_simd128.h>

namespace caesar::detail {
namespace {

constexpr std::size_t width = 16;

// Folding case (bit 0x20) and adding a bias puts the letters at -128..-103
// as signed bytes, so that one signed comparison finds the letters of both
// alphabets and another the ones that wrap past z.
struct Rotation {
    v128_t caseBit;
    v128_t bias;
    v128_t pastLastLetter;
    v128_t lastUnwrapped;
    v128_t forward;
    v128_t backward;
};

inline Rotation makeRotation(unsigned steps)
{
    const int s = static_cast<int>(steps);
    return Rotation{wasm_i8x16_splat(0x20),
                    wasm_i8x16_splat(static_cast<int8_t>(128 - 'a')),
                    wasm_i8x16_splat(-128 + 26),
                    wasm_i8x16_splat(static_cast<int8_t>(-128 + 25 - s)),
                    wasm_i8x16_splat(static_cast<int8_t>(s)),
                    wasm_i8x16_splat(static_cast<int8_t>(s - 26))};
}

inline void rotateBlock(const Rotation& r, const unsigned char* in, unsigned char* out)
{
    const v128_t c = wasm_v128_load(in);
    const v128_t biased = wasm_i8x16_add(wasm_v128_or(c, r.caseBit), r.bias);
    const v128_t letter = wasm_i8x16_gt(r.pastLastLetter, biased);
    const v128_t wrap = wasm_i8x16_gt(biased, r.lastUnwrapped);
    const v128_t step = wasm_v128_and(letter, wasm_v128_bitselect(r.backward, r.forward, wrap));
    wasm_v128_store(out, wasm_i8x16_add(c, step));
}

} // namespace

void rotateWasmSimd128(const unsigned char* in, unsigned char* out, std::size_t size, int offset)
{
    if (size < width) {
        rotatePortable(in, out, size, offset);
        return;
    }
    const Rotation rotation = makeRotation(forwardSteps(offset));
    const BlockWalk walk(in, out, size, width);
    std::size_t i = walk.first;
    for (std::size_t n = walk.count; n != 0; --n, i += walk.stride) {
        rotateBlock(rotation, in + i, out + i);
    }
    rotateBlock(rotation, in + walk.last, out + walk.last);
}

} // namespace caesar::detail

#endif // CAESAR_HAVE_WASM_SIMD128_KERNEL
