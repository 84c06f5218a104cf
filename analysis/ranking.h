// Ranking: the 26 shifts ordered by how probable their scores make them
// (calibrated by calibration.h's temperature), the scores read only as far
// as each (shift, model) needs, and chi-squared on letter counts for
// comparison.
#ifndef CAESAR_ANALYSIS_RANKING_H
#define CAESAR_ANALYSIS_RANKING_H

#include "scoring.h"

#include <caesar/analysis.h>

#include <cmath>
#include <cstdint>

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>
#include <vector>

namespace caesar::analysis::detail {

using ShiftScores = std::array<double, 26>;

// How far, in nats, a (shift, model) may fall below the best by one
// reading and still be read by the next (see Candidate in analysis.h).
// Words the model knows lift a reading above its spelling by a few nats
// each, and letters without spacing of their own gain much from being read
// as words. Read in full, prose gains on its words as divided only where
// its letters read better in another division by more than the log of
// that reading's small weight (about 7 nats), as when its spacing is
// broken.
inline constexpr double proseSpellingMargin = 15;
inline constexpr double unspacedSpellingMargin = 30;
inline constexpr double proseReadingMargin = 8;
inline constexpr double unspacedReadingMargin = 60;
// A text of at most this many ASCII letters has every (model, shift) read
// with its words as divided, whatever its spelling.
inline constexpr std::size_t wordReadLetters = 12;

// With several models, a reading before the spelling: the log-likelihood
// of the text's letters one by one, which costs 26 steps a shift whatever
// the text's length. It bounds nothing: a shift whose best language falls
// further than this below the best shift's by it is read only in that
// language, and scores the floor of its spelling (ShiftedText::floorBound),
// far below any reading, in the others; a shift within it is read in
// every language, since a text rich in letters rare in its language reads
// better by them in another. The margin is many times the spread of that
// reading between a text's language and the best of the others.
inline constexpr double letterMargin = 12;
// Across shifts the letters say less: a text rich in rare letters reads
// worse by them in its own shift than in others, by about a nat a letter
// at the most in held-out English. A shift whose best language falls this
// much a letter (beyond letterMargin) below the best shift's is left at
// the floor too.
inline constexpr double lettersShiftMargin = 0.75;

// Before a text is read, it is likelier to be plain than in any one shift:
// people try a breaker on what they have at hand, and plain lines stand
// among enciphered ones. Shift 0 is this many times as likely as each other
// shift beforehand.
inline constexpr double plainShiftOdds = 10;

// The log prior weight of each shift, as a ranking of one text takes them.
ShiftScores plainShiftPriors();

// Under one model, a plain text may be in another language: a German
// greeting given to the English breaker reads badly in English as it
// stands, and a short one reads as well in some shift, though no shift
// makes English of it. So where the models of other languages are at hand
// (Breaker's plain models), shift 0 scores as the likelier of its reading in
// the model's language and its reading in theirs together, each language
// weighed beforehand by what no shift moves (as weighedByWhatNoShiftMoves
// weighs them), and all of them together this many times as likely as the
// model's own: people mostly give a breaker the language they name. In the
// others' reading, each word that language knows counts by its share of its
// words, and each other word as the model's own reads it: a word neither
// knows (a name, a typo, letters of a wrong shift) says nothing of the
// language, and a small model's cheap unknown words would otherwise make
// any gibberish likelier plain. Ciphering never makes a text of another
// language, so only shift 0 is read in them, as divided: a lookup a word.
inline constexpr double otherLanguagesPlainWeight = 0.1;
// Past this many ASCII letters, a plain text of another built-in language
// nearly always reads worse in every shift of the model's than as it stands,
// and reading the others would cost a line of a file more than a third of
// its ranking again: they are not read.
inline constexpr std::size_t plainReadLetters = 24;
// Whether a text of `asciiLetters` is read in the plain models.
constexpr bool readsInPlainModels(std::uint64_t asciiLetters)
{
    return asciiLetters != 0 && asciiLetters <= plainReadLetters;
}

// What no shift moves says nothing of the shift but much of the language:
// the log prior weights of the models (which sum to 1), weighed by it and
// made to sum to 1 again; the same for a text that has none of it.
//
// - A text's Latin letters beyond a-z ("é", "ç", "ß"): each model weighed
//   by the likelihood under it of such letters among the letters of other
//   alphabets of its words (which the spelling does not tell apart).
// - A flag's form, a word and then letters in braces, with digits or marks
//   but no space (`CTF{rot13_ftw}`, `THM{r0t_13}`): that of capture-the-flag
//   games, whose flags are written in the language the games are named in,
//   short words and leet digits that read as well as any language's common
//   words in some other shift. Each model weighed by its probability of
//   the word `ctf`, the games' own name.
std::vector<double> weighedByWhatNoShiftMoves(std::string_view text,
                                              const std::vector<const LanguageModel*>& models,
                                              std::vector<double> logPriors);

// The log priors of `models` for `text`: every language equally likely
// beforehand, but for what no shift moves.
std::vector<double> languagePriorsOf(std::string_view text,
                                     const std::vector<const LanguageModel*>& models);

// Whether the text holds a flag's form (see weighedByWhatNoShiftMoves).
bool hasFlagForm(std::string_view text);

// A letter of another alphabet that a language has makes at least about
// this share of its letters ("ç" in French, "ñ" in Spanish, "ź" in
// Polish); those rarer in its words come with names and borrowed words.
inline constexpr double otherLetterShareWhereUsed = 0.001;
inline constexpr double mostPlainOddsOfOtherLetters = 100;

// Under one model, the log of how much likelier a text's Latin letters
// beyond a-z make it plain, in a language that has them, than enciphered in
// the model's: ciphering never brings such letters into a text, so ones the
// model's language seldom has ("ç" in English) were there as it was
// written. Never below 0, nor above the log of mostPlainOddsOfOtherLetters
// (binary data has letters of every kind), and 0 for a text without ASCII
// letters, which reads the same in every shift.
double plainLogOddsOfOtherLetters(std::string_view text, const LanguageModel& model);

// exp(x), without the slow way most libraries take to the 0 that any x
// below about -745.1 gives.
inline double expOrZero(double x)
{
    return x < -746 ? 0.0 : std::exp(x);
}

// The log of the sum of the exponentials of `terms` (at least one), each
// taken relative to the largest, so that none overflows.
template <typename Terms>
double logSumExp(const Terms& terms)
{
    double largest = -std::numeric_limits<double>::infinity();
    for (double term : terms) {
        largest = std::max(largest, term);
    }
    double sum = 0;
    for (double term : terms) {
        sum += expOrZero(term - largest);
    }
    return largest + std::log(sum);
}

// What the judgements of a text take of its letters: the ASCII ones, and
// those of every alphabet, of them the Latin ones (U+0000..U+024F).
struct LetterTally {
    std::size_t ascii = 0;
    std::size_t letters = 0;
    std::size_t latin = 0;
};

LetterTally tallyLetters(std::string_view text);

// readsAsNoLanguage and namesLanguage (analysis.h) of the text tallied.
bool readsAsNoLanguage(const LetterTally& tally, const Candidate& best);
bool namesLanguage(const LetterTally& tally, const Candidate& best);

// What has been read of a text under each of some models, each (model,
// shift) at each reading as far as it was asked for. Every reading is a pure
// function of the text, the model and the shift, so a ranking may be done
// again under other priors, or read ahead on another thread, and gives the
// same scores as reading afresh. The text and the models must outlive it;
// one thread at a time.
struct TextReadings {
    // With one model, `plainModels` (other languages' models, none null) read
    // the text at shift 0 as well (see plainElsewhere); several models read
    // it in all their languages already, and leave them unread.
    TextReadings(std::string_view readText, TextEnd end,
                 const std::vector<const LanguageModel*>& readModels,
                 const std::vector<const LanguageModel*>& plainModels = {});
    TextReadings(const TextReadings&) = delete;
    TextReadings& operator=(const TextReadings&) = delete;

