// The analysis library: the ranking of shifts, the models and their
// serialized form.
#include <Caesar.h>
#include <caesar/analysis.h>
#include <model_internals.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <numeric>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using caesar::analysis::Candidate;
using caesar::analysis::LanguageModel;
using caesar::analysis::rankShifts;

const LanguageModel& english()
{
    return LanguageModel::builtIn("en");
}

int topShift(const std::string& secret, const LanguageModel& model)
{
    return rankShifts(secret, model).front().shift;
}

int chiSquaredShift(const std::string& secret)
{
    const auto statistics =
        caesar::analysis::chiSquaredStatistics(secret, english().letterFrequencies());
    return static_cast<int>(std::min_element(statistics.begin(), statistics.end()) -
                            statistics.begin());
}

// Short messages whose letter counts alone mislead chi-squared: too few
// letters, or rare letters crowded together.
TEST(RankShifts, FindsTheShiftOfShortTextsWhereChiSquaredFails)
{
    const char* const texts[] = {
        "Meet me at the zoo", "jazz quiz",  "Help!",        "Buy milk",
        "who knows why",      "I love you", "fly by night", "Quick, hide the key.",
    };
    Caesar cipher;
    for (const char* text : texts) {
        EXPECT_NE(chiSquaredShift(cipher.encode(7, text)), 7)
            << "chi-squared finds \"" << text << '"';
        for (int shift = 0; shift < 26; ++shift) {
            EXPECT_EQ(topShift(cipher.encode(shift, text), english()), shift)
                << '"' << text << "\" enciphered with " << shift;
        }
    }
}

// English as the command breaks by default: the other languages read each
// text at shift 0.
const caesar::analysis::Breaker& defaultBreaker()
{
    using caesar::analysis::Breaker;
    static const Breaker breaker(Breaker::builtInModels("en"), {},
                                 Breaker::otherBuiltInModels("en"));
    return breaker;
}

// The messages people try first: greetings, chat and flags, whatever the
// shift, in English (as the command breaks by default) and in all nine
// languages at once; and the same messages, with accented and foreign plain
// texts, left as they are when given plain. Among them chat of twelve
// letters, the most whose words are read as words however they are
// spelled; flags whose short words and leet digits read as Swedish or
// Polish in another shift, but whose form is English's; French elisions,
// which no list holds whole; and plain messages of the other languages that
// some shift makes a few English-looking words of, which English alone
// took for enciphered (Polish "Przyjdziesz dzisiaj?" at 1.0000).
TEST(RankShifts, BreaksEverydayMessagesAndKeepsPlainTextPlain)
{
    const auto found = [](const std::string& text, bool everyLanguage) {
        return everyLanguage
                   ? caesar::analysis::rankShiftsInBuiltInLanguages(text).candidates.front().shift
                   : defaultBreaker().breakFirstPart(text).candidates.front().shift;
    };
    Caesar cipher;
    for (const bool everyLanguage : {false, true}) {
        for (const char* message :
             {"help me", "brb", "omg", "see you tomorrow", "on my way", "idk lol", "thank you",
              "attack at dawn", "CTF{rot13_ftw}", "The flag is CTF{rot13_ftw}", "brb thx wtf btw",
              "THM{r0t_13}", "DUCTF{w3lc0m3}"}) {
            for (const int shift : {1, 7, 13, 20}) {
                EXPECT_EQ(found(cipher.encode(shift, message), everyLanguage), shift)
                    << message << ", every language: " << everyLanguage;
            }
            EXPECT_EQ(found(message, everyLanguage), 0) << message;
        }
        for (const char* plain :
             {"Déjà vu", "Ça va?", "Où es-tu?", "J'arrive", "Je t'aime", "Meet me at 10 pm", "lol",
              "wow", "Wszystkiego najlepszego z okazji urodzin!", "Guten Morgen", "Tack så mycket",
              "Przyjdziesz dzisiaj?", "Cześć, jak się masz?", "Oi, tudo bem?", "Hej, hur mår du?",
              "Vad gör du?", "Va bene", "Ya voy", "dank je"}) {
            EXPECT_EQ(found(plain, everyLanguage), 0)
                << plain << ", every language: " << everyLanguage;
        }
        // Two common words of Spanish in another shift ("No Sus"): in English
        // alone there is no rival.
        EXPECT_EQ(found("Hi Mom", false), 0);
    }
    // The letters beyond a-z, which no shift moves, tell which languages to
    // read the rest in: "ù" and "ç" are French's, not those of the
    // languages whose common words the other shifts spell.
    for (const char* message : {"Où es-tu?", "Ça va bien"}) {
        for (const int shift : {1, 7, 13, 20}) {
            EXPECT_EQ(found(cipher.encode(shift, message), true), shift) << message;
        }
    }
}

// A text rich in letters that are rare in its language (z, q, j in
// English) reads better letter by letter in one where they are common
// (Polish); its words still tell its language.
TEST(RankShifts, FindsTheLanguageOfTextsRichInRareLetters)
{
    Caesar cipher;
    for (const auto& [text, code] : std::initializer_list<std::pair<const char*, const char*>>{
             {"the jazz quiz was fizzy and buzzy", "en"}, {"Quiz: jazz, fuzz and pizza", "en"}}) {
        for (const int shift : {0, 4, 17}) {
            const caesar::analysis::LanguageRanking ranking =
                caesar::analysis::rankShiftsInBuiltInLanguages(cipher.encode(shift, text));
            EXPECT_EQ(ranking.candidates.front().shift, shift) << text;
            EXPECT_EQ(caesar::analysis::builtInLanguages()[ranking.language].code, code) << text;
        }
    }
}

