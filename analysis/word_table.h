// The words of a model with their counts, and the two ways scoring looks
// them up: a whole word, and every word that starts with some letters as one
// range of the words in byte order.
#ifndef CAESAR_ANALYSIS_WORD_TABLE_H
#define CAESAR_ANALYSIS_WORD_TABLE_H

#include "table_view.h"

#include <algorithm>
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

// How many words a block of the word table holds (see WordTableViews).
inline constexpr std::size_t wordBlockSize = 16;

// The tables a WordTable reads, as views (see table_view.h), so that a
// table built from a word list and one prepared when the program was built
// are looked up alike.
//
// The words are kept in byte order in blocks of wordBlockSize, each word as
// the bytes it does not share with the word before it (the first of a
// block whole), which takes a third of the bytes of the words themselves: a
// lookup finds its block by the blocks' first words, and reads the block
// from its start, which costs less than the cache misses that a search over
// every word would. Word i has
//
//     headers[i]: the bytes it shares with the word before (high four bits,
//         0..14) and the bytes that follow (low four bits, 0..15); or 0xFF
//         when either is larger or its count is 255 or more, and then its
//         suffix starts with the three, as unsigned LEB128 numbers
//     counts[i]: its count, or 0xFF where its header is
//     its suffix: the bytes that follow the shared ones, after those
//         numbers, where the suffix of the word before ends
//
// so that the words of a block are read through by their headers alone,
// and each kind apart, which a compressed download or package packs
// tighter; all read byte by byte, the same on every machine.
struct WordTableViews {
    std::size_t wordCount = 0;
    std::string_view headers;
    std::string_view counts;
    std::string_view suffixes;
    // Where each block's first suffix starts, and after the last, where
    // they end.
    UnsignedView blockStarts;
    // The counts of the words before each block's first, and after the
    // last block, of all the words.
    UnsignedView blockCumulative;
    // The ranges [first, second) of the words that start with each letter
    // a..z, and with each two letters (range 26 * first + second), as
    // pairs of numbers one after the other.
    UnsignedView firstLetterRanges;
    UnsignedView firstTwoLetterRanges;
    // The counts of the words of those letters alone, 0 for a word the
    // table lacks.
    UnsignedView firstLetterCounts;
    UnsignedView firstTwoLetterCounts;
};

// One word of a block (see WordTableViews), read where it lies.
struct WordEntry {
    std::size_t shared = 0;
    std::size_t suffixLength = 0;
    std::uint64_t count = 0;
    const char* suffix = nullptr;

    std::size_t length() const { return shared + suffixLength; }
};

inline std::uint64_t readLeb128(const char*& at)
{
    std::uint64_t value = 0;
    for (unsigned shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*at++);
        value |= std::uint64_t{byte & 0x7FU} << shift;
        if ((byte & 0x80U) == 0) {
            return value;
        }
    }
}

// Reads the words of a block one after another from its first.
class WordCursor {
public:
    WordCursor(const WordTableViews& views, std::size_t block)
        : header_(views.headers.data() + block * wordBlockSize),
          count_(views.counts.data() + block * wordBlockSize),
          suffix_(views.suffixes.data() + views.blockStarts[block])
    {
    }

    WordEntry next()
    {
        WordEntry entry;
        const char* at = suffix_;
        const auto header = static_cast<unsigned char>(*header_++);
        const auto count = static_cast<unsigned char>(*count_++);
        if (header == 0xFFU) {
            entry.shared = static_cast<std::size_t>(readLeb128(at));
            entry.suffixLength = static_cast<std::size_t>(readLeb128(at));
            entry.count = readLeb128(at);
        } else {
            entry.shared = header >> 4U;
            entry.suffixLength = header & 0x0FU;
            entry.count = count;
        }
        entry.suffix = at;
        suffix_ = at + entry.suffixLength;
        return entry;
    }

private:
    const char* header_;
    const char* count_;
    const char* suffix_;
};

class WordTable {
public:
    // The words must be distinct, in byte order (see sortedByBytes).
    explicit WordTable(const WordList& words);
    // The same from the numbers as a sample's model has them, 32 bits each:
    // word i is the bytes [starts[i], starts[i + 1]) of `text`, and
    // cumulative[i] the counts of the words before it; they are freed once
    // stored, so that they and their copies are never all in memory at once.
    WordTable(std::string text, std::vector<std::uint32_t> starts,
              std::vector<std::uint32_t> cumulative);
    // Tables made by another WordTable, which must outlive this one.
    explicit WordTable(const WordTableViews& prepared) : views_(prepared) {}
    // The views may point into the table's own storage.
    WordTable(const WordTable&) = delete;
    WordTable& operator=(const WordTable&) = delete;

