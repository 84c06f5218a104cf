#include "word_table.h"

#include "letters.h"

#include <algorithm>
#include <numeric>
#include <tuple>

namespace caesar::analysis::detail {

bool isWordSpelling(std::string_view word)
{
    bool afterLetter = false;
    for (std::size_t i = 0; i < word.size();) {
        if (word[i] == '\'' && afterLetter && i + 1 < word.size()) {
            afterLetter = false;
            ++i;
            continue;
        }
        // A letter as words keep it: a..z, or another alphabet's in UTF-8,
        // already folded.
        const Letter letter = letterAt(word, i);
        const bool kept =
            letter.length == 1
                ? word[i] >= 'a' && word[i] <= 'z'
                : letter.length == 2 && foldedLetter(letter.codePoint) == letter.codePoint;
        if (!kept) {
            return false;
        }
        afterLetter = true;
        i += letter.length;
    }
    return afterLetter || word.empty();
}

void WordList::add(std::string_view word, std::uint64_t count)
{
    text.append(word).push_back(' ');
    starts.push_back(text.size());
    counts.push_back(count);
}

bool WordList::strictlyAscending() const
{
    for (std::size_t i = 1; i < size(); ++i) {
        if (!(word(i - 1) < word(i))) {
            return false;
        }
    }
    return true;
}

WordList sortedByBytes(const WordList& words)
{
    std::vector<std::size_t> order(words.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&words](std::size_t x, std::size_t y) { return words.word(x) < words.word(y); });
    WordList sorted;
    sorted.text.reserve(words.text.size());
    sorted.starts.reserve(words.starts.size());
    sorted.counts.reserve(words.counts.size());
    for (std::size_t index : order) {
        sorted.add(words.word(index), words.counts[index]);
    }
    return sorted;
}

class WordTable::Builder {
public:
    void add(std::string_view word, std::uint64_t count)
    {
        std::size_t shared = 0;
        if (words_ % wordBlockSize == 0) {
            blockStarts_.push_back(suffixes_.size());
            blockCumulative_.push_back(total_);
        } else {
            const std::size_t longest = std::min(word.size(), previous_.size());
            while (shared < longest && word[shared] == previous_[shared]) {
                ++shared;
            }
        }
        const std::size_t suffix = word.size() - shared;
        if (shared < 15 && suffix < 16 && count < 0xFFU) {
            headers_.push_back(static_cast<char>(shared << 4U | suffix));
            counts_.push_back(static_cast<char>(count));
        } else {
            headers_.push_back('\xFF');
            counts_.push_back('\xFF');
            appendLeb128(shared);
            appendLeb128(suffix);
            appendLeb128(count);
        }
        suffixes_.append(word.substr(shared));
        previous_.assign(word);
        total_ += count;
        ++words_;
    }

private:
    friend class WordTable;

    void appendLeb128(std::uint64_t value)
    {
        while (value >= 0x80U) {
            suffixes_.push_back(static_cast<char>((value & 0x7FU) | 0x80U));
            value >>= 7U;
        }
        suffixes_.push_back(static_cast<char>(value));
    }

    std::string headers_;
    std::string counts_;
    std::string suffixes_;
    std::vector<std::uint64_t> blockStarts_;
    std::vector<std::uint64_t> blockCumulative_;
    std::size_t words_ = 0;
    std::uint64_t total_ = 0;
    std::string previous_;
};

WordTable::WordTable(const WordList& words)
{
    Builder builder;
    for (std::size_t i = 0; i < words.size(); ++i) {
        builder.add(words.word(i), words.counts[i]);
    }
    store(builder);
}

WordTable::WordTable(std::string text, std::vector<std::uint32_t> starts,
                     std::vector<std::uint32_t> cumulative)
{
    Builder builder;
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
        builder.add(std::string_view(text).substr(starts[i], starts[i + 1] - starts[i]),
                    cumulative[i + 1] - cumulative[i]);
    }
    std::string().swap(text);
    std::vector<std::uint32_t>().swap(starts);
    std::vector<std::uint32_t>().swap(cumulative);
    store(builder);
}

