// What breaking a text or a stream of lines means, for every host: how much
// is read, cribs, the language found and the judgement.
#include <caesar/analysis.h>

#include <Caesar.h>

#include <stdexcept>
#include <utility>

namespace caesar::analysis {

std::string preview(std::string_view text, int shift)
{
    Caesar cipher;
    std::string shown = cipher.decode(shift, std::string(text.substr(0, previewBytes)));
    for (char& byte : shown) {
        const auto code = static_cast<unsigned char>(byte);
        if (code < 0x20 || code >= 0x7f) {
            byte = ' ';
        }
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