// The other languages read a short text at shift 0 alone, after the
// model's own reading: every other shift scores as under the model alone,
// and shift 0 at least as well, better where another language knows its
// words; past plainReadLetters letters nothing changes at all.
TEST(RankShifts, OtherLanguagesLiftOnlyShiftZeroOfShortTexts)
{
    const auto scores = [](const std::vector<Candidate>& candidates) {
        std::vector<double> byShift(26);
        for (const Candidate& candidate : candidates) {
            byShift[static_cast<std::size_t>(candidate.shift)] = candidate.score;
        }
        return byShift;
    };
    Caesar cipher;
    const struct {
        std::string text;
        bool lifted; // whether another language reads it better as it stands
    } cases[] = {
        {"Przyjdziesz dzisiaj?", true},
        {"Hej, hur mår du?", true},
        {cipher.encode(3, "see you tomorrow"), false},
        {"the old bridge", false},
        {"CTF{rot13_ftw}", false},
        {"Wszystkiego najlepszego z okazji urodzin!", false}, // past the letters read
    };
    for (const auto& [text, lifted] : cases) {
        const std::vector<double> alone = scores(rankShifts(text, english()));
        const std::vector<double> withOthers =
            scores(defaultBreaker().breakFirstPart(text).candidates);
        for (std::size_t shift = 1; shift < 26; ++shift) {
            EXPECT_EQ(withOthers[shift], alone[shift]) << text << ", shift " << shift;
        }
        if (lifted) {
            EXPECT_GT(withOthers[0], alone[0] + 1) << text;
        } else {
            EXPECT_EQ(withOthers[0], alone[0]) << text;
        }
    }
}

// A message of a few letters says too little to be sure of: at two letters
// even the best reading is not printed as likely as 0.9, however common
// its word; from about twenty it is printed as certain as ever.
TEST(RankShifts, ShortMessagesAreNeverPrintedAsSure)
{
    Caesar cipher;
    for (const char* message : {"ok", "hi", "no", "Ja"}) {
        const std::string secret = cipher.encode(5, message);
        EXPECT_LT(rankShifts(secret, english()).front().probability, 0.9) << message;
        EXPECT_LT(
            caesar::analysis::rankShiftsInBuiltInLanguages(secret).candidates.front().probability,
            0.9)
            << message;
    }
    const std::string sentence = cipher.encode(5, "Meet me by the old mill at noon");
    EXPECT_GE(rankShifts(sentence, english()).front().probability, 0.99995);
    EXPECT_GE(
        caesar::analysis::rankShiftsInBuiltInLanguages(sentence).candidates.front().probability,
        0.99995);
}

// A language is named only where the text gives grounds: Latin letters that
// read as a language, more of them than of other letters; not for other
// alphabets, digits, nothing, or letters that read as no language.
TEST(RankShifts, NamesALanguageOnlyWithGrounds)
{
    const auto named = [](const std::string& text) {
        return caesar::analysis::namesLanguage(
            text, caesar::analysis::rankShiftsInBuiltInLanguages(text).candidates.front());
    };
    for (const char* text :
         {"hello", "Hello Маша", "Bonjour tout le monde", "Wo bist du?", "Zażółć gęślą jaźń"}) {
        EXPECT_TRUE(named(text)) << text;
    }
    for (const char* text : {"Hello Мария", "Привет, как дела?", "Γειά σου κόσμε", "こんにちは",
                             "12345", "", "xqzjv kpwgm rtbfh lcnsd yoeiu qwxzk"}) {
        EXPECT_FALSE(named(text)) << text;
    }
}

// Messages as people bring them: letters run together or in the groups of
// puzzles and textbooks, a whole message without its final newline, and
// contractions, which the apostrophe keeps whole.
TEST(RankShifts, ReadsEveryFormAMessageComesIn)
{
    const char* const texts[] = {
        "ATTACKATDAWN",
        "ATTAC KATDA",
        "GOHOME",
        "ATTAC KATDA WN",
        "MEETM EATNO ON",
        "RETREATNOW",
        "SEND MORE TROO PSNO W",
        "WEARE DISC OVER EDFL EEAT ONCE",
        "sorry",
        "thank you",
    };
    Caesar cipher;
    for (const char* text : texts) {
        for (int shift : {3, 11, 13, 25}) {
            EXPECT_EQ(topShift(cipher.encode(shift, text), english()), shift)
                << '"' << text << "\" enciphered with " << shift;
        }
    }
    // "vruub" ends on a whole word unless the caller says it was cut.
    EXPECT_EQ(topShift("vruub", english()), 3);
    EXPECT_DOUBLE_EQ(english().score("sorry"), english().score("sorry\n"));
}

TEST(RankShifts, ContractionsAndPossessivesAreOneWord)
{
    const char* const texts[] = {
        "don't",      "I'm",       "o'clock",        "dog's",          "I'm fine",
        "can't stop", "it's late", "we'll see",      "you're right",   "they're here",
        "isn't it",   "won't go",  "I've won",       "she's gone",     "let's eat",
        "that's all", "I'd go",    "he'll pay",      "we're off",      "didn't know",
        "aren't you", "wasn't me", "who's there",    "the cat's toy",  "yes ma'am",
        "it'll rain", "I'll try",  "haven't a clue", "don\u2019t ask", "couldn't care",
    };
    Caesar cipher;
    int shift = 1;
    for (const char* text : texts) {
        EXPECT_EQ(topShift(cipher.encode(shift, text), english()), shift)
            << '"' << text << "\" enciphered with " << shift;
        shift = shift % 25 + 1;
    }
    EXPECT_DOUBLE_EQ(english().score("don\u2019t"), english().score("don't"));
    EXPECT_THROW(wordLogProbability(english(), "'tis"), std::invalid_argument);
}

