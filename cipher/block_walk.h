// How the vector kernels walk a text, one vector-wide block at a time: the
// driver they share, around each one's rotation of a block. Internal.
#ifndef CAESAR_BLOCK_WALK_H
#define CAESAR_BLOCK_WALK_H

#include "rotation.h"

#include <cstddef>
#include <cstdint>

namespace caesar::detail {
// Internal linkage: see forwardSteps().
namespace {

// Blocks of `width` bytes that together cover [0, size), for size >= width:
// `count` blocks from `first`, each `stride` bytes after the one before, then
// the block at `last`, which may overlap its neighbour so that no byte is
// left for a scalar tail.
//
// A load stalls behind an older store still in flight whose address agrees
// with it in the low 12 bits (4K aliasing). When the output lies a little
// above the input modulo 4 KiB, as with two buffers allocated one after the
// other, a forward walk loads exactly such addresses on every block and runs
// at a fraction of its speed; a backward walk loads none. So the walk takes
// its direction from the two addresses.
struct BlockWalk {
    BlockWalk(const unsigned char* in, const unsigned char* out, std::size_t size,
              std::size_t width)
        : count((size - 1) / width)
    {
        const std::uintptr_t distance =
            (reinterpret_cast<std::uintptr_t>(out) - reinterpret_cast<std::uintptr_t>(in)) & 4095u;
        if (distance != 0 && distance < 2048) {
            first = size - width;
            stride = 0 - width;
            last = 0;
        } else {
            first = 0;
            stride = width;
            last = size - width;
        }
    }

    std::size_t count;
    std::size_t first;
    std::size_t stride; // Added modulo 2^N, so a backward walk adds -width.
    std::size_t last;
};

// The body of every vector kernel. BlockRotation is the kernel's own part:
// made from the steps forward (0..25), it rotates BlockRotation::width bytes
// from `in` to `out` on each call. Each of them folds case (bit 0x20) and
// adds a bias, which puts the letters at -128..-103 as signed bytes, so that
// one signed comparison finds the letters of both alphabets and another the
// ones that wrap past z. A text shorter than one block goes to `shortText`.
template <class BlockRotation>
inline void rotateInBlocks(const unsigned char* in, unsigned char* out, std::size_t size,
                           int offset, Kernel shortText)
{
    constexpr std::size_t width = BlockRotation::width;
    if (size < width) {
        shortText(in, out, size, offset);
        return;
    }
    const BlockRotation rotateBlock(forwardSteps(offset));
    const BlockWalk walk(in, out, size, width);
    std::size_t i = walk.first;
    // Unrolled by four for x86. A WebAssembly engine compiles the loop as it
    // stands, and there the unrolled loop ran short texts 7-10% slower for 5%
    // on long ones.
#if !defined(__wasm__)
#pragma GCC unroll 4
#endif
    for (std::size_t n = walk.count; n != 0; --n, i += walk.stride) {
        rotateBlock(in + i, out + i);
    }
    rotateBlock(in + walk.last, out + walk.last);
}

} // namespace
} // namespace caesar::detail

#endif // CAESAR_BLOCK_WALK_H
