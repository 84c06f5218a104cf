// caesar: enciphers or deciphers files or standard input with the Caesar
// cipher, through the public interface of the library, or breaks a message
// whose shift is unknown, through the analysis library.

#include "breaking.h"
#include "crack.h"
#include "exit_status.h"
#include "io.h"
#include "lines.h"
#include "messages.h"
#include "options.h"
#include "stream.h"

#include <clocale>
#include <new>
#include <optional>

namespace caesar::cli {
namespace {

ExitStatus run(int argc, char** argv)
{
    options::Options options;
    switch (options::parse(argc, argv, options)) {
    case options::Action::usageError:
        return ExitStatus::usageError;
    case options::Action::showHelp:
        stream::write(options::helpText());
        return ExitStatus::success;
    case options::Action::showVersion:
        stream::write(options::versionText());
        return ExitStatus::success;
    case options::Action::run:
        break;
    }
    if (options.mode != options::Mode::transform) {
        const std::optional<breaking::ModelChoice> choice = breaking::chooseModels(options);
        if (!choice) {
            return ExitStatus::usageError;
        }
        return options.lines ? lines::run(options, *choice) : crack::run(options, *choice);
    }
    stream::Inputs inputs(options.files);
    stream::transform(inputs, options.shift,
                      options.decode ? stream::Direction::decipher : stream::Direction::encipher);
    return inputs.status();
}

} // namespace
} // namespace caesar::cli

int main(int argc, char** argv)
{
    // The character set decides which bytes of a file name a message can
    // show as they are; the cipher itself never depends on the locale.
    std::setlocale(LC_CTYPE, "");
    using namespace caesar::cli;
    io::prepareStandardStreams();
    try {
        ExitStatus status = run(argc, argv);
        if (!stream::closeOutput()) {
            status = ExitStatus::failure;
        }
        return static_cast<int>(status);
    } catch (const std::bad_alloc&) {
        messages::outOfMemory();
        return static_cast<int>(ExitStatus::failure);
    }
}
