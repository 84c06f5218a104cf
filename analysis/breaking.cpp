// What breaking a text or a stream of lines means, for every host: how much
// is read, cribs, the language found and the judgement.
#include <caesar/analysis.h>

#include <Caesar.h>

#include "ranking.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <thread>
#include <utility>

namespace caesar::analysis {

namespace {

// The character at the start of some bytes: a well-formed UTF-8 sequence
// (by Unicode's table of well-formed byte sequences: no overlong forms, no
// surrogates, nothing past U+10FFFF) and the code point it encodes, or else
// the maximal subpart of one, which counts as one ill-formed character.
struct Sequence {
    bool wellFormed;
    std::size_t length;
    char32_t codePoint;
};

Sequence nextSequence(std::string_view bytes)
{
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return {true, 1, lead};
    }
    std::size_t count = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        count = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        count = 3;
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        count = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else {
        return {false, 1, 0};
    }
    char32_t codePoint = lead & (0x7f >> count);
    for (std::size_t at = 1; at < count; ++at) {
        const bool fits = at < bytes.size() && byte(at) >= (at == 1 ? low : 0x80) &&
                          byte(at) <= (at == 1 ? high : 0xbf);
        if (!fits) {
            return {false, at, 0};
        }
        codePoint = (codePoint << 6) | (byte(at) & 0x3f);
    }
    return {true, count, codePoint};
}

// Characters that would break a list's line, reorder it, or play tricks on
// a terminal: line and paragraph separators and the bidirectional
// embeddings, overrides and isolates.
bool breaksTheLine(char32_t codePoint)
{
    return codePoint == 0x2028 || codePoint == 0x2029 ||
           (codePoint >= 0x202a && codePoint <= 0x202e) ||
           (codePoint >= 0x2066 && codePoint <= 0x2069);
}

void appendUtf8(std::string& out, char32_t codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xc0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3f));
    } else {
        out += static_cast<char>(0xe0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (codePoint & 0x3f));
    }
}

constexpr char32_t replacementCharacter = 0xfffd;
constexpr char32_t controlPictures = 0x2400; // U+2400 + c pictures the C0 control c
constexpr char32_t deletePicture = 0x2421;

} // namespace

std::string preview(std::string_view text, int shift)
{
    Caesar cipher;
    // Only ASCII letters change, so that what is well formed stays so; no
    // character is longer than four bytes.
    const std::string deciphered =
        cipher.decode(shift, std::string(text.substr(0, previewCharacters * 4)));
    std::string_view rest = deciphered;
    std::string shown;
    for (std::size_t characters = 0; characters < previewCharacters && !rest.empty();
         ++characters) {
        const Sequence sequence = nextSequence(rest);
        const char32_t c = sequence.codePoint;
        // What is no UTF-8, a C1 control and what would break the line or
        // turn the text around all show as the replacement character.
        const bool replaced = !sequence.wellFormed || (c >= 0x80 && c < 0xa0) || breaksTheLine(c);
        if (replaced) {
            appendUtf8(shown, replacementCharacter);
        } else if (c < 0x20) {
            appendUtf8(shown, controlPictures + c);
        } else if (c == 0x7f) {
            appendUtf8(shown, deletePicture);
        } else {
            shown.append(rest.substr(0, sequence.length));
        }
        rest.remove_prefix(sequence.length);
    }
    return shown;
}

Breaker::Breaker(std::vector<const LanguageModel*> models, std::vector<std::string> cribs,
                 std::vector<const LanguageModel*> plainModels)
    : models_(std::move(models)), cribs_(std::move(cribs)), plainModels_(std::move(plainModels))
{
    if (models_.empty()) {
        throw std::invalid_argument("breaking needs at least one model");
    }
}

bool Breaker::readsInPlainModels(std::string_view firstPart)
{
    const std::array<std::uint64_t, 26> counts = letterCounts(firstPart.substr(0, firstPartBound));
    return detail::readsInPlainModels(
        std::accumulate(counts.begin(), counts.end(), std::uint64_t{0}));
}

