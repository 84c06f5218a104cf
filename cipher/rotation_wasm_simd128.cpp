// The SSE2 kernel's method with WebAssembly's 128-bit vectors. The portable
// loop, vectorised by the compiler for this target, widens every byte to 32
// bits and runs at about half this speed.
#include "rotation.h"

#if defined(CAESAR_HAVE_WASM_SIMD128_KERNEL)

#include "block_walk.h"

#include <wasm_simd128.h>

namespace caesar::detail {
namespace {

class WasmSimd128Rotation {
public:
    static constexpr std::size_t width = 16;

    explicit WasmSimd128Rotation(unsigned steps)
        : caseBit(wasm_i8x16_splat(0x20)), bias(wasm_i8x16_splat(static_cast<int8_t>(128 - 'a'))),
          pastLastLetter(wasm_i8x16_splat(-128 + 26)),
          lastUnwrapped(wasm_i8x16_splat(static_cast<int8_t>(-128 + 25 - static_cast<int>(steps)))),
          forward(wasm_i8x16_splat(static_cast<int8_t>(steps))),
          backward(wasm_i8x16_splat(static_cast<int8_t>(static_cast<int>(steps) - 26)))
    {
    }

    void operator()(const unsigned char* in, unsigned char* out) const
    {
        const v128_t c = wasm_v128_load(in);
        const v128_t biased = wasm_i8x16_add(wasm_v128_or(c, caseBit), bias);
        const v128_t letter = wasm_i8x16_gt(pastLastLetter, biased);
        const v128_t wrap = wasm_i8x16_gt(biased, lastUnwrapped);
        const v128_t step = wasm_v128_and(letter, wasm_v128_bitselect(backward, forward, wrap));
        wasm_v128_store(out, wasm_i8x16_add(c, step));
    }

private:
    v128_t caseBit;
    v128_t bias;
    v128_t pastLastLetter;
    v128_t lastUnwrapped;
    v128_t forward;
    v128_t backward;
};

} // namespace

void rotateWasmSimd128(const unsigned char* in, unsigned char* out, std::size_t size, int offset)
{
    rotateInBlocks<WasmSimd128Rotation>(in, out, size, offset, rotatePortable);
}

} // namespace caesar::detail

#endif // CAESAR_HAVE_WASM_SIMD128_KERNEL