// Only the shifts whose text holds every crib are left, renormalised.
TEST(Cribs, KeepTheShiftsWhoseTextHoldsThem)
{
    Caesar cipher;
    const std::string secret = cipher.encode(5, "the flag is {caesar_cipher}");
    EXPECT_TRUE(caesar::analysis::decipheredContains(secret, 5, "FLAG"));
    EXPECT_TRUE(caesar::analysis::decipheredContains(secret, 5, "{Caesar_"));
    EXPECT_FALSE(caesar::analysis::decipheredContains(secret, 5, "flag  is"));
    EXPECT_FALSE(caesar::analysis::decipheredContains(secret, 6, "flag"));
    EXPECT_TRUE(caesar::analysis::decipheredContains(secret, 31, "flag"));
    EXPECT_TRUE(caesar::analysis::decipheredContains(secret, 0, ""));
    EXPECT_TRUE(caesar::analysis::decipheredContains("", 0, ""));

    const std::vector<Candidate> all = rankShifts(secret, english());
    const std::vector<Candidate> kept =
        caesar::analysis::candidatesContaining(all, secret, {"flag", "cipher"});
    ASSERT_EQ(kept.size(), 1U);
    EXPECT_EQ(kept[0].shift, 5);
    EXPECT_DOUBLE_EQ(kept[0].probability, 1.0);
    EXPECT_TRUE(caesar::analysis::candidatesContaining(all, secret, {"flag", "zebra"}).empty());

    // "abc" holds "b" under every shift that maps some letter to b, so all
    // 26; their probabilities still sum to 1 from the scores, even where the
    // shifts kept had underflowed to 0 beside the best.
    const std::string letters = cipher.encode(4, "an absolutely ordinary sentence of english");
    std::vector<Candidate> unlikely;
    for (const Candidate& candidate : rankShifts(letters, english())) {
        if (candidate.shift != 4) {
            unlikely.push_back(candidate);
        }
    }
    std::vector<std::string> anything{""};
    const std::vector<Candidate> renormalised =
        caesar::analysis::candidatesContaining(unlikely, letters, anything);
    double sum = 0;
    for (const Candidate& candidate : renormalised) {
        sum += candidate.probability;
    }
    EXPECT_NEAR(sum, 1.0, 1e-12);
    EXPECT_EQ(renormalised.front().shift, unlikely.front().shift);
}

// Text that reads as no language under any shift is told apart from prose,
// and short texts are never judged.
TEST(Judgement, NoLanguageOnlyForLongTextsThatReadAsNone)
{
    const auto judged = [](const std::string& text) {
        return caesar::analysis::readsAsNoLanguage(text, rankShifts(text, english()).front());
    };
    Caesar cipher;
    EXPECT_FALSE(judged(cipher.encode(9, "Wherever you go, there you are, said the old man.")));
    EXPECT_FALSE(judged(cipher.encode(9, "MEETMEATTHEOLDBRIDGEATNOON")));
    EXPECT_TRUE(judged("xqzjv kpwgm rtbfh lcnsd yoeiu qwxzk"));
    EXPECT_TRUE(judged("U2FsdGVkX1+vupppZksvRf5pq5g5XjFRlipRkwB0K1Y="));
    EXPECT_FALSE(judged("xqzjv kpwgm rtbf")); // 14 letters: too few to judge
    // Twenty letters that read as none are judged; nineteen are too few.
    EXPECT_TRUE(judged("xqzjv kpwgm rtbfh lcnsd"));
    EXPECT_FALSE(judged("xqzjv kpwgm rtbfh lcns"));
    EXPECT_FALSE(judged("12345 67890"));
}

// Names, numbers, misspellings and cut-off words are no words of the model;
// their spelling still counts, and the known words around them decide.
TEST(RankShifts, UnknownWordsDegradeGracefully)
{
    const char* const texts[] = {
        "Meet Szczepanski at 10:45 by Gate 22B",
        "teh quikc borwn fox",
        "ticket no. 4471-XQ, seat 12F",
        "Dear Mr Okonkwo, the shipm",
    };
    Caesar cipher;
    for (const char* text : texts) {
        EXPECT_EQ(topShift(cipher.encode(11, text), english()), 11) << '"' << text << '"';
    }
    const double unknown = wordLogProbability(english(), "szczepanski");
    EXPECT_TRUE(std::isfinite(unknown));
    EXPECT_LT(unknown, wordLogProbability(english(), "meeting"));
    // The spelling of an unknown word decides between its shifts.
    EXPECT_GT(unknown, wordLogProbability(english(), cipher.decode(11, "szczepanski")));
}

