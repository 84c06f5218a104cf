/*
 * Ranks the 26 shifts of a Caesar cipher by how well each deciphered text fits a language. A model
 * starts as raw counts of letters, trigrams and words, either counted from a sample or read from
 * the serialized form, and prepare() then derives from them the tables that scoring reads, so it
 * must run last, on words already in byte order. To score a text, it is cut into runs of letters,
 * and each word's probability mixes its share of the dictionary with a trigram estimate of its
 * spelling. The logs are summed per shift, and rankShifts turns the 26 sums into probabilities.
 * The chi-squared method at the end stands apart and needs letter counts alone.
 */
#include "analysis.h"

#include "english_model.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace caesar::analysis {
namespace {

constexpr int alphabetSize = 26;
constexpr std::size_t boundary = 26; // the word-boundary symbol of the trigram model
constexpr char boundaryChar = '_';
constexpr std::string_view header = "caesar-language-model 1 order 3";
// Word lines of the serialized form are wrapped near this many bytes.
constexpr std::size_t lineLimit = 100;

// The cipher's letter rule: the ASCII letters only, case folded; -1 for any
// other byte.
int letterIndex(char byte)
{
    if (byte >= 'a' && byte <= 'z') {
        return byte - 'a';
    }
    if (byte >= 'A' && byte <= 'Z') {
        return byte - 'A';
    }
    return -1;
}

char letterChar(int index)
{
    return static_cast<char>('a' + index);
}

// The trigram model's symbols as the serialized form writes them.
char symbolChar(std::size_t symbol)
{
    return symbol == boundary ? boundaryChar : static_cast<char>('a' + symbol);
}

// The symbol a character of the serialized form stands for; false for none.
bool readSymbol(char byte, std::size_t& symbol)
{
    if (byte == boundaryChar) {
        symbol = boundary;
        return true;
    }
    // For a byte below 'a' the subtraction wraps to a huge value, so `symbol` is usable as an
    // index only when the result is true.
    symbol = static_cast<std::size_t>(byte - 'a');
    return byte >= 'a' && byte <= 'z';
}

// Reads the three symbols as digits of a base-27 number, `a` the most significant, so the 27
// possible followers of one context lie side by side. The trigram "_a_" is (26 * 27 + 0) * 27 + 26
// = 18980.
std::size_t trigramIndex(std::size_t a, std::size_t b, std::size_t c)
{
    return (a * 27 + b) * 27 + c;
}

// Calls onWord(word, complete) for each maximal run of letters, lower-cased;
// the last run is incomplete when the text ends on a letter.
template <typename OnWord>
void forEachWord(std::string_view text, OnWord onWord)
{
    // One buffer serves all the words and is cleared after each call, so a callback that keeps a
    // word must copy it. "Hi, Bob" gives ("hi", true) and then ("bob", false).
    std::string word;
    for (char byte : text) {
        const int letter = letterIndex(byte);
        if (letter >= 0) {
            word += letterChar(letter);
        } else if (!word.empty()) {
            onWord(word, true);
            word.clear();
        }
    }
    if (!word.empty()) {
        onWord(word, false);
    }
}

// The boundary-padded symbols of a word, as the trigram model counts them.
template <typename OnTrigram>
void forEachTrigram(std::string_view word, bool complete, OnTrigram onTrigram)
{
    // Two boundaries stand before the word, so that its first letters have a full context too.
    // "at" gives (_, _, a), (_, a, t) and, when complete, (a, t, _).
    std::size_t a = boundary;
    std::size_t b = boundary;
    for (char letter : word) {
        const auto c = static_cast<std::size_t>(letter - 'a');
        onTrigram(a, b, c);
        a = b;
        b = c;
    }
    // A word that may go on is not charged for an ending it has not shown.
    if (complete) {
        onTrigram(a, b, boundary);
    }
}

std::uint64_t hashWord(std::string_view word)
{
    std::uint64_t hash = 14695981039346656037ULL; // FNV-1a
    for (char byte : word) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 1099511628211ULL;
    }
    return hash;
}