void WordTable::store(Builder& builder)
{
    builder.blockStarts_.push_back(builder.suffixes_.size());
    builder.blockCumulative_.push_back(builder.total_);
    headers_ = std::move(builder.headers_);
    counts_ = std::move(builder.counts_);
    suffixes_ = std::move(builder.suffixes_);
    views_.wordCount = builder.words_;
    views_.headers = headers_;
    views_.counts = counts_;
    views_.suffixes = suffixes_;
    views_.blockStarts = UnsignedView::store(builder.blockStarts_, blockStarts_);
    views_.blockCumulative = UnsignedView::store(builder.blockCumulative_, blockCumulative_);

    const std::pair<std::size_t, std::size_t> all{0, size()};
    std::vector<std::uint64_t> firstLetterRanges;
    std::vector<std::uint64_t> firstTwoLetterRanges;
    const auto append = [](std::vector<std::uint64_t>& ranges,
                           std::pair<std::size_t, std::size_t> range) {
        ranges.push_back(range.first);
        ranges.push_back(range.second);
    };
    for (char first = 'a'; first <= 'z'; ++first) {
        const std::pair<std::size_t, std::size_t> firstRange = searchNarrowed(all, 0, first).range;
        append(firstLetterRanges, firstRange);
        for (char second = 'a'; second <= 'z'; ++second) {
            append(firstTwoLetterRanges, searchNarrowed(firstRange, 1, second).range);
        }
    }
    views_.firstLetterRanges = UnsignedView::store(firstLetterRanges, firstLetterRanges_);
    views_.firstTwoLetterRanges = UnsignedView::store(firstTwoLetterRanges, firstTwoLetterRanges_);
    std::vector<std::uint64_t> firstLetterCounts;
    std::vector<std::uint64_t> firstTwoLetterCounts;
    const auto countOf = [this](const std::string& word) {
        const std::optional<std::size_t> index = find(word);
        return index ? count(*index) : 0;
    };
    for (char first = 'a'; first <= 'z'; ++first) {
        firstLetterCounts.push_back(countOf(std::string(1, first)));
        for (char second = 'a'; second <= 'z'; ++second) {
            firstTwoLetterCounts.push_back(countOf({first, second}));
        }
    }
    views_.firstLetterCounts = UnsignedView::store(firstLetterCounts, firstLetterCounts_);
    views_.firstTwoLetterCounts = UnsignedView::store(firstTwoLetterCounts, firstTwoLetterCounts_);
}