// The best candidate's score is that of the text deciphered as `caesar -d
// -s SHIFT` would decipher it, and no other's is above its own (a shift
// that cannot matter is read only as far as it needs); the best is the
// shift that reading every shift in full chooses. The probabilities
// themselves are worked out by hand in the ranking's own tests.
TEST(RankShifts, ScoresAreThoseOfTheDecipheredTextsBestFirst)
{
    Caesar cipher;
    for (const std::string text :
         {"Fly at once", "a", "The ships sail at dawn; bring the maps.", "xq"}) {
        const std::string secret = cipher.encode(5, text);
        const std::vector<Candidate> ranking = rankShifts(secret, english());
        ASSERT_EQ(ranking.size(), 26U);

        std::vector<int> shifts;
        double sum = 0;
        for (const Candidate& candidate : ranking) {
            shifts.push_back(candidate.shift);
            sum += candidate.probability;
            const double exact = english().score(cipher.decode(candidate.shift, secret));
            if (shifts.size() == 1) {
                EXPECT_NEAR(candidate.score, exact, 1e-9) << text;
            }
            EXPECT_LE(candidate.score, exact + 1e-9) << text << " shift " << candidate.shift;
            EXPECT_GE(candidate.probability, 0.0);
        }
        const std::array<double, 26> full = shiftScores(english(), secret);
        EXPECT_EQ(ranking.front().shift, std::max_element(full.begin(), full.end()) - full.begin())
            << text;
        EXPECT_NEAR(sum, 1.0, 1e-12) << text;
        std::sort(shifts.begin(), shifts.end());
        std::vector<int> all(26);
        std::iota(all.begin(), all.end(), 0);
        EXPECT_EQ(shifts, all) << text;
        // The scores' order is the probabilities', but that shift 0 is
        // likelier beforehand.
        std::vector<double> scores;
        for (std::size_t i = 1; i < ranking.size(); ++i) {
            EXPECT_GE(ranking[i - 1].probability, ranking[i].probability) << text;
            if (ranking[i].shift != 0) {
                scores.push_back(ranking[i].score);
            }
        }
        EXPECT_TRUE(std::is_sorted(scores.rbegin(), scores.rend())) << text;
    }
}

// Without ASCII letters nothing moves under a shift: letters of other
// alphabets, which the cipher leaves alone, score the same under all 26.
TEST(RankShifts, TextWithoutLettersGivesEveryShiftTheSameChance)
{
    const std::string texts[] = {"", "2024-06-01 12:00:00\n", std::string("\0\t\r\n@[`{\x7f", 9),
                                 "\xc3\xa4\xc3\xb6\xc3\xbc \xe2\x82\xac \xff\x80"};
    for (const std::string& text : texts) {
        const std::vector<Candidate> ranking = rankShifts(text, english());
        ASSERT_EQ(ranking.size(), 26U);
        for (int shift = 0; shift < 26; ++shift) {
            const Candidate& candidate = ranking[static_cast<std::size_t>(shift)];
            EXPECT_EQ(candidate.shift, shift);
            EXPECT_EQ(candidate.score, ranking[0].score);
            EXPECT_DOUBLE_EQ(candidate.probability, 1.0 / 26);
        }
    }
    EXPECT_EQ(rankShifts("2024-06-01 \xe2\x82\xac\x80", english())[0].score, 0.0);
}

// ASCII letters count, case folded; so do the letters of other alphabets,
// in UTF-8 or as single Latin-1 bytes, which stay in their word and never
// move. Any other byte, a digit, a sign or a byte of another UTF-8
// sequence included, ends a word.
TEST(RankShifts, FollowsTheCiphersLetterRules)
{
    const double words = english().score("the cat sat ");
    EXPECT_DOUBLE_EQ(english().score("THE Cat sAT\n"), words);
    EXPECT_DOUBLE_EQ(english().score("the1cat\xe2\x82\xacsat\x80"), words);
    EXPECT_DOUBLE_EQ(english().score("the\xc3\x97"
                                     "cat\xc2\xa0sat\xd7"),
                     words); // x, NBSP, Latin-1 x
    EXPECT_DOUBLE_EQ(english().score(std::string("the\0cat-sat.", 12)), words);
    // "caf\xc3\xa9" (cafe with an acute accent) is one word, whatever the
    // accent's case or encoding, and not "caf" and a word of its own.
    const double cafe = english().score("caf\xc3\xa9");
    EXPECT_DOUBLE_EQ(english().score("CAF\xc3\x89"), cafe);
    EXPECT_DOUBLE_EQ(english().score("caf\xe9"), cafe);
    EXPECT_NE(english().score("caf \xc3\xa9"), cafe);
    // Under a shift the accented letter stays where it is: "fdi\xc3\xa9"
    // deciphered with 3 is "caf\xc3\xa9".
    EXPECT_DOUBLE_EQ(shiftScores(english(), "fdi\xc3\xa9")[3], cafe);
    EXPECT_THROW(wordLogProbability(english(), "caf\xc3\x89"), std::invalid_argument);
    EXPECT_THROW(wordLogProbability(english(), "caf\xe9"), std::invalid_argument);
    // A text cut short may end inside its last word; a whole one ends on a
    // whole word, with or without a final newline.
    EXPECT_GT(english().score("the ca", caesar::analysis::TextEnd::cut), english().score("the ca"));
    EXPECT_DOUBLE_EQ(english().score("the ca"), english().score("the ca\n"));
    EXPECT_GT(wordLogProbability(english(), "ca", false),
              wordLogProbability(english(), "ca", true));
    EXPECT_THROW(wordLogProbability(english(), "Cat"), std::invalid_argument);

    const auto counts = caesar::analysis::letterCounts("Hello, World! \xc4\xe4 zZ");
    EXPECT_EQ(counts['l' - 'a'], 3U);
    EXPECT_EQ(counts['z' - 'a'], 2U);
    EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), std::uint64_t{0}), 12U);
}