Broken Breaker::breakFirstPart(std::string_view firstPart) const
{
    const std::string_view text = firstPart.substr(0, firstPartBound);
    // A part that fills the bound may stop inside a word.
    const TextEnd end = text.size() < firstPartBound ? TextEnd::whole : TextEnd::cut;
    if (models_.size() == 1) {
        detail::TextReadings readings(text, end, models_, plainModels_);
        return broken(text, {detail::rankShifts(readings), {1.0}, 0});
    }
    return broken(text, rankShifts(text, models_, end));
}

Broken Breaker::broken(std::string_view text, LanguageRanking ranking) const
{
    return broken(text, std::move(ranking), detail::tallyLetters(text));
}

Broken Breaker::broken(std::string_view text, LanguageRanking ranking,
                       const detail::LetterTally& tally) const
{
    Broken result;
    result.hasLetters = tally.ascii != 0;
    result.candidates =
        cribs_.empty() ? std::move(ranking.candidates)
                       : candidatesContaining(ranking.candidates, text, cribs_, models_.size());
    if (models_.size() > 1) {
        result.language = ranking.language;
        result.languageProbability = ranking.languageProbabilities[ranking.language];
    }
    if (!result.candidates.empty()) {
        const Candidate& best = result.candidates.front();
        result.readsAsNoLanguage = detail::readsAsNoLanguage(tally, best);
        // A language less probable than not is no finding, whatever the text.
        result.namesLanguage = models_.size() > 1 && result.languageProbability >= 0.5 &&
                               detail::namesLanguage(tally, best);
    }
    return result;
}

namespace {

// A line without its line end.
std::string_view textOf(std::string_view line)
{
    if (!line.empty() && line.back() == '\n') {
        line.remove_suffix(1);
    }
    return line;
}

// The ranker hands the threads reading ahead the beliefs before the line
// it ranks every this many lines, and they read no further ahead of it than
// this many lines a thread: which bounds what is held, and with several
// models what each carries the beliefs forward over, which costs a little
// for every line (with one model they read under the priors handed on).
constexpr std::size_t guessEvery = 8;
constexpr std::size_t linesAheadPerThread = 16;

} // namespace

// The threads that read lines ahead of their ranking. Each batch is the
// complete lines of one read: the threads take its lines in turn, and the
// ranker takes each in order as soon as it is read, reading lines ahead
// itself while the one it needs is not. The threads read under priors near
// the true ones (priorsBefore), and each frees what it read once the ranker is done
// with it, so that the ranker's thread, which every line passes through in
// turn, does little else than what must be done in order.
class LineBreaker::ReadingAhead {
public:
    // The beliefs the ranker had before some line of the batch.
    struct Believed {
        LineRanker::Beliefs beliefs;
        std::size_t line;
    };
    using Guess = std::shared_ptr<const Believed>;

