// Breaking a Caesar cipher: ranks the 26 shifts of a text by how well each
// deciphered text fits a language model, and holds what breaking means for
// every host (how much of a text is read, cribs, the language found, the
// judgement that a text reads as no language, previews, lines).
//
// The letter rules are the cipher's own: only the ASCII letters A-Z and a-z
// move, and case is folded. The letters of other alphabets (accented Latin,
// Greek, Cyrillic: U+00C0..U+052F but for U+00D7 and U+00F7), in UTF-8 or
// as single Latin-1 bytes, never move but belong to the word they stand in:
// "für" and "città" are one word each. Every other byte separates words,
// except an apostrophe (ASCII, or U+2019 in UTF-8) between two letters:
// "don't" and "l'été" are one word each.
//
// Nothing here reads files or talks to the platform: the functions take
// bytes and return values. Models are shared read-only, so every function
// and every const member here may be called from several threads at once;
// a LineRanker or LineBreaker is one thread's at a time. How the reading,
// the pruning and the calibration work, and why, is in docs/design.md.
#ifndef CAESAR_ANALYSIS_H
#define CAESAR_ANALYSIS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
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
    std::string_view code; // "en", "de", ...
    std::string_view name; // "English", "German", ...
};

// The built-in languages, English first, in the order of their models.
const std::vector<Language>& builtInLanguages();

class LanguageModel;

namespace detail {
struct ModelCounts;
struct LetterTally;
struct ModelParts;
struct TextReadings;
struct ReadingChoices;
// What a model is made of, for the analysis inside the library.
const ModelParts& partsOf(const LanguageModel& model);
} // namespace detail

// Word and letter statistics of one language. A word's probability mixes
// its count among the model's words with what a letter trigram model gives
// its spelling, so that names, misspellings and fragments still score. A
// text scores as the words its spacing divides, mixed with a small weight
// of every division of its letters into words (for letters run together or
// in groups of five).
//
// A value: copies are cheap and share the tables, which never change.
class LanguageModel {
public:
    // The built-in model of a language of builtInLanguages(), by its code;
    // throws std::invalid_argument for any other code. Carried in the
    // program, prepared when it was built; the reference stays valid for
    // the life of the program.
    static const LanguageModel& builtIn(std::string_view code);

    // Builds a model from a sample text in any language (its words as the
    // letter rules above divide them, accented letters and all, case
    // folded). A sample that is one text over and over is taken as that
    // text once. Throws std::invalid_argument when the sample has no letters
    // A-Z or a-z, std::length_error when its words exceed 4 GiB.
    static LanguageModel fromSample(std::string_view sample);

    // Reads a model file (the committed `analysis/*.model` form) or its
    // prepared form (what the build embeds and the page fetches), told
    // apart by their first line; copies what it keeps. Throws
    // std::invalid_argument, naming the fault, when the bytes are not a
    // well-formed model of either form.
    static LanguageModel deserialize(std::string_view bytes);

    // Relative frequency of each letter a..z in the language; they sum to 1.
    std::array<double, 26> letterFrequencies() const;

    // The log-likelihood of a text as it stands (no shift applied). Text
    // without letters scores 0.
    double score(std::string_view text, TextEnd end = TextEnd::whole) const;

private:
    friend class SampleModelBuilder;
    friend const detail::ModelParts& detail::partsOf(const LanguageModel& model);
    explicit LanguageModel(detail::ModelCounts counts);
    explicit LanguageModel(std::shared_ptr<const detail::ModelParts> parts);

    std::shared_ptr<const detail::ModelParts> parts_;
};

// The most of a sample that hosts build a model from: many times what a
// model needs to know a language's words and spelling, so that more adds
// nothing but time and memory.
inline constexpr std::size_t sampleSizeLimit = std::size_t{16} * 1024 * 1024;

// The model of a sample that comes in pieces, in order: what
// LanguageModel::fromSample builds from them joined, without the sample ever
// in memory whole. It keeps the sample's words, folded, and where each
// stands.
class SampleModelBuilder {
public:
    // Copies what it keeps of the piece.
    void add(std::string_view piece);
    // Throws as fromSample does; the builder is left empty either way.
    LanguageModel build();

private:
    void addWords(std::string_view text);

    std::string words_;                 // every word so far, each followed by a space
    std::vector<std::uint32_t> starts_; // where each one starts in words_
    std::string carry_;                 // the end of the pieces so far, which a word may go on from
};

// One shift of a ranking. Probabilities are calibrated: of the answers given
// probability p on held-out text, about a share p is right. Before a text is
// read shift 0 is ten times as likely as each other shift, and a short text
// keeps a share of doubt, so that a few letters are never printed as sure.
struct Candidate {
    int shift;    // 0..25: the shift that enciphered the text; `caesar -d -s shift` deciphers it
    double score; // log-likelihood of the text deciphered with `shift` (a lower bound but for the
                  // best)
    double probability; // calibrated; the 26 sum to 1
};