// log(exp(a) + exp(b)) without overflow or underflow.
double logAdd(double a, double b)
{
    // With the larger value in `a` the exponent below is never positive, so exp cannot overflow.
    // For a = b = -1000 the result is -1000 + log1p(1), about -999.31, where exp(-1000) itself
    // would round to 0.
    if (a < b) {
        std::swap(a, b);
    }
    // If both were minus infinity, b - a would be NaN.
    if (b == -std::numeric_limits<double>::infinity()) {
        return a;
    }
    return a + std::log1p(std::exp(b - a));
}

// Reads the serialized form line by line and names the line of any fault.
class ModelReader {
public:
    // Keeps a view, not a copy: the bytes must outlive the reader and the lines and fields taken
    // from it.
    explicit ModelReader(std::string_view bytes) : rest_(bytes) {}

    std::string_view line()
    {
        if (rest_.empty()) {
            fail("the model ends early");
        }
        const std::size_t end = rest_.find('\n');
        if (end == std::string_view::npos) {
            fail("the last line has no newline");
        }
        // Counted only once a whole line is found, so a failure to find the next line is reported
        // under the number of the last one read.
        ++number_;
        std::string_view current = rest_.substr(0, end);
        rest_.remove_prefix(end + 1);
        return current;
    }

    bool atEnd() const { return rest_.empty(); }

    [[noreturn]] void fail(const std::string& what) const
    {
        throw std::invalid_argument("malformed language model, line " + std::to_string(number_) +
                                    ": " + what);
    }

    // The next space-separated field of `fields`, removed from it.
    std::string_view field(std::string_view& fields) const
    {
        const std::size_t end = fields.find(' ');
        // Without a further space, npos makes substr take all that is left. Two spaces in a row
        // give an empty field, which is refused below.
        std::string_view current = fields.substr(0, end);
        fields.remove_prefix(end == std::string_view::npos ? fields.size() : end + 1);
        if (current.empty()) {
            fail("a field is missing or empty");
        }
        return current;
    }

    std::uint64_t number(std::string_view& fields) const
    {
        const std::string_view digits = field(fields);
        std::uint64_t value = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // The whole field has to be used up: "12x" stops at the x, and a value beyond 64 bits sets
        // `error`. field() has already refused an empty field, so digits[0] exists.
        if (error != std::errc() || end != digits.data() + digits.size() || digits[0] == '+') {
            fail("not a count: \"" + std::string(digits) + "\"");
        }
        // Totals are kept exact in a double; no real corpus comes near this.
        if (value > (std::uint64_t{1} << 40U)) {
            fail("count too large");
        }
        return value;
    }

    void expectKeyword(std::string_view& fields, std::string_view keyword) const
    {
        if (field(fields) != keyword) {
            fail("expected \"" + std::string(keyword) + "\"");
        }
    }

    void expectEnd(std::string_view fields) const
    {
        if (!fields.empty()) {
            fail("unexpected text at the end of the line");
        }
    }

private:
    std::string_view rest_;
    std::size_t number_ = 0;
};

} // namespace

const LanguageModel& LanguageModel::english()
{
    // Parsed on the first call and kept for the life of the program; a thread that calls meanwhile
    // waits until the model is ready.
    static const LanguageModel model = deserialize(detail::englishModel());
    return model;
}

LanguageModel LanguageModel::fromSample(std::string_view sample)
{
    LanguageModel model;
    // An ordered map, because its iteration hands addWord distinct words in ascending byte order.
    // That is the order the binary search relies on, so no sortWords is needed here.
    std::map<std::string, std::uint64_t> counts;
    // A sample is whole: its last word is a word, not the start of one.
    forEachWord(sample, [&](const std::string& word, bool) {
        ++counts[word];
        for (char letter : word) {
            ++model.letters_[static_cast<std::size_t>(letter - 'a')];
        }
        // Counted for each occurrence, not for each distinct word: a word seen five times weighs
        // five times in the spelling model.
        forEachTrigram(word, true, [&](std::size_t a, std::size_t b, std::size_t c) {
            ++model.trigrams_[trigramIndex(a, b, c)];
        });
    });
    if (counts.empty()) {
        throw std::invalid_argument("the sample has no letters");
    }
    for (const auto& [word, count] : counts) {
        model.addWord(word, count);
    }
    model.prepare();
    return model;
}