    ReadingAhead(std::size_t threads, const std::vector<const LanguageModel*>& models,
                 const std::vector<const LanguageModel*>& plainModels)
        : models_(models), plainModels_(plainModels),
          linesAhead_(linesAheadPerThread * (threads + 1))
    {
        for (std::size_t i = 0; i < threads; ++i) {
            threads_.emplace_back([this] { work(); });
        }
    }
    ReadingAhead(const ReadingAhead&) = delete;
    ReadingAhead& operator=(const ReadingAhead&) = delete;
    ~ReadingAhead()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        work_.notify_all();
        room_.notify_all();
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }

    // Starts reading `lines` (each with its line end, all within the bound)
    // ahead, from the beliefs before the first.
    void start(const std::vector<std::string_view>& lines, Guess guess)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        lines_ = &lines;
        setGuess(std::move(guess));
        read_.clear();
        read_.resize(lines.size());
        ready_ = std::make_unique<std::atomic<bool>[]>(lines.size());
        next_ = 0;
        ranked_ = 0;
        allRanked_ = false;
        busy_ = threads_.size();
        ++batch_;
        work_.notify_all();
    }

    // Beliefs nearer those of the lines not yet read.
    void setGuess(Guess guess)
    {
        const std::lock_guard<std::mutex> lock(guessMutex_);
        guess_ = std::move(guess);
        guessNumber_.fetch_add(1, std::memory_order_release);
    }

    // What was read of a line ahead: what its ranking reads, or for a line
    // without letters, which the lines before do not weigh, its ranking.
    struct Ahead {
        std::unique_ptr<detail::TextReadings> readings;
        LineRanker::ReadAhead readAhead;
        // About what its ranking will say, kept for the lines after it
        // while the batch lasts.
        LineRanker::Guessed guessed;
        bool guesses = false;
        LanguageRanking ranking;
        detail::LetterTally tally;
        std::exception_ptr failure; // what reading it threw, thrown again by take()
        bool readByRanker = false;
    };

    // What was read of line `index`, once it is read; the ranker's until
    // it calls ranked().
    Ahead& take(std::size_t index)
    {
        while (!ready_[index].load(std::memory_order_acquire)) {
            if (!readNext(ranker_)) {
                waitFor(index);
            }
        }
        if (read_[index].failure) {
            std::rethrow_exception(read_[index].failure);
        }
        return read_[index];
    }

    // Brings what was read of line `index`, if it is read, into the
    // ranker's cache while it ranks the line before: read on other threads,
    // it is in theirs, and the ranking would wait for each part in turn.
    // Not the readings themselves, which only the lines whose choices change
    // read again: bringing their hundred cache lines for every line kept the
    // ranker waiting longer than it saved.
    void prefetch(std::size_t index) const
    {
#if defined(__GNUC__) || defined(__clang__)
        const auto bring = [](const void* start, std::size_t bytes) {
            constexpr std::size_t cacheLine = 64;
            const auto* byte = static_cast<const char*>(start);
            for (std::size_t at = 0; at < bytes; at += cacheLine) {
                __builtin_prefetch(byte + at);
            }
        };
        if (index >= read_.size() || !ready_[index].load(std::memory_order_acquire) ||
            !read_[index].readings) {
            return;
        }
        const detail::TextReadings& readings = *read_[index].readings;
        bring(readings.letters.data(), readings.letters.size() * sizeof(detail::ShiftScores));
        const LineRanker::ReadAhead& readAhead = read_[index].readAhead;
        if (readAhead.choices) {
            bring(readAhead.choices.get(), sizeof(detail::ReadingChoices));
        }
        bring(readAhead.scores.data(), readAhead.scores.size() * sizeof(detail::ShiftScores));
#else
        static_cast<void>(index);
#endif
    }

    // The ranker is done with line `index` and every one before.
    void ranked(std::size_t index)
    {
        if (read_[index].readByRanker) {
            read_[index].readings.reset();
            read_[index].readAhead = {};
        }
        // Each store and load of ranked_ and waitingForRoom_ in one order for
        // all threads, so that a thread waiting for room either sees it or
        // is told. It is told every half of the lines it may read ahead,
        // which keeps the ranker from taking a lock on every line, and only
        // one thread is: waking each costs the waker several microseconds,
        // so each thread woken wakes the next (waitForRoom).
        ranked_.store(index + 1);
        if (waitingForRoom_.load() != 0 && (index + 1) % (linesAhead_ / 2) == 0) {
            {
                const std::lock_guard<std::mutex> lock(mutex_);
            }
            room_.notify_one();
        }
    }

    // Waits until no thread reads the batch any more and each has freed
    // what it read, so that its lines may go; lines not yet begun are left
    // unread.
    void finish()
    {
        next_.store(lines_->size());
        std::unique_lock<std::mutex> lock(mutex_);
        allRanked_ = true;
        work_.notify_all();
        room_.notify_all();
        done_.wait(lock, [&] { return busy_ == 0; });
        lines_ = nullptr;
    }