    const WordTableViews& views() const { return views_; }
    std::size_t size() const { return views_.wordCount; }
    std::string word(std::size_t index) const;
    // Calls onWord(word, count) for every word in byte order.
    template <typename OnWord>
    void forEachWord(OnWord onWord) const
    {
        std::string word;
        for (std::size_t block = 0; block < blockCount(); ++block) {
            WordCursor cursor = blockCursor(block);
            const std::size_t end = std::min(size(), (block + 1) * wordBlockSize);
            for (std::size_t index = block * wordBlockSize; index < end; ++index) {
                const WordEntry entry = cursor.next();
                word.resize(entry.shared);
                word.append(entry.suffix, entry.suffixLength);
                onWord(std::string_view(word), entry.count);
            }
        }
    }
    std::uint64_t count(std::size_t index) const { return lengthAndCount(index).second; }
    // The length in bytes and the count of a word, read without copying it.
    std::pair<std::size_t, std::uint64_t> lengthAndCount(std::size_t index) const;
    // The counts of words 0..index-1 together; countBefore(size()) is the
    // count of all the words.
    double countBefore(std::size_t index) const;

    // The index of the word, if the table has it.
    std::optional<std::size_t> find(std::string_view word) const;
    // The words that start with `prefix` (itself included): indices
    // [first, second).
    std::pair<std::size_t, std::size_t> prefixRange(std::string_view prefix) const;

    // Of the words [range.first, range.second), which all start with the
    // same `depth` letters, those whose next letter is `letter`: the range of
    // the prefix one letter longer, found without reading the prefix again.
    // At depth 0 the range is that of all the words. The first two letters
    // a..z come from tables, since a division narrows the whole table for
    // every start and would spend most of its time there.
    std::pair<std::size_t, std::size_t> narrowedRange(std::pair<std::size_t, std::size_t> range,
                                                      std::size_t depth, char letter) const;

    // A narrowed range with the count of the word that is its prefix
    // itself (0 if the table lacks that word), which a division reads for
    // every range it narrows to.
    struct Narrowed {
        std::pair<std::size_t, std::size_t> range;
        std::uint64_t prefixCount = 0;
    };
    Narrowed narrowed(std::pair<std::size_t, std::size_t> range, std::size_t depth,
                      char letter) const;

private:
    // Stores the words given one at a time in byte order, and indexes them.
    class Builder;
    void store(Builder& builder);

    std::size_t blockCount() const { return views_.blockStarts.size() - 1; }
    WordCursor blockCursor(std::size_t block) const { return WordCursor(views_, block); }
    // The first word of a block, which its entry holds whole.
    std::string_view blockHead(std::size_t block) const
    {
        const WordEntry entry = blockCursor(block).next();
        return {entry.suffix, entry.suffixLength};
    }
    // Of the blocks that [first, last) reaches into, the one that holds the
    // first word of the range that is not `before`, found by before(the
    // blocks' first words): `before` holds of every word up to some index
    // and of none after.
    template <typename HeadBefore>
    std::size_t transitionBlock(std::size_t first, std::size_t last, HeadBefore before) const;
    // The first index of [first, last) whose word is not before(word), with
    // `before` as above.
    template <typename Before>
    std::size_t partitionPoint(std::size_t first, std::size_t last, Before before) const;
    // The same with before(byte) of each word's byte at `depth` (unsigned,
    // or -1 where the word ends before it), read without copying words.
    template <typename Before>
    std::size_t partitionByByte(std::size_t first, std::size_t last, std::size_t depth,
                                Before before) const;
    int byteAt(std::size_t index, std::size_t depth) const;
    Narrowed searchNarrowed(std::pair<std::size_t, std::size_t> range, std::size_t depth,
                            char letter) const;
    static std::pair<std::size_t, std::size_t> rangeAt(const UnsignedView& ranges,
                                                       std::size_t index)
    {
        return {static_cast<std::size_t>(ranges[2 * index]),
                static_cast<std::size_t>(ranges[2 * index + 1])};
    }

    WordTableViews views_;
    // What the views point into, for a table built from a word list; empty
    // for a prepared one.
    std::string headers_;
    std::string counts_;
    std::string suffixes_;
    std::string blockStarts_;
    std::string blockCumulative_;
    std::string firstLetterRanges_;
    std::string firstTwoLetterRanges_;
    std::string firstLetterCounts_;
    std::string firstTwoLetterCounts_;
};

} // namespace caesar::analysis::detail

#endif