// Reads, in this order, the header, a line of 26 letter counts, the trigrams with one count each,
// and the words grouped by count. A word line such as "5 and the" gives both words the count 5.
// Any departure throws, so a model is returned only once the whole input has been read.
LanguageModel LanguageModel::deserialize(std::string_view bytes)
{
    LanguageModel model;
    ModelReader reader(bytes);
    if (reader.line() != header) {
        reader.fail("not a language model of this version (expected \"" + std::string(header) +
                    "\")");
    }

    std::string_view fields = reader.line();
    reader.expectKeyword(fields, "letters");
    for (auto& count : model.letters_) {
        count = reader.number(fields);
    }
    reader.expectEnd(fields);
    // At least one counted letter keeps the divisor in letterFrequencies from being zero. The sum
    // cannot overflow, as number() holds each of the 26 counts to 2^40.
    if (std::accumulate(model.letters_.begin(), model.letters_.end(), std::uint64_t{0}) == 0) {
        reader.fail("no letter has a count");
    }

    fields = reader.line();
    reader.expectKeyword(fields, "ngrams");
    const std::uint64_t ngrams = reader.number(fields);
    reader.expectEnd(fields);
    // A wrong number of trigrams shows itself: if too large, the words line is read as a trigram
    // and fails on its length; if too small, a trigram stands where the keyword "words" is
    // expected.
    for (std::uint64_t i = 0; i < ngrams; ++i) {
        fields = reader.line();
        const std::string_view gram = reader.field(fields);
        std::array<std::size_t, 3> symbol{};
        if (gram.size() != symbol.size()) {
            reader.fail("a trigram has three symbols");
        }
        for (std::size_t k = 0; k < symbol.size(); ++k) {
            if (!readSymbol(gram[k], symbol[k])) {
                reader.fail("a trigram's symbols are a..z and _");
            }
        }
        // The count doubles as the mark of a trigram already read, zero meaning not yet. A listed
        // count of zero would defeat that, so it is refused below.
        std::uint64_t& count = model.trigrams_[trigramIndex(symbol[0], symbol[1], symbol[2])];
        if (count != 0) {
            reader.fail("trigram \"" + std::string(gram) + "\" appears twice");
        }
        count = reader.number(fields);
        reader.expectEnd(fields);
        if (count == 0) {
            reader.fail("a trigram's count is positive");
        }
    }

    fields = reader.line();
    reader.expectKeyword(fields, "words");
    const std::uint64_t words = reader.number(fields);
    reader.expectKeyword(fields, "lines");
    const std::uint64_t lines = reader.number(fields);
    reader.expectEnd(fields);
    // Each word takes two bytes at least, which bounds what a false count
    // can make this reserve.
    const auto expected =
        static_cast<std::size_t>(std::min<std::uint64_t>(words, bytes.size() / 2));
    model.wordStarts_.reserve(expected + 1);
    model.wordCounts_.reserve(expected);
    model.wordText_.reserve(bytes.size());
    for (std::uint64_t i = 0; i < lines; ++i) {
        fields = reader.line();
        const std::uint64_t count = reader.number(fields);
        if (count == 0) {
            reader.fail("a word's count is positive");
        }
        if (fields.empty()) {
            reader.fail("a line of words has no word");
        }
        // The line's words go in as they stand, each followed by its space,
        // which is how the model keeps them; one pass checks them.
        const std::size_t base = model.wordText_.size();
        model.wordText_.append(fields).push_back(' ');
        std::size_t start = 0;
        // Runs one step past the end, so that the last word is closed by the same branch as those
        // before a space. With base 10 and the fields "an at", the starts pushed are 13 and 16,
        // each one past the space that follows a word, which is where the next word begins.
        for (std::size_t k = 0; k <= fields.size(); ++k) {
            if (k == fields.size() || fields[k] == ' ') {
                if (k == start) {
                    reader.fail("a field is missing or empty");
                }
                model.wordStarts_.push_back(base + k + 1);
                model.wordCounts_.push_back(count);
                start = k + 1;
            } else if (fields[k] < 'a' || fields[k] > 'z') {
                // If no space follows, npos - start is still larger than the rest, and substr cuts
                // it to what there is.
                const std::string_view word = fields.substr(start, fields.find(' ', start) - start);
                reader.fail("a word is lower-case letters a..z: \"" + std::string(word) + "\"");
            }
        }
    }
    if (!reader.atEnd()) {
        reader.fail("text after the last line of words");
    }
    if (model.vocabularySize() != words) {
        reader.fail("the words line promises " + std::to_string(words) + " words, there are " +
                    std::to_string(model.vocabularySize()));
    }
    // Strict ascent proves at once that the words are sorted and that none repeats, so input in
    // order skips the sort. Otherwise sorting brings equal words together, and comparing
    // neighbours finds any duplicate.
    if (!model.wordsStrictlyAscending()) {
        model.sortWords();
        for (std::size_t i = 1; i < model.vocabularySize(); ++i) {
            if (model.wordAt(i) == model.wordAt(i - 1)) {
                reader.fail("word \"" + std::string(model.wordAt(i)) + "\" appears twice");
            }
        }
    }
    model.prepare();
    return model;
}

