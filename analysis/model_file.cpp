/*
 * Turns a language model's counts of letters, trigrams and words into text and back. Reading goes
 * through the sections in a fixed order with one ModelReader, which holds the bytes not yet read
 * and the line number, so each step starts where the one before it stopped. The first fault throws
 * std::invalid_argument, and no half-read counts reach the caller. Writing puts out the same
 * sections in the same order, with neighbouring words of equal count sharing lines.
 */
#include "model_file.h"

#include <algorithm>
#include <charconv>
#include <numeric>
#include <stdexcept>

namespace caesar::analysis::detail {
namespace {

// Compared as a whole with the first line, so its numbers are not parsed and a single differing
// byte, such as a carriage return at the end, refuses the file.
constexpr std::string_view header = "caesar-language-model 1 order 3";
constexpr char boundaryChar = '_';
// Word lines are wrapped near this many bytes.
constexpr std::size_t lineLimit = 100;

char symbolChar(std::size_t symbol)
{
    return symbol == boundary ? boundaryChar : static_cast<char>('a' + symbol);
}

// The symbol a character of the file stands for; false for none.
bool readSymbol(char byte, std::size_t& symbol)
{
    if (byte == boundaryChar) {
        symbol = boundary;
        return true;
    }
    // Set before the check: for a byte outside a..z it is no symbol at all, so the caller may use
    // it only when the result is true.
    symbol = static_cast<std::size_t>(byte - 'a');
    return byte >= 'a' && byte <= 'z';
}

// Reads the file line by line and names the line of any fault.
class ModelReader {
public:
    // Keeps a view, not a copy: the bytes must outlive the reader and the lines and fields it
    // hands out.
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
        // Counted only once the line is known to be whole, so a fault found above names the last
        // whole line read, or 0 before the first.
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
        std::string_view current = fields.substr(0, end);
        // Without a space left, end + 1 would wrap to 0 and remove nothing, so the last field
        // takes the whole rest with it.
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
        // from_chars stops at the first byte that is no digit, so the end has to be compared too:
        // "12x" reads as 12 but stops short of the x. A number too large for 64 bits comes back as
        // an error. digits[0] exists because field() refuses an empty field.
        if (error != std::errc() || end != digits.data() + digits.size() || digits[0] == '+') {
            fail("not a count: \"" + std::string(digits) + "\"");
        }
        if (value > countLimit) {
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

void readLetters(ModelReader& reader, std::array<std::uint64_t, 26>& letters)
{
    std::string_view fields = reader.line();
    reader.expectKeyword(fields, "letters");
    for (auto& count : letters) {
        count = reader.number(fields);
    }
    reader.expectEnd(fields);
    // Frequencies are counts divided by this sum, so it must not be 0.
    if (std::accumulate(letters.begin(), letters.end(), std::uint64_t{0}) == 0) {
        reader.fail("no letter has a count");
    }
}

void readTrigrams(ModelReader& reader, TrigramCounts& trigrams)
{
    std::string_view fields = reader.line();
    reader.expectKeyword(fields, "ngrams");
    const std::uint64_t ngrams = reader.number(fields);
    reader.expectEnd(fields);
    // Reads exactly as many lines as promised. One too many takes the words line for a trigram and
    // fails on its length; one too few leaves a trigram where "words" is expected.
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
        std::uint64_t& count = trigrams[trigramIndex(symbol[0], symbol[1], symbol[2])];
        // The table itself remembers what has been read, so it must come in all zeros. This works
        // only because a count of 0 is refused below; otherwise the same trigram could pass twice.
        if (count != 0) {
            reader.fail("trigram \"" + std::string(gram) + "\" appears twice");
        }
        count = reader.number(fields);
        reader.expectEnd(fields);
        if (count == 0) {
            reader.fail("a trigram's count is positive");
        }
    }
}

void readWords(ModelReader& reader, std::size_t fileSize, WordList& words)
{
    std::string_view fields = reader.line();
    reader.expectKeyword(fields, "words");
    const std::uint64_t promised = reader.number(fields);
    reader.expectKeyword(fields, "lines");
    const std::uint64_t lines = reader.number(fields);
    reader.expectEnd(fields);
    if (promised == 0) {
        // Scoring divides by the words' total count.
        reader.fail("a model has at least one word");
    }
    // Each word takes two bytes at least, which bounds what a false count
    // can make this reserve.
    const auto expected = static_cast<std::size_t>(std::min<std::uint64_t>(promised, fileSize / 2));
    // One more start than words, since each word also adds the start of the next.
    words.starts.reserve(expected + 1);
    words.counts.reserve(expected);
    // The list's text cannot outgrow the file: each line gives up its count, and the newline's
    // place goes to the closing space.
    words.text.reserve(fileSize);
    std::uint64_t total = 0;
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
        // which is how the list keeps them; one pass checks them.
        const std::size_t base = words.text.size();
        words.text.append(fields).push_back(' ');
        std::size_t start = 0;
        // Runs one past the last byte so that the end of the line closes a word as a space does. A
        // doubled space, or one at the end of the line, leaves k equal to start and is refused.
        for (std::size_t k = 0; k <= fields.size(); ++k) {
            if (k == fields.size() || fields[k] == ' ') {
                if (k == start) {
                    reader.fail("a field is missing or empty");
                }
                const std::string_view word = fields.substr(start, k - start);
                if (!isWordSpelling(word)) {
                    reader.fail(
                        "a word is lower-case letters in UTF-8, apostrophes between them: \"" +
                        std::string(word) + "\"");
                }
                // Both at most 2^53, so the sum cannot wrap.
                total += count;
                if (total > wordTotalLimit) {
                    reader.fail("the words' counts add up to more than 2^53");
                }
                // Where the next word will start, past this one's space. If the first line is "7
                // der die", base is 0 and the starts added are 4 and 8.
                words.starts.push_back(base + k + 1);
                words.counts.push_back(count);
                start = k + 1;
            }
        }
    }
    if (!reader.atEnd()) {
        reader.fail("text after the last line of words");
    }
    if (words.size() != promised) {
        reader.fail("the words line promises " + std::to_string(promised) + " words, there are " +
                    std::to_string(words.size()));
    }
    // A strictly ascending list can hold no word twice, so only other lists are sorted and
    // searched. Sorting brings equal words side by side, which is why comparing neighbours is
    // enough.
    if (!words.strictlyAscending()) {
        words = sortedByBytes(words);
        for (std::size_t i = 1; i < words.size(); ++i) {
            if (words.word(i) == words.word(i - 1)) {
                reader.fail("word \"" + std::string(words.word(i)) + "\" appears twice");
            }
        }
    }
}

} // namespace

// What it returns has at least one letter counted and at least one word, as ModelParts needs, with
// the words strictly ascending by bytes.
ModelCounts readModelFile(std::string_view bytes)
{
    ModelCounts counts;
    ModelReader reader(bytes);
    if (reader.line() != header) {
        reader.fail("not a language model of this version (expected \"" + std::string(header) +
                    "\")");
    }
    readLetters(reader, counts.letters);
    readTrigrams(reader, counts.trigrams);
    readWords(reader, bytes.size(), counts.words);
    return counts;
}

std::string writeModelFile(const std::array<std::uint64_t, 26>& letters,
                           const TrigramCounts& trigrams, const WordList& words)
{
    std::string out(header);
    out += "\nletters";
    for (std::uint64_t count : letters) {
        out += ' ' + std::to_string(count);
    }

    // Symbols in byte order: the boundary '_' sorts before the letters.
    std::array<std::size_t, symbolCount> order{};
    order[0] = boundary;
    std::iota(order.begin() + 1, order.end(), std::size_t{0});
    // Gathered apart because the line before the trigrams gives their number, known only after the
    // loops. Zero counts are left out, as the reader refuses them.
    std::string grams;
    std::size_t ngrams = 0;
    for (std::size_t a : order) {
        for (std::size_t b : order) {
            for (std::size_t c : order) {
                const std::uint64_t count = trigrams[trigramIndex(a, b, c)];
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

    std::string body;
    std::size_t lines = 0;
    std::string line;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // A line holds words of one count only. At 94 bytes it still takes a word of 5, making 100
        // with the space, but not one of 6. A word too long for the limit still goes in whole, on
        // a line of its own. Testing i == 0 first keeps counts[i - 1] within the list.
        if (i == 0 || words.counts[i] != words.counts[i - 1] ||
            line.size() + 1 + words.word(i).size() > lineLimit) {
            if (i != 0) {
                body += line + '\n';
                ++lines;
            }
            line = std::to_string(words.counts[i]);
        }
        line += ' ';
        line += words.word(i);
    }
    // The loop puts a line out only when the next one begins, so the last is still waiting here.
    if (words.size() != 0) {
        body += line + '\n';
        ++lines;
    }
    out +=
        "words " + std::to_string(words.size()) + " lines " + std::to_string(lines) + '\n' + body;
    return out;
}

} // namespace caesar::analysis::detail