// All 26 candidates, most probable first; equal probabilities in ascending
// shift order. Text with no letters: shifts 0..25 in order, each 1/26.
std::vector<Candidate> rankShifts(std::string_view text, const LanguageModel& model,
                                  TextEnd end = TextEnd::whole);

// The shifts of a text ranked over several languages at once, when the
// language is not known.
struct LanguageRanking {
    // The 26 shifts, most probable first (ties in shift order), each
    // shift's likelihood summed over the languages, each weighted by how
    // well it explains the text.
    std::vector<Candidate> candidates;
    // For each model, in the order given, the probability that the text is
    // in its language, calibrated; they sum to 1.
    std::vector<double> languageProbabilities;
    // The most probable language (the first of equals): an index into the
    // models given.
    std::size_t language;
};

// The ranking of `text` under each of `models` together (at least one, none
// null). Text without letters: shifts 0..25 in order, each 1/26.
LanguageRanking rankShifts(std::string_view text, const std::vector<const LanguageModel*>& models,
                           TextEnd end = TextEnd::whole);

// The built-in models, in the order of builtInLanguages().
std::vector<const LanguageModel*> builtInLanguageModels();

// Ranks the lines of a file one after another, each on its own but weighed
// by what the lines before it have said: which languages the file is in,
// and which shifts its lines keep to (plain and ROT13 lines in a thread, one
// shift for a whole file). Both beliefs fade, so that a file whose shifts or
// language change is soon followed; a line whose letters clearly say
// otherwise still reads as they say. Lines without letters change nothing.
// The first line is ranked exactly as rankShifts ranks it.
class LineRanker {
public:
    // At least one model, none null; each must outlive the ranker. With one
    // model, `plainModels` read each line at shift 0 as a Breaker's do.
    explicit LineRanker(std::vector<const LanguageModel*> models,
                        std::vector<const LanguageModel*> plainModels = {});

    // The ranking of the next line (without its line end), as
    // rankShifts(line, models, end) ranks it but weighed by the lines
    // before; then what it says is added to the beliefs.
    LanguageRanking rank(std::string_view line, TextEnd end = TextEnd::whole);

private:
    friend class LineBreaker;

    // What the lines so far have said, faded: their probability mass per
    // language and shift, and the log of how much likelier they were under
    // the shares of the lines before each than under the prior of a text on
    // its own.
    struct Beliefs {
        std::vector<double> languageMass;
        std::array<double, 26> shiftMass{};
        double keptShiftsEvidence = 0;
    };
    // What one line's ranking adds to them, in the same terms.
    struct Said {
        std::vector<double> languages;
        std::array<double, 26> shifts{};
        double keptShiftsEvidence = 0;
    };
    // What the lines so far make of the next one before it is read: the
    // log priors of the languages and of the shifts, and the shifts' shares
    // among the lines so far.
    struct Priors {
        std::vector<double> languages;
        std::array<double, 26> shifts{};
        std::array<double, 26> kept{};
    };
    static Priors priorsOf(const Beliefs& beliefs);
    Priors priors() const { return priorsOf(beliefs_); }
    // About what a line read ahead will say: all its weight on the
    // language and shift of its best score, as most lines' rankings put
    // nearly all of theirs.
    struct Guessed {
        std::size_t language = 0;
        std::size_t shift = 0;
        double keptShiftsEvidence = 0;
    };
    // The beliefs after a line that said `said`, or after lines that said
    // about what each of `lines` guessed, in order (as near as rounding
    // goes to adding them one by one).
    static void add(Beliefs& beliefs, const Said& said);
    static void add(Beliefs& beliefs, const std::vector<const Guessed*>& lines);
    // What a line ranked under `priors` (its own letters' included) says.
    static Said saidBy(const LanguageRanking& ranking, const Priors& priors);

    // What a line's reading under beliefs near the true ones gave, made on
    // any thread, as it touches nothing of the ranker: the priors with what
    // its own letters say beforehand, the scores read under them and how
    // near the choices of what to read came to going otherwise, and about
    // what its ranking will say, for the beliefs of the lines after it (it
    // costs far less than the ranking).
    struct ReadAhead {
        Priors priors;
        std::vector<std::array<double, 26>> scores;
        std::shared_ptr<const detail::ReadingChoices> choices;
        Guessed guessed;
    };
    static ReadAhead readAhead(detail::TextReadings& readings, const Priors& filePriors);
    // rank() of a line with letters, from what has been read of it: from
    // the scores read ahead where the true priors are too near those to
    // change any choice of what to read, and else read under them.
    LanguageRanking rank(detail::TextReadings& readings, const ReadAhead* readAhead = nullptr);
    const Beliefs& beliefs() const { return beliefs_; }

