// Breaking a Caesar cipher: ranks the 26 shifts of a text by how well each
// deciphered text fits a language model.
//
// The letter rules are the cipher's own: only the ASCII letters A-Z and a-z
// count, case is folded, and every other byte separates words. Nothing here
// reads files or talks to the platform: the functions take bytes and return
// values, so that any host (a command, a web page) can use them.
#ifndef CAESAR_ANALYSIS_H
#define CAESAR_ANALYSIS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace caesar::analysis {

// Word and letter statistics of one language, used to score candidate plain
// texts.
//
// A text's score is the sum over its words of the log-probability of each
// word. A word's probability mixes its relative count among the model's
// words with the probability that a letter trigram model (with a boundary
// symbol at both ends of the word) gives its spelling; the mixing weight is
// the Witten-Bell estimate of meeting an unknown word. Unknown words, names,
// misspellings and fragments therefore get a finite score from their
// spelling alone. A text that ends on a letter may end inside a word, so its
// last word is scored as the start of a word.
//
// A model is a value: copyable, movable, and safe to share between threads
// for reading.
class LanguageModel {
public:
    // The built-in English model, compiled into the library from the
    // committed model file. Built on first use; the reference stays valid for
    // the life of the program.
    static const LanguageModel& english();

    // Builds a model from a sample text in any language (only ASCII letters
    // count, case folded, every other byte separates words). Throws
    // std::invalid_argument when the sample has no letters.
    static LanguageModel fromSample(std::string_view sample);

    // Reads a model in the committed compact form (the file
    // `analysis/english.model`); throws std::invalid_argument, naming the
    // line, when the bytes are not a well-formed model.
    static LanguageModel deserialize(std::string_view bytes);

    // The model in the form that deserialize reads. The same model always
    // gives the same bytes.
    std::string serialize() const;

    // Relative frequency of each letter a..z in the language; the 26 values
    // sum to 1.
    std::array<double, 26> letterFrequencies() const;

    // Natural log of the probability of one word, given in lower-case letters
    // a..z (anything else is rejected with std::invalid_argument). With
    // `complete` false the word may go on: the probability is that of a word
    // starting with these letters.
    double wordLogProbability(std::string_view word, bool complete = true) const;

    // The log-likelihood of a text as it stands (no shift applied): the sum
    // over its words as described above. Text without letters scores 0.
    double score(std::string_view text) const;

    // score() of the text deciphered with each shift 0..25, in shift order.
    std::array<double, 26> shiftScores(std::string_view text) const;

    // How many distinct words the model knows.
    std::size_t vocabularySize() const { return wordCounts_.size(); }

private:
    static constexpr std::size_t symbols = 27; // a..z and the word boundary
    static constexpr std::size_t trigramCount = symbols * symbols * symbols;

    LanguageModel() = default;
    // Derives every probability table from the counts; the words must be in
    // byte order.
    void prepare();
    void addWord(std::string_view word, std::uint64_t count);
    std::string_view wordAt(std::size_t index) const;
    bool wordsStrictlyAscending() const;
    void sortWords();
    std::size_t firstWordNotBefore(std::size_t from, std::string_view key) const;
    void buildWordTable();
    void buildTrigramTable();
    std::uint32_t hashTag(std::uint64_t hash) const;
    std::size_t findWord(std::string_view word) const;
    double spellingLogProbability(std::string_view word, bool complete) const;
    double dictionaryProbability(std::string_view word, bool complete) const;

    // The counts: what serialize writes and deserialize reads.
    std::array<std::uint64_t, 26> letters_{};
    std::vector<std::uint64_t> trigrams_ = std::vector<std::uint64_t>(trigramCount);
    // The words one after another, each followed by a space, in byte order
    // once prepared: word i starts at wordStarts_[i] and ends before the
    // space at wordStarts_[i + 1] - 1. One buffer rather than a string each,
    // so that the built-in model builds quickly, and offsets rather than
    // views, so that a copy of the model needs no fixing up.
    std::string wordText_;
    std::vector<std::size_t> wordStarts_ = std::vector<std::size_t>(1);
    std::vector<std::uint64_t> wordCounts_;

    // Derived by prepare().
    std::vector<double> trigramLog_; // log P(c | a b), index (a*27 + b)*27 + c
    std::vector<double> cumulative_; // cumulative_[i]: count of words 0..i-1
    // Open-addressing hash of the words, in 32-bit slots to keep it small:
    // each holds the word's index + 1 in the bits of indexMask_ (0: empty)
    // and the top bits of its hash above them, so that most probes need not
    // touch the word.
    std::vector<std::uint32_t> table_;
    std::uint32_t indexMask_ = 0;
    double totalWords_ = 0;
    double unknownWeight_ = 0; // probability mass of unseen words
};

struct Candidate {
    int shift;    // 0..25: the shift that enciphered the text; `caesar -d -s shift` deciphers it
    double score; // log-likelihood of the text deciphered with `shift`, under the model
    double probability; // the scores normalised over the 26 (softmax); the 26 sum to 1
};

// All 26 candidates, most probable first; equal probabilities in ascending
// shift order. Text with no letters: shifts 0..25 in order, each with
// probability 1/26.
std::vector<Candidate> rankShifts(std::string_view text, const LanguageModel& model);

// How often each letter a..z occurs in the text (ASCII letters only, case
// folded).
std::array<std::uint64_t, 26> letterCounts(std::string_view text);

// The textbook method, kept for comparison: for each shift 0..25, the
// chi-squared statistic of the letter counts of the text deciphered with that
// shift against the letter frequencies `expected` (which sum to 1). The lowest
// statistic fits best. A letter the frequencies never expect makes any text
// that has it score infinity.
std::array<double, 26> chiSquaredStatistics(std::string_view text,
                                            const std::array<double, 26>& expected);

} // namespace caesar::analysis

#endif