TEST(LanguageModel, EnglishLetterFrequenciesSumToOne)
{
    const auto frequencies = english().letterFrequencies();
    EXPECT_NEAR(std::accumulate(frequencies.begin(), frequencies.end(), 0.0), 1.0, 1e-12);
    EXPECT_EQ(std::max_element(frequencies.begin(), frequencies.end()) - frequencies.begin(),
              'e' - 'a');
    EXPECT_GT(vocabularySize(english()), 50000U);
}

std::string readFile(const std::string& path);

// The committed model file of a built-in language, by its English name.
std::string committedModelFile(std::string_view name)
{
    std::string file(name);
    std::transform(file.begin(), file.end(), file.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return readFile(std::string(CAESAR_MODEL_DIR) + "/" + file + ".model");
}

TEST(LanguageModel, BuiltInModelsAreTheirCommittedFilesPrepared)
{
    // What the build prepared must be what reading the file gives: the same
    // file back, and the same scores to the last bit, for texts that reach
    // every table (known and unknown words, a word cut short, letters of
    // other alphabets, letters run together with no spacing).
    const std::vector<std::string> texts{"The quick brown fox",      "Der Hund und die Katze",
                                         "o gato e o c\xc3\xa3o",    "zzqx unknownish",
                                         "attackatdawnwiththefleet", "wh"};
    for (const caesar::analysis::Language& language : caesar::analysis::builtInLanguages()) {
        const std::string bytes = committedModelFile(language.name);
        const LanguageModel& builtIn = LanguageModel::builtIn(language.code);
        EXPECT_EQ(serialize(builtIn), bytes) << language.name;
        const LanguageModel read = LanguageModel::deserialize(bytes);
        EXPECT_EQ(vocabularySize(builtIn), vocabularySize(read)) << language.name;
        EXPECT_EQ(builtIn.letterFrequencies(), read.letterFrequencies()) << language.name;
        for (const std::string& text : texts) {
            for (const auto end :
                 {caesar::analysis::TextEnd::whole, caesar::analysis::TextEnd::cut}) {
                EXPECT_EQ(shiftScores(builtIn, text, end), shiftScores(read, text, end))
                    << language.name << ": " << text;
            }
        }
    }
}

TEST(LanguageModel, SerializedFormReadsBackToTheSameModel)
{
    const std::string bytes = serialize(english());
    const LanguageModel copy = LanguageModel::deserialize(bytes);
    EXPECT_EQ(serialize(copy), bytes);
    EXPECT_EQ(copy.score("The quick brown fox"), english().score("The quick brown fox"));

    const LanguageModel sample = LanguageModel::fromSample("Der Hund, die Katze; der Hund!");
    EXPECT_EQ(serialize(LanguageModel::deserialize(serialize(sample))), serialize(sample));
}

TEST(LanguageModel, FromSampleCountsTheSamplesLetters)
{
    // Letter frequencies are those of the ASCII letters, which a shift
    // moves; the other alphabets' letters still make words.
    const LanguageModel model = LanguageModel::fromSample("Aab\n\xc3\xa4 b-A");
    const auto frequencies = model.letterFrequencies();
    EXPECT_DOUBLE_EQ(frequencies[0], 0.6);
    EXPECT_DOUBLE_EQ(frequencies[1], 0.4);
    EXPECT_EQ(vocabularySize(model), 4U); // aab, b, a, and a with a diaeresis
    EXPECT_GT(wordLogProbability(model, "\xc3\xa4"), wordLogProbability(model, "\xc3\xb6"));
    EXPECT_GT(wordLogProbability(model, "aab"), wordLogProbability(model, "baa"));
}

TEST(LanguageModel, FromSampleRejectsSamplesWithoutLetters)
{
    for (const std::string sample : {"", "1234 5678\n", "\xc3\xa4\xc3\xb6\xc3\x9f", "@[`{"}) {
        EXPECT_THROW(LanguageModel::fromSample(sample), std::invalid_argument) << sample;
    }
}

// A sample given in pieces is the same sample: cut anywhere, inside a word,
// an apostrophe's bytes or a letter's UTF-8, or between them, or a byte at a
// time.
TEST(LanguageModel, ASampleInPiecesMakesTheSameModel)
{
    const std::string sample = "Don\xe2\x80\x99t stop: the CAT's hat, f\xc3\xbcr \xc3\x84rger!\n"
                               "rock'n'roll -- a b ab\tba\nend";
    const std::string whole = serialize(LanguageModel::fromSample(sample));
    for (std::size_t cut = 0; cut <= sample.size(); ++cut) {
        caesar::analysis::SampleModelBuilder builder;
        builder.add(sample.substr(0, cut));
        builder.add(sample.substr(cut));
        EXPECT_EQ(serialize(builder.build()), whole) << "cut at " << cut;
    }
    caesar::analysis::SampleModelBuilder bytes;
    for (const char byte : sample) {
        bytes.add(std::string(1, byte));
    }
    EXPECT_EQ(serialize(bytes.build()), whole);
    // A builder, once built, starts again empty.
    EXPECT_THROW(bytes.build(), std::invalid_argument);
}

// A text over and over, its last copy cut short (inside a word, too), is
// the text once; a text that ends inside a word joins that word to the
// next copy's first, so that its copies are the text from its second word
// on, with the first after the last. A text that only starts again, or
// only half once more, is itself.
TEST(LanguageModel, ASampleRepeatedIsItsTextOnce)
{
    std::string text;
    for (int i = 0; i < 300; ++i) {
        // A word of its own in each line, so that the text itself never
        // repeats.
        text += "Line " + std::to_string(i) + ": the quick brown fox jumps over word" +
                std::string{static_cast<char>('a' + i % 26), static_cast<char>('a' + i / 26)} +
                " dog.\n";
    }
    const std::string once = serialize(LanguageModel::fromSample(text));
    const std::string cutText = text.substr(0, text.size() - 3); // ends in "do"
    const std::string cutOnce =
        serialize(LanguageModel::fromSample(cutText.substr(5) + cutText.substr(0, 4) + "\n"));
    const std::string* const texts[] = {&text, &cutText};
    for (const std::string* copy : texts) {
        for (const std::size_t copies : {std::size_t{3}, std::size_t{40}}) {
            std::string repeated;
            for (std::size_t i = 0; i < copies; ++i) {
                repeated += *copy;
            }
            const std::string expected = copy == &text ? once : cutOnce;
            EXPECT_EQ(serialize(LanguageModel::fromSample(repeated)), expected) << copies;
            EXPECT_EQ(serialize(LanguageModel::fromSample(repeated + copy->substr(0, 1001))),
                      expected)
                << copies;
        }
    }
    // Twice is enough where the copies line up from the start; a last word
    // that is no copy's cut short is the sample's own.
    EXPECT_EQ(serialize(LanguageModel::fromSample(text + text)), once);
    EXPECT_NE(serialize(LanguageModel::fromSample(text + text + "zebra")), once);
    EXPECT_GT(LanguageModel::fromSample("ddddd\x9a ddddd$x").letterFrequencies()[23], 0.0);
    EXPECT_NE(serialize(LanguageModel::fromSample(text + text.substr(0, text.size() / 2))), once);
    EXPECT_NE(serialize(LanguageModel::fromSample(text + "Line 0: the slow")), once);
    std::string almost = text + text + text;
    almost[almost.size() - 100] = 'x';
    EXPECT_NE(serialize(LanguageModel::fromSample(almost)), once);
}

TEST(LanguageModel, ReadsWordsInAnyOrderAndWritesThemInByteOrder)
{
    const std::string counts = "caesar-language-model 1 order 3\n"
                               "letters 5 1 1 1 9 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n"
                               "ngrams 2\n__t 4\nthe 3\n";
    // A word with a letter of another alphabet, in UTF-8, sorts after z.
    const std::string sorted = counts + "words 6 lines 3\n1 an of\n4 the\n1 to zoo \xc3\xbc"
                                        "ber\n";
    for (const std::string& words : {std::string("words 6 lines 2\n4 the\n1 zoo \xc3\xbc"
                                                 "ber to of an\n"),
                                     std::string("words 6 lines 6\n1 to\n1 an\n4 the\n1 \xc3\xbc"
                                                 "ber\n1 zoo\n1 of\n")}) {
        const LanguageModel model = LanguageModel::deserialize(counts + words);
        EXPECT_EQ(serialize(model), sorted) << words;
        EXPECT_EQ(wordLogProbability(model, "t", false),
                  wordLogProbability(LanguageModel::deserialize(sorted), "t", false));
    }

    // A copy keeps its words when the model it was copied from is gone.
    std::optional<LanguageModel> original = LanguageModel::deserialize(std::string(sorted));
    const LanguageModel copy = *original;
    const double the = wordLogProbability(*original, "the");
    original.reset();
    EXPECT_EQ(wordLogProbability(copy, "the"), the);
    EXPECT_EQ(serialize(copy), sorted);
}

TEST(LanguageModel, DeserializeRejectsMalformedBytes)
{
    const std::string header = "caesar-language-model 1 order 3\n";
    const std::string letters = "letters 5 1 1 1 9 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n";
    const std::string ngrams = "ngrams 2\n__t 4\nthe 3\n";
    const std::string words = "words 3 lines 2\n4 the\n1 of to\n";
    const std::string valid = header + letters + ngrams + words;
    ASSERT_NO_THROW(LanguageModel::deserialize(valid));

    const std::string malformed[] = {
        "",
        "caesar-language-model 2 order 3\n" + letters + ngrams + words,
        header,
        header + letters + ngrams,
        valid.substr(0, valid.size() - 1), // no final newline
        valid + "1 and\n",
        header + "letters 1 2 3\n" + ngrams + words,
        header + "letters " + std::string(52, ' ') + '\n' + ngrams + words,
        header + "letters 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n" + ngrams + words,
        header + "letters -5 1 1 1 9 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n" + ngrams + words,
        header +
            "letters 99999999999999999999 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n" +
            ngrams + words,
        header + letters + "ngrams 2\n__t 4\nTHE 3\n" + words,
        header + letters + "ngrams 2\n__t 4\nth 3\n" + words,
        header + letters + "ngrams 2\n__t 4\n__t 3\n" + words,
        header + letters + "ngrams 2\n__t 4\nthe 0\n" + words,
        header + letters + "ngrams 3\n__t 4\nthe 3\n" + words,
        header + letters + "ngrams 2\n__t 4\nthe 3x\n" + words,
        header + letters + ngrams + "words 3 lines 2\n4 the\n1 of of\n",
        header + letters + ngrams + "words 3 lines 2\n4 the\n1 of To\n",
        // Letters of other alphabets only in UTF-8, folded, and whole.
        header + letters + ngrams +
            "words 3 lines 2\n4 the\n1 of \xc3\x9c"
            "ber\n",
        header + letters + ngrams +
            "words 3 lines 2\n4 the\n1 of \xfc"
            "ber\n",
        header + letters + ngrams + "words 3 lines 2\n4 the\n1 of \xc3\n",
        header + letters + ngrams + "words 3 lines 2\n4 the\n1 of \xc3\x97\n",
        header + letters + ngrams + "words 3 lines 2\n4 the\n0 of to\n",
        header + letters + ngrams + "words 4 lines 2\n4 the\n1 of to\n",
        header + letters + ngrams + "words 3 lines 3\n4 the\n1 of to\n",
        header + letters + ngrams + "words 3 lines 2\n4 the\n1 of  to\n",
        header + letters + ngrams + "words 3 lines 2\n4 the\n1\n",
        header + letters + ngrams + "words 3\n4 the\n1 of to\n",
        header + letters + ngrams + "words 0 lines 0\n",
        std::string("caesar-language-model 1 order 3\r\n") + letters + ngrams + words,
    };
    for (const std::string& bytes : malformed) {
        EXPECT_THROW(LanguageModel::deserialize(bytes), std::invalid_argument) << bytes;
    }
}

std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + path);
    }
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Each built-in language by its code, built once; the languages told apart
// on a sentence of each, whatever its shift.
TEST(LanguageModel, BuiltInLanguagesAreFoundByCodeAndTold)
{
    const std::vector<caesar::analysis::Language>& languages = caesar::analysis::builtInLanguages();
    ASSERT_EQ(languages.size(), 9U);
    EXPECT_EQ(languages[0].code, "en");
    EXPECT_EQ(&LanguageModel::builtIn("en"), &english());
    EXPECT_EQ(&LanguageModel::builtIn("de"), &LanguageModel::builtIn("de"));
    for (const char* code : {"", "EN", "eng", "xx", "auto"}) {
        EXPECT_THROW(LanguageModel::builtIn(code), std::invalid_argument) << code;
    }
    // One sentence a language, in the order of builtInLanguages().
    const char* sentences[] = {
        "The weather was fine and we walked to the village",
        "Das Wetter war sch\xc3\xb6n und wir gingen zu Fu\xc3\x9f ins Dorf",
        "Il faisait beau et nous sommes all\xc3\xa9s \xc3\xa0 pied au village",
        "Hac\xc3\xad"
        "a buen tiempo y fuimos caminando al pueblo",
        "Il tempo era bello e siamo andati a piedi al villaggio",
        "O tempo estava bom e fomos a p\xc3\xa9 at\xc3\xa9 a aldeia",
        "Het weer was mooi en we liepen naar het dorp",
        "Pogoda by\xc5\x82"
        "a pi\xc4\x99kna i poszli\xc5\x9bmy pieszo do wsi",
        "V\xc3\xa4"
        "dret var vackert och vi gick till byn",
    };
    Caesar cipher;
    for (std::size_t i = 0; i < languages.size(); ++i) {
        EXPECT_NO_THROW(LanguageModel::builtIn(languages[i].code));
        for (int shift : {0, 5, 19}) {
            const caesar::analysis::LanguageRanking ranking =
                caesar::analysis::rankShiftsInBuiltInLanguages(cipher.encode(shift, sentences[i]));
            EXPECT_EQ(ranking.candidates.front().shift, shift) << sentences[i];
            EXPECT_EQ(languages[ranking.language].code, languages[i].code) << sentences[i];
            EXPECT_GT(ranking.languageProbabilities[ranking.language], 0.9) << sentences[i];
        }
    }
    // Nothing to read: every language as likely, the first named.
    const caesar::analysis::LanguageRanking none =
        caesar::analysis::rankShiftsInBuiltInLanguages("1234");
    EXPECT_EQ(none.language, 0U);
    EXPECT_DOUBLE_EQ(none.languageProbabilities[8], 1.0 / 9);
    EXPECT_DOUBLE_EQ(none.candidates.front().probability, 1.0 / 26);
}

