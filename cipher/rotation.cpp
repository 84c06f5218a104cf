#include "rotation.h"

namespace caesar_detail {
namespace {

// Classifies by byte value, never through <cctype>: in a single-byte locale
// isupper() and islower() accept bytes above 127, which no rotation here can
// map back.
unsigned char rotateByte(unsigned char c, int offset)
{
    int first;
    if (c >= 'A' && c <= 'Z') {
        first = 'A';
    } else if (c >= 'a' && c <= 'z') {
        first = 'a';
    } else {
        return c;
    }
    int v = c + offset;
    if (v < first) {
        v += 26;
    } else if (v > first + 25) {
        v -= 26;
    }
    return static_cast<unsigned char>(v);
}

} // namespace

void rotate(const unsigned char* in, unsigned char* out, std::size_t size, int offset)
{
    for (std::size_t i = 0; i < size; ++i) {
        out[i] = rotateByte(in[i], offset);
    }
}

} // namespace caesar_detail
