// The model of a sample: its words gathered as they come, then counted by
// sorting where each one stands, so that the counting takes little more
// than the words themselves (a hash of strings would take many times the
// sample's size), and a text repeated is counted once.
#include "language_model.h"
#include "scoring.h"
#include "spelling_model.h"
#include <caesar/analysis.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>
#include <utility>

namespace caesar::analysis {

namespace {

// A byte at which a word surely ends, whatever follows: ASCII, and neither
// a letter nor an apostrophe. A piece cut after one reads as the whole text
// does.
bool endsWords(char byte)
{
    const auto code = static_cast<unsigned char>(byte);
    const auto folded = static_cast<unsigned char>(code | 0x20U);
    return code < 0x80 && !(folded >= 'a' && folded <= 'z') && byte != '\'';
}

// The word that starts at `start` in the words, without its space. A space
// sorts before every byte a word has, so comparing up to it orders words as
// comparing them whole does.
std::string_view wordAt(const std::string& words, std::uint32_t start)
{
    const std::size_t end = words.find(' ', start);
    return std::string_view(words).substr(start, end - start);
}

bool wordBefore(const char* x, const char* y)
{
    while (*x == *y && *x != ' ') {
        ++x;
        ++y;
    }
    return static_cast<unsigned char>(*x) < static_cast<unsigned char>(*y);
}

bool sameWord(const char* x, const char* y)
{
    while (*x == *y && *x != ' ') {
        ++x;
        ++y;
    }
    return *x == *y;
}

// Where in `words` (from `from` on) one copy of a text lies, when from
// there on the words are that text's over and over, the last copy perhaps
// cut short and its last word perhaps cut too; false when they are not. A
// copy starts at a word: the first few KiB, found again at a word with
// everything after it the words from `from` once more, make one. Only a few
// places are tried, so that words whose start recurs often cost little.
bool findCopy(std::string_view words, std::size_t from, std::size_t& length)
{
    constexpr std::size_t probeSize = 4096;
    constexpr int placesTried = 4;
    // Without the last word, which a cut may have shortened.
    const std::size_t lastSpace =
        words.size() < 2 ? std::string_view::npos : words.rfind(' ', words.size() - 2);
    if (lastSpace == std::string_view::npos || lastSpace < from) {
        return false;
    }
    const std::string_view whole = words.substr(from, lastSpace + 1 - from);
    const std::string_view probe = whole.substr(0, std::min(probeSize, whole.size() / 2));
    if (probe.empty()) {
        return false;
    }
    std::size_t at = 0;
    for (int tried = 0; tried < placesTried; ++tried) {
        at = whole.find(probe, at + 1);
        // At least two copies, so that a text whose end merely repeats its
        // start is not taken for one.
        if (at == std::string_view::npos || at > (words.size() - from) / 2) {
            return false;
        }
        if (whole[at - 1] == ' ' && whole.substr(at) == whole.substr(0, whole.size() - at)) {
            // The last word may be cut short, but only from the word of the
            // copy it stands for.
            const std::string_view last =
                words.substr(lastSpace + 1, words.size() - 1 - (lastSpace + 1));
            const std::size_t inCopy = whole.size() % at;
            const std::string_view standsFor =
                whole.substr(inCopy, whole.find(' ', inCopy) - inCopy);
            if (standsFor.substr(0, last.size()) != last) {
                return false;
            }
            length = at;
            return true;
        }
    }
    return false;
}

// The words of one copy, when they are one text's over and over: [first,
// first + length). A text that does not end at the end of a word joins its
// last word to the first of the next copy, so that the copies line up from
// the second word on; taking those drops one word's difference.
std::pair<std::size_t, std::size_t> oneCopy(const std::string& words)
{
    std::size_t length = 0;
    if (findCopy(words, 0, length)) {
        return {0, length};
    }
    const std::size_t second = words.find(' ') + 1;
    if (second != 0 && findCopy(words, second, length)) {
        // Only where the first word is what the end of each copy joined
        // onto: the last word of the copy ends with it.
        const std::string_view all = words;
        const std::string_view first = all.substr(0, second - 1);
        const std::string_view copy = all.substr(second, length - 1);
        const std::string_view last = copy.substr(copy.rfind(' ') + 1);
        if (last.size() > first.size() &&
            last.compare(last.size() - first.size(), first.size(), first) == 0) {
            return {second, length};
        }
    }
    return {0, words.size()};
}

} // namespace

void SampleModelBuilder::add(std::string_view piece)
{
    std::string_view text = piece;
    if (!carry_.empty()) {
        carry_.append(piece);
        text = carry_;
    }
    std::size_t end = text.size();
    while (end > 0 && !endsWords(text[end - 1])) {
        --end;
    }
    addWords(text.substr(0, end));
    std::string rest(text.substr(end));
    carry_.swap(rest);
}

void SampleModelBuilder::addWords(std::string_view text)
{
    detail::forEachWord(text, TextEnd::whole, [this](const std::string& word, bool) {
        if (words_.size() + word.size() + 1 > UINT32_MAX) {
            throw std::length_error("the words of a sample exceed 4 GiB");
        }
        starts_.push_back(static_cast<std::uint32_t>(words_.size()));
        words_.append(word).push_back(' ');
    });
}

LanguageModel SampleModelBuilder::build()
{
    // Whatever happens, the builder is left empty.
    SampleModelBuilder gathered;
    std::swap(*this, gathered);
    gathered.addWords(gathered.carry_);
    std::string().swap(gathered.carry_);
    std::string& words = gathered.words_;
    std::vector<std::uint32_t>& starts = gathered.starts_;

    const auto [copyStart, copyLength] = oneCopy(words);
    const auto copyFirst = std::lower_bound(starts.begin(), starts.end(), copyStart);
    starts.erase(std::lower_bound(copyFirst, starts.end(), copyStart + copyLength), starts.end());
    starts.erase(starts.begin(), copyFirst);

    std::array<std::uint64_t, 26> letters{};
    detail::TrigramCounts trigrams(detail::trigramCount);
    for (const std::uint32_t start : starts) {
        const std::string_view word = wordAt(words, start);
        for (const char letter : word) {
            if (letter >= 'a' && letter <= 'z') {
                ++letters[static_cast<std::size_t>(letter - 'a')];
            }
        }
        detail::forEachTrigram(word, true, [&](std::size_t a, std::size_t b, std::size_t c) {
            ++trigrams[detail::trigramIndex(a, b, c)];
        });
    }
    // Letter frequencies need the letters a shift moves.
    if (std::accumulate(letters.begin(), letters.end(), std::uint64_t{0}) == 0) {
        throw std::invalid_argument("the sample has no letters");
    }

    const char* base = words.data();
    std::sort(starts.begin(), starts.end(),
              [base](std::uint32_t x, std::uint32_t y) { return wordBefore(base + x, base + y); });
    // Each run of one word becomes one entry; its start goes where the
    // runs' starts were, at or before the run's own.
    std::size_t distinct = 0;
    std::size_t textSize = 0;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        if (i == 0 || !sameWord(base + starts[i - 1], base + starts[i])) {
            ++distinct;
            textSize += wordAt(words, starts[i]).size();
        }
    }
    detail::SampleWords table;
    table.text.reserve(textSize);
    table.cumulative.reserve(distinct + 1);
    table.cumulative.push_back(0);
    std::size_t entry = 0;
    for (std::size_t i = 0; i < starts.size();) {
        const std::uint32_t first = starts[i];
        std::size_t next = i + 1;
        while (next < starts.size() && sameWord(base + first, base + starts[next])) {
            ++next;
        }
        starts[entry++] = static_cast<std::uint32_t>(table.text.size());
        table.text.append(wordAt(words, first));
        table.cumulative.push_back(static_cast<std::uint32_t>(next));
        i = next;
    }
    // The entries' starts and the end of the last, in a vector of their own
    // size, made once the sample's words are gone.
    std::string().swap(words);
    table.starts.reserve(entry + 1);
    table.starts.assign(starts.begin(), starts.begin() + static_cast<std::ptrdiff_t>(entry));
    table.starts.push_back(static_cast<std::uint32_t>(table.text.size()));
    std::vector<std::uint32_t>().swap(starts);
    return LanguageModel(
        std::make_shared<const detail::ModelParts>(letters, trigrams, std::move(table)));
}

LanguageModel LanguageModel::fromSample(std::string_view sample)
{
    SampleModelBuilder builder;
    builder.add(sample);
    return builder.build();
}

} // namespace caesar::analysis
