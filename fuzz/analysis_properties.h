// What the analysis library promises of any model and any text, checked by
// its fuzz targets; a broken promise aborts, which libFuzzer reports.
#ifndef CAESAR_FUZZ_ANALYSIS_PROPERTIES_H
#define CAESAR_FUZZ_ANALYSIS_PROPERTIES_H

#include <Caesar.h>
#include <caesar/analysis.h>
#include <model_internals.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace caesar::analysis::fuzz {

inline void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "property violated: %s\n", what);
        std::abort();
    }
}

// Equal within rounding, relative to the larger.
inline bool close(double x, double y)
{
    return std::abs(x - y) <= 1e-9 * std::max({1.0, std::abs(x), std::abs(y)});
}

// The model reads back from its bytes as the same model.
inline void requireRoundTrip(const LanguageModel& model)
{
    const std::string bytes = serialize(model);
    require(serialize(LanguageModel::deserialize(bytes)) == bytes,
            "serialize then deserialize gives the same bytes");
}

// A ranking of the text under the model: every shift once, best first, the
// first score that of the deciphered text and none above it (a shift that
// cannot matter is read only as far as it needs), probabilities that sum to
// 1.
inline void requireSoundRanking(std::string_view text, const LanguageModel& model)
{
    const std::vector<Candidate> ranking = rankShifts(text, model);
    require(ranking.size() == 26, "26 candidates");
    std::vector<bool> seen(26);
    double sum = 0;
    Caesar cipher;
    for (std::size_t i = 0; i < ranking.size(); ++i) {
        const Candidate& candidate = ranking[i];
        require(candidate.shift >= 0 && candidate.shift < 26 &&
                    !seen[static_cast<std::size_t>(candidate.shift)],
                "each shift once");
        seen[static_cast<std::size_t>(candidate.shift)] = true;
        require(std::isfinite(candidate.score), "a finite log-likelihood");
        require(candidate.probability >= 0 && candidate.probability <= 1,
                "a probability within 0..1");
        require(i == 0 || ranking[i - 1].probability >= candidate.probability, "best first");
        sum += candidate.probability;
        const double exact = model.score(cipher.decode(candidate.shift, std::string(text)));
        require(i != 0 || close(candidate.score, exact),
                "the best candidate's score is that of the text deciphered with its shift");
        require(candidate.score <= exact || close(candidate.score, exact),
                "no score above that of the text deciphered with the shift");
    }
    require(std::abs(sum - 1) <= 1e-9, "the probabilities sum to 1");
}

// Cribs taken from the text itself (its first and last few bytes) leave the
// shift 0 among the candidates, renormalised to sum to 1, each of them
// holding the cribs; a text cut short scores as a sound ranking too; and
// the judgement of no language answers without fault.
inline void requireSoundCribs(std::string_view text, const LanguageModel& model)
{
    const std::vector<Candidate> ranking = rankShifts(text, model, TextEnd::cut);
    require(ranking.size() == 26, "26 candidates of a text cut short");
    const std::vector<std::string> cribs{std::string(text.substr(0, 3)),
                                         std::string(text.substr(text.size() / 2, 2))};
    const std::vector<Candidate> kept = candidatesContaining(ranking, text, cribs);
    double sum = 0;
    bool shiftZero = false;
    for (const Candidate& candidate : kept) {
        for (const std::string& crib : cribs) {
            require(decipheredContains(text, candidate.shift, crib), "a candidate holds the cribs");
        }
        require(std::isfinite(candidate.probability), "a finite probability");
        sum += candidate.probability;
        shiftZero = shiftZero || candidate.shift == 0;
    }
    require(shiftZero, "the text itself holds cribs taken from it");
    require(std::abs(sum - 1) <= 1e-9, "the cribs' candidates sum to 1");
    static_cast<void>(readsAsNoLanguage(text, kept.front()));
}

// Word probabilities are probabilities, and a word's start is at least as
// probable as the word.
inline void requireSoundWords(std::string_view text, const LanguageModel& model)
{
    std::string word;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const char byte = i < text.size() ? text[i] : ' ';
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')) {
            word += static_cast<char>(byte | 0x20);
            continue;
        }
        if (!word.empty()) {
            const double whole = wordLogProbability(model, word, true);
            const double start = wordLogProbability(model, word, false);
            require(std::isfinite(whole) && whole <= 1e-12, "a word's probability is at most 1");
            require(std::isfinite(start) && start <= 1e-12, "a start's probability is at most 1");
            require(start >= whole - 1e-9, "a word's start is at least as probable as the word");
            word.clear();
        }
    }
}

inline void requireSoundFrequencies(const LanguageModel& model)
{
    double sum = 0;
    for (const double frequency : model.letterFrequencies()) {
        require(frequency >= 0 && frequency <= 1, "a letter frequency within 0..1");
        sum += frequency;
    }
    require(std::abs(sum - 1) <= 1e-9, "the letter frequencies sum to 1");
}