template <typename HeadBefore>
std::size_t WordTable::transitionBlock(std::size_t first, std::size_t last, HeadBefore before) const
{
    // The blocks whose first words lie in (first, last): the last of them
    // whose first word is before holds the first word that is not, or if
    // none is, the block of `first` does.
    std::size_t block = first / wordBlockSize + 1;
    std::size_t count = (last - 1) / wordBlockSize + 1 - block;
    while (count > 0) {
        const std::size_t half = count / 2;
        if (before(blockHead(block + half))) {
            block += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return block - 1;
}

template <typename Before>
std::size_t WordTable::partitionPoint(std::size_t first, std::size_t last, Before before) const
{
    if (first >= last) {
        return first;
    }
    const std::size_t block = transitionBlock(first, last, before);
    const std::size_t stop = std::min(last, (block + 1) * wordBlockSize);
    std::string word;
    WordCursor cursor = blockCursor(block);
    for (std::size_t index = block * wordBlockSize; index < stop; ++index) {
        const WordEntry entry = cursor.next();
        word.resize(entry.shared);
        word.append(entry.suffix, entry.suffixLength);
        if (index >= first && !before(std::string_view(word))) {
            return index;
        }
    }
    return stop;
}

template <typename Before>
std::size_t WordTable::partitionByByte(std::size_t first, std::size_t last, std::size_t depth,
                                       Before before) const
{
    if (first >= last) {
        return first;
    }
    // A word's byte at `depth` as an unsigned number, or -1 where it ends
    // before.
    const std::size_t block = transitionBlock(first, last, [&](std::string_view head) {
        return before(depth < head.size() ? static_cast<unsigned char>(head[depth]) : -1);
    });
    const std::size_t stop = std::min(last, (block + 1) * wordBlockSize);
    int byte = -1;
    WordCursor cursor = blockCursor(block);
    for (std::size_t index = block * wordBlockSize; index < stop; ++index) {
        const WordEntry entry = cursor.next();
        // A word keeps the byte of the word before where it shares it.
        if (entry.shared <= depth) {
            byte = depth < entry.length()
                       ? static_cast<unsigned char>(entry.suffix[depth - entry.shared])
                       : -1;
        }
        if (index >= first && !before(byte)) {
            return index;
        }
    }
    return stop;
}

int WordTable::byteAt(std::size_t index, std::size_t depth) const
{
    int byte = -1;
    WordCursor cursor = blockCursor(index / wordBlockSize);
    for (std::size_t i = index % wordBlockSize + 1; i > 0; --i) {
        const WordEntry entry = cursor.next();
        if (entry.shared <= depth) {
            byte = depth < entry.length()
                       ? static_cast<unsigned char>(entry.suffix[depth - entry.shared])
                       : -1;
        }
    }
    return byte;
}

std::string WordTable::word(std::size_t index) const
{
    const std::size_t block = index / wordBlockSize;
    std::string word;
    WordCursor cursor = blockCursor(block);
    for (std::size_t i = block * wordBlockSize; i <= index; ++i) {
        const WordEntry entry = cursor.next();
        word.resize(entry.shared);
        word.append(entry.suffix, entry.suffixLength);
    }
    return word;
}

std::pair<std::size_t, std::uint64_t> WordTable::lengthAndCount(std::size_t index) const
{
    // Both in a byte of their own, unless the word is long or frequent.
    const auto header = static_cast<unsigned char>(views_.headers[index]);
    if (header != 0xFFU) {
        return {(header >> 4U) + (header & 0x0FU),
                static_cast<unsigned char>(views_.counts[index])};
    }
    WordCursor cursor = blockCursor(index / wordBlockSize);
    for (std::size_t i = index % wordBlockSize; i > 0; --i) {
        cursor.next();
    }
    const WordEntry entry = cursor.next();
    return {entry.length(), entry.count};
}

double WordTable::countBefore(std::size_t index) const
{
    if (index == size()) {
        return static_cast<double>(views_.blockCumulative[blockCount()]);
    }
    std::uint64_t sum = views_.blockCumulative[index / wordBlockSize];
    WordCursor cursor = blockCursor(index / wordBlockSize);
    for (std::size_t i = index % wordBlockSize; i > 0; --i) {
        sum += cursor.next().count;
    }
    return static_cast<double>(sum);
}

std::optional<std::size_t> WordTable::find(std::string_view word) const
{
    // Only the words that start with the same letters a..z can be it.
    std::pair<std::size_t, std::size_t> range{0, size()};
    const auto letter = [&word](std::size_t at) {
        return at < word.size() && word[at] >= 'a' && word[at] <= 'z';
    };
    if (letter(0) && letter(1)) {
        range = rangeAt(views_.firstTwoLetterRanges, 26 * static_cast<std::size_t>(word[0] - 'a') +
                                                         static_cast<std::size_t>(word[1] - 'a'));
    } else if (letter(0)) {
        range = rangeAt(views_.firstLetterRanges, static_cast<std::size_t>(word[0] - 'a'));
    }
    if (range.first == range.second) {
        return std::nullopt;
    }
    const std::size_t block = transitionBlock(
        range.first, range.second, [word](std::string_view head) { return head <= word; });
    // Read through the block, comparing each word with the one sought only
    // past the bytes the two are known to share: `matched` is that many for
    // the word last read, which sorts before the one sought.
    const std::size_t stop = std::min(size(), (block + 1) * wordBlockSize);
    std::size_t matched = 0;
    WordCursor cursor = blockCursor(block);
    for (std::size_t index = block * wordBlockSize; index < stop; ++index) {
        const WordEntry entry = cursor.next();
        if (entry.shared < matched) {
            return std::nullopt; // it differs from the last where that matched: it sorts after
        }
        if (entry.shared > matched) {
            continue; // it differs where the last did, and sorts before too
        }
        std::size_t same = 0;
        while (same < entry.suffixLength && matched + same < word.size() &&
               entry.suffix[same] == word[matched + same]) {
            ++same;
        }
        matched += same;
        if (same == entry.suffixLength) {
            if (matched == word.size()) {
                return index;
            }
            continue; // a prefix of the word sought
        }
        if (matched == word.size() || static_cast<unsigned char>(entry.suffix[same]) >
                                          static_cast<unsigned char>(word[matched])) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::pair<std::size_t, std::size_t> WordTable::prefixRange(std::string_view prefix) const
{
    // From the prefix itself on, the words that go on from it come one after
    // another, letters of other alphabets (whose bytes sort after 'z')
    // included, up to the first that does not start with it.
    const std::size_t first =
        partitionPoint(0, size(), [&](std::string_view word) { return word < prefix; });
    const std::size_t last = partitionPoint(first, size(), [&](std::string_view word) {
        return word.substr(0, prefix.size()) == prefix;
    });
    return {first, last};
}

std::pair<std::size_t, std::size_t>
WordTable::narrowedRange(std::pair<std::size_t, std::size_t> range, std::size_t depth,
                         char letter) const
{
    return narrowed(range, depth, letter).range;
}

WordTable::Narrowed WordTable::narrowed(std::pair<std::size_t, std::size_t> range,
                                        std::size_t depth, char letter) const
{
    if (depth < 2 && letter >= 'a' && letter <= 'z' && range.first != range.second) {
        const auto next = static_cast<std::size_t>(letter - 'a');
        if (depth == 0) {
            return {rangeAt(views_.firstLetterRanges, next), views_.firstLetterCounts[next]};
        }
        // The range's first letter, which every word of it has: the last
        // letter whose words start at or before it, if they reach it.
        const UnsignedView& letters = views_.firstLetterRanges;
        std::size_t first = 0;
        for (std::size_t step = 16; step > 0; step /= 2) {
            if (first + step < 26 && letters[2 * (first + step)] <= range.first) {
                first += step;
            }
        }
        if (letters[2 * first] <= range.first && range.first < letters[2 * first + 1]) {
            const std::size_t pair = 26 * first + next;
            return {rangeAt(views_.firstTwoLetterRanges, pair), views_.firstTwoLetterCounts[pair]};
        }
    }
    return searchNarrowed(range, depth, letter);
}

WordTable::Narrowed WordTable::searchNarrowed(std::pair<std::size_t, std::size_t> range,
                                              std::size_t depth, char letter) const
{
    // Within the range, a word of just `depth` letters sorts first, and the
    // others in the order of their letter at `depth` (in byte order, as the
    // words are sorted: a plain char is signed on most machines, which
    // would put every byte of another alphabet's letters before 'a'). The
    // block where the letter's words start is read from its first word on,
    // and on through the words of the letter while the block lasts.
    const int wanted = static_cast<unsigned char>(letter);
    Narrowed out;
    out.range = {range.first, range.first};
    if (range.first >= range.second) {
        return out;
    }
    const std::size_t block =
        transitionBlock(range.first, range.second, [&](std::string_view head) {
            return (depth < head.size() ? static_cast<unsigned char>(head[depth]) : -1) < wanted;
        });
    // The byte at `depth` of the word last read: a word has that of the
    // word before where it shares it.
    int byte = -1;
    const auto byteAfter = [depth](const WordEntry& entry, int before) {
        if (entry.shared > depth) {
            return before;
        }
        return depth < entry.length() ? static_cast<int>(static_cast<unsigned char>(
                                            entry.suffix[depth - entry.shared]))
                                      : -1;
    };
    // From the block's first word up to the range, where the words of the
    // range start with what the range has in common, and so share less than
    // that with the word before.
    std::size_t index = block * wordBlockSize;
    WordCursor cursor = blockCursor(block);
    WordEntry entry = cursor.next();
    for (; index < range.first; ++index) {
        entry = cursor.next();
    }
    byte = byteAfter(entry, byte);
    if (entry.shared > depth) {
        byte = byteAt(index, depth); // a range that starts inside a prefix's
    }
    // On to the first word whose byte is not before the letter's, which is
    // in this block or starts the next.
    while (byte < wanted) {
        if (++index == range.second) {
            out.range = {index, index};
            return out;
        }
        if (index % wordBlockSize == 0) {
            cursor = blockCursor(index / wordBlockSize);
        }
        entry = cursor.next();
        byte = byteAfter(entry, byte);
    }
    out.range = {index, index};
    if (byte != wanted) {
        return out;
    }
    out.prefixCount = entry.length() == depth + 1 ? entry.count : 0;
    // And on to the first whose byte is another, searched for by the
    // blocks' first words once past this block.
    while (++index < range.second) {
        if (index % wordBlockSize == 0) {
            index = partitionByByte(index, range.second, depth,
                                    [wanted](int next) { return next == wanted; });
            break;
        }
        entry = cursor.next();
        byte = byteAfter(entry, byte);
        if (byte != wanted) {
            break;
        }
    }
    out.range.second = index;
    return out;
}

} // namespace caesar::analysis::detail
