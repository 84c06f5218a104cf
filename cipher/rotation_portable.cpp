#include "rotation.h"

namespace caesar_detail {

// Branch-free, so that the loop vectorises: setting bit 0x20 folds A-Z onto
// a-z and touches no other byte's membership, so one unsigned comparison
// classifies both alphabets. Letters are recognised by value, never through
// <cctype>: in a single-byte locale isupper() and islower() accept bytes
// above 127, which no rotation could then map back.
void rotatePortable(const unsigned char* in, unsigned char* out, std::size_t size, int offset)
{
    const unsigned steps = forwardSteps(offset);
    const unsigned wrapFrom = 26 - steps;
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char c = in[i];
        const unsigned char index = static_cast<unsigned char>((c | 0x20u) - 'a');
        const unsigned char letterMask = index < 26 ? 0xFF : 0x00;
        const unsigned char wrap = index >= wrapFrom ? 26 : 0;
        const unsigned char step = static_cast<unsigned char>((steps - wrap) & letterMask);
        out[i] = static_cast<unsigned char>(c + step);
    }
}

} // namespace caesar_detail
