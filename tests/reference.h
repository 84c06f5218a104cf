// The plain per-byte rotation that every test compares the library with.
// Written independently of the library: it wraps with a modulus instead of a
// single correction, so a slip in either shows up as a difference.
#ifndef CAESAR_TEST_REFERENCE_H
#define CAESAR_TEST_REFERENCE_H

#include <cstddef>
#include <random>
#include <string>

namespace caesar::reference {

inline unsigned char rotateByte(unsigned char c, int offset)
{
    const int mod = ((offset % 26) + 26) % 26;
    if (c >= 'A' && c <= 'Z') {
        return static_cast<unsigned char>('A' + (c - 'A' + mod) % 26);
    }
    if (c >= 'a' && c <= 'z') {
        return static_cast<unsigned char>('a' + (c - 'a' + mod) % 26);
    }
    return c;
}

// offset is any value within -25..25.
inline std::string rotate(const std::string& text, int offset)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out.push_back(static_cast<char>(rotateByte(static_cast<unsigned char>(c), offset)));
    }
    return out;
}

// Every byte value once, in order.
inline std::string allBytes()
{
    std::string bytes(256, '\0');
    for (int i = 0; i < 256; ++i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(i);
    }
    return bytes;
}

// `size` bytes of any value, from a seeded generator.
inline std::string randomBytes(std::mt19937& rng, std::size_t size)
{
    std::uniform_int_distribution<int> byte(0, 255);
    std::string text(size, '\0');
    for (char& c : text) {
        c = static_cast<char>(byte(rng));
    }
    return text;
}

} // namespace caesar::reference

#endif // CAESAR_TEST_REFERENCE_H
