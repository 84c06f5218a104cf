#include <Caesar.h>

#include "fresh_storage.h"
#include "rotation.h"

#include <cstddef>
#include <utility>

namespace {

// The fresh copy of `text` that a member returns. Below the threshold the
// copy constructor is the cheapest way to make it.
std::string copyOf(const std::string& text)
{
    if (text.size() < caesar::detail::hugePageThreshold) {
        return text;
    }
    std::string copy;
    caesar::detail::reserveFresh(copy, text.size());
    copy.assign(text);
    return copy;
}

// Rebuilds `output` from `input`, rotating straight into its storage.
//
// When the storage is large enough, nothing can fail: the string is brought
// to the new length (filling at most the bytes it gains, often none) and
// every byte is then overwritten with the result. Otherwise the earlier
// result is dropped before new storage is reserved, so that if the
// allocation fails `output` is the empty string, a prefix of every result,
// and never an earlier result.
void rebuild(const std::string& input, std::string& output, int offset)
{
    const std::size_t size = input.size();
    if (output.capacity() < size) {
        output.clear();
        caesar::detail::reserveFresh(output, size);
    }
    output.resize(size);
    if (size != 0) {
        caesar::detail::rotate(reinterpret_cast<const unsigned char*>(input.data()),
                               reinterpret_cast<unsigned char*>(&output[0]), size, offset);
    }
}

} // namespace

Caesar::Caesar() : shift(0) {}

// Members are destroyed in reverse order of declaration: output, then input.
Caesar::~Caesar() = default;

void Caesar::setInput(std::string text)
{
    input = std::move(text);
}

std::string Caesar::getInput() const
{
    return copyOf(input);
}

void Caesar::setShift(int newShift)
{
    // C++ truncates toward zero, and INT_MIN % 26 cannot overflow.
    shift = newShift % 26;
}

int Caesar::getShift() const
{
    return shift;
}

std::string Caesar::getOutput() const
{
    return copyOf(output);
}

std::string Caesar::encode()
{
    rebuild(input, output, shift);
    return copyOf(output);
}

std::string Caesar::encode(int newShift, std::string text)
{
    setShift(newShift);
    setInput(std::move(text));
    return encode();
}

std::string Caesar::decode()
{
    rebuild(input, output, -shift);
    return copyOf(output);
}

std::string Caesar::decode(int newShift, std::string text)
{
    setShift(newShift);
    setInput(std::move(text));
    return decode();
}

void Caesar::reset()
{
    // Swapping with fresh strings also hands their storage back, which
    // clear() would keep.
    std::string().swap(output);
    std::string().swap(input);
    shift = 0;
}
