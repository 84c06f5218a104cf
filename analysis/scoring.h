// Scoring a text under a model: its division into words, the probability of
// each word, and the sum of their logs, for the text as it stands and for
// each shift.
#ifndef CAESAR_ANALYSIS_SCORING_H
#define CAESAR_ANALYSIS_SCORING_H

#include "language_model.h"
#include "letters.h"
#include <caesar/analysis.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace caesar::analysis::detail {

// Calls onWord(word, complete) for each word of the text: a maximal run of
// letters (see letters.h), each as appendLetter writes it, with any
// apostrophe between two of its letters kept as '\''. The last word is
// incomplete when the text was cut and ends on a letter, since the cut may
// have fallen inside it.
template <typename OnWord>
void forEachWord(std::string_view text, TextEnd end, OnWord onWord)
{
    std::string word;
    std::size_t i = 0;
    while (i < text.size()) {
        const Letter letter = letterAt(text, i);
        if (letter.length != 0) {
            appendLetter(word, letter);
            i += letter.length;
            continue;
        }
        if (!word.empty()) {
            const std::size_t apostrophe = apostropheLength(text, i);
            if (apostrophe != 0 && i + apostrophe < text.size() &&
                letterAt(text, i + apostrophe).length != 0) {
                word += '\'';
                i += apostrophe;
                continue;
            }
            onWord(word, true);
            word.clear();
        }
        ++i;
    }
    if (!word.empty()) {
        onWord(word, end == TextEnd::whole);
    }
}

// The distinct words of texts as forEachWord gives them, in the order they
// first come, each with how often it comes, so that each is scored once
// however often it occurs. A word cut short stands on its own: it may be
// the start of any word.
class DistinctWords {
public:
    struct Word {
        std::string letters;
        bool complete;
        double occurrences;
    };

    // Adds the words of the text.
    void add(std::string_view text, TextEnd end);

    const std::vector<Word>& words() const { return words_; }
    // How many words were added, each occurrence counted.
    double occurrences() const { return occurrences_; }

private:
    void addWord(const std::string& word, bool complete);

    std::vector<Word> words_;
    // Where each complete word is in words_, once there are too many to
    // look through.
    std::unordered_map<std::string, std::size_t> places_;
    double occurrences_ = 0;
};

// The share of the words' counts that the word has, or with `complete`
// false, that the words starting with it have together.
double dictionaryProbability(const WordTable& words, std::string_view word, bool complete);

// log(exp(a) + exp(b)) without overflow or underflow.
double logAdd(double a, double b);

// The Witten-Bell estimate of the chance that the next word is one not seen
// before: the share of new types among tokens and types together.
double unknownWordWeight(double types, double tokens);

// Natural log of the probability of a word as forEachWord gives it
// (unchecked): its
// share of the words' counts, weighted by 1 - unknownWeight, plus the
// probability of its spelling, weighted by unknownWeight. With `complete`
// false, of a word starting with these letters.
double wordLogProbability(const ModelParts& model, std::string_view word, bool complete);

// The same from the word's share of the words' counts (`known`, 0 for a word
// the model lacks) and the log of its spelling's probability.
double wordLogProbability(const ModelParts& model, double known, double spelledLog);

// A word as forEachWord gives it, its ASCII letters moved back by `shift`:
// the word the text deciphered with that shift holds.
std::string deciphered(std::string word, int shift);

// The sum of wordLogProbability over the text's words as they are divided in
// the text; 0 without letters.
double textScore(const ModelParts& model, std::string_view text, TextEnd end);

// textScore of the text deciphered with each shift 0..25.
std::array<double, 26> shiftScores(const ModelParts& model, std::string_view text, TextEnd end);

// The weight of the reading in which the text's spacing says nothing about
// its words, against the reading of its words as the text divides them.
// Spacing that looks like prose (words of different lengths) is believed,
// but for a small chance: as for every weight here, the figure is a prior,
// not fitted to any text. Letters in a single run, or in groups that all
// have the same length of four to six letters but for a shorter last one,
// are as likely words run together or set in groups as words in their own
// right.
inline constexpr double proseAnyDivisionWeight = 1e-3;
inline constexpr double unspacedAnyDivisionWeight = 0.5;