// The openings of German sentences (two words), from German man pages the
// built-in German model was not built from: too little for the English
// model, enough for a model built from the other half of those pages, for
// the built-in German model, and for all the built-in languages at once.
struct GermanTexts {
    std::string sample;
    std::vector<std::string> openings;
};

bool isWordOfLetters(const std::string& token)
{
    return std::all_of(token.begin(), token.end(), [](char byte) {
        return static_cast<unsigned char>(byte) >= 0x80 ||
               std::isalpha(static_cast<unsigned char>(byte));
    });
}

GermanTexts germanTexts()
{
    const char* directory = std::getenv("CAESAR_GERMAN_TEXTS");
    if (directory == nullptr) {
        throw std::runtime_error("set CAESAR_GERMAN_TEXTS to a directory with German text, de.txt");
    }
    const std::string text = readFile(std::string(directory) + "/de.txt");
    const std::size_t half = text.find('\n', text.size() / 2);
    GermanTexts texts{text.substr(0, half), {}};
    std::istringstream lines(text.substr(half));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string first;
        std::string second;
        if ((words >> first >> second) && first.size() >= 2 &&
            std::isupper(static_cast<unsigned char>(first[0])) && isWordOfLetters(first) &&
            isWordOfLetters(second)) {
            texts.openings.push_back(first.append(1, ' ').append(second));
        }
    }
    return texts;
}

