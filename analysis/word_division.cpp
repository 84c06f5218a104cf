#include "word_division.h"

#include "letters.h"
#include "scoring.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace caesar::analysis::detail {

double anyDivisionLogProbability(const ModelParts& model, std::string_view letters,
                                 bool lastComplete)
{
    // Forward over the places between letters: reach[j] is the probability
    // of letters 0..j-1 as whole words, summed over every division. Each
    // word's spelling grows by one trigram a letter, and its dictionary
    // range narrows by one letter, so each start's words of every length
    // cost one pass. The sums are kept as plain probabilities, times
    // exp(-logScale), rescaled before they could underflow: a logarithm for
    // each of the n * 24 words would cost most of the ranking.
    const std::size_t n = letters.size();
    const WordTable& words = model.words;
    const double total = words.countBefore(words.size());
    const double knownWeight = (1 - model.unknownWeight) / total;
    std::vector<double> reach(n + 1, 0.0);
    reach[0] = 1;
    double logScale = 0;
    for (std::size_t start = 0; start < n; ++start) {
        const std::size_t last = std::min(n, start + longestDividedWord);
        const double largest =
            *std::max_element(reach.begin() + static_cast<std::ptrdiff_t>(start),
                              reach.begin() + static_cast<std::ptrdiff_t>(last) + 1);
        if (largest == 0) {
            continue;
        }
        if (largest < 1e-100) {
            for (std::size_t k = start; k <= last; ++k) {
                reach[k] /= largest;
            }
            logScale += std::log(largest);
        }
        if (reach[start] == 0) {
            continue;
        }
        std::size_t a = boundary;
        std::size_t b = boundary;
        double spelledStart = model.unknownWeight;
        // The words that start with the letters so far; empty once no word
        // does, after which only spelling counts.
        std::pair<std::size_t, std::size_t> range{0, words.size()};
        WordTable::Narrowed narrowed;
        for (std::size_t end = start + 1; end <= last; ++end) {
            const char letter = letters[end - 1];
            const std::size_t c = spellingSymbol(letter);
            if (c != noSymbol) {
                spelledStart *= model.spelling.probability(a, b, c);
                a = b;
                b = c;
            }
            const std::size_t length = end - start;
            if (range.first != range.second) {
                narrowed = words.narrowed(range, length - 1, letter);
                range = narrowed.range;
            } else if (length > longestUnknownDividedWord) {
                break;
            }
            if (end < n && isContinuationByte(letters[end])) {
                continue; // no word ends inside a letter
            }
            double word = 0;
            if (end < n || lastComplete) {
                word = spelledStart * model.spelling.probability(a, b, boundary);
                // These letters may be a word of the table themselves.
                if (range.first != range.second && narrowed.prefixCount != 0) {
                    word += knownWeight * static_cast<double>(narrowed.prefixCount);
                }
            } else {
                word = spelledStart + knownWeight * (words.countBefore(range.second) -
                                                     words.countBefore(range.first));
            }
            reach[end] += reach[start] * word;
        }
    }
    return std::log(reach[n]) + logScale;
}

} // namespace caesar::analysis::detail
