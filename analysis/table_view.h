// Read-only views of the numbers a model's tables are made of, over bytes
// that either the table owns or the program carries as constant data (the
// built-in models, prepared when the program is built). Scoring reads both
// through the same views, and so cannot tell them apart.
//
// The numbers are read with memcpy: constant data is bytes, not objects of
// the numbers' types, and memcpy of a fixed size costs one load.
#ifndef CAESAR_ANALYSIS_TABLE_VIEW_H
#define CAESAR_ANALYSIS_TABLE_VIEW_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace caesar::analysis::detail {

// `size` numbers of type T, in the byte order of the machine.
template <typename T>
class ArrayView {
public:
    constexpr ArrayView() = default;
    constexpr ArrayView(const char* bytes, std::size_t size) : bytes_(bytes), size_(size) {}
    explicit ArrayView(const std::vector<T>& owned)
        : bytes_(reinterpret_cast<const char*>(owned.data())), size_(owned.size())
    {
    }

    std::size_t size() const { return size_; }
    T operator[](std::size_t index) const
    {
        T value;
        std::memcpy(&value, bytes_ + index * sizeof(T), sizeof(T));
        return value;
    }
    std::string_view bytes() const { return std::string_view(bytes_, size_ * sizeof(T)); }

private:
    const char* bytes_ = nullptr;
    std::size_t size_ = 0;
};

// Unsigned numbers of 4 bytes each, or of 8 when one of them needs more than
// 32 bits: counts and offsets of real models fit in 4, which halves the
// tables, while those of a model read from a file or a sample may not. The
// width is one per table, so its test in operator[] always goes the same way.
class UnsignedView {
public:
    constexpr UnsignedView() = default;
    constexpr UnsignedView(const char* bytes, std::size_t size, std::size_t width)
        : bytes_(bytes), size_(size), width_(width)
    {
    }

    std::size_t size() const { return size_; }
    std::size_t width() const { return width_; }
    std::uint64_t operator[](std::size_t index) const
    {
        if (width_ == sizeof(std::uint32_t)) {
            std::uint32_t value = 0;
            std::memcpy(&value, bytes_ + index * sizeof value, sizeof value);
            return value;
        }
        std::uint64_t value = 0;
        std::memcpy(&value, bytes_ + index * sizeof value, sizeof value);
        return value;
    }
    std::string_view bytes() const { return std::string_view(bytes_, size_ * width_); }

    // The numbers in the bytes of `storage`, 4 bytes wide if they all fit.
    static UnsignedView store(const std::vector<std::uint64_t>& numbers, std::string& storage);

private:
    const char* bytes_ = nullptr;
    std::size_t size_ = 0;
    std::size_t width_ = sizeof(std::uint64_t);
};

inline UnsignedView UnsignedView::store(const std::vector<std::uint64_t>& numbers,
                                        std::string& storage)
{
    bool narrow = true;
    for (std::uint64_t number : numbers) {
        narrow = narrow && number <= UINT32_MAX;
    }
    const std::size_t width = narrow ? sizeof(std::uint32_t) : sizeof(std::uint64_t);
    storage.assign(numbers.size() * width, '\0');
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (narrow) {
            const auto value = static_cast<std::uint32_t>(numbers[i]);
            std::memcpy(&storage[i * width], &value, width);
        } else {
            std::memcpy(&storage[i * width], &numbers[i], width);
        }
    }
    return UnsignedView(storage.data(), numbers.size(), width);
}

} // namespace caesar::analysis::detail

#endif
