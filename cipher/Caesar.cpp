#include <Caesar.h>

#include "rotation.h"

#include <cstddef>
#include <utility>

namespace {

// Rebuilds `output` from `input`. `output` is emptied before anything can
// fail, so a failed allocation never leaves an earlier result behind: it
// leaves the empty string, a prefix of every result.
void rebuild(const std::string& input, std::string& output, int offset)
{
    output.clear();
    output.reserve(input.size());

    // Rotating through a small buffer and appending keeps `output` a valid
    // string at every step without first filling it with bytes that are
    // about to be overwritten. The reservation above makes every append
    // allocation-free.
    unsigned char block[4096];
    const auto* in = reinterpret_cast<const unsigned char*>(input.data());
    std::size_t left = input.size();
    while (left != 0) {
        const std::size_t n = left < sizeof block ? left : sizeof block;
        caesar_detail::rotate(in, block, n, offset);
        output.append(reinterpret_cast<const char*>(block), n);
        in += n;
        left -= n;
    }
}

} // namespace

Caesar::Caesar() : shift(0) {}

Caesar::~Caesar()
{
    // Members are destroyed in reverse order of declaration: output, then input.
}

void Caesar::setInput(std::string text)
{
    input = std::move(text);
}

std::string Caesar::getInput() const
{
    return input;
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
    return output;
}

std::string Caesar::encode()
{
    rebuild(input, output, shift);
    return output;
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
    return output;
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
