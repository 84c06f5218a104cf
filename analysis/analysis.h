// Breaking a Caesar cipher: ranks the 26 shifts of a text by how well each
// deciphered text fits a language model.
//
// The letter rules are the cipher's own: only the ASCII letters A-Z and a-z
// move, and case is folded. The letters of other alphabets (U+00C0..U+052F
// but for the signs U+00D7 and U+00F7: accented Latin letters, Greek,
// Cyrillic), in UTF-8 or as single Latin-1 bytes, never move but belong to
// the word they stand in: "für", "où", "niño" and "città" are one word
// each, whatever their case. Every other byte separates words, except an
// apostrophe (ASCII, or U+2019 in UTF-8) between two letters, which keeps
// them in one word: "don't", "o'clock", "dog's" and "l'été" are one word
// each. Nothing here reads files or talks to the platform: the functions
// take bytes and return values, so that any host (a command, a web page)
// can use them.
#ifndef CAESAR_ANALYSIS_H
#define CAESAR_ANALYSIS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace caesar::analysis {

// Whether a text is all there is, or was cut short (at a bound on how much
// is read, say) and so may end inside a word.
enum class TextEnd {
    whole, // a last run of letters is a whole word
    cut,   // a last run of letters may be the start of a longer word
};

// A built-in language: its code (ISO 639-1) and its name in English.
struct Language {
    std::string_view code; // "en", "de", "fr", "es", "it", "pt", "nl", "pl", "sv"
    std::string_view name; // "English", "German", ...
};

// The built-in languages, English first.
const std::vector<Language>& builtInLanguages();

class LanguageModel;

namespace detail {
struct ModelCounts;
struct ModelParts;
// What a model is made of, for the ranking inside the library.
const ModelParts& partsOf(const LanguageModel& model);
} // namespace detail

// Word and letter statistics of one language, used to score candidate plain
// texts.
//
// A word's probability mixes its relative count among the model's words
// with the probability that a letter trigram model (with a boundary symbol at
// both ends of the word) gives its spelling; the mixing weight is the
// Witten-Bell estimate of meeting an unknown word. Unknown words, names,
// misspellings and fragments therefore get a finite score from their
// spelling alone.
//
// A text's score mixes two readings of it. In the first, its words are
// those its spacing and punctuation divide, and the score is the sum of
// their log-probabilities. In the second, the spacing says nothing: its
// letters may be divided into words in any way (run together, as in
// "ATTACKATDAWN", or in groups of five, "ATTAC KATDA WN"), and the score sums
// the probabilities of every division. The second has a small weight, so
// that spaced prose scores almost as its words do, while letters without
// spacing of their own still score as the words they spell. Only the first
// few hundred letters are read in the second way; past them, any text is
// broken as surely as spaced prose. A text cut short (TextEnd::cut) that
// ends on a letter has its last word scored as the start of a word.
//
// A model is a value: copyable (cheaply: copies share the tables, which
// never change), movable, and safe to share between threads.
class LanguageModel {
public:
    // The built-in model of a language of builtInLanguages(), by its code
    // ("en", "de", ...), prepared from the committed model file when the
    // program is built and carried in it, so that it costs nothing to start;
    // throws std::invalid_argument for any other code. The reference stays
    // valid for the life of the program. English is built from a dictionary's prose and a word
    // list, the others from their man pages and word lists.
    static const LanguageModel& builtIn(std::string_view code);

    // The built-in English model: builtIn("en").
    static const LanguageModel& english();

    // Builds a model from a sample text in any language (its words as the
    // letter rules above divide them, case folded). A sample that is one
    // text over and over (its last copy perhaps cut short) is taken as that
    // text once, so that repeating a text does not make the model surer of
    // its words. Throws std::invalid_argument when the sample has no letters
    // A-Z or a-z, std::length_error when its words exceed 4 GiB.
    static LanguageModel fromSample(std::string_view sample);

    // Reads a model in the committed compact form (the files
    // `analysis/*.model`); throws std::invalid_argument, naming the
    // line and the fault, when the bytes are not a well-formed model with at
    // least one letter and one word, each count at most 2^40 and the words'
    // counts adding up to at most 2^53.
    static LanguageModel deserialize(std::string_view bytes);

    // The model in the form that deserialize reads. The same model always
    // gives the same bytes.
    std::string serialize() const;

    // Relative frequency of each letter a..z in the language; the 26 values
    // sum to 1.
    std::array<double, 26> letterFrequencies() const;

    // Natural log of the probability of one word, given in lower-case
    // letters (a..z, and the other alphabets' in UTF-8), with apostrophes
    // ('\'') between letters allowed (anything else is rejected with
    // std::invalid_argument). With
    // `complete` false the word may go on: the probability is that of a word
    // starting with these letters.
    double wordLogProbability(std::string_view word, bool complete = true) const;

