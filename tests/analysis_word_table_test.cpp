// The word table: lookups, the ranges of words that start alike, and the
// hash's room however nearly full it is.
#include <word_table.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using caesar::analysis::detail::sortedByBytes;
using caesar::analysis::detail::WordList;
using caesar::analysis::detail::WordTable;
using Range = std::pair<std::size_t, std::size_t>;

WordTable sixWords()
{
    WordList words;
    for (const auto& [word, count] : {std::pair<const char*, std::uint64_t>{"a", 1},
                                      {"az", 2},
                                      {"b", 5},
                                      {"ba", 1},
                                      {"z", 3},
                                      {"zz", 4}}) {
        words.add(word, count);
    }
    return WordTable(words);
}

TEST(WordTable, FindsEachWordAndNothingElse)
{
    const WordTable table = sixWords();
    ASSERT_EQ(table.size(), 6U);
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table.find(table.word(i)), std::optional<std::size_t>(i)) << table.word(i);
    }
    for (const char* absent : {"", "aa", "ab", "bz", "c", "za", "zzz", "a "}) {
        EXPECT_EQ(table.find(absent), std::nullopt) << '"' << absent << '"';
    }
}

TEST(WordTable, CountsAccumulateInByteOrder)
{
    const WordTable table = sixWords();
    // Counts 1 2 5 1 3 4.
    const double before[] = {0, 1, 1 + 2, 3 + 5, 8 + 1, 9 + 3, 12 + 4};
    for (std::size_t i = 0; i <= table.size(); ++i) {
        EXPECT_EQ(table.countBefore(i), before[i]) << i;
    }
    EXPECT_EQ(table.count(2), 5U);
}

// The words a prefix can go on to are one range of the sorted words, up to
// and including those in which it is followed by z.
TEST(WordTable, PrefixRangesHoldEveryWordThatGoesOn)
{
    const WordTable table = sixWords(); // a az b ba z zz
    struct Case {
        const char* prefix;
        Range range;
    };
    const Case cases[] = {
        {"a", {0, 2}},   // a az
        {"az", {1, 2}},  // az
        {"b", {2, 4}},   // b ba
        {"z", {4, 6}},   // z zz
        {"zz", {5, 6}},  // zz
        {"zzz", {6, 6}}, // none, past the last word
        {"c", {4, 4}},   // none, between b and z
        {"aa", {1, 1}},  // none, between a and az
        {"", {0, 6}},    // every word
    };
    for (const Case& c : cases) {
        EXPECT_EQ(table.prefixRange(c.prefix), c.range) << '"' << c.prefix << '"';
    }
}

// Narrowing a range by one more letter finds what a search for the longer
// prefix finds, also among words with letters of other alphabets, whose
// UTF-8 bytes sort after every ASCII letter (and are negative as a plain
// char on most machines).
TEST(WordTable, NarrowedRangesAreThoseOfTheLongerPrefix)
{
    WordList words;
    for (const char* word : {"f", "fa", "fr", "fz", "f\xC3\xA4", "f\xC3\xBC", "f\xC3\xBCr", "g",
                             "\xC3\xA9t\xC3\xA9", "\xC3\xBC"}) {
        words.add(word, 1);
    }
    const WordTable table(sortedByBytes(words));
    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::string word(table.word(i));
        for (std::size_t depth = 0; depth < word.size(); ++depth) {
            const std::string prefix = word.substr(0, depth);
            for (const char next : {word[depth], 'a', 'b', 'r', 'z', '\xC3', '\xBC'}) {
                EXPECT_EQ(table.narrowedRange(table.prefixRange(prefix), depth, next),
                          table.prefixRange(prefix + next))
                    << '"' << prefix << "\" + "
                    << static_cast<int>(static_cast<unsigned char>(next));
            }
        }
    }
}

TEST(WordTable, SortsWordsIntoByteOrderWithTheirCounts)
{
    WordList words;
    words.add("to", 1);
    words.add("an", 2);
    words.add("the", 4);
    words.add("a", 3);
    EXPECT_FALSE(words.strictlyAscending());
    const WordList sorted = sortedByBytes(words);
    ASSERT_TRUE(sorted.strictlyAscending());
    EXPECT_EQ(sorted.text, "a an the to ");
    EXPECT_EQ(sorted.counts, (std::vector<std::uint64_t>{3, 2, 4, 1}));
}