TEST(LanguageModel, SampleModelBreaksTextsOfItsLanguage)
{
    const GermanTexts texts = germanTexts();
    const LanguageModel german = LanguageModel::fromSample(texts.sample);
    Caesar cipher;
    int englishWrong = 0;
    int sampleWrong = 0;
    int builtInWrong = 0;
    int allWrong = 0;
    int foundGerman = 0;
    for (const std::string& opening : texts.openings) {
        const std::string secret = cipher.encode(7, opening);
        englishWrong += topShift(secret, english()) != 7 ? 1 : 0;
        sampleWrong += topShift(secret, german) != 7 ? 1 : 0;
        builtInWrong += topShift(secret, LanguageModel::builtIn("de")) != 7 ? 1 : 0;
        const caesar::analysis::LanguageRanking all =
            caesar::analysis::rankShiftsInBuiltInLanguages(secret);
        allWrong += all.candidates.front().shift != 7 ? 1 : 0;
        foundGerman += caesar::analysis::builtInLanguages()[all.language].code == "de" ? 1 : 0;
    }
    const auto openings = static_cast<int>(texts.openings.size());
    ASSERT_GT(openings, 300);
    EXPECT_GE(englishWrong, openings / 20) << "of " << openings;
    EXPECT_LE(sampleWrong, openings / 50) << "of " << openings;
    EXPECT_LE(builtInWrong, openings / 50) << "of " << openings;
    EXPECT_LE(allWrong, openings / 50) << "of " << openings;
    EXPECT_GE(foundGerman, openings * 8 / 10) << "of " << openings;
}

