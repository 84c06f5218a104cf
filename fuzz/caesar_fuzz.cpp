// libFuzzer target. The first four bytes of the input are the shift (any
// int), the rest is the text. Every property the library promises is checked;
// a violation aborts, which libFuzzer reports as a finding.
#include <Caesar.h>

#include "reference.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "property violated: %s\n", what);
        std::abort();
    }
}

bool isLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Only ASCII letters change, and each stays in its own alphabet.
void requireOnlyLettersMove(const std::string& text, const std::string& result)
{
    // Checked before the loop because the loop indexes result by positions in text.
    require(result.size() == text.size(), "the length is kept");
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto before = static_cast<unsigned char>(text[i]);
        const auto after = static_cast<unsigned char>(result[i]);
        if (!isLetter(before)) {
            require(after == before, "a byte that is no letter passes through");
        } else {
            // Capitals end at 'Z' and small letters all lie above it, so comparing both bytes with
            // 'Z' tells whether the case was kept. For 'z' moved by 1 to 'a', both sides are false
            // and the check holds.
            require((before <= 'Z') == (after <= 'Z') && isLetter(after),
                    "a letter stays in its own alphabet");
        }
    }
}

void requireState(const Caesar& cipher, const std::string& input, int shift,
                  const std::string& output)
{
    require(cipher.getInput() == input, "input holds the text");
    require(cipher.getShift() == shift, "shift holds the reduced shift");
    require(cipher.getOutput() == output, "output holds the result");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An input of exactly four bytes goes on with an empty text.
    if (size < sizeof(std::int32_t)) {
        return 0;
    }
    std::int32_t rawShift;
    // Copied rather than read through a cast pointer, since data need not be aligned for an int32.
    std::memcpy(&rawShift, data, sizeof rawShift);
    const int shift = static_cast<int>(rawShift);
    const std::string text(reinterpret_cast<const char*>(data) + sizeof rawShift,
                           size - sizeof rawShift);
    // The remainder keeps the sign of the shift: 29 gives 3 and -29 gives -3.
    const int reduced = shift % 26;
    require(reduced > -26 && reduced < 26, "the reduced shift lies within -25..25");

    Caesar cipher;
    const std::string enciphered = cipher.encode(shift, text);
    require(enciphered == caesar::reference::rotate(text, reduced), "encode matches the reference");
    requireOnlyLettersMove(text, enciphered);
    requireState(cipher, text, reduced, enciphered);

    const std::string deciphered = cipher.decode(shift, enciphered);
    require(deciphered == text, "decode undoes encode");
    // The stored shift is still the one given, not its negation, although letters moved back.
    requireState(cipher, enciphered, reduced, text);

    // The stored-text forms agree with the one-call forms.
    cipher.setInput(text);
    cipher.setShift(shift);
    require(cipher.getOutput() == text, "setters leave the result alone");
    require(cipher.encode() == enciphered, "encode() matches encode(shift, text)");
    // encode() leaves its result in output and the input as it was, so this decode() starts again
    // from text and does not undo the encode() before it. With shift 3 and text "d" it gives "a".
    require(cipher.decode() == caesar::reference::rotate(text, -reduced),
            "decode() reads the stored text");
    requireState(cipher, text, reduced, caesar::reference::rotate(text, -reduced));

    cipher.reset();
    // A reset cipher has to look like one that was never used.
    requireState(cipher, "", 0, "");
    return 0;
}