    // The log-likelihood of a text as it stands (no shift applied), mixing
    // its two readings as described above. Text without letters scores 0.
    double score(std::string_view text, TextEnd end = TextEnd::whole) const;

    // score() of the text deciphered with each shift 0..25, in shift order.
    std::array<double, 26> shiftScores(std::string_view text, TextEnd end = TextEnd::whole) const;

    // How many distinct words the model knows.
    std::size_t vocabularySize() const;

private:
    friend class SampleModelBuilder;
    friend const detail::ModelParts& detail::partsOf(const LanguageModel& model);
    explicit LanguageModel(detail::ModelCounts counts);
    explicit LanguageModel(std::shared_ptr<const detail::ModelParts> parts);

    // Built once and never changed, so that copies share it.
    std::shared_ptr<const detail::ModelParts> parts_;
};

// The model of a sample that comes in pieces, in order: the model that
// LanguageModel::fromSample builds from them joined, without the sample ever
// in memory whole. What it keeps is the sample's words, folded, and where
// each one stands; the model then takes a few times the size of its words.
class SampleModelBuilder {
public:
    void add(std::string_view piece);
    // Throws as fromSample does; the builder is left empty either way.
    LanguageModel build();

private:
    void addWords(std::string_view text);

    std::string words_;                 // every word so far, each followed by a space
    std::vector<std::uint32_t> starts_; // where each one starts in words_
    std::string carry_;                 // the end of the pieces so far, which a word may go on from
};

// A shift's probability is calibrated: of the answers given probability p
// on held-out text of the built-in languages, about a share p is right. A
// word model's log-likelihoods overstate their evidence, the more so the
// longer the text, so the probabilities are the softmax over the 26 not of
// the scores but of score / T, with T = sqrt(letters) / 1.94 (ranked in
// several languages at once, sqrt(letters) / 2.63), the text's letters (of
// any alphabet) held within 4..20, the lengths it was fitted on. T keeps
// the scores' order. Before the text is read, shift 0 is ten times as
// likely as any other (a text that reads as a language as it stands is
// most likely plain), and a short text keeps a share of doubt spread
// evenly over the 26 (a few letters may be an abbreviation, a name or a
// code that no model knows): two letters are never printed as sure, and
// past about 20 letters the doubt no longer shows.
//
// A ranking reads each shift (of each language) only as far as it needs.
// With several languages, each shift is first read by its letters one by
// one in each, and is read further only in the languages whose letters fit
// it about as well as the best one's. Every shift is then read by its
// spelling alone (each word scored as one the model does not know), which
// is cheap; those within a margin of the best so read (15 nats for spaced
// prose; every one, for a text of a dozen letters or fewer) are then read
// with their words as
// divided, and those within a margin of the best so read (8 nats) are read
// in full, as score() reads a text. Each reading is a lower bound of the
// next, so a candidate's score never exceeds score() of its deciphered
// text, and equals it for the most probable candidate and for every
// candidate that came within the last margin of it; a shift left behind
// keeps the score of the last reading it had, at least that margin below
// the best. On the accuracy benchmarks the ranking chooses the shift that
// reading every shift in full chooses, but for a few in 10^4 of short
// snippets.
struct Candidate {
    int shift;    // 0..25: the shift that enciphered the text; `caesar -d -s shift` deciphers it
    double score; // log-likelihood of the text deciphered with `shift`, under the model (see above)
    double probability; // calibrated, as above; the 26 sum to 1
};

// All 26 candidates, most probable first; equal probabilities in ascending
// shift order. Text with no letters: shifts 0..25 in order, each with
// probability 1/26. The first candidate's score is score() of the text
// deciphered with its shift; the others' at most that (see above).
std::vector<Candidate> rankShifts(std::string_view text, const LanguageModel& model,
                                  TextEnd end = TextEnd::whole);

// The shifts of a text ranked over several languages at once, when the
// language is not known.
struct LanguageRanking {
    // The 26 shifts, most probable first (ties in shift order): each
    // shift's likelihood sums over the languages, each weighted by how well
    // it explains the text, all equally likely before it is read. A score is
    // the log-likelihood of the deciphered text under that mixture: the log
    // of the mean of its likelihoods under the languages, each read as far
    // as it can matter (see Candidate), so never above the mean of score()
    // under each; the probabilities are calibrated from these scores as for
    // one language, but at the temperature of several.
    std::vector<Candidate> candidates;
    // For each language, in the order of the models given, the probability
    // that the text is in it, calibrated as the shifts' are but with
    // T = sqrt(letters) / 1.98, with a share of doubt (1 in 2,000) spread
    // evenly over them; they sum to 1.
    std::vector<double> languageProbabilities;
    // The most probable language (the first of equals): an index into the
    // models given.
    std::size_t language;
};

