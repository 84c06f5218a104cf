// The model file: what it holds, its limits, and reading back what is
// written.
#include "analysis_tiny_model.h"

#include <caesar/analysis.h>
#include <model_file.h>
#include <model_internals.h>
#include <prepared_model.h>
#include <spelling_model.h>
#include <word_table.h>

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using caesar::analysis::LanguageModel;
using caesar::analysis::detail::countLimit;
using caesar::analysis::detail::ModelCounts;
using caesar::analysis::detail::readModelFile;
using caesar::analysis::detail::trigramIndex;
using caesar::analysis::detail::writeModelFile;
using caesar::analysis::test::tinyModelFile;
using caesar::analysis::test::tinySample;

// The message of the std::invalid_argument that reading the bytes throws.
std::string readError(const std::string& bytes)
{
    try {
        readModelFile(bytes);
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
    return "(read without error)";
}

TEST(ModelFile, HoldsTheCountsOfTheSample)
{
    EXPECT_EQ(serialize(LanguageModel::fromSample(tinySample)), tinyModelFile);

    const ModelCounts counts = readModelFile(tinyModelFile);
    std::array<std::uint64_t, 26> letters{};
    letters[0] = 3;
    letters[25] = 2;
    EXPECT_EQ(counts.letters, letters);
    const std::size_t _ = 26;
    for (std::size_t i = 0; i < counts.trigrams.size(); ++i) {
        const std::uint64_t expected = i == trigramIndex(_, _, 0)    ? 3
                                       : i == trigramIndex(_, 0, _)  ? 1
                                       : i == trigramIndex(_, 0, 25) ? 2
                                       : i == trigramIndex(0, 25, _) ? 2
                                                                     : 0;
        ASSERT_EQ(counts.trigrams[i], expected) << i;
    }
    EXPECT_EQ(counts.words.text, "a az ");
    EXPECT_EQ(counts.words.counts, (std::vector<std::uint64_t>{1, 2}));
    EXPECT_EQ(writeModelFile(counts.letters, counts.trigrams, counts.words), tinyModelFile);
}

// A place of a count in the tiny model's file: its text there, and the same
// with the count written #.
struct CountPlace {
    std::string_view text;
    std::string_view pattern;
};

// The tiny model's file with the count at `place` set to `count`.
std::string withCount(const CountPlace& place, const std::string& count)
{
    std::string replacement(place.pattern);
    replacement.replace(replacement.find('#'), 1, count);
    return std::string(tinyModelFile)
        .replace(tinyModelFile.find(place.text), place.text.size(), replacement);
}

// Sums of counts are kept in doubles, exact up to 2^53: each count is at most
// 2^40, which leaves room for 2^13 of the largest.
TEST(ModelFile, CountsAreAtMostTwoToTheFortieth)
{
    ASSERT_EQ(countLimit, 1099511627776U);
    const CountPlace letter{"letters 3 ", "letters # "};
    const CountPlace trigram{"\n__a 3\n", "\n__a #\n"};
    const CountPlace word{"\n2 az\n", "\n# az\n"};
    // Where a count may be as large as that and the model still make sense.
    for (const CountPlace& place : {letter, trigram, word}) {
        EXPECT_NO_THROW(readModelFile(withCount(place, "1099511627776"))) << place.pattern;
    }
    for (const CountPlace& place :
         {letter, trigram, word, CountPlace{"ngrams 4\n", "ngrams #\n"},
          CountPlace{"words 2 ", "words # "}, CountPlace{"lines 2\n", "lines #\n"}}) {
        for (const char* count : {"1099511627777", "18446744073709551615"}) {
            EXPECT_NE(readError(withCount(place, count)).find(": count too large"),
                      std::string::npos)
                << withCount(place, count);
        }
    }
}

// The tiny model's file with its words replaced by `words` words of count
// 2^40 (in lines of ten), then one of count `last`.
std::string withLargeWordCounts(std::size_t words, std::uint64_t last)
{
    std::string body;
    std::size_t lines = 0;
    for (std::size_t i = 0; i < words; ++i) {
        if (i % 10 == 0) {
            body += (i == 0 ? "" : "\n") + std::to_string(countLimit);
            ++lines;
        }
        // Distinct words in byte order: a four-letter name of i in base 26.
        std::string word = " ";
        for (std::size_t digit = 0, rest = i; digit < 4; ++digit, rest /= 26) {
            word.insert(1, 1, static_cast<char>('a' + rest % 26));
        }
        body += word;
    }
    body += "\n" + std::to_string(last) + " zzzzz\n";
    ++lines;
    const std::string_view head = tinyModelFile.substr(0, tinyModelFile.find("words"));
    return std::string(head) + "words " + std::to_string(words + 1) + " lines " +
           std::to_string(lines) + "\n" + body;
}

// 2^13 words of the largest count make 2^53, where a double stops being
// exact; past that the sum is refused, long before it could wrap around in
// 64 bits, at the line where it gets there.
TEST(ModelFile, WordCountsAddUpToAtMostTwoToTheFiftyThird)
{
    ASSERT_EQ(caesar::analysis::detail::wordTotalLimit, std::uint64_t{1} << 53U);
    const std::size_t largest = 8192;
    // The file's lines: 8 before the words, then from line 9 on ten words a
    // line, and the last word on a line of its own.
    EXPECT_EQ(readError(withLargeWordCounts(largest - 1, countLimit)), "(read without error)");
    EXPECT_EQ(readError(withLargeWordCounts(largest, 1)),
              "malformed language model, line 829: the words' counts add up to more than 2^53");
    // The sum just past the bound is found within a line, where the line's
    // count of 2^40 takes it over.
    EXPECT_EQ(readError(withLargeWordCounts(largest + 5, 5)),
              "malformed language model, line 828: the words' counts add up to more than 2^53");
    EXPECT_THROW(LanguageModel::deserialize(withLargeWordCounts(largest, 1)),
                 std::invalid_argument);
}

TEST(ModelFile, AModelWithoutWordsIsRefused)
{
    const std::string noWords =
        std::string(tinyModelFile.substr(0, tinyModelFile.find("words"))) + "words 0 lines 0\n";
    EXPECT_EQ(readError(noWords),
              "malformed language model, line 8: a model has at least one word");
    EXPECT_THROW(LanguageModel::deserialize(noWords), std::invalid_argument);
}

TEST(ModelFile, WritingWhatWasReadGivesTheSameBytes)
{
    const LanguageModel sample =
        LanguageModel::fromSample("The cat, the hat and THE bat; a cat sat on a mat.\n");
    const std::string bytes = serialize(sample);
    const ModelCounts counts = readModelFile(bytes);
    EXPECT_EQ(writeModelFile(counts.letters, counts.trigrams, counts.words), bytes);
    // Runs of words with the same count share a line.
    EXPECT_NE(bytes.find("words 9 lines 5\n2 a\n1 and bat\n2 cat\n1 hat mat on sat\n3 the\n"),
              std::string::npos)
        << bytes;

    // Lines of words are wrapped within 100 bytes: "1" and 16 words of five
    // letters, each after a space, make 97; 130 words take 9 lines.
    std::string many;
    for (char first = 'a'; first <= 'z'; ++first) {
        for (char second = 'a'; second <= 'e'; ++second) {
            many += std::string{first, second, 'x', 'y', 'z', ' '};
        }
    }
    const std::string manyBytes = serialize(LanguageModel::fromSample(many));
    const std::string wordLines = manyBytes.substr(manyBytes.find("words"));
    EXPECT_EQ(wordLines.substr(0, wordLines.find('\n')), "words 130 lines 9");
    for (std::size_t start = 0, end = 0; start < wordLines.size(); start = end + 1) {
        end = wordLines.find('\n', start);
        EXPECT_LE(end - start, 100U) << wordLines.substr(start, end - start);
    }
    EXPECT_EQ(serialize(LanguageModel::deserialize(manyBytes)), manyBytes);
}

// The prepared form of a model file, as the preparer makes it.
std::string preparedForm(std::string_view modelFile)
{
    namespace detail = caesar::analysis::detail;
    ModelCounts counts = readModelFile(modelFile);
    const detail::SpellingModel spelling(counts.trigrams);
    const detail::WordTable words(counts.words);
    return detail::writePreparedModel(
        {counts.letters, spelling.views(), words.views(), detail::otherLetterCounts(words)});
}

// The page reads the prepared form from bytes it fetched: the same model
// as its file, to the last bit of every score.
TEST(PreparedModel, ReadsAtRunTimeAsTheModelItWasPreparedFrom)
{
    const LanguageModel file = LanguageModel::deserialize(tinyModelFile);
    const LanguageModel prepared = LanguageModel::deserialize(preparedForm(tinyModelFile));
    EXPECT_EQ(serialize(prepared), tinyModelFile);
    for (const char* text : {"the cat", "cat", "thecatsat", "zq", "ca"}) {
        for (const auto end : {caesar::analysis::TextEnd::whole, caesar::analysis::TextEnd::cut}) {
            EXPECT_EQ(shiftScores(prepared, text, end), shiftScores(file, text, end)) << text;
        }
    }
}

// Where the tables of a prepared form lie: each its 16 bytes of size and
// width, then its numbers and padding up to a multiple of 8 bytes.
struct PreparedTable {
    std::size_t start;   // of its size and width
    std::size_t padding; // where its numbers end
    std::size_t end;     // of its padding
};

std::vector<PreparedTable> preparedTables(const std::string& bytes)
{
    std::vector<PreparedTable> tables;
    const auto number = [&bytes](std::size_t at) {
        std::uint64_t value = 0;
        for (std::size_t byte = 0; byte < 8; ++byte) {
            value |= std::uint64_t{static_cast<unsigned char>(bytes[at + byte])} << (8 * byte);
        }
        return static_cast<std::size_t>(value);
    };
    for (std::size_t at = 24 + 16; at < bytes.size();) {
        const std::size_t length = number(at) * number(at + 8);
        const std::size_t padded = length + 8;
        const std::size_t end = at + 16 + padded + (8 - padded % 8) % 8;
        tables.push_back({at, at + 16 + length, end});
        at = end;
    }
    return tables;
}

// Bytes from the network are trusted no more than a model file: a count
// changed makes another model, as in a model file, but bytes cut short, or
// with any byte of the tables the counts make changed (the spelling's
// logarithms, the blocks, the ranges, the padding, a table's size), are
// refused, never read as some other model.
TEST(PreparedModel, RefusesBytesThatAreNotExactlyAPreparedModel)
{
    const std::string bytes = preparedForm(tinyModelFile);
    const auto refused = [](const std::string& changed) {
        try {
            LanguageModel::deserialize(changed);
        } catch (const std::invalid_argument& error) {
            return std::string(error.what()).rfind("malformed prepared model: ", 0) == 0;
        }
        return false;
    };
    for (const std::size_t length :
         {std::size_t{24}, std::size_t{40}, bytes.size() / 2, bytes.size() - 1}) {
        EXPECT_TRUE(refused(bytes.substr(0, length))) << "cut to " << length;
    }
    EXPECT_TRUE(refused(bytes + std::string(8, '\0')));
    const auto flipped = [&bytes](std::size_t at) {
        std::string changed = bytes;
        changed[at] = static_cast<char>(changed[at] ^ 0x21);
        return changed;
    };
    for (std::size_t at = 24; at < 40; ++at) {
        EXPECT_TRUE(refused(flipped(at))) << "byte " << at << " (the word count, the block size)";
    }
    // letters, trigram counts, logarithms, bigram probabilities, headers,
    // counts, suffixes, block starts, block totals, ranges and their
    // counts, and the letters of other alphabets.
    const std::vector<PreparedTable> tables = preparedTables(bytes);
    ASSERT_EQ(tables.size(), 14U);
    ASSERT_EQ(tables.back().end, bytes.size());
    for (std::size_t table = 0; table < tables.size(); ++table) {
        const PreparedTable& t = tables[table];
        const bool made = table == 2 || table == 3 || table >= 7;
        for (std::size_t at = t.start; at < t.end; ++at) {
            // A spread of the made numbers; each byte of the rest.
            const bool numbers = at >= t.start + 16 && at < t.padding;
            if (!numbers || (made && (at - t.start) % 53 == 0)) {
                EXPECT_TRUE(refused(flipped(at))) << "table " << table << ", byte " << at;
            }
        }
    }
}

} // namespace