std::string LanguageModel::serialize() const
{
    std::string out(header);
    out += "\nletters";
    for (std::uint64_t count : letters_) {
        out += ' ' + std::to_string(count);
    }

    // Symbols in byte order: the boundary '_' sorts before the letters.
    std::array<std::size_t, symbols> order{};
    order[0] = boundary;
    std::iota(order.begin() + 1, order.end(), std::size_t{0});
    // Gathered aside, because the line that opens the section states how many trigrams follow. The
    // word lines below are gathered in `body` for the same reason.
    std::string grams;
    std::size_t ngrams = 0;
    for (std::size_t a : order) {
        for (std::size_t b : order) {
            for (std::size_t c : order) {
                const std::uint64_t count = trigrams_[trigramIndex(a, b, c)];
                if (count == 0) {
                    continue;
                }
                ++ngrams;
                for (std::size_t symbol : {a, b, c}) {
                    grams += symbolChar(symbol);
                }
                grams += ' ' + std::to_string(count) + '\n';
            }
        }
    }
    out += "\nngrams " + std::to_string(ngrams) + '\n' + grams;

    // The words in byte order, as they are kept, so that deserialize need
    // not sort them; a run of words with the same count shares a line.
    std::string body;
    std::size_t lines = 0;
    std::string line;
    for (std::size_t i = 0; i < vocabularySize(); ++i) {
        // A line starts anew when the count changes or the next word would take it past the limit.
        // The test for i == 0 comes first, as there is no earlier count to compare with. A word
        // too long for the limit still gets a line, with its count in front.
        if (i == 0 || wordCounts_[i] != wordCounts_[i - 1] ||
            line.size() + 1 + wordAt(i).size() > lineLimit) {
            if (i != 0) {
                body += line + '\n';
                ++lines;
            }
            line = std::to_string(wordCounts_[i]);
        }
        line += ' ';
        line += wordAt(i);
    }
    // The loop writes a line out only when the next one begins, so the last is still pending here.
    if (vocabularySize() != 0) {
        body += line + '\n';
        ++lines;
    }
    out += "words " + std::to_string(vocabularySize()) + " lines " + std::to_string(lines) + '\n' +
           body;
    return out;
}

std::array<double, 26> LanguageModel::letterFrequencies() const
{
    const auto total =
        static_cast<double>(std::accumulate(letters_.begin(), letters_.end(), std::uint64_t{0}));
    std::array<double, 26> frequencies{};
    for (std::size_t i = 0; i < frequencies.size(); ++i) {
        frequencies[i] = static_cast<double>(letters_[i]) / total;
    }
    return frequencies;
}

