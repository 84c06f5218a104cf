#include "word_table.h"

#include "letters.h"

#include <algorithm>
#include <numeric>

namespace caesar::analysis::detail {

namespace {

// The first index of [first, last) of which `before` is false, where it is
// true of every index before that one and of none after: where a range of
// sorted words stops sorting before what is sought.
template <typename Before>
std::size_t partitionPoint(std::size_t first, std::size_t last, Before before)
{
    std::size_t count = last - first;
    while (count > 0) {
        const std::size_t half = count / 2;
        if (before(first + half)) {
            first += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return first;
}

} // namespace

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

WordTable::WordTable(WordList words)
{
    // The list marks each word's end with a space, which the next word's
    // start marks already.
    text_.reserve(words.text.size() - words.size());
    std::vector<std::uint64_t> starts(1, 0);
    starts.reserve(words.size() + 1);
    for (std::size_t i = 0; i < words.size(); ++i) {
        text_.append(words.word(i));
        starts.push_back(text_.size());
    }
    views_.text = text_;
    views_.starts = UnsignedView::store(starts, starts_);
    std::vector<std::uint64_t> cumulative(words.size() + 1, 0);
    for (std::size_t i = 0; i < words.size(); ++i) {
        cumulative[i + 1] = cumulative[i] + words.counts[i];
    }
    views_.cumulative = UnsignedView::store(cumulative, cumulative_);
    index();
}

namespace {

// 32-bit numbers in the bytes of `storage` as UnsignedView::store keeps
// them (little-endian, as few bytes each as the largest needs, padded),
// without a 64-bit copy of them all; the numbers' own vector is freed.
UnsignedView storeNarrow(std::vector<std::uint32_t>& numbers, std::string& storage)
{
    const std::uint32_t largest =
        numbers.empty() ? 0 : *std::max_element(numbers.begin(), numbers.end());
    std::size_t width = 1;
    while (width < sizeof(std::uint32_t) && largest >> (8 * width) != 0) {
        ++width;
    }
    storage.assign(numbers.size() * width + unsignedViewPadding, '\0');
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        for (std::size_t byte = 0; byte < width; ++byte) {
            storage[i * width + byte] = static_cast<char>((numbers[i] >> (8 * byte)) & 0xFFU);
        }
    }
    const std::size_t size = numbers.size();
    std::vector<std::uint32_t>().swap(numbers);
    return UnsignedView(storage.data(), size, width);
}

} // namespace

WordTable::WordTable(std::string text, std::vector<std::uint32_t> starts,
                     std::vector<std::uint32_t> cumulative)
    : text_(std::move(text))
{
    views_.text = text_;
    views_.starts = storeNarrow(starts, starts_);
    views_.cumulative = storeNarrow(cumulative, cumulative_);
    index();
}

void WordTable::index()
{
    const std::size_t capacity = 2 * size();
    std::uint64_t mask = 0;
    while (mask < size()) {
        mask = 2 * mask + 1;
    }
    views_.indexMask = static_cast<std::uint32_t>(mask);
    const std::uint64_t slotMask = mask >> 17U == 0 ? 0xFFFFFFU : 0xFFFFFFFFU;
    views_.tagMask = static_cast<std::uint32_t>(slotMask & ~mask);
    // Filled where they are kept, each as many bytes as slotMask, so that a
    // large sample's table is never in memory twice.
    const std::size_t width = slotMask == 0xFFFFFFU ? 3 : 4;
    slots_.assign(capacity * width + unsignedViewPadding, '\0');
    const auto taken = [this, width](std::size_t slot) {
        for (std::size_t byte = 0; byte < width; ++byte) {
            if (slots_[slot * width + byte] != '\0') {
                return true;
            }
        }
        return false;
    };
    for (std::size_t i = 0; i < size(); ++i) {
        const std::uint64_t hash = hashWord(word(i));
        std::size_t slot = firstSlot(hash, capacity);
        while (taken(slot)) {
            slot = slot + 1 == capacity ? 0 : slot + 1;
        }
        const std::uint32_t value = tag(hash) | static_cast<std::uint32_t>(i + 1);
        for (std::size_t byte = 0; byte < width; ++byte) {
            slots_[slot * width + byte] = static_cast<char>((value >> (8 * byte)) & 0xFFU);
        }
    }
    views_.slots = UnsignedView(slots_.data(), capacity, width);

    const std::pair<std::size_t, std::size_t> all{0, size()};
    std::vector<std::uint64_t> firstLetterRanges;
    std::vector<std::uint64_t> firstTwoLetterRanges;
    const auto append = [](std::vector<std::uint64_t>& ranges,
                           std::pair<std::size_t, std::size_t> range) {
        ranges.push_back(range.first);
        ranges.push_back(range.second);
    };
    for (char first = 'a'; first <= 'z'; ++first) {
        const std::pair<std::size_t, std::size_t> firstRange = searchNarrowed(all, 0, first);
        append(firstLetterRanges, firstRange);
        for (char second = 'a'; second <= 'z'; ++second) {
            append(firstTwoLetterRanges, searchNarrowed(firstRange, 1, second));
        }
    }
    views_.firstLetterRanges = UnsignedView::store(firstLetterRanges, firstLetterRanges_);
    views_.firstTwoLetterRanges = UnsignedView::store(firstTwoLetterRanges, firstTwoLetterRanges_);
}

std::pair<std::size_t, std::size_t> WordTable::prefixRange(std::string_view prefix) const
{
    // From the prefix itself on, the words that go on from it come one after
    // another, letters of other alphabets (whose bytes sort after 'z')
    // included, up to the first that does not start with it.
    const std::size_t first =
        partitionPoint(0, size(), [&](std::size_t index) { return word(index) < prefix; });
    const std::size_t last = partitionPoint(first, size(), [&](std::size_t index) {
        return word(index).substr(0, prefix.size()) == prefix;
    });
    return {first, last};
}

std::pair<std::size_t, std::size_t>
WordTable::narrowedRange(std::pair<std::size_t, std::size_t> range, std::size_t depth,
                         char letter) const
{
    if (depth < 2 && letter >= 'a' && letter <= 'z' && range.first != range.second) {
        const auto next = static_cast<std::size_t>(letter - 'a');
        if (depth == 0) {
            return rangeAt(views_.firstLetterRanges, next);
        }
        const auto first = static_cast<std::size_t>(word(range.first)[0] - 'a');
        if (first < 26) {
            return rangeAt(views_.firstTwoLetterRanges, 26 * first + next);
        }
    }
    return searchNarrowed(range, depth, letter);
}

std::pair<std::size_t, std::size_t>
WordTable::searchNarrowed(std::pair<std::size_t, std::size_t> range, std::size_t depth,
                          char letter) const
{
    // Within the range, a word of just `depth` letters sorts first, and the
    // others in the order of their letter at `depth`.
    const std::size_t first = partitionPoint(range.first, range.second, [&](std::size_t index) {
        const std::string_view w = word(index);
        // In byte order, as the words are sorted: a plain char is signed on
        // most machines, which would put every byte of another alphabet's
        // letters before 'a'.
        return w.size() <= depth ||
               static_cast<unsigned char>(w[depth]) < static_cast<unsigned char>(letter);
    });
    const std::size_t last = partitionPoint(
        first, range.second, [&](std::size_t index) { return word(index)[depth] == letter; });
    return {first, last};
}

} // namespace caesar::analysis::detail
