#include "stream.h"

#include "io.h"
#include "messages.h"

#include <Caesar.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace stream {

namespace {

// The most one read asks for: large enough that per-chunk overhead
// vanishes, small enough to stay in cache. It falls one heap-block header
// short of 64 KiB so that the strings of this size, which lie side by side on
// the heap, keep the same alignment within a page: some CPUs copy several
// times slower between buffers that lie a few bytes apart modulo a page.
constexpr std::size_t chunkSize = 64 * 1024 - 16;

enum class Outcome { finished, readFailed, writeFailed };

// Each read's bytes go out before the next read, so that a line from a
// terminal or a slow pipe is not held back. The cipher works byte by byte,
// so the pieces join up to exactly the result for the whole input, while
// memory stays one chunk whatever the input's size.
Outcome transform(int in, Caesar& cipher, bool decode)
{
    // Each result, once written, becomes the next read's buffer: its
    // storage is already there, so growing it back costs nothing.
    std::string chunk;
    for (;;) {
        chunk.resize(chunkSize);
        const long got = io::readSome(in, &chunk[0], chunk.size());
        if (got < 0) {
            return Outcome::readFailed;
        }
        if (got == 0) {
            return Outcome::finished;
        }
        chunk.resize(static_cast<std::size_t>(got));
        cipher.setInput(std::move(chunk));
        chunk = decode ? cipher.decode() : cipher.encode();
        if (!io::writeAll(io::standardOutput, chunk.data(), chunk.size())) {
            return Outcome::writeFailed;
        }
    }
}

// An input that is the file standard output writes to, read from before
// the place where the output goes (or with output appended to its end),
// would sooner or later read the command's own output and grow without end.
// Read from at or after that place, as when a file is rewritten in place or
// was emptied by the shell before the start, it is fine.
bool readsOwnOutput(int in)
{
    io::FileState input;
    io::FileState output;
    if (!io::describe(io::standardOutput, output) || !output.regular || !io::describe(in, input) ||
        !io::sameFile(input, output)) {
        return false;
    }
    return input.position < input.size && (output.appends || output.position > input.position);
}

} // namespace

int transformInputs(const std::vector<std::string>& names, int shift, bool decode)
{
    Caesar cipher;
    cipher.setShift(shift);

    int status = EXIT_SUCCESS;
    for (const std::string& name : names) {
        const bool isStandardInput = name == "-";
        const int in = isStandardInput ? io::standardInput : io::openInput(name.c_str());
        if (in < 0) {
            messages::fileError(name, errno);
            status = EXIT_FAILURE;
            continue;
        }
        Outcome outcome = Outcome::finished;
        if (readsOwnOutput(in)) {
            messages::fileError(name, "input file is output file");
            status = EXIT_FAILURE;
        } else {
            outcome = transform(in, cipher, decode);
        }
        const int error = errno;
        if (!isStandardInput) {
            io::closeInput(in);
        }
        if (outcome == Outcome::writeFailed) {
            messages::writeError(error);
            return outputFailed;
        }
        if (outcome == Outcome::readFailed) {
            messages::fileError(name, error);
            status = EXIT_FAILURE;
        }
    }
    return status;
}

int writeText(const std::string& text)
{
    if (!io::writeAll(io::standardOutput, text.data(), text.size())) {
        messages::writeError(errno);
        return outputFailed;
    }
    return EXIT_SUCCESS;
}

bool closeOutput()
{
    errno = 0;
    if (std::fflush(stdout) != 0 || (std::fclose(stdout) != 0 && errno != EBADF)) {
        messages::writeError(errno != 0 ? errno : EIO);
        return false;
    }
    return true;
}

} // namespace stream
