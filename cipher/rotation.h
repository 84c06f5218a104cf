// Internal interface of the letter rotation. Not installed, not exported.
#ifndef CAESAR_ROTATION_H
#define CAESAR_ROTATION_H

#include <cstddef>

namespace caesar_detail {

// Writes to out[0, size) the bytes of in[0, size) with every ASCII letter
// moved `offset` places along its own alphabet, wrapping at the ends; every
// other byte is copied unchanged. offset must lie within -25..25. The ranges
// may be the same but must not otherwise overlap.
void rotate(const unsigned char* in, unsigned char* out, std::size_t size, int offset);

} // namespace caesar_detail

#endif // CAESAR_ROTATION_H