    // NaN where not read yet.
    struct Read {
        ShiftScores spelling;
        ShiftScores asDivided;
        ShiftScores full;
    };

    std::string_view text;
    std::vector<const LanguageModel*> models;
    ShiftedText shifted;
    std::uint64_t asciiLetters = 0;
    // The calibration of the text's ranking in as many languages as there
    // are models (calibration.h).
    double shiftTemperature = 0;
    double languageTemperature = 0;
    double shortTextDoubt = 0;
    // With one model and the models of other languages: the log-likelihood
    // of a text of at most plainReadLetters ASCII letters as it stands in
    // them (see otherLanguagesPlainWeight); NaN otherwise.
    double plainElsewhere = std::numeric_limits<double>::quiet_NaN();
    // With several models, each one's log-likelihood of the letters one by
    // one, per shift.
    std::vector<ShiftScores> letters;
    std::vector<double> floors; // NaN where not made yet
    // What the spelling bound charges each model for the words, every one
    // as unknown (see prunedScores).
    std::vector<double> unknownCharge;
    std::vector<Read> read;
};

// The score of the text deciphered with each shift under each model, each
// read as far as it needs (see Candidate in analysis.h). The prior log
// weights of each model and each shift (0 for none) count in deciding
// how far to read, as they count in the ranking. Only what more the
// readings need is read: read under priors close to these (those the lines
// before a line give, guessed ahead), they are nearly all read already.
//
// Where `choices` is given, it is told how near each choice of what to read
// came to going the other way (see ReadingChoices).
struct ReadingChoices;
std::vector<ShiftScores> prunedScores(TextReadings& readings,
                                      const std::vector<double>& logModelPriors,
                                      const ShiftScores& logShiftPriors,
                                      ReadingChoices* choices = nullptr);

// How near the choices of what to read that prunedScores made came to going
// the other way, shift by shift: enough to tell, without reading again,
// that under other priors every choice goes the same way, and so the scores
// are the same to the bit (sameChoices). The priors of a file's lines move
// most on the shifts its latest lines took, and a choice moves only with the
// priors of the shifts it compares.
struct ReadingChoices {
    // Choices each made by how a value at some shift (a (model, shift)'s
    // weighed score, or the best of its shift's) compares with the best of a
    // set of such values less a margin.
    struct Group {
        Group()
        {
            above.fill(std::numeric_limits<double>::infinity());
            below.fill(std::numeric_limits<double>::infinity());
        }
        // The least distance by which a choice at each shift came out above
        // the mark and below it.
        ShiftScores above;
        ShiftScores below;
        // The shift of the set's best, and the shifts whose values in the
        // set came within nearBestWindow of it.
        std::size_t bestShift = 0;
        std::uint32_t nearBest = 0;
    };
    // Which (model, shift) are read by their spelling, a bit for each shift
    // of each model; the choices that made it (kept; with several models,
    // near), and those of what is read as divided and in full.
    std::vector<std::uint32_t> spellingsRead;
    enum { kept, near, asDivided, full };
    std::array<Group, 4> groups;
    // The least distance between the model a shift's letters fit best and
    // the next, where that chose what is read.
    double betweenModels = std::numeric_limits<double>::infinity();
    // The (model, shift) ranked first, the temperature its ranking divides
    // the scores and the models' priors by, and by how much it came above
    // the best rival of each shift whose coming first would change what is
    // read.
    std::size_t firstModel = 0;
    std::size_t firstShift = 0;
    double temperature = 1;
    ShiftScores firstAbove = Group().above;
    // A choice between infinite values, which tells nothing.
    bool unsure = false;
};

// How near the best of a set the values that may overtake it when the
// priors move are looked for; priors that move further are not compared.
inline constexpr double nearBestWindow = 8;

// Whether every choice that prunedScores made of what to read of
// `readings` under the `from` priors goes the same way under the `to`
// priors.
bool sameChoices(const ReadingChoices& choices, const TextReadings& readings,
                 const std::vector<double>& fromModels, const ShiftScores& fromShifts,
                 const std::vector<double>& toModels, const ShiftScores& toShifts);

// The ranking of a text read under one model (rankShifts in analysis.h),
// shift 0 weighed too by its readings in the other languages read with it.
std::vector<Candidate> rankShifts(TextReadings& readings);

// The candidates of the log-likelihoods of shifts 0..25, each shift
// weighted by exp(logShiftPriors): each probability exp(score / temperature
// + prior) over the sum of the 26 (computed relative to the best, so that no
// exponential underflows to zero for all), most probable first, equal
// probabilities in ascending shift order. The temperature calibrates the
// scores' evidence (calibration.h); a prior is a belief held before the
// text, and stands as it is. Every shift probability the analysis gives
// comes from here.
std::vector<Candidate> rankScores(const ShiftScores& scores, double temperature,
                                  const ShiftScores& logShiftPriors = {}, double doubt = 0);

// The ranking over several models of their scores, each model weighted by
// exp(logModelPriors), which sum to 1, and each shift as for rankScores;
// the shifts' and the languages' evidence calibrated by their temperatures
// (calibration.h), the priors standing as they are.
LanguageRanking rankLanguages(const std::vector<ShiftScores>& scores,
                              const std::vector<double>& logModelPriors,
                              const ShiftScores& logShiftPriors, double shiftTemperature,
                              double languageTemperature, double doubt);

// rankLanguages of what was read of a text, calibrated as its readings say:
// the one way a text read under several models is ranked.
LanguageRanking rankLanguages(const TextReadings& readings, const std::vector<ShiftScores>& scores,
                              const std::vector<double>& logModelPriors,
                              const ShiftScores& logShiftPriors);

} // namespace caesar::analysis::detail

#endif