private:
    // What one thread has read of the batch and not yet freed, in order,
    // and the guess it reads under.
    struct Reader {
        std::vector<std::size_t> read;
        std::size_t freed = 0;
        Guess guess;
        std::size_t guessNumber = 0;
        // What the lines read since the guess guessed, and with one model,
        // the priors of the guess.
        std::vector<const LineRanker::Guessed*> guessed;
        LineRanker::Priors priors;
        std::size_t priorsNumber = 0;
    };

    void work()
    {
        std::size_t seen = 0;
        Reader reader;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                work_.wait(lock, [&] { return stopping_ || batch_ != seen; });
                if (stopping_) {
                    return;
                }
                seen = batch_;
            }
            reader.read.clear();
            reader.freed = 0;
            do {
                freeRanked(reader, ranked_.load(std::memory_order_acquire));
            } while (readNext(reader));
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // What it read is freed once the ranker is done with it all.
                work_.wait(lock, [&] { return allRanked_ || stopping_; });
            }
            freeRanked(reader, read_.size());
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                --busy_;
            }
            done_.notify_all();
        }
    }

    // Frees what the reader read of the lines before `ranked`: on the
    // thread whose memory it is, which frees it fastest.
    void freeRanked(Reader& reader, std::size_t ranked)
    {
        for (; reader.freed < reader.read.size() && reader.read[reader.freed] < ranked;
             ++reader.freed) {
            Ahead& ahead = read_[reader.read[reader.freed]];
            ahead.readings.reset();
            ahead.readAhead = {};
        }
    }

    // Reads the next line of the batch not yet begun; false when there is
    // none.
    bool readNext(Reader& reader)
    {
        if (&reader != &ranker_) {
            waitForRoom();
        }
        const std::size_t index = next_.fetch_add(1);
        if (index >= lines_->size()) {
            return false;
        }
        if (&reader == &ranker_) {
            read_[index].readByRanker = true;
        } else {
            reader.read.push_back(index);
        }
        read(index, reader);
        return true;
    }

    // The latest beliefs the ranker handed on.
    const Believed& latest(Reader& reader)
    {
        if (reader.guessNumber != guessNumber_.load(std::memory_order_acquire)) {
            const std::lock_guard<std::mutex> lock(guessMutex_);
            reader.guess = guess_;
            reader.guessNumber = guessNumber_.load(std::memory_order_relaxed);
        }
        return *reader.guess;
    }

    // The priors of line `index` from the beliefs before it, as far as what
    // the lines read since those the ranker handed on will about say tells
    // them; a line not yet read is passed over. With one model, whose
    // choices of what to read compare little but shifts near the best, the
    // priors the ranker handed on are near enough, and are worked out once.
    const LineRanker::Priors& priorsBefore(std::size_t index, Reader& reader)
    {
        const Believed& guess = latest(reader);
        if (models_.size() == 1) {
            if (reader.priorsNumber != reader.guessNumber) {
                reader.priors = LineRanker::priorsOf(guess.beliefs);
                reader.priorsNumber = reader.guessNumber;
            }
            return reader.priors;
        }
        reader.guessed.clear();
        for (std::size_t line = guess.line; line < index; ++line) {
            if (ready_[line].load(std::memory_order_acquire) && read_[line].guesses) {
                reader.guessed.push_back(&read_[line].guessed);
            }
        }
        LineRanker::Beliefs beliefs = guess.beliefs;
        LineRanker::add(beliefs, reader.guessed);
        reader.priors = LineRanker::priorsOf(beliefs);
        reader.priorsNumber = 0;
        return reader.priors;
    }

    void read(std::size_t index, Reader& reader)
    {
        const std::string_view text = textOf((*lines_)[index]);
        Ahead& ahead = read_[index];
        try {
            ahead.tally = detail::tallyLetters(text);
            if (ahead.tally.ascii != 0) {
                ahead.readings = std::make_unique<detail::TextReadings>(text, TextEnd::whole,
                                                                        models_, plainModels_);
                ahead.readAhead =
                    LineRanker::readAhead(*ahead.readings, priorsBefore(index, reader));
                ahead.guessed = ahead.readAhead.guessed;
                ahead.guesses = true;
            } else {
                ahead.ranking = rankShifts(text, models_, TextEnd::whole);
            }
        } catch (...) {
            ahead.failure = std::current_exception();
        }
        // Each store and load of ready_ and waiting_ in one order for all
        // threads, so that the ranker either sees the line ready or is told.
        ready_[index].store(true);
        if (waiting_.load()) {
            {
                const std::lock_guard<std::mutex> lock(mutex_);
            }
            done_.notify_all();
        }
    }

    // Waits until the next line is near enough the ranker's, or there are
    // no more to read. The lines it may read are not begun while it waits,
    // so that the ranker, which needs them, reads them itself.
    void waitForRoom()
    {
        const auto room = [&] {
            return next_.load() < ranked_.load() + linesAhead_ || allRanked_ || stopping_;
        };
        if (next_.load() < ranked_.load() + linesAhead_) {
            return;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        waitingForRoom_.fetch_add(1);
        room_.wait(lock, room);
        // Passes the room on while there is more than this thread takes.
        if (waitingForRoom_.fetch_sub(1) > 1 && next_.load() + 1 < ranked_.load() + linesAhead_) {
            room_.notify_one();
        }
    }

    // Waits for a line another thread reads.
    void waitFor(std::size_t index)
    {
        waiting_.store(true);
        {
            std::unique_lock<std::mutex> lock(mutex_);
            done_.wait(lock, [&] { return ready_[index].load(); });
        }
        waiting_.store(false);
    }

    const std::vector<const LanguageModel*>& models_;
    const std::vector<const LanguageModel*>& plainModels_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable done_;
    std::condition_variable room_;
    std::atomic<std::size_t> waitingForRoom_{0};
    const std::size_t linesAhead_;
    bool stopping_ = false;
    std::size_t batch_ = 0;
    std::size_t busy_ = 0;
    bool allRanked_ = false;
    const std::vector<std::string_view>* lines_ = nullptr;
    std::mutex guessMutex_;
    Guess guess_;
    std::atomic<std::size_t> guessNumber_{0};
    Reader ranker_; // the ranker's own reading, on the caller's thread
    std::vector<Ahead> read_;
    std::unique_ptr<std::atomic<bool>[]> ready_;
    std::atomic<bool> waiting_{false};
    std::atomic<std::size_t> next_{0};
    std::atomic<std::size_t> ranked_{0};
};

