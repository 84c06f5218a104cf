#include "stream.h"

#include "io.h"
#include "messages.h"

#include <Caesar.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace caesar::cli::stream {

namespace {

// The most one read asks for: large enough that per-chunk overhead
// vanishes, small enough to stay in cache. It falls one heap-block header
// short of 64 KiB so that the strings of this size, which lie side by side on
// the heap, keep the same alignment within a page: some CPUs copy several
// times slower between buffers that lie a few bytes apart modulo a page.
constexpr std::size_t chunkSize = 64 * 1024 - 16;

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

// The named inputs read one after the other as one text. Those that cannot
// be opened or read are reported where they stand and left out, and the
// exit status remembers them.
class Inputs {
public:
    explicit Inputs(const std::vector<std::string>& names) : names_(names) {}
    Inputs(const Inputs&) = delete;
    Inputs& operator=(const Inputs&) = delete;
    ~Inputs() { closeCurrent(); }

    // What one read of the current input returns, up to size bytes, moving
    // on to the next input at the end of one: 0 once they are all read.
    std::size_t readSome(char* buffer, std::size_t size)
    {
        for (;;) {
            if (current_ < 0 && !openNext()) {
                return 0;
            }
            const long got = io::readSome(current_, buffer, size);
            if (got > 0) {
                return static_cast<std::size_t>(got);
            }
            if (got < 0) {
                fail(errno);
            }
            closeCurrent();
        }
    }

    // Reads until the buffer is full or the inputs end: the count.
    std::size_t readFull(char* buffer, std::size_t size)
    {
        std::size_t have = 0;
        while (have < size) {
            const std::size_t got = readSome(buffer + have, size - have);
            if (got == 0) {
                break;
            }
            have += got;
        }
        return have;
    }

    int status() const { return status_; }

private:
    bool openNext()
    {
        while (next_ < names_.size()) {
            const std::string& name = names_[next_++];
            const int in = name == "-" ? io::standardInput : io::openInput(name.c_str());
            if (in < 0) {
                fail(errno);
                continue;
            }
            current_ = in;
            if (!readsOwnOutput(in)) {
                return true;
            }
            messages::fileError(name, "input file is output file");
            status_ = EXIT_FAILURE;
            closeCurrent();
        }
        return false;
    }

    void closeCurrent()
    {
        if (current_ >= 0 && current_ != io::standardInput) {
            io::closeInput(current_);
        }
        current_ = -1;
    }

    void fail(int error)
    {
        messages::fileError(names_[next_ - 1], error);
        status_ = EXIT_FAILURE;
    }

    const std::vector<std::string>& names_;
    std::size_t next_ = 0; // the input after the current one
    int current_ = -1;
    int status_ = EXIT_SUCCESS;
};

bool write(const std::string& bytes)
{
    if (!io::writeAll(io::standardOutput, bytes.data(), bytes.size())) {
        messages::writeError(errno);
        return false;
    }
    return true;
}

// Each read's bytes go out before the next read, so that a line from a
// terminal or a slow pipe is not held back. The cipher works byte by byte,
// so the pieces join up to exactly the result for the whole input, while
// memory stays one chunk whatever the input's size. Returns the exit status,
// or outputFailed.
int transform(Inputs& inputs, Caesar& cipher, bool decode)
{
    // Each result, once written, becomes the next read's buffer: its
    // storage is already there, so growing it back costs nothing.
    std::string chunk;
    for (;;) {
        chunk.resize(chunkSize);
        const std::size_t got = inputs.readSome(&chunk[0], chunk.size());
        if (got == 0) {
            return inputs.status();
        }
        chunk.resize(got);
        cipher.setInput(std::move(chunk));
        chunk = decode ? cipher.decode() : cipher.encode();
        if (!write(chunk)) {
            return outputFailed;
        }
    }
}

} // namespace

int transformInputs(const std::vector<std::string>& names, int shift, bool decode)
{
    Caesar cipher;
    cipher.setShift(shift);
    Inputs inputs(names);
    return transform(inputs, cipher, decode);
}

int decipherWithChosenShift(const std::vector<std::string>& names,
                            const std::function<int(std::string_view firstPart)>& chooseShift)
{
    Inputs inputs(names);
    std::string firstPart(firstPartSize, '\0');
    firstPart.resize(inputs.readFull(&firstPart[0], firstPart.size()));
    Caesar cipher;
    cipher.setShift(chooseShift(firstPart));
    cipher.setInput(std::move(firstPart));
    if (!write(cipher.decode())) {
        return outputFailed;
    }
    return transform(inputs, cipher, true);
}

int readFirstPart(const std::vector<std::string>& names, std::string& firstPart)
{
    Inputs inputs(names);
    firstPart.resize(firstPartSize);
    firstPart.resize(inputs.readFull(&firstPart[0], firstPart.size()));
    return inputs.status();
}

bool readFile(const std::string& name, std::string& text)
{
    const int in = io::openInput(name.c_str());
    if (in < 0) {
        return false;
    }
    text.clear();
    long got = 0;
    std::string chunk(chunkSize, '\0');
    while ((got = io::readSome(in, &chunk[0], chunk.size())) > 0) {
        text.append(chunk, 0, static_cast<std::size_t>(got));
    }
    const int error = errno;
    io::closeInput(in);
    errno = error;
    return got == 0;
}

int writeText(const std::string& text)
{
    return write(text) ? EXIT_SUCCESS : outputFailed;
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

} // namespace caesar::cli::stream
