// What breaking a text or a stream of lines means, for every host: how much
// is read, cribs, the language found and the judgement.
#include <caesar/analysis.h>

#include <Caesar.h>

#include <stdexcept>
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
        if (!sequence.wellFormed) {
            appendUtf8(shown, replacementCharacter);
        } else if (c < 0x20) {
            appendUtf8(shown, controlPictures + c);
        } else if (c == 0x7f) {
            appendUtf8(shown, deletePicture);
        } else if ((c >= 0x80 && c < 0xa0) || breaksTheLine(c)) {
            appendUtf8(shown, replacementCharacter);
        } else {
            shown.append(rest.substr(0, sequence.length));
        }
        rest.remove_prefix(sequence.length);
    }
    return shown;
}

Breaker::Breaker(std::vector<const LanguageModel*> models, std::vector<std::string> cribs)
    : models_(std::move(models)), cribs_(std::move(cribs))
{
    if (models_.empty()) {
        throw std::invalid_argument("breaking needs at least one model");
    }
}

Broken Breaker::breakFirstPart(std::string_view firstPart) const
{
    const std::string_view text = firstPart.substr(0, firstPartBound);
    // A part that fills the bound may stop inside a word.
    const TextEnd end = text.size() < firstPartBound ? TextEnd::whole : TextEnd::cut;
    if (models_.size() == 1) {
        return broken(text, {rankShifts(text, *models_.front(), end), {1.0}, 0});
    }
    return broken(text, rankShifts(text, models_, end));
}

Broken Breaker::broken(std::string_view text, LanguageRanking ranking) const
{
    Broken result;
    result.hasLetters = hasLetters(text);
    result.candidates =
        cribs_.empty() ? std::move(ranking.candidates)
                       : candidatesContaining(ranking.candidates, text, cribs_, models_.size());
    if (models_.size() > 1) {
        result.language = ranking.language;
        result.languageProbability = ranking.languageProbabilities[ranking.language];
    }
    if (!result.candidates.empty()) {
        const Candidate& best = result.candidates.front();
        result.readsAsNoLanguage = readsAsNoLanguage(text, best);
        result.namesLanguage = models_.size() > 1 && namesLanguage(text, best);
    }
    return result;
}

LineBreaker::LineBreaker(const Breaker& breaker) : breaker_(breaker), ranker_(breaker.models()) {}

void LineBreaker::take(std::string_view bytes, LineSink& sink)
{
    while (!bytes.empty()) {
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
                decide(TextEnd::whole, sink);
            }
            continue;
        }
        line_.append(bytes.substr(0, room));
        bytes.remove_prefix(room);
        longLineShift_ = decide(TextEnd::cut, sink);
    }
}

void LineBreaker::finish(LineSink& sink, TextEnd end)
{
    if (!line_.empty()) {
        decide(end, sink);
    }
    longLineShift_ = -1;
}

int LineBreaker::decide(TextEnd end, LineSink& sink)
{
    ++number_;
    std::string_view text = line_;
    if (!text.empty() && text.back() == '\n') {
        text.remove_suffix(1);
    }
    const Broken broken = breaker_.broken(text, ranker_.rank(text, end));
    matched_ = matched_ || !broken.candidates.empty();
    const int shift = broken.candidates.empty() ? 0 : broken.candidates.front().shift;
    sink.decided({number_, text, broken, shift});
    sink.pass(line_, shift);
    line_.clear();
    return shift;
}

} // namespace caesar::analysis