// Derives all that scoring needs from the raw counts, and has to be run again if they change. The
// words must be in their final order, since both cumulative_ and the hash table refer to them by
// index. cumulative_[i] is the total count of the words before i: counts 3, 1, 2 give 0, 3, 4, 6,
// so the last two words together have 6 - 3 = 3.
void LanguageModel::prepare()
{
    cumulative_.assign(vocabularySize() + 1, 0.0);
    for (std::size_t i = 0; i < vocabularySize(); ++i) {
        cumulative_[i + 1] = cumulative_[i] + static_cast<double>(wordCounts_[i]);
    }
    totalWords_ = cumulative_.back();
    const auto types = static_cast<double>(vocabularySize());
    // The share of probability set aside for words not in the list: 3 distinct words seen 6 times
    // in all give 3 / (6 + 3) = 1/3. Without words it is 1, which avoids 0 / 0.
    unknownWeight_ = vocabularySize() == 0 ? 1.0 : types / (totalWords_ + types);
    buildWordTable();
    buildTrigramTable();
}

// Appends without checking order or duplicates; the callers bring the words sorted. The start
// pushed is that of the next word, so wordStarts_ stays one entry longer than wordCounts_.
void LanguageModel::addWord(std::string_view word, std::uint64_t count)
{
    wordText_.append(word).push_back(' ');
    wordStarts_.push_back(wordText_.size());
    wordCounts_.push_back(count);
}

// The end of a word is the next start less one for the space: with the text "an at " and the
// starts 0, 3, 6, word 1 is the 6 - 3 - 1 = 2 bytes from 3 on, "at". The view points into
// wordText_ and is void once that changes.
std::string_view LanguageModel::wordAt(std::size_t index) const
{
    return std::string_view(wordText_).substr(wordStarts_[index],
                                              wordStarts_[index + 1] - wordStarts_[index] - 1);
}

bool LanguageModel::wordsStrictlyAscending() const
{
    for (std::size_t i = 1; i < vocabularySize(); ++i) {
        if (!(wordAt(i - 1) < wordAt(i))) {
            return false;
        }
    }
    return true;
}

// Byte order, so that the words starting with some letters form one range.
void LanguageModel::sortWords()
{
    std::vector<std::size_t> order(vocabularySize());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [this](std::size_t x, std::size_t y) { return wordAt(x) < wordAt(y); });
    // Rebuilt in a second model, because wordAt gives views into the old text, which has to stay
    // as it is until the last word is copied.
    LanguageModel sorted;
    sorted.wordText_.reserve(wordText_.size());
    sorted.wordStarts_.reserve(wordStarts_.size());
    sorted.wordCounts_.reserve(wordCounts_.size());
    for (std::size_t index : order) {
        sorted.addWord(wordAt(index), wordCounts_[index]);
    }
    wordText_ = std::move(sorted.wordText_);
    wordStarts_ = std::move(sorted.wordStarts_);
    wordCounts_ = std::move(sorted.wordCounts_);
}