// Distinct words of a few letters: "a".."z", "ba".."zz", ...
std::string wordNumber(std::size_t number)
{
    std::string word;
    do {
        word.insert(word.begin(), static_cast<char>('a' + number % 26));
        number /= 26;
    } while (number != 0);
    return word;
}

// The words are kept in blocks, each word as what it does not share with
// the one before: every word is found, and nothing else, whether it starts
// a block, ends one or is the table's last, at every size.
TEST(WordTable, FindsEveryWordAndNothingElseAtEverySize)
{
    WordList words;
    for (std::size_t n = 1; n <= 300; ++n) {
        words.add(wordNumber(n - 1), n);
        const WordTable table(sortedByBytes(words));
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_EQ(table.find(table.word(i)), std::optional<std::size_t>(i)) << n;
        }
        for (std::size_t absent = n; absent < n + 30; ++absent) {
            ASSERT_EQ(table.find(wordNumber(absent)), std::nullopt) << n;
        }
    }
}

// Narrowing across many blocks: the range of the longer prefix, and the
// count of the word that prefix is, as finding it gives them.
TEST(WordTable, NarrowingAcrossBlocksFindsTheLongerPrefixAndItsFirstWord)
{
    WordList words;
    for (std::size_t n = 0; n < 3000; n += 1 + n % 3) {
        words.add(wordNumber(n), n + 1);
        words.add(wordNumber(n) + "\xC3\xA4", 7);
    }
    const WordTable table(sortedByBytes(words));
    for (std::size_t i = 0; i < table.size(); i += 7) {
        const std::string word = table.word(i);
        for (std::size_t depth = 0; depth < word.size(); ++depth) {
            const std::string prefix = word.substr(0, depth);
            for (const char next : {word[depth], 'a', 'm', 'z', '\xC3'}) {
                const Range longer = table.prefixRange(prefix + next);
                const WordTable::Narrowed narrowed =
                    table.narrowed(table.prefixRange(prefix), depth, next);
                ASSERT_EQ(narrowed.range, longer) << '"' << prefix << "\" + " << next;
                const std::optional<std::size_t> found = table.find(prefix + next);
                EXPECT_EQ(narrowed.prefixCount, found ? table.count(*found) : 0) << prefix;
            }
        }
    }
}

// Words that share long beginnings, and words longer than a header byte
// can say, read back as they went in, with their counts and ranges.
TEST(WordTable, LongWordsAndLongSharedBeginningsReadBack)
{
    const std::string stem(40, 'q');
    WordList words;
    const std::vector<std::string> spellings{"a",
                                             stem,
                                             stem + "a",
                                             stem + "ab",
                                             stem + std::string(30, 'b'),
                                             stem + "\xC3\xA4",
                                             "qr",
                                             std::string(300, 'r'),
                                             std::string(301, 'r'),
                                             "s"};
    for (std::size_t i = 0; i < spellings.size(); ++i) {
        words.add(spellings[i], 200 * i + 1);
    }
    const WordTable table(sortedByBytes(words));
    ASSERT_EQ(table.size(), spellings.size());
    double before = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table.word(i), spellings[i]) << i;
        EXPECT_EQ(table.count(i), 200 * i + 1) << i;
        EXPECT_EQ(table.countBefore(i), before) << i;
        EXPECT_EQ(table.find(spellings[i]), std::optional<std::size_t>(i)) << i;
        before += static_cast<double>(200 * i + 1);
    }
    EXPECT_EQ(table.countBefore(table.size()), before);
    for (const std::string& absent :
         {stem + "b", stem.substr(1), stem + "aa", std::string(299, 'r'), std::string(302, 'r'),
          std::string("q")}) {
        EXPECT_EQ(table.find(absent), std::nullopt) << absent.size();
    }
    EXPECT_EQ(table.prefixRange(stem), Range(1, 6));
    EXPECT_EQ(table.prefixRange(stem + "a"), Range(2, 4));
    EXPECT_EQ(table.prefixRange("rr"), Range(7, 9));
    EXPECT_EQ(table.narrowedRange(table.prefixRange(stem), stem.size(), 'b'), Range(4, 5));
}

} // namespace
