// The model file: what it holds, its limits, and reading back what is
// written.
#include "analysis_tiny_model.h"

#include <analysis.h>
#include <model_file.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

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
    EXPECT_EQ(LanguageModel::fromSample(tinySample).serialize(), tinyModelFile);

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

// The head of the tiny model's file with one count replaced.
std::string withLetterCount(const std::string& count)
{
    return "caesar-language-model 1 order 3\nletters " + count +
           " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 2\n";
}

// Sums of counts are kept in doubles, exact up to 2^53: each count is at most
// 2^40, which leaves room for 2^13 of the largest.
TEST(ModelFile, CountsAreAtMostTwoToTheFortieth)
{
    ASSERT_EQ(countLimit, 1099511627776U);
    const std::string rest(tinyModelFile.substr(tinyModelFile.find("ngrams")));
    const std::string words(tinyModelFile.substr(tinyModelFile.find("words")));
    const std::string trigramsAndWords = "ngrams 1\n__a 1099511627776\n" + words;
    EXPECT_NO_THROW(readModelFile(withLetterCount("1099511627776") + rest));
    EXPECT_NO_THROW(readModelFile(withLetterCount("3") + trigramsAndWords));
    const std::string header(withLetterCount("3"));
    const std::string ngrams = "ngrams 4\n__a 3\n_a_ 1\n_az 2\naz_ 2\n";
    EXPECT_NO_THROW(readModelFile(header + ngrams + "words 2 lines 2\n1 a\n1099511627776 az\n"));

    for (const std::string& bytes : {
             withLetterCount("1099511627777") + rest,
             withLetterCount("18446744073709551615") + rest,
             header + "ngrams 1\n__a 1099511627777\n" + words,
             header + ngrams + "words 2 lines 2\n1 a\n1099511627777 az\n",
             header + ngrams + "words 1099511627777 lines 2\n1 a\n2 az\n",
         }) {
        EXPECT_NE(readError(bytes).find(": count too large"), std::string::npos) << bytes;
    }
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
    const std::string bytes = sample.serialize();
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
    const std::string manyBytes = LanguageModel::fromSample(many).serialize();
    const std::string wordLines = manyBytes.substr(manyBytes.find("words"));
    EXPECT_EQ(wordLines.substr(0, wordLines.find('\n')), "words 130 lines 9");
    for (std::size_t start = 0, end = 0; start < wordLines.size(); start = end + 1) {
        end = wordLines.find('\n', start);
        EXPECT_LE(end - start, 100U) << wordLines.substr(start, end - start);
    }
    EXPECT_EQ(LanguageModel::deserialize(manyBytes).serialize(), manyBytes);
}

} // namespace
