#include "prepared_model.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace caesar::analysis::detail {
namespace {

// Then the number of words and the words a block holds as numbers of 8
// bytes each, and the tables in the order below, each as its size and its
// width (8 bytes each), its numbers, and zeros up to a multiple of 8 bytes
// that are at least the view's padding.
constexpr std::string_view magic = "caesar-prepared-model 2\n";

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
    out.append((8 - out.size() % 8) % 8, '\0');
}

void appendTable(std::string& out, const UnsignedView& view)
{
    appendTable(out, view.size(), view.width(), view.bytes());
}

void appendTable(std::string& out, const std::vector<std::uint64_t>& numbers)
{
    std::size_t width = 0;
    std::string bytes = UnsignedView::bytesOf(numbers, width);
    bytes.resize(numbers.size() * width);
    appendTable(out, numbers.size(), width, bytes);
}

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
        if (width < 1 || width > sizeof(std::uint64_t) || (size != 0 && count != size)) {
            fail("a table has the wrong shape");
        }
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
    return out;
}

PreparedModel readPreparedModel(std::string_view bytes)
{
    PreparedReader reader(bytes);
    PreparedModel model;
    const std::uint64_t wordCount = reader.number();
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
    if (logProbabilities.width() != sizeof(double) ||
        bigramProbabilities.width() != sizeof(double)) {
        PreparedReader::fail("a table of doubles has the wrong shape");
    }
    model.spelling.logProbabilities = DoubleView(logProbabilities.bytes().data(), trigramCount);
    model.spelling.bigramProbabilities =
        DoubleView(bigramProbabilities.bytes().data(), symbolCount * symbolCount);
    const UnsignedView headers = reader.table(wordCount);
    const UnsignedView counts = reader.table(wordCount);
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
    const std::size_t blocks = words.blockStarts.size() - 1;
    if (headers.width() != 1 || counts.width() != 1 || suffixes.width() != 1 || wordCount == 0 ||
        words.blockStarts.size() < 2 || wordCount > blocks * wordBlockSize ||
        wordCount <= (blocks - 1) * wordBlockSize ||
        words.blockStarts[blocks] != words.suffixes.size()) {
        PreparedReader::fail("its tables do not fit together");
    }
    words.wordCount = static_cast<std::size_t>(wordCount);
    return model;
}

} // namespace caesar::analysis::detail
