/*
 * Lays out a model's tables as one run of bytes and reads them back in the same fixed order, so
 * writer and reader must change together, and the number in the magic with them. Reading has two
 * depths. The shallow one checks the magic, each table's shape and how the sizes agree, then hands
 * out views into the caller's bytes. The deep one starts from those views, copies the letter and
 * trigram counts, and decodes the words one by one with each bound, spelling and count checked.
 * Malformed bytes throw std::invalid_argument in both.
 */
#include "prepared_model.h"

#include "letters.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace caesar::analysis::detail {
namespace {

// Then the number of words and the words a block holds as numbers of 8
// bytes each, and the tables in the order below, each as its size and its
// width (8 bytes each), its numbers, and zeros up to a multiple of 8 bytes
// that are at least the view's padding.
constexpr std::string_view magic = "caesar-prepared-model 3\n";

// Shifts the lowest byte out first, so the result does not depend on the byte order of the
// machine: 300 becomes 2C 01 and six zeros.
void appendNumber(std::string& out, std::uint64_t number)
{
    for (std::size_t byte = 0; byte < sizeof number; ++byte) {
        out.push_back(static_cast<char>((number >> (8 * byte)) & 0xFFU));
    }
}

void appendTable(std::string& out, std::size_t size, std::size_t width, std::string_view bytes)
{
    appendNumber(out, size);
    appendNumber(out, width);
    out.append(bytes);
    out.append(unsignedViewPadding, '\0');
    // Rounds up the length of the whole output, while PreparedReader::table rounds up from the
    // start of the table. The two agree because the magic is 24 bytes and every part after it ends
    // on a multiple of 8; a magic of another length must keep to that.
    out.append((8 - out.size() % 8) % 8, '\0');
}

void appendTable(std::string& out, const UnsignedView& view)
{
    appendTable(out, view.size(), view.width(), view.bytes());
}

// The width is chosen by bytesOf from the numbers. The resize leaves just size times width bytes,
// as the overload called here adds the padding itself.
void appendTable(std::string& out, const std::vector<std::uint64_t>& numbers)
{
    std::size_t width = 0;
    std::string bytes = UnsignedView::bytesOf(numbers, width);
    bytes.resize(numbers.size() * width);
    appendTable(out, numbers.size(), width, bytes);
}

// A cursor over the bytes: rest_ is what is still unread, and each call takes its part off the
// front. Calls must therefore follow the order in which writePreparedModel appends.
class PreparedReader {
public:
    explicit PreparedReader(std::string_view bytes) : rest_(bytes)
    {
        if (rest_.substr(0, magic.size()) != magic) {
            fail("it does not start as one");
        }
        rest_.remove_prefix(magic.size());
    }

    std::uint64_t number()
    {
        if (rest_.size() < sizeof(std::uint64_t)) {
            fail("it ends early");
        }
        const std::uint64_t value = loadLittleEndian64(rest_.data());
        rest_.remove_prefix(sizeof value);
        return value;
    }

    // The next table, which must hold `size` numbers if `size` is given.
    UnsignedView table(std::size_t size = 0)
    {
        const std::uint64_t count = number();
        const std::uint64_t width = number();
        // A size of 0 means that the caller takes whatever count is stored, so a caller that
        // expects a computed size of 0 gets no check here.
        if (width < 1 || width > sizeof(std::uint64_t) || (size != 0 && count != size)) {
            fail("a table has the wrong shape");
        }
        // Divides instead of multiplying, since count times width could wrap around for a huge
        // count and then seem to fit. The padding must be there too, beyond the numbers
        // themselves.
        if (rest_.size() < unsignedViewPadding ||
            count > (rest_.size() - unsignedViewPadding) / width) {
            fail("a table runs past the end");
        }
        const auto length = static_cast<std::size_t>(count * width);
        const UnsignedView view(rest_.data(), static_cast<std::size_t>(count),
                                static_cast<std::size_t>(width));
        const std::size_t padded = length + unsignedViewPadding;
        rest_.remove_prefix(std::min(rest_.size(), padded + (8 - padded % 8) % 8));
        return view;
    }

    [[noreturn]] static void fail(const std::string& what)
    {
        throw std::invalid_argument("malformed prepared model: " + what);
    }

private:
    std::string_view rest_;
};

} // namespace

