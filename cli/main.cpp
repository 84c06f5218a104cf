// caesar: enciphers or deciphers files or standard input with the Caesar
// cipher, through the public interface of the library, or breaks a message
// whose shift is unknown, through the analysis library.
//
// Exit status: 0 on success, 1 when an input could not be read or the output
// could not be written, 2 on a usage error.

#include "crack.h"
#include "io.h"
#include "messages.h"
#include "options.h"
#include "stream.h"

#include <clocale>
#include <cstdlib>
#include <new>

namespace caesar::cli {
namespace {

int run(int argc, char** argv)
{
    options::Options options;
    switch (options::parse(argc, argv, options)) {
    case options::Action::usageError:
        return options::usageErrorStatus;
    case options::Action::showHelp:
        return stream::writeText(options::helpText());
    case options::Action::showVersion:
        return stream::writeText(options::versionText());
    case options::Action::run:
        break;
    }
    if (options.mode != options::Mode::transform) {
        return crack::run(options);
    }
    return stream::transformInputs(options.files, options.shift, options.decode);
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
    int status;
    try {
        status = run(argc, argv);
    } catch (const std::bad_alloc&) {
        messages::error("out of memory");
        return EXIT_FAILURE;
    }
    if (status == stream::outputFailed || !stream::closeOutput()) {
        return EXIT_FAILURE;
    }
    return status;
}