// The weight for a text laid out as `text` is (see above).
double anyDivisionWeight(std::string_view text);

// At most this many letters of a text are read in the divisions of their
// own: beyond them, every form of text is broken as surely as spaced prose,
// and the rest is read as it is divided.
inline constexpr std::size_t anyDivisionLetters = 160;

// For each shift 0..25, the log-likelihood of the deciphered text as a
// mixture of two readings: its words as the text divides them, and its
// letters divided into words in any way (see word_division.h), weighted by
// anyDivisionWeight of the text's layout. Spacing is thus evidence, not law: spaced prose scores
// almost as by shiftScores, and letters run together or in fixed groups
// score as the words they spell.
std::array<double, 26> readingScores(const ModelParts& model, std::string_view text, TextEnd end);

// readingScores of the text as it stands, for shift 0 alone.
double readingScore(const ModelParts& model, std::string_view text, TextEnd end);

// A text read once for every shift and every model, so that a ranking can
// read each (shift, model) only as far as it needs: first its spelling
// alone, then its words as divided, and in full (readingScores) only where
// it can still matter. Each reading is a lower bound of the next: a word's
// probability is at least its spelling's share, and the mixture of two
// readings at least the share of one of them. The text must outlive it.
class ShiftedText {
public:
    ShiftedText(std::string_view text, TextEnd end);

    // How many words the text has, as the readings divide it.
    double wordCount() const { return words_.occurrences(); }

    // The weight of the reading in any division (anyDivisionWeight of the
    // part read so).
    double anyDivisionWeight() const { return weight_; }

    // For each shift, the readings' score with every word scored as one the
    // model does not know: by its spelling alone.
    std::array<double, 26> spellingBounds(const ModelParts& model) const;

    // spellingBounds for one shift.
    double spellingBound(const ModelParts& model, int shift) const;

    // A bound below spellingBounds of every shift: each trigram given the
    // least log-probability of any, `leastTrigramLog`.
    double floorBound(const ModelParts& model, double leastTrigramLog) const;

    // The readings' score with the words read as divided alone, for one
    // shift.
    double asDividedBound(const ModelParts& model, int shift);

    // readingScores for one shift, exactly as score() of the deciphered
    // text gives it.
    double readingScore(const ModelParts& model, int shift) const;

    // The readings' score of the text as it stands with its words read as
    // divided: by `own` (asDividedBound of shift 0, to the bit), and for
    // each of `others`, each word that the other model knows by its share of
    // that model's words (a bound below its probability there, which costs
    // a lookup) and each other word by `own`, since a word the other does
    // not know says nothing of which language it is in.
    struct WhereKnown {
        double own;
        std::vector<double> others;
    };
    WhereKnown asDividedWhereKnown(const ModelParts& own,
                                   const std::vector<const ModelParts*>& others) const;

private:
    // Where a word's spelling symbols end among those of every word, and
    // how often the word occurs.
    struct WordEnd {
        std::size_t symbols;
        double occurrences;
    };
    void addTrigrams(std::string_view symbols, const std::vector<WordEnd>& wordEnds);

    // A trigram of a word's spelling under one shift, with the occurrences
    // of its word.
    struct Trigram {
        unsigned char a, b, c;
        double weight;
    };

    std::string_view text_;
    TextEnd end_;
    double weight_ = 0;
    DistinctWords words_;
    // The trigrams of every word under shift 0, then 1, and so on: each
    // shift's are trigramsPerShift_ long. Shared by every model.
    std::vector<Trigram> trigrams_;
    std::size_t trigramsPerShift_ = 0;
    double trigramWeight_ = 0; // of one shift's trigrams together
    // Each word deciphered with each shift (word * 26 + shift), made when
    // first needed.
    std::vector<std::string> deciphered_;
};

} // namespace caesar::analysis::detail

#endif
