// The portable rotation loop, shared by the kernels that are this same loop
// compiled for different instruction sets. Internal.
#ifndef CAESAR_BYTE_ROTATION_H
#define CAESAR_BYTE_ROTATION_H

#include "rotation.h"

#include <cstddef>

namespace caesar::detail {
// Internal linkage: see forwardSteps().
namespace {

// Branch-free, so that the loop vectorises: setting bit 0x20 folds A-Z onto
// a-z and touches no other byte's membership, so one unsigned comparison
// classifies both alphabets. Letters are recognised by value, never through
// <cctype>: in a single-byte locale isupper() and islower() accept bytes
// above 127, which no rotation could then map back.
//
// Every value is a byte, so that a vector holds as many characters as it has
// bytes: comparing with a wider bound makes the compiler widen each vector to
// 32-bit lanes and narrow the result back. The ranges never overlap (see
// rotation.h), and __restrict says so, which spares the loop a run-time
// overlap check and the scalar copy of itself that the check would choose.
inline void rotateBytes(const unsigned char* __restrict in, unsigned char* __restrict out,
                        std::size_t size, int offset)
{
    const auto steps = static_cast<unsigned char>(forwardSteps(offset));
    const auto wrapFrom = static_cast<unsigned char>(26 - steps);
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char c = in[i];
        const auto index = static_cast<unsigned char>((c | 0x20u) - 'a');
        const unsigned char letterMask = index < 26 ? 0xFF : 0x00;
        const unsigned char wrap = index >= wrapFrom ? 26 : 0;
        const auto step = static_cast<unsigned char>((steps - wrap) & letterMask);
        out[i] = static_cast<unsigned char>(c + step);
    }
}

} // namespace
} // namespace caesar::detail

#endif // CAESAR_BYTE_ROTATION_H