// The first of the words from `from` on that does not sort before `key`.
std::size_t LanguageModel::firstWordNotBefore(std::size_t from, std::string_view key) const
{
    // Binary search, valid only on sorted words. Throughout, the words skipped so far sort before
    // `key` and those from from + count on do not. If no word qualifies, the result is
    // vocabularySize().
    std::size_t count = vocabularySize() - from;
    while (count > 0) {
        const std::size_t half = count / 2;
        if (wordAt(from + half) < key) {
            from += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return from;
}

void LanguageModel::buildWordTable()
{
    // At most two thirds full, which keeps probe runs short.
    std::size_t capacity = 1;
    // The capacity is a power of two, so that a bit mask can stand in for the remainder: 1000
    // words need at least 1500 slots and get 2048. It always exceeds the number of words, and the
    // empty slots left over are what ends a search for a word that is not there.
    while (2 * capacity < 3 * vocabularySize()) {
        capacity *= 2;
    }
    std::uint64_t mask = 0;
    // Finds the fewest low bits that hold the numbers 1 to vocabularySize(). For 1000 words the
    // mask is 1023, 10 bits, which leaves 22 bits of a slot for the tag.
    while (mask < vocabularySize()) {
        mask = 2 * mask + 1;
    }
    indexMask_ = static_cast<std::uint32_t>(mask);
    table_.assign(capacity, 0);
    // The words are distinct by now, so inserting looks for a free slot and compares nothing.
    for (std::size_t i = 0; i < vocabularySize(); ++i) {
        const std::uint64_t hash = hashWord(wordAt(i));
        auto slot = static_cast<std::size_t>(hash) & (capacity - 1);
        while (table_[slot] != 0) {
            slot = (slot + 1) & (capacity - 1);
        }
        // Stores the index plus one, because 0 marks an empty slot.
        table_[slot] = hashTag(hash) | static_cast<std::uint32_t>(i + 1);
    }
}

void LanguageModel::buildTrigramTable()
{
    using Distribution = std::array<double, symbols>;
    // Witten-Bell interpolation: each context gives way to the shorter one in
    // proportion to how many different symbols it has been seen followed by.
    const auto interpolate = [](const Distribution& seenAfter, const Distribution& lower) {
        double total = 0;
        double kinds = 0;
        for (double count : seenAfter) {
            total += count;
            kinds += count > 0 ? 1.0 : 0.0;
        }
        Distribution out{};
        for (std::size_t c = 0; c < symbols; ++c) {
            // After a context seen 8 times with 2 different followers, a follower seen 4 times
            // with a lower probability of 0.1 gets (4 + 2 * 0.1) / (8 + 2) = 0.42, and an unseen
            // one with the same lower probability gets 0.02. The result sums to 1 whenever `lower`
            // does. A context never seen takes `lower` whole, which also avoids 0 / 0.
            out[c] = total > 0 ? (seenAfter[c] + kinds * lower[c]) / (total + kinds) : lower[c];
        }
        return out;
    };

    // The shorter contexts need no counts of their own: summing the trigram counts over `a` gives
    // the pairs, and over `a` and `b` the single symbols.
    Distribution unigram{};
    std::array<Distribution, symbols> bigram{};
    for (std::size_t a = 0; a < symbols; ++a) {
        for (std::size_t b = 0; b < symbols; ++b) {
            for (std::size_t c = 0; c < symbols; ++c) {
                const auto count = static_cast<double>(trigrams_[trigramIndex(a, b, c)]);
                unigram[c] += count;
                bigram[b][c] += count;
            }
        }
    }
    const double unigramTotal = std::accumulate(unigram.begin(), unigram.end(), 0.0);
    Distribution p1{};
    for (std::size_t c = 0; c < symbols; ++c) {
        // Adding one to each count keeps every p1 above zero. Interpolation passes that on to p2
        // and p3, so every log in the table is finite and no spelling is ruled out.
        p1[c] = (unigram[c] + 1.0) / (unigramTotal + static_cast<double>(symbols));
    }
    std::array<Distribution, symbols> p2{};
    for (std::size_t b = 0; b < symbols; ++b) {
        p2[b] = interpolate(bigram[b], p1);
    }
    trigramLog_.assign(trigramCount, 0.0);
    for (std::size_t a = 0; a < symbols; ++a) {
        for (std::size_t b = 0; b < symbols; ++b) {
            Distribution trigram{};
            for (std::size_t c = 0; c < symbols; ++c) {
                trigram[c] = static_cast<double>(trigrams_[trigramIndex(a, b, c)]);
            }
            // Falls back to the distribution after `b` alone, dropping the older symbol `a`.
            const Distribution p3 = interpolate(trigram, p2[b]);
            for (std::size_t c = 0; c < symbols; ++c) {
                trigramLog_[trigramIndex(a, b, c)] = std::log(p3[c]);
            }
        }
    }
}

// The top bits of a word's hash that fit in a slot above its index.
std::uint32_t LanguageModel::hashTag(std::uint64_t hash) const
{
    // Takes the upper half of the hash, while the slot is chosen from the low bits, so words that
    // collide in a slot can still differ in their tags. Needs indexMask_ to be set, as
    // buildWordTable does before its first insertion.
    return static_cast<std::uint32_t>(hash >> 32U) & ~indexMask_;
}

// Gives the word's index, or vocabularySize() if it is not in the list. The probing must follow
// the same steps as in buildWordTable, or stored words would be missed.
std::size_t LanguageModel::findWord(std::string_view word) const
{
    const std::size_t mask = table_.size() - 1;
    const std::uint64_t hash = hashWord(word);
    const std::uint32_t tag = hashTag(hash);
    for (std::size_t slot = static_cast<std::size_t>(hash) & mask; table_[slot] != 0;
         slot = (slot + 1) & mask) {
        const std::uint32_t entry = table_[slot];
        const std::size_t index = (entry & indexMask_) - 1;
        // Comparing tags first rules out most other words without touching their text; equal tags
        // prove nothing, so the letters are compared as well.
        if ((entry & ~indexMask_) == tag && wordAt(index) == word) {
            return index;
        }
    }
    return vocabularySize();
}

// Sums the log-probability of each symbol given the two before it. For an incomplete word the
// closing boundary is left out, and the sum is then the log of the probability that a word starts
// with these letters, which matches what dictionaryProbability gives for a prefix.
double LanguageModel::spellingLogProbability(std::string_view word, bool complete) const
{
    double sum = 0;
    forEachTrigram(word, complete, [&](std::size_t a, std::size_t b, std::size_t c) {
        sum += trigramLog_[trigramIndex(a, b, c)];
    });
    return sum;
}

double LanguageModel::dictionaryProbability(std::string_view word, bool complete) const
{
    if (complete) {
        const std::size_t index = findWord(word);
        return index == vocabularySize() ? 0.0
                                         : static_cast<double>(wordCounts_[index]) / totalWords_;
    }
    // Every word that starts with these letters: one range of the sorted
    // words, from the prefix itself up to the prefix followed by 'z' + 1.
    const std::size_t from = firstWordNotBefore(0, word);
    std::string past(word);
    // No letter sorts as high as this byte, so the key lies after every word with the prefix and
    // before any later one: for "the" it falls after "they" and before "thin".
    past += static_cast<char>('z' + 1);
    const std::size_t to = firstWordNotBefore(from, past);
    // The difference of two running totals is the count of the whole range, without a walk over
    // its words. If "the", "then" and "they" are the range, with counts 5, 2 and 1, it is 8.
    return (cumulative_[to] - cumulative_[from]) / totalWords_;
}

double LanguageModel::wordLogProbability(std::string_view word, bool complete) const
{
    // The spelling model turns each letter into an index by subtracting 'a', so any other byte
    // would reach outside the trigram table.
    if (!std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
        throw std::invalid_argument("a word is lower-case letters a..z");
    }
    const double known = dictionaryProbability(word, complete);
    const double spelled = std::log(unknownWeight_) + spellingLogProbability(word, complete);
    // A word that is not in the list rests on its spelling alone. A known one gets both shares
    // added, (1 - w) * known + w * spelled with w = unknownWeight_, worked out in logs because the
    // spelling of a long word can be too small for a double.
    if (known == 0) {
        return spelled;
    }
    return logAdd(std::log((1.0 - unknownWeight_) * known), spelled);
}

double LanguageModel::score(std::string_view text) const
{
    // A text that ends on a letter has its last word scored as a beginning: "cat" in "the cat"
    // stands for any word starting so, while in "the cat." it is the whole word. Text without
    // letters leaves the sum at 0.
    double sum = 0;
    forEachWord(text, [&](const std::string& word, bool complete) {
        sum += wordLogProbability(word, complete);
    });
    return sum;
}

std::array<double, 26> LanguageModel::shiftScores(std::string_view text) const
{
    // Each distinct word is scored once per shift, however often it occurs.
    struct Word {
        std::string letters;
        bool complete;
        double occurrences;
    };
    std::vector<Word> distinct;
    std::unordered_map<std::string, std::size_t> seen;
    forEachWord(text, [&](const std::string& word, bool complete) {
        // Kept apart from a whole word with the same letters, since the two are scored
        // differently. There is at most one, the last.
        if (!complete) {
            distinct.push_back({word, false, 1.0});
            return;
        }
        // Maps a word to its position in `distinct`, not to its address, as the vector may move
        // its elements when it grows. A fresh word enters with 0 occurrences, so the increment
        // below serves first and later sightings alike.
        const auto [place, fresh] = seen.try_emplace(word, distinct.size());
        if (fresh) {
            distinct.push_back({word, true, 0.0});
        }
        distinct[place->second].occurrences += 1.0;
    });

    std::array<double, 26> scores{};
    std::string deciphered;
    for (int shift = 0; shift < alphabetSize; ++shift) {
        double sum = 0;
        for (const Word& word : distinct) {
            deciphered = word.letters;
            for (char& letter : deciphered) {
                // Adding 26 first keeps the left side of % from going negative, which would give a
                // negative remainder. With shift 3, 'b' becomes (1 + 26 - 3) % 26 = 24, which is
                // 'y'.
                letter = letterChar((letter - 'a' + alphabetSize - shift) % alphabetSize);
            }
            sum += word.occurrences * wordLogProbability(deciphered, word.complete);
        }
        scores[static_cast<std::size_t>(shift)] = sum;
    }
    return scores;
}

std::vector<Candidate> rankShifts(std::string_view text, const LanguageModel& model)
{
    const std::array<double, 26> scores = model.shiftScores(text);
    // Scores are measured from the best one before exp, since those of a long text are so low that
    // each would round to 0. The best gets weight 1, so `total` is never zero. Scores of -1000 and
    // -1002, with the rest far behind, give weights 1 and 0.135, and so probabilities of about
    // 0.88 and 0.12.
    const double best = *std::max_element(scores.begin(), scores.end());
    double total = 0;
    std::vector<Candidate> candidates;
    candidates.reserve(scores.size());
    for (int shift = 0; shift < alphabetSize; ++shift) {
        const double score = scores[static_cast<std::size_t>(shift)];
        candidates.push_back({shift, score, std::exp(score - best)});
        total += candidates.back().probability;
    }
    for (Candidate& candidate : candidates) {
        candidate.probability /= total;
    }
    // A stable sort leaves equal probabilities in shift order, so a text without letters yields 0
    // to 25, each with 1/26.
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const Candidate& x, const Candidate& y) { return x.probability > y.probability; });
    return candidates;
}