// Lines ranked one after another: the first exactly as on its own, under
// one language and under all nine, a line rich in rare letters included;
// a short one after lines that share a shift gives that shift more weight
// than alone; a line without letters keeps shift 0, whatever the lines
// before.
TEST(LineRanker, WeighsALineByTheShiftsOfTheLinesBefore)
{
    Caesar cipher;
    for (const auto& models : {std::vector<const LanguageModel*>{&english()},
                               caesar::analysis::builtInLanguageModels()}) {
        for (const char* text :
             {"Meet me at the old bridge at noon", "the jazz quiz was fizzy and buzzy"}) {
            caesar::analysis::LineRanker ranker(models);
            const std::string first = cipher.encode(4, text);
            const caesar::analysis::LanguageRanking alone = rankShifts(first, models);
            const caesar::analysis::LanguageRanking ranked = ranker.rank(first);
            EXPECT_EQ(ranked.candidates.front().shift, 4) << text;
            for (std::size_t i = 0; i < 26; ++i) {
                EXPECT_EQ(ranked.candidates[i].shift, alone.candidates[i].shift) << text;
                EXPECT_NEAR(ranked.candidates[i].probability, alone.candidates[i].probability,
                            1e-12)
                    << text;
            }
            EXPECT_EQ(ranked.language, alone.language) << text;
        }
    }
    const std::vector<const LanguageModel*> models{&english()};
    caesar::analysis::LineRanker ranker(models);
    for (const char* line : {"The ships sail at dawn", "Bring the maps and the keys",
                             "We meet again on Tuesday morning"}) {
        EXPECT_EQ(ranker.rank(cipher.encode(13, line)).candidates.front().shift, 13);
    }
    const std::string shortLine = cipher.encode(13, "go on");
    const auto probabilityOf13 = [](const caesar::analysis::LanguageRanking& ranking) {
        return std::find_if(ranking.candidates.begin(), ranking.candidates.end(),
                            [](const Candidate& candidate) { return candidate.shift == 13; })
            ->probability;
    };
    EXPECT_GT(probabilityOf13(ranker.rank(shortLine)),
              probabilityOf13(rankShifts(shortLine, models)));
    const caesar::analysis::LanguageRanking noLetters = ranker.rank("1234 -- 5678");
    EXPECT_EQ(noLetters.candidates.front().shift, 0);
    EXPECT_NEAR(noLetters.candidates.front().probability, 1.0 / 26, 1e-12);
}

// A thread of plain lines and ROT13 spoilers: once the file has kept to
// those two shifts, its short replies come back, plain or ROT13, in English
// alone and in all nine languages, though alone most of them read better
// in some other shift.
TEST(LineRanker, ShortRepliesInAThreadTakeItsShifts)
{
    const std::vector<std::pair<int, const char*>> thread = {
        {0, "Has anyone solved the last puzzle yet?"},
        {13, "The answer is hidden in the second verse."},
        {0, "I still cannot see it, can you give a hint?"},
        {13, "Read the first letter of every line."},
        {0, "Thanks, that makes a lot of sense now."},
        {13, "The treasure is buried under the old oak tree."},
        {0, "ok"},
        {13, "lol"},
        {0, "wow"},
        {13, "brb"},
        {0, "yes"},
        {13, "no"},
        {0, "thx"},
        {13, "nice one"},
        {0, "see you"},
    };
    Caesar cipher;
    for (const auto& models : {std::vector<const LanguageModel*>{&english()},
                               caesar::analysis::builtInLanguageModels()}) {
        caesar::analysis::LineRanker ranker(models);
        for (const auto& [shift, line] : thread) {
            EXPECT_EQ(ranker.rank(cipher.encode(shift, line)).candidates.front().shift, shift)
                << line << " (" << models.size() << " languages)";
        }
    }
}

} // namespace
