#include "crack.h"

#include "messages.h"
#include "stream.h"

#include <caesar/analysis.h>

#include <string>
#include <string_view>

namespace caesar::cli::crack {

ExitStatus run(const options::Options& options, const breaking::ModelChoice& choice)
{
    stream::Inputs inputs(options.files, options.mode == options::Mode::crack
                                             ? stream::OutputPace::byteForByte
                                             : stream::OutputPace::unbounded);
    const std::string_view firstPart = inputs.readAhead(analysis::firstPartBound);
    if (!inputs.anyReadable()) {
        // Nothing was read, so nothing is ranked: the errors say why.
        return inputs.status();
    }
    const analysis::Breaker breaker(choice.models, options.cribs, choice.plainModels);
    const analysis::Broken broken = breaker.breakFirstPart(firstPart);
    if (broken.candidates.empty()) {
        messages::noShiftContains(options.cribs);
        return ExitStatus::failure;
    }
    const analysis::Candidate& best = broken.candidates.front();
    if (options.verbose && options.mode == options::Mode::crack) {
        if (!broken.hasLetters) {
            messages::noLetters();
        } else if (choice.namesLanguageFound && broken.namesLanguage) {
            messages::shiftAndLanguageChosen(
                best.shift, best.probability,
                std::string(analysis::builtInLanguages()[*broken.language].name),
                broken.languageProbability);
        } else {
            messages::shiftChosen(best.shift, best.probability);
        }
    }
    if (broken.readsAsNoLanguage) {
        messages::readsAsNoLanguage(choice.languageName);
    }
    if (options.mode == options::Mode::candidates) {
        stream::write(breaking::candidateList(firstPart, broken.candidates, options.candidates));
        return inputs.status();
    }
    // The first part comes out of the inputs again, in chunks like the rest.
    // Deciphered whole, it would leave the cipher a result 16 bytes longer
    // than a chunk's, whose copies then lie 16 bytes apart from it modulo a
    // page: some CPUs copy several times slower so, which made --crack twice
    // as slow as -d.
    stream::transform(inputs, best.shift, stream::Direction::decipher);
    return inputs.status();
}

} // namespace caesar::cli::crack