std::array<std::uint64_t, 26> letterCounts(std::string_view text)
{
    std::array<std::uint64_t, 26> counts{};
    for (char byte : text) {
        const int letter = letterIndex(byte);
        if (letter >= 0) {
            ++counts[static_cast<std::size_t>(letter)];
        }
    }
    return counts;
}

std::array<double, 26> chiSquaredStatistics(std::string_view text,
                                            const std::array<double, 26>& expected)
{
    const std::array<std::uint64_t, 26> counts = letterCounts(text);
    const auto letters =
        static_cast<double>(std::accumulate(counts.begin(), counts.end(), std::uint64_t{0}));
    std::array<double, 26> statistics{};
    for (std::size_t shift = 0; shift < statistics.size(); ++shift) {
        double statistic = 0;
        for (std::size_t plain = 0; plain < expected.size(); ++plain) {
            // The text is counted once and the counts are read rotated, in place of deciphering it
            // 26 times: with shift 3, plain 'y' (24) was written as (24 + 3) % 26 = 1, 'b'.
            const auto observed = static_cast<double>(counts[(plain + shift) % counts.size()]);
            const double wanted = letters * expected[plain];
            // With 200 letters and an expected share of 0.1, 20 are wanted, and 26 observed add 6
            // * 6 / 20 = 1.8. A letter neither wanted nor seen adds nothing, so a text without
            // letters scores 0 for each shift. Once the statistic is infinite, the finite terms
            // that follow leave it so.
            if (wanted > 0) {
                statistic += (observed - wanted) * (observed - wanted) / wanted;
            } else if (observed > 0) {
                statistic = std::numeric_limits<double>::infinity();
            }
        }
        statistics[shift] = statistic;
    }
    return statistics;
}

} // namespace caesar::analysis