    std::vector<const LanguageModel*> models_;
    std::vector<const LanguageModel*> plainModels_;
    Beliefs beliefs_;
};

// Of the candidates of `text`, those whose deciphered text contains every
// crib (ASCII letters compared without regard to case, other bytes
// exactly), in the same order, their probabilities renormalised among them;
// none when no shift gives such a text. `languages` is the number of
// languages the candidates were ranked in.
std::vector<Candidate> candidatesContaining(const std::vector<Candidate>& candidates,
                                            std::string_view text,
                                            const std::vector<std::string>& cribs,
                                            std::size_t languages = 1);

// Texts of fewer letters than this are never judged to read as no language:
// a few letters say too little.
inline constexpr std::size_t readingJudgedLetters = 20;

// Whether even the best reading `best` of a text (with several languages,
// that of their mixture) reads worse per letter than letters drawn at
// random would, with a margin that real prose stays clear of: random
// letters, base64, binary data or another cipher.
bool readsAsNoLanguage(std::string_view text, const Candidate& best);

// Whether the language a ranking over several languages found may be named
// for `text`: most of its letters are Latin ones, at least one of them
// moves, and its best reading reads as a language (see readsAsNoLanguage).
// Cyrillic, Greek or CJK text, digits or nothing are in none of the built-in
// languages, however their probabilities share out.
bool namesLanguage(std::string_view text, const Candidate& best);

// Whether the text has a letter that a shift moves (A-Z, a-z): without one
// every shift gives the same text, and there is nothing to choose.
bool hasLetters(std::string_view text);

// How often each letter a..z occurs in the text (ASCII letters only, case
// folded).
std::array<std::uint64_t, 26> letterCounts(std::string_view text);

// How much of a text is ranked, and of a line, its line end counted: enough
// for any model to be sure, little enough to rank at once. A longer text
// (or line) is broken on its first part, and the rest takes the same shift.
inline constexpr std::size_t firstPartBound = std::size_t{64} * 1024;

// How much of each candidate's deciphered text a list of candidates shows,
// in characters.
inline constexpr std::size_t previewCharacters = 60;

// The first previewCharacters characters of `text` deciphered with `shift`
// (0..25), as UTF-8, as a list of candidates shows them on one line: each
// well-formed UTF-8 character as it is; each C0 control (tabs, line ends)
// and DEL as its picture (U+2409 for a tab, U+240A for a line feed, U+2421);
// each C1 control, line or paragraph separator and bidirectional control,
// and each ill-formed sequence (its maximal subpart, as Unicode counts
// them, one character), as U+FFFD. A host may still replace what its
// output cannot show.
std::string preview(std::string_view text, int shift);

// What breaking one text found.
struct Broken {
    // The candidates whose text holds every crib, most probable first; none
    // when no shift gives such a text.
    std::vector<Candidate> candidates;
    // Whether a shift changes the text at all.
    bool hasLetters = false;
    // Whether even the best candidate reads as none of the languages (see
    // readsAsNoLanguage); false without candidates.
    bool readsAsNoLanguage = false;
    // With several models: the most probable language, an index into the
    // models given, and its probability.
    std::optional<std::size_t> language;
    double languageProbability = 0;
    // Whether the text gives grounds to name that language: it is at least
    // as probable as all the others together, and the text is one a
    // language may be named for (see namesLanguage).
    bool namesLanguage = false;
};

// Breaks texts under a choice of models and cribs, as every host does.
class Breaker {
public:
    // Ranks under `models` together (at least one, none null; each must
    // outlive the breaker), keeping the candidates whose text holds every
    // crib. With one model, `plainModels` (those of other languages, none
    // null, each outliving the breaker) read each short text, or line, at
    // shift 0 too: one that reads as one of their languages as it stands is
    // likelier plain, as a Polish greeting given to the English breaker is;
    // every other shift scores as without them (see otherLanguagesPlainWeight
    // and plainReadLetters in ranking.h). Copies the lists and the cribs.
    // Throws std::invalid_argument without a model.
    explicit Breaker(std::vector<const LanguageModel*> models, std::vector<std::string> cribs = {},
                     std::vector<const LanguageModel*> plainModels = {});

    // The built-in model of a language by its code, or every built-in one
    // for "auto", in the order of builtInLanguages(); throws
    // std::invalid_argument for any other code.
    static std::vector<const LanguageModel*> builtInModels(std::string_view code);

    // The built-in models but that of `code`, the plain models of a breaker
    // of that language's built-in model; none for "auto", whose models read
    // every shift in every language. Throws as builtInModels does.
    static std::vector<const LanguageModel*> otherBuiltInModels(std::string_view code);