LineBreaker::LineBreaker(const Breaker& breaker, std::size_t jobs)
    : breaker_(breaker), ranker_(breaker.models(), breaker.plainModels()),
      jobs_(std::clamp<std::size_t>(jobs, 1, maxJobs))
{
}

LineBreaker::~LineBreaker() = default;

void LineBreaker::take(std::string_view bytes, LineSink& sink)
{
    while (!bytes.empty()) {
        if (jobs_ > 1 && line_.empty() && longLineShift_ < 0) {
            const std::size_t taken = takeCompleteLines(bytes, sink);
            bytes.remove_prefix(taken);
            if (taken != 0) {
                continue;
            }
        }
        const std::size_t newline = bytes.find('\n');
        const std::size_t through = newline == std::string_view::npos ? bytes.size() : newline + 1;
        if (longLineShift_ >= 0) {
            // The rest of a line decided at the bound.
            sink.pass(bytes.substr(0, through), longLineShift_);
            if (newline != std::string_view::npos) {
                longLineShift_ = -1;
            }
            bytes.remove_prefix(through);
            continue;
        }
        const std::size_t room = firstPartBound - line_.size();
        if (through <= room) {
            line_.append(bytes.substr(0, through));
            bytes.remove_prefix(through);
            if (newline != std::string_view::npos) {
                decide(line_, ranker_.rank(textOf(line_), TextEnd::whole), sink);
                line_.clear();
            }
            continue;
        }
        line_.append(bytes.substr(0, room));
        bytes.remove_prefix(room);
        longLineShift_ = decide(line_, ranker_.rank(textOf(line_), TextEnd::cut), sink);
        line_.clear();
    }
}