// The ranking of `text` under each of `models` together (at least one; none
// null). Text without ASCII letters: shifts 0..25 in order, each with
// probability 1/26.
LanguageRanking rankShifts(std::string_view text, const std::vector<const LanguageModel*>& models,
                           TextEnd end = TextEnd::whole);

// The same over every built-in language: `language` is an index into
// builtInLanguages().
LanguageRanking rankShiftsInBuiltInLanguages(std::string_view text, TextEnd end = TextEnd::whole);

// The built-in models, in the order of builtInLanguages().
std::vector<const LanguageModel*> builtInLanguageModels();

// Ranks the lines of a file one after another, each broken on its own, but
// weighed by what the lines before it have said, for files in which the
// shift changes from line to line. Two things carry over from line to line,
// as beliefs that each line's ranking updates and that fade, so that a file
// whose shifts or language change is soon followed:
// - which languages the file is in: the languages' probabilities of the
//   lines so far, added up, weight each language before the next line is
//   read; a line of a language that the file has not used must explain
//   itself a few nats better than in the file's language;
// - which shifts its lines keep to: the shifts' probabilities of the lines
//   so far, added up, and how much likelier the file's lines have been
//   under those shares than under the prior of a text on its own
//   (plainShiftOdds). A file that keeps to a few shifts (plain and ROT13
//   lines in a thread, one shift for the whole file) soon weighs each line
//   towards them, strongly enough that a short line whose own letters
//   leave two shifts close is read with the one its neighbours use, but
//   not so strongly that a line whose letters clearly say otherwise is
//   not. A file whose lines each have their own shift is not likelier so,
//   and its lines are read as on their own.
// Only lines with letters change the beliefs, and a line without letters
// is ranked as on its own (shift 0 first). Candidates' probabilities include
// both weights; their scores are those of the languages' mixture weighted as
// the file has them. The first line is ranked exactly as rankShifts ranks
// it.
class LineRanker {
public:
    // At least one model, none null; each must outlive the ranker.
    explicit LineRanker(std::vector<const LanguageModel*> models);

    // The ranking of the next line (without its line end), as
    // rankShifts(line, models, end) ranks it but weighed by the lines before;
    // then what it says is added to the beliefs.
    LanguageRanking rank(std::string_view line, TextEnd end = TextEnd::whole);

private:
    std::vector<const LanguageModel*> models_;
    // Probability mass of the lines so far, faded, per language and per
    // shift.
    std::vector<double> languageMass_;
    std::array<double, 26> shiftMass_{};
    // The log of how much likelier the lines so far were under the shares
    // of the lines before each than under the prior of a text on its own,
    // faded.
    double keptShiftsEvidence_ = 0;
};

// Whether `text` deciphered with `shift` contains `crib`: ASCII letters
// compared without regard to case, every other byte exactly. An empty crib
// is in every text.
bool decipheredContains(std::string_view text, int shift, std::string_view crib);

// Of the candidates of `text`, those whose deciphered text contains every
// crib, in the same order, with their probabilities renormalised among them
// (from their scores, calibrated as rankShifts does, so they sum to 1);
// none when no shift gives such a text. `languages` is the number of
// languages the candidates were ranked in (by rankShifts with one model, 1).
std::vector<Candidate> candidatesContaining(const std::vector<Candidate>& candidates,
                                            std::string_view text,
                                            const std::vector<std::string>& cribs,
                                            std::size_t languages = 1);

// Whether even the best reading of a text is far from the model's language,
// as for random letters, base64, binary data or another cipher: its
// log-likelihood per letter lies below what letters drawn at random would
// get from a model that knows nothing (the log of 1/26), with a margin that
// real prose of the language stays clear of. `best` is the candidate the
// text is read with (the first of rankShifts, of either form, or of
// candidatesContaining); with several languages its score is that of their
// mixture, so that a text is judged so only when it reads as none of them.
// Texts of fewer than readingJudgedLetters letters are never judged so:
// a few letters say too little.
bool readsAsNoLanguage(std::string_view text, const Candidate& best);

inline constexpr std::size_t readingJudgedLetters = 20;

// Whether the language a ranking over several languages found may be named
// for `text`, at any length: most of its letters are Latin ones (ASCII, or
// the accented letters of the built-in languages' alphabets), at least one
// of them moves, and its best reading `best` reads as a language, its
// log-likelihood per letter no further below what letters drawn at random
// would get than readsAsNoLanguage allows. Cyrillic, Greek or CJK text,
// digits or nothing are in none of the built-in languages, however their
// probabilities share out.
bool namesLanguage(std::string_view text, const Candidate& best);

// Whether the text has a letter that a shift moves (A-Z, a-z): without one
// every shift gives the same text, and there is nothing to choose.
bool hasLetters(std::string_view text);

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