    // Breaks the first part of a text: its first firstPartBound bytes, or
    // all of it when shorter, in which case it is the whole text.
    Broken breakFirstPart(std::string_view firstPart) const;

    const std::vector<const LanguageModel*>& models() const { return models_; }
    const std::vector<std::string>& cribs() const { return cribs_; }
    const std::vector<const LanguageModel*>& plainModels() const { return plainModels_; }

    // Whether a breaker of one model reads `firstPart` (as breakFirstPart
    // takes it) in its plain models too: only a short text is, so a host
    // that fetches its models may leave them out of the breaker of a longer
    // one, with the same result.
    static bool readsInPlainModels(std::string_view firstPart);

private:
    friend class LineBreaker;
    Broken broken(std::string_view text, LanguageRanking ranking) const;
    Broken broken(std::string_view text, LanguageRanking ranking,
                  const detail::LetterTally& tally) const;

    std::vector<const LanguageModel*> models_;
    std::vector<std::string> cribs_;
    std::vector<const LanguageModel*> plainModels_;
};

// A line as a LineBreaker decided it.
struct BrokenLine {
    std::size_t number;    // from 1
    std::string_view text; // as ranked: without its line end, at most the bound
    const Broken& broken;
    int shift; // the best candidate's shift, or 0 without one
};

// Where a LineBreaker sends what it decides, in the input's order.
class LineSink {
public:
    virtual ~LineSink() = default;
    // A line is decided; its bytes follow.
    virtual void decided(const BrokenLine& line) = 0;
    // Bytes of the line last decided, in order, line end included, each to
    // be deciphered with `shift`. A line longer than the bound comes in
    // several pieces, the ones after its decision as they are read.
    virtual void pass(std::string_view bytes, int shift) = 0;
};

// Breaks the lines of an input as they come, each weighed by the lines
// before it (see LineRanker). A line is decided once it is complete, or once
// it fills firstPartBound bytes; the rest of such a line takes its shift.
class LineBreaker {
public:
    // The most threads that read lines at once: more would only wait.
    static constexpr std::size_t maxJobs = 256;

    // The breaker must outlive this. With `jobs` above 1 (held to maxJobs), the lines of each
    // take() are read on that many threads at once (the caller's and jobs - 1
    // of the breaker's own), and still decided in order, each exactly as
    // with one job: the results are the same whatever the number. Each
    // thread reads its line under about the priors that the lines before
    // it give, and the caller's thread ranks it under the true ones from the
    // scores read ahead where those would choose to read the same (see
    // detail::sameChoices), reading what more it needs where not. No thread
    // reads more than a few lines ahead of the ranking, so that what is held
    // stays bounded however long a take() is.
    explicit LineBreaker(const Breaker& breaker, std::size_t jobs = 1);
    LineBreaker(const LineBreaker&) = delete;
    LineBreaker& operator=(const LineBreaker&) = delete;
    ~LineBreaker();

    // Takes the next bytes of the input, split anywhere; what they decide
    // goes to the sink before it returns, on the caller's thread.
    void take(std::string_view bytes, LineSink& sink);

    // Ends the input: a last line without a line end is decided, as a whole
    // text or as one cut short.
    void finish(LineSink& sink, TextEnd end = TextEnd::whole);

    // Whether some line had a candidate holding every crib (or there were no
    // cribs, or no lines).
    bool anyLineHeldTheCribs() const { return matched_ || number_ == 0; }

    // What the lines decided so far carry to the next: the beliefs they
    // left, to the bit. Read between lines (in LineSink::pass of a line's
    // end), two breakers whose carried beliefs are equal there decide
    // every line after it alike, whatever came before: a text may be broken
    // in runs from several places at once and joined where a run's beliefs
    // have come to those of the run before it.
    std::vector<double> carriedBeliefs() const;

private:
    class ReadingAhead;

    // The complete lines at the start of `bytes`, read on every job and
    // decided in order; how many bytes they take.
    std::size_t takeCompleteLines(std::string_view bytes, LineSink& sink);
    // Decides a line (its line end included, if it has one) by its ranking.
    int decide(std::string_view line, LanguageRanking ranking, LineSink& sink);
    int decide(std::string_view line, LanguageRanking ranking, const detail::LetterTally& tally,
               LineSink& sink);

    const Breaker& breaker_;
    LineRanker ranker_;
    std::size_t jobs_;
    std::unique_ptr<ReadingAhead> readingAhead_; // made for the first lines read at once
    std::string line_; // a line begun in an earlier take(), at most the bound
    std::size_t number_ = 0;
    int longLineShift_ = -1; // the shift of a line decided at the bound, until its end
    bool matched_ = false;
};

} // namespace caesar::analysis

#endif
