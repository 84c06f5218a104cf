// The words of a model with their counts, and the two ways scoring looks
// them up: a whole word through an open-addressing hash, and every word that
// starts with some letters as one range of the words in byte order.
#ifndef CAESAR_ANALYSIS_WORD_TABLE_H
#define CAESAR_ANALYSIS_WORD_TABLE_H

#include "table_view.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace caesar::analysis::detail {

// Whether a word is spelled as the model keeps words (as forEachWord gives
// them): letters a..z and lower-case letters of other alphabets in UTF-8
// (see letters.h), with an apostrophe ('\'') allowed between two of them.
bool isWordSpelling(std::string_view word);

// Words one after another, each followed by a space, with a count each: word
// i starts at starts[i] and ends before the space at starts[i + 1] - 1. One
// buffer rather than a string a word, so that a model file reads quickly, and offsets rather than
// views, so that a copy needs no fixing up.
struct WordList {
    std::string text;
    std::vector<std::size_t> starts = std::vector<std::size_t>(1);
    std::vector<std::uint64_t> counts;

    void add(std::string_view word, std::uint64_t count);
    std::size_t size() const { return counts.size(); }
    std::string_view word(std::size_t index) const
    {
        return std::string_view(text).substr(starts[index], starts[index + 1] - starts[index] - 1);
    }
    // Whether each word sorts after the one before, in byte order.
    bool strictlyAscending() const;
};

// The same words in byte order, with their counts.
WordList sortedByBytes(const WordList& words);

// The tables a WordTable reads, as views (see table_view.h), so that a
// table built from a word list and one prepared when the program was built
// are looked up alike.
struct WordTableViews {
    // The words in byte order, one after another: word i is the bytes
    // [starts[i], starts[i + 1]).
    std::string_view text;
    UnsignedView starts;
    // The counts of words 0..i-1 together, for i from 0 to the word count.
    UnsignedView cumulative;
    // Each slot holds a word's index + 1 in the bits of indexMask (0: empty)
    // and, in those of tagMask above them, bits of its hash, so that most
    // probes need not touch the word. A slot is 3 bytes while that leaves 7
    // bits or more for the hash (up to 2^17 - 1 words), else 4.
    UnsignedView slots;
    std::uint32_t indexMask = 0;
    std::uint32_t tagMask = 0;
    // The ranges [first, second) of the words that start with each letter
    // a..z, and with each two letters (range 26 * first + second), as
    // pairs of numbers one after the other.
    UnsignedView firstLetterRanges;
    UnsignedView firstTwoLetterRanges;
};

class WordTable {
public:
    // The words must be distinct, in byte order (see sortedByBytes), and at
    // most 2^31 - 1 of them.
    explicit WordTable(WordList words);
    // The same from the numbers as a sample's model has them, 32 bits each:
    // `text`, `starts` and `cumulative` as WordTableViews has them; they
    // are freed once stored, so that they and their copies are never all in
    // memory at once.
    WordTable(std::string text, std::vector<std::uint32_t> starts,
              std::vector<std::uint32_t> cumulative);
    // Tables made by another WordTable, which must outlive this one.
    explicit WordTable(const WordTableViews& prepared) : views_(prepared) {}
    // The views may point into the table's own storage.
    WordTable(const WordTable&) = delete;
    WordTable& operator=(const WordTable&) = delete;

    const WordTableViews& views() const { return views_; }
    std::size_t size() const { return views_.starts.size() - 1; }
    std::string_view word(std::size_t index) const
    {
        const auto start = static_cast<std::size_t>(views_.starts[index]);
        const auto end = static_cast<std::size_t>(views_.starts[index + 1]);
        return views_.text.substr(start, end - start);
    }
    std::uint64_t count(std::size_t index) const
    {
        return views_.cumulative[index + 1] - views_.cumulative[index];
    }
    // The counts of words 0..index-1 together; countBefore(size()) is the
    // count of all the words.
    double countBefore(std::size_t index) const
    {
        return static_cast<double>(views_.cumulative[index]);
    }

    // The index of the word, if the table has it. Inline, as scoring calls
    // it for every word of every shift.
    std::optional<std::size_t> find(std::string_view word) const;
    // The words that start with `prefix` (itself included): indices
    // [first, second).
    std::pair<std::size_t, std::size_t> prefixRange(std::string_view prefix) const;

    // Of the words [range.first, range.second), which all start with the
    // same `depth` letters, those whose next letter is `letter`: the range of
    // the prefix one letter longer, found without reading the prefix again.
    // At depth 0 the range is that of all the words. The first two letters
    // a..z come from a table, since a division narrows the whole table for
    // every start and would spend most of its time there.
    std::pair<std::size_t, std::size_t> narrowedRange(std::pair<std::size_t, std::size_t> range,
                                                      std::size_t depth, char letter) const;

    // Slots of the hash: twice the words, so that a lookup always meets an
    // empty one soon, and no more, which a power of two would often be.
    std::size_t slotCount() const { return views_.slots.size(); }

private:
    // The hash and the ranges, from the words the views hold.
    void index();
    // The bits of a word's hash that its slot holds above its index.
    std::uint32_t tag(std::uint64_t hash) const
    {
        return static_cast<std::uint32_t>(hash >> 32U) & views_.tagMask;
    }
    // The slot a word's probe starts at: the low half of its hash scaled to
    // the slots, which need not be a power of two.
    static std::size_t firstSlot(std::uint64_t hash, std::size_t slotCount)
    {
        return static_cast<std::size_t>(
            (std::uint64_t{static_cast<std::uint32_t>(hash)} * slotCount) >> 32U);
    }

    std::pair<std::size_t, std::size_t> searchNarrowed(std::pair<std::size_t, std::size_t> range,
                                                       std::size_t depth, char letter) const;
    static std::pair<std::size_t, std::size_t> rangeAt(const UnsignedView& ranges,
                                                       std::size_t index)
    {
        return {static_cast<std::size_t>(ranges[2 * index]),
                static_cast<std::size_t>(ranges[2 * index + 1])};
    }

    WordTableViews views_;
    // What the views point into, for a table built from a word list; empty
    // for a prepared one.
    std::string text_;
    std::string starts_;
    std::string cumulative_;
    std::string slots_;
    std::string firstLetterRanges_;
    std::string firstTwoLetterRanges_;
};

inline std::uint64_t hashWord(std::string_view word)
{
    std::uint64_t hash = 14695981039346656037ULL; // FNV-1a
    for (char byte : word) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 1099511628211ULL;
    }
    return hash;
}

inline std::optional<std::size_t> WordTable::find(std::string_view word) const
{
    const UnsignedView& slots = views_.slots;
    const std::uint32_t indexMask = views_.indexMask;
    const std::size_t slotCount = slots.size();
    const std::uint64_t hash = hashWord(word);
    const std::uint32_t wanted = tag(hash);
    for (std::size_t slot = firstSlot(hash, slotCount); slots[slot] != 0;
         slot = slot + 1 == slotCount ? 0 : slot + 1) {
        const auto entry = static_cast<std::uint32_t>(slots[slot]);
        const std::size_t index = (entry & indexMask) - 1;
        if ((entry & ~indexMask) == wanted && this->word(index) == word) {
            return index;
        }
    }
    return std::nullopt;
}

} // namespace caesar::analysis::detail

#endif
