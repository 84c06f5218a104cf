// The order in which the vector kernels visit a text, one vector-wide block
// at a time. Internal.
#ifndef CAESAR_BLOCK_WALK_H
#define CAESAR_BLOCK_WALK_H

#include <cstddef>
#include <cstdint>

namespace caesar::detail {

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

} // namespace caesar::detail

#endif // CAESAR_BLOCK_WALK_H