std::size_t LineBreaker::takeCompleteLines(std::string_view bytes, LineSink& sink)
{
    std::vector<std::string_view> lines;
    std::size_t taken = 0;
    for (std::size_t newline; (newline = bytes.find('\n', taken)) != std::string_view::npos &&
                              newline + 1 - taken <= firstPartBound;
         taken = newline + 1) {
        lines.push_back(bytes.substr(taken, newline + 1 - taken));
    }
    if (lines.size() < 2) {
        // One line is read on one thread, as it comes.
        return 0;
    }
    if (!readingAhead_) {
        // The ranker's own thread reads ahead too.
        readingAhead_ =
            std::make_unique<ReadingAhead>(jobs_ - 1, breaker_.models(), breaker_.plainModels());
    }
    // Read ahead under the priors the lines so far give the next one, and
    // then under those of later lines as the ranking reaches them.
    const auto believed = [&](std::size_t line) {
        return std::make_shared<const ReadingAhead::Believed>(
            ReadingAhead::Believed{ranker_.beliefs(), line});
    };
    readingAhead_->start(lines, believed(0));
    // However this ends, no thread reads the lines once they are gone.
    struct Finish {
        ReadingAhead& readingAhead;
        ~Finish() { readingAhead.finish(); }
    } finish{*readingAhead_};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ReadingAhead::Ahead& ahead = readingAhead_->take(i);
        readingAhead_->prefetch(i + 1);
        LanguageRanking ranking;
        if (ahead.readings) {
            if (i % guessEvery == 0) {
                readingAhead_->setGuess(believed(i));
            }
            ranking = ranker_.rank(*ahead.readings, &ahead.readAhead);
        } else {
            ranking = std::move(ahead.ranking);
        }
        const detail::LetterTally tally = ahead.tally;
        readingAhead_->ranked(i);
        decide(lines[i], std::move(ranking), tally, sink);
    }
    return taken;
}

std::vector<double> LineBreaker::carriedBeliefs() const
{
    const LineRanker::Beliefs& beliefs = ranker_.beliefs();
    std::vector<double> carried = beliefs.languageMass;
    carried.insert(carried.end(), beliefs.shiftMass.begin(), beliefs.shiftMass.end());
    carried.push_back(beliefs.keptShiftsEvidence);
    return carried;
}

void LineBreaker::finish(LineSink& sink, TextEnd end)
{
    if (!line_.empty()) {
        decide(line_, ranker_.rank(textOf(line_), end), sink);
        line_.clear();
    }
    longLineShift_ = -1;
}

int LineBreaker::decide(std::string_view line, LanguageRanking ranking, LineSink& sink)
{
    return decide(line, std::move(ranking), detail::tallyLetters(textOf(line)), sink);
}

int LineBreaker::decide(std::string_view line, LanguageRanking ranking,
                        const detail::LetterTally& tally, LineSink& sink)
{
    ++number_;
    const std::string_view text = textOf(line);
    const Broken broken = breaker_.broken(text, std::move(ranking), tally);
    matched_ = matched_ || !broken.candidates.empty();
    const int shift = broken.candidates.empty() ? 0 : broken.candidates.front().shift;
    sink.decided({number_, text, broken, shift});
    sink.pass(line, shift);
    return shift;
}

} // namespace caesar::analysis
