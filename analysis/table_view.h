// Read-only views of the numbers a model's tables are made of, over bytes
// that either the table owns or the program carries as constant data (the
// built-in models, prepared on the machine that built the program; see
// prepared_model.h). Scoring reads both through the same views, and so
// cannot tell them apart.
//
// The numbers are read from bytes: constant data is bytes, not objects of
// the numbers' types, and a load of a fixed size costs one instruction or
// two.
#ifndef CAESAR_ANALYSIS_TABLE_VIEW_H
#define CAESAR_ANALYSIS_TABLE_VIEW_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace caesar::analysis::detail {

// The 8 bytes at `bytes` as a little-endian number. Spelled out byte by
// byte, which compilers turn into one load on a little-endian machine and a
// load and a byte swap (or a byte-reversed load) on a big-endian one, so
// that prepared tables read alike on both without code for each.
inline std::uint64_t loadLittleEndian64(const char* bytes)
{
    unsigned char b[8];
    std::memcpy(b, bytes, sizeof b);
    return std::uint64_t{b[0]} | std::uint64_t{b[1]} << 8U | std::uint64_t{b[2]} << 16U |
           std::uint64_t{b[3]} << 24U | std::uint64_t{b[4]} << 32U | std::uint64_t{b[5]} << 40U |
           std::uint64_t{b[6]} << 48U | std::uint64_t{b[7]} << 56U;
}

// Padding after the last number of an UnsignedView's bytes, so that every
// number can be read with one 8-byte load whatever its width.
inline constexpr std::size_t unsignedViewPadding = 8;

// Unsigned numbers, little-endian, each of the same width of 1 to 8 bytes:
// as few as the largest number of the table needs, since most tables hold
// numbers far below 2^32, and the same bytes on every machine, since
// prepared tables are made on the machine that builds the program. The bytes
// must be followed by unsignedViewPadding more.
class UnsignedView {
public:
    constexpr UnsignedView() = default;
    constexpr UnsignedView(const char* bytes, std::size_t size, std::size_t width)
        : bytes_(bytes), size_(size), width_(width),
          mask_(width >= sizeof(std::uint64_t) ? ~std::uint64_t{0}
                                               : (std::uint64_t{1} << (8 * width)) - 1)
    {
    }

    std::size_t size() const { return size_; }
    std::size_t width() const { return width_; }
    std::uint64_t operator[](std::size_t index) const
    {
        return loadLittleEndian64(bytes_ + index * width_) & mask_;
    }
    // The numbers' bytes, without the padding.
    std::string_view bytes() const { return std::string_view(bytes_, size_ * width_); }

    // The bytes that hold these numbers, in as few bytes each as the largest
    // needs, with the padding.
    static std::string bytesOf(const std::vector<std::uint64_t>& numbers, std::size_t& width);
    // The numbers in the bytes of `storage`, which bytesOf fills.
    static UnsignedView store(const std::vector<std::uint64_t>& numbers, std::string& storage);

private:
    const char* bytes_ = nullptr;
    std::size_t size_ = 0;
    std::size_t width_ = sizeof(std::uint64_t);
    std::uint64_t mask_ = ~std::uint64_t{0};
};

inline std::string UnsignedView::bytesOf(const std::vector<std::uint64_t>& numbers,
                                         std::size_t& width)
{
    std::uint64_t largest = 0;
    for (std::uint64_t number : numbers) {
        largest = number > largest ? number : largest;
    }
    width = 1;
    while (width < sizeof(std::uint64_t) && largest >> (8 * width) != 0) {
        ++width;
    }
    std::string bytes(numbers.size() * width + unsignedViewPadding, '\0');
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        for (std::size_t byte = 0; byte < width; ++byte) {
            bytes[i * width + byte] = static_cast<char>((numbers[i] >> (8 * byte)) & 0xFFU);
        }
    }
    return bytes;
}

inline UnsignedView UnsignedView::store(const std::vector<std::uint64_t>& numbers,
                                        std::string& storage)
{
    std::size_t width = 0;
    storage = bytesOf(numbers, width);
    return UnsignedView(storage.data(), numbers.size(), width);
}

// Doubles, each as the 8 bytes of its IEEE 754 bits, little-endian, read as
// an UnsignedView's numbers are.
class DoubleView {
public:
    constexpr DoubleView() = default;
    constexpr DoubleView(const char* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

    std::size_t size() const { return size_; }
    double operator[](std::size_t index) const
    {
        const std::uint64_t bits = loadLittleEndian64(bytes_ + index * sizeof(double));
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    std::string_view bytes() const { return std::string_view(bytes_, size_ * sizeof(double)); }

    // The doubles in the bytes of `storage`.
    static DoubleView store(const std::vector<double>& numbers, std::string& storage)
    {
        static_assert(sizeof(double) == sizeof(std::uint64_t), "doubles are IEEE 754 binary64");
        std::vector<std::uint64_t> bits(numbers.size());
        std::memcpy(bits.data(), numbers.data(), numbers.size() * sizeof(double));
        storage.assign(numbers.size() * sizeof(double), '\0');
        for (std::size_t i = 0; i < bits.size(); ++i) {
            for (std::size_t byte = 0; byte < sizeof(double); ++byte) {
                storage[i * sizeof(double) + byte] =
                    static_cast<char>((bits[i] >> (8 * byte)) & 0xFFU);
            }
        }
        return DoubleView(storage.data(), numbers.size());
    }

private:
    const char* bytes_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace caesar::analysis::detail

#endif