// A ranking over several languages: every shift once, best first, finite
// scores, probabilities of shifts and of languages that each sum to 1, the
// language named the most probable.
inline void requireSoundLanguageRanking(std::string_view text,
                                        const std::vector<const LanguageModel*>& models)
{
    const LanguageRanking ranking = rankShifts(text, models);
    require(ranking.candidates.size() == 26, "26 candidates over the languages");
    std::vector<bool> seen(26);
    double sum = 0;
    for (std::size_t i = 0; i < ranking.candidates.size(); ++i) {
        const Candidate& candidate = ranking.candidates[i];
        require(candidate.shift >= 0 && candidate.shift < 26 &&
                    !seen[static_cast<std::size_t>(candidate.shift)],
                "each shift once over the languages");
        seen[static_cast<std::size_t>(candidate.shift)] = true;
        require(std::isfinite(candidate.score), "a finite log-likelihood over the languages");
        require(i == 0 || ranking.candidates[i - 1].probability >= candidate.probability,
                "best first over the languages");
        sum += candidate.probability;
    }
    require(close(sum, 1.0), "shift probabilities over the languages sum to 1");
    require(ranking.languageProbabilities.size() == models.size(), "one probability a language");
    double languages = 0;
    for (double probability : ranking.languageProbabilities) {
        require(probability >= 0 && probability <= ranking.languageProbabilities[ranking.language],
                "the language named is the most probable");
        languages += probability;
    }
    require(close(languages, 1.0), "language probabilities sum to 1");
}

// Under one model with the other languages' models reading the text as it
// stands too: a sound ranking in which they only ever lift shift 0, every
// other shift scored as without them (within rounding: a line's shifts may
// be summed in another order), for a text on its own and for the first of
// its lines.
inline void requireSoundPlainReading(std::string_view text)
{
    const std::vector<const LanguageModel*> english = Breaker::builtInModels("en");
    const Breaker alone(english);
    const Breaker withOthers(english, {}, Breaker::otherBuiltInModels("en"));
    const auto requireLifted = [](const std::vector<Candidate>& without,
                                  const std::vector<Candidate>& with) {
        require(with.size() == without.size(), "as many candidates with the other languages");
        std::vector<double> scoreWithout(26);
        for (const Candidate& candidate : without) {
            scoreWithout[static_cast<std::size_t>(candidate.shift)] = candidate.score;
        }
        double sum = 0;
        for (std::size_t i = 0; i < with.size(); ++i) {
            const Candidate& candidate = with[i];
            const double before = scoreWithout[static_cast<std::size_t>(candidate.shift)];
            require(std::isfinite(candidate.score), "a finite log-likelihood of shift 0 lifted");
            require(i == 0 || with[i - 1].probability >= candidate.probability,
                    "best first with the other languages");
            require(candidate.shift == 0
                        ? candidate.score >= before || close(candidate.score, before)
                        : close(candidate.score, before),
                    "the other languages lift shift 0 alone");
            sum += candidate.probability;
        }
        require(with.empty() || close(sum, 1.0), "probabilities with the other languages sum to 1");
    };
    requireLifted(alone.breakFirstPart(text).candidates,
                  withOthers.breakFirstPart(text).candidates);
    struct Candidates : LineSink {
        std::vector<std::vector<Candidate>> lines;
        void decided(const BrokenLine& line) override { lines.push_back(line.broken.candidates); }
        void pass(std::string_view /*bytes*/, int /*shift*/) override {}
    };
    const auto linesOf = [&](const Breaker& breaker) {
        LineBreaker lines(breaker);
        Candidates sink;
        lines.take(text, sink);
        lines.finish(sink);
        return sink.lines;
    };
    const std::vector<std::vector<Candidate>> without = linesOf(alone);
    const std::vector<std::vector<Candidate>> with = linesOf(withOthers);
    require(with.size() == without.size(), "as many lines with the other languages");
    // Only the first line: a lifted shift 0 moves the beliefs the lines
    // after it are weighed by.
    if (!with.empty()) {
        requireLifted(without.front(), with.front());
    }
}

// Lines ranked one after another: each line's ranking is sound, whatever
// the lines before it said.
inline void requireSoundLineRankings(std::string_view text,
                                     const std::vector<const LanguageModel*>& models)
{
    LineRanker ranker(models);
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const LanguageRanking ranking = ranker.rank(text.substr(0, end));
        require(ranking.candidates.size() == 26, "26 candidates of a line");
        double sum = 0;
        for (std::size_t i = 0; i < ranking.candidates.size(); ++i) {
            const Candidate& candidate = ranking.candidates[i];
            require(std::isfinite(candidate.score), "a finite log-likelihood of a line");
            require(i == 0 || ranking.candidates[i - 1].probability >= candidate.probability,
                    "a line's best first");
            sum += candidate.probability;
        }
        require(close(sum, 1.0), "a line's shift probabilities sum to 1");
        text.remove_prefix(std::min(end + 1, text.size()));
    }
}

} // namespace caesar::analysis::fuzz

#endif
