// What a letter is, for the words of a text: the ASCII letters, which the
// cipher moves, and the letters of other alphabets, which it leaves where
// they are but which belong to the words they stand in ("für", "où",
// "niño", "città").
#ifndef CAESAR_ANALYSIS_LETTERS_H
#define CAESAR_ANALYSIS_LETTERS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace caesar::analysis::detail {

// The cipher's letter rule: the ASCII letters only, case folded; 0..25, or
// -1 for any other byte.
inline int letterIndex(char byte)
{
    if (byte >= 'a' && byte <= 'z') {
        return byte - 'a';
    }
    if (byte >= 'A' && byte <= 'Z') {
        return byte - 'A';
    }
    return -1;
}

// The letter (0..25) that a letter (0..25) of a text enciphered with
// `shift` (0..25) stands for: moved back by the shift.
inline int movedBack(int letter, int shift)
{
    return (letter + 26 - shift) % 26;
}

inline bool isContinuationByte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U;
}

// The letters of other alphabets that words keep: U+00C0..U+052F (the
// Latin-1 letters, Latin Extended-A and -B, the IPA letters, the combining
// accents, Greek and Cyrillic) but for the signs U+00D7 and U+00F7.
inline bool isOtherLetter(std::uint32_t codePoint)
{
    return codePoint >= 0xC0 && codePoint <= 0x52F && codePoint != 0xD7 && codePoint != 0xF7;
}
inline constexpr std::size_t otherAlphabetLetters = 0x52F - 0xC0 + 1 - 2;

// The lower-case form of such a letter, for the alphabets whose case pairs
// follow a pattern (Latin-1, Latin Extended-A, Greek and Cyrillic); any
// other is its own.
inline std::uint32_t foldedLetter(std::uint32_t c)
{
    const bool evenUpper = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if ((c >= 0xC0 && c <= 0xDE) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F)) {
        return c + 0x20;
    }
    if (c >= 0x400 && c <= 0x40F) {
        return c + 0x50;
    }
    if ((evenUpper && c % 2 == 0) || (oddUpper && c % 2 == 1)) {
        return c + 1;
    }
    return c == 0x178 ? 0xFF : c;
}

// The letter at `at`: `length` bytes of the text (0 for none), and the code
// point it stands for. An ASCII letter is one byte; another letter is either
// its two bytes of UTF-8, or a single byte of Latin-1 (0xC0..0xFF) that
// starts no UTF-8 sequence.
struct Letter {
    std::size_t length;
    std::uint32_t codePoint;
};

inline Letter letterAt(std::string_view text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    if (letterIndex(text[at]) >= 0) {
        return {1, lead};
    }
    if (lead < 0xC0) {
        return {0, 0};
    }
    if (lead >= 0xC2 && at + 1 < text.size() && isContinuationByte(text[at + 1])) {
        if (lead >= 0xE0) {
            return {0, 0}; // a longer sequence: no letter of the alphabets kept
        }
        const std::uint32_t codePoint =
            ((lead & 0x1FU) << 6U) | (static_cast<unsigned char>(text[at + 1]) & 0x3FU);
        return {isOtherLetter(codePoint) ? 2U : 0U, codePoint};
    }
    return {isOtherLetter(lead) ? 1U : 0U, lead};
}

// Calls onLetter(letter, at) for each letter of the text and where it
// starts, in order, for as long as it returns true; every other byte is
// stepped over. Returns where it stopped: the end of the letter it was last
// called for, or the end of the text.
template <typename OnLetter>
std::size_t forEachLetter(std::string_view text, OnLetter onLetter)
{
    for (std::size_t i = 0; i < text.size();) {
        const Letter letter = letterAt(text, i);
        if (letter.length == 0) {
            ++i;
            continue;
        }
        i += letter.length;
        if (!onLetter(letter, i - letter.length)) {
            return i;
        }
    }
    return text.size();
}

// Appends a letter as words keep it: an ASCII letter lower-cased, any other
// folded and in UTF-8, whichever form the text had it in.
inline void appendLetter(std::string& word, Letter letter)
{
    if (letter.codePoint < 0x80) {
        word += static_cast<char>('a' + letterIndex(static_cast<char>(letter.codePoint)));
        return;
    }
    const std::uint32_t folded = foldedLetter(letter.codePoint);
    word += static_cast<char>(0xC0U | (folded >> 6U));
    word += static_cast<char>(0x80U | (folded & 0x3FU));
}

// The length of the apostrophe at `at`, ASCII or U+2019 in UTF-8; 0 for
// none. Between two letters it joins them into one word ("don't", "dog's",
// "l'été").
inline std::size_t apostropheLength(std::string_view text, std::size_t at)
{
    if (text[at] == '\'') {
        return 1;
    }
    return text.compare(at, 3, "\xE2\x80\x99") == 0 ? 3 : 0;
}

} // namespace caesar::analysis::detail

#endif