std::string writePreparedModel(const PreparedModel& model)
{
    const WordTableViews& words = model.words;
    std::string out(magic);
    appendNumber(out, words.wordCount);
    appendNumber(out, wordBlockSize);
    appendTable(out, std::vector<std::uint64_t>(model.letters.begin(), model.letters.end()));
    appendTable(out, model.spelling.counts);
    // Doubles go in as their raw 8 bytes under the width of a double, and so pass through the same
    // table layout as the integers.
    appendTable(out, trigramCount, sizeof(double), model.spelling.logProbabilities.bytes());
    appendTable(out, symbolCount * symbolCount, sizeof(double),
                model.spelling.bigramProbabilities.bytes());
    appendTable(out, words.headers.size(), 1, words.headers);
    appendTable(out, words.counts.size(), 1, words.counts);
    appendTable(out, words.suffixes.size(), 1, words.suffixes);
    appendTable(out, words.blockStarts);
    appendTable(out, words.blockCumulative);
    appendTable(out, words.firstLetterRanges);
    appendTable(out, words.firstTwoLetterRanges);
    appendTable(out, words.firstLetterCounts);
    appendTable(out, words.firstTwoLetterCounts);
    appendTable(out, model.otherLetters);
    return out;
}

PreparedModel readPreparedModel(std::string_view bytes)
{
    PreparedReader reader(bytes);
    PreparedModel model;
    const std::uint64_t wordCount = reader.number();
    // The block size is stored because every position in the word tables is worked out from it;
    // tables cut into other blocks would be misread.
    if (reader.number() != wordBlockSize) {
        PreparedReader::fail("its blocks of words are not of this program's size");
    }
    const UnsignedView letters = reader.table(model.letters.size());
    for (std::size_t i = 0; i < model.letters.size(); ++i) {
        model.letters[i] = letters[i];
    }
    model.spelling.counts = reader.table(trigramCount);
    const UnsignedView logProbabilities = reader.table(trigramCount);
    const UnsignedView bigramProbabilities = reader.table(symbolCount * symbolCount);
    // A DoubleView is given no width, so this must be known before the views are made.
    if (logProbabilities.width() != sizeof(double) ||
        bigramProbabilities.width() != sizeof(double)) {
        PreparedReader::fail("a table of doubles has the wrong shape");
    }
    model.spelling.logProbabilities = DoubleView(logProbabilities.bytes().data(), trigramCount);
    model.spelling.bigramProbabilities =
        DoubleView(bigramProbabilities.bytes().data(), symbolCount * symbolCount);
    const UnsignedView headers = reader.table(wordCount);
    const UnsignedView counts = reader.table(wordCount);
    // The length of the suffixes is not known beforehand; it is compared with the last block start
    // below.
    const UnsignedView suffixes = reader.table();
    WordTableViews& words = model.words;
    words.headers = headers.bytes();
    words.counts = counts.bytes();
    words.suffixes = suffixes.bytes();
    words.blockStarts = reader.table();
    words.blockCumulative = reader.table(words.blockStarts.size());
    // A pair of numbers for each letter a..z, and for each two.
    constexpr std::size_t alphabet = 26;
    words.firstLetterRanges = reader.table(2 * alphabet);
    words.firstTwoLetterRanges = reader.table(2 * alphabet * alphabet);
    words.firstLetterCounts = reader.table(alphabet);
    words.firstTwoLetterCounts = reader.table(alphabet * alphabet);
    const UnsignedView otherLetters = reader.table(otherLetterCountsSize);
    model.otherLetters.resize(otherLetters.size());
    for (std::size_t i = 0; i < otherLetters.size(); ++i) {
        model.otherLetters[i] = otherLetters[i];
    }
    // blockStarts has one entry more than there are blocks, the last being the end of the
    // suffixes. If it is empty this wraps around, but the test for fewer than 2 entries below
    // comes before any use of it.
    const std::size_t blocks = words.blockStarts.size() - 1;
    // Only the last block may be partly filled: with blocks of B words, three blocks hold from 2B
    // + 1 to 3B words.
    if (headers.width() != 1 || counts.width() != 1 || suffixes.width() != 1 || wordCount == 0 ||
        words.blockStarts.size() < 2 || wordCount > blocks * wordBlockSize ||
        wordCount <= (blocks - 1) * wordBlockSize ||
        words.blockStarts[blocks] != words.suffixes.size()) {
        PreparedReader::fail("its tables do not fit together");
    }
    words.wordCount = static_cast<std::size_t>(wordCount);
    return model;
}

// Slot 0 is U+00C0, so U+00E9 is counted in slot 0x29; the last slot takes the ASCII letters.
std::vector<std::uint64_t> otherLetterCounts(const WordTable& words)
{
    std::vector<std::uint64_t> counts(otherLetterCountsSize);
    constexpr std::uint64_t most = std::uint64_t{1} << 62U;
    // Both terms are at most 2^62, so their sum is at most 2^63 and cannot wrap before it is cut
    // back.
    const auto add = [most](std::uint64_t& to, std::uint64_t count) {
        to = std::min(most, to + std::min(most, count));
    };
    words.forEachWord([&](std::string_view word, std::uint64_t count) {
        forEachLetter(word, [&](Letter letter, std::size_t) {
            add(letter.codePoint < 0x80 ? counts.back() : counts[letter.codePoint - 0xC0], count);
            return true;
        });
    });
    return counts;
}

