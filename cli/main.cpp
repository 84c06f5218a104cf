// caesar: enciphers or deciphers files or standard input with the Caesar
// cipher, through the public interface of the library.
//
// Exit status: 0 on success, 1 when an input could not be read or the output
// could not be written, 2 on a usage error.

#include "io.h"
#include "messages.h"
#include "options.h"
#include "stream.h"

#include <clocale>
#include <cstdlib>
#include <new>

namespace {

constexpr int usageErrorStatus = 2;

int run(int argc, char** argv)
{
    options::Options options;
    switch (options::parse(argc, argv, options)) {
    case options::Action::usageError:
        return usageErrorStatus;
    case options::Action::showHelp:
        return stream::writeText(options::helpText());
    case options::Action::showVersion:
        return stream::writeText(options::versionText());
    case options::Action::transform:
        break;
    }
    return stream::transformInputs(options.files, options.shift, options.decode);
}

} // namespace

int main(int argc, char** argv)
{
    // The character set decides which bytes of a file name a message can
    // show as they are; the cipher itself never depends on the locale.
    std::setlocale(LC_CTYPE, "");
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