// Looks at the magic alone; bytes that pass may still be refused by readPreparedModel.
bool isPreparedModel(std::string_view bytes)
{
    return bytes.substr(0, magic.size()) == magic;
}

namespace {

// The words of a prepared table, each read with its bounds checked.
class CheckedWords {
public:
    explicit CheckedWords(const WordTableViews& views) : views_(views) {}

    WordList read()
    {
        WordList words;
        std::string word;
        std::uint64_t total = 0;
        for (std::size_t i = 0; i < views_.wordCount; ++i) {
            if (i % wordBlockSize == 0 && views_.blockStarts[i / wordBlockSize] != at_) {
                fail("a block does not start where the one before ends");
            }
            std::uint64_t shared = 0;
            std::uint64_t suffix = 0;
            std::uint64_t count = 0;
            const auto header = static_cast<unsigned char>(views_.headers[i]);
            // A header holds two lengths of 4 bits: 0x35 keeps 3 bytes of the word before and adds
            // 5. 0xFF is the escape: the lengths and the count then stand as numbers in the
            // suffixes, just before the word's own bytes.
            if (header == 0xFFU) {
                shared = leb128();
                suffix = leb128();
                count = leb128();
                if (static_cast<unsigned char>(views_.counts[i]) != 0xFFU) {
                    fail("a word's count is in two places");
                }
            } else {
                shared = header >> 4U;
                suffix = header & 0x0FU;
                count = static_cast<unsigned char>(views_.counts[i]);
            }
            // The first word of a block may share nothing, so that a block can be read without the
            // one before. at_ never passes the end of the suffixes, so the subtraction cannot
            // wrap.
            if (shared > word.size() || (i % wordBlockSize == 0 && shared != 0) ||
                suffix > views_.suffixes.size() - at_) {
                fail("a word is not where its header says");
            }
            // Kept because the word is rebuilt in place: "cat" with 2 shared bytes and the suffix
            // "r" becomes "car", which sorts before "cat" and is refused.
            const std::string previous = word;
            word.resize(static_cast<std::size_t>(shared));
            word.append(views_.suffixes.substr(at_, static_cast<std::size_t>(suffix)));
            at_ += static_cast<std::size_t>(suffix);
            if (i != 0 && !(previous < word)) {
                fail("the words are not distinct and in byte order");
            }
            if (word.empty() || !isWordSpelling(word)) {
                fail("a word is not lower-case letters in UTF-8, apostrophes between them");
            }
            // Both at most 2^53, so the sum cannot wrap.
            if (count > countLimit || (total += count) > wordTotalLimit) {
                fail("a count is too large");
            }
            words.add(word, count);
        }
        if (at_ != views_.suffixes.size()) {
            fail("its words end early");
        }
        return words;
    }

private:
    // Seven bits a byte, lowest first, the top bit set while more follow: AC 02 is 0x2C + (2 << 7)
    // = 300. At most ten bytes are read.
    std::uint64_t leb128()
    {
        std::uint64_t value = 0;
        for (unsigned shift = 0; at_ < views_.suffixes.size() && shift < 64; shift += 7) {
            const auto byte = static_cast<unsigned char>(views_.suffixes[at_++]);
            value |= std::uint64_t{byte & 0x7FU} << shift;
            if ((byte & 0x80U) == 0) {
                return value;
            }
        }
        fail("a number runs past its end");
    }

    [[noreturn]] static void fail(const std::string& what)
    {
        throw std::invalid_argument("malformed prepared model: " + what);
    }

    // A reference, so the views must outlive this reader.
    const WordTableViews& views_;
    std::size_t at_ = 0;
};

} // namespace

ModelCounts preparedModelCounts(std::string_view bytes)
{
    const PreparedModel prepared = readPreparedModel(bytes);
    ModelCounts counts;
    counts.letters = prepared.letters;
    for (std::size_t i = 0; i < trigramCount; ++i) {
        counts.trigrams[i] = prepared.spelling.counts[i];
    }
    const auto tooLarge = [](std::uint64_t count) { return count > countLimit; };
    if (std::any_of(counts.letters.begin(), counts.letters.end(), tooLarge) ||
        std::any_of(counts.trigrams.begin(), counts.trigrams.end(), tooLarge)) {
        PreparedReader::fail("a count is too large");
    }
    // Comes after the limit check, which keeps the sum of 26 counts below 2^45, so a total of 0
    // really means that every count is 0.
    if (std::accumulate(counts.letters.begin(), counts.letters.end(), std::uint64_t{0}) == 0) {
        PreparedReader::fail("no letter has a count");
    }
    counts.words = CheckedWords(prepared.words).read();
    return counts;
}

} // namespace caesar::analysis::detail
