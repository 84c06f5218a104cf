#include "stream.h"

#include "io.h"
#include "messages.h"

#include <Caesar.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace caesar::cli::stream {

namespace {

// Standard output is one for the whole process, and so is whether a write
// to it has failed.
bool writeFailed = false;

// An input read from before the place where a writer to the same file puts
// its bytes (or with them appended to its end) would sooner or later read
// the command's own output, and might grow the file without end. Read from
// at or after that place, as when a file is rewritten in place or was
// emptied by the shell before the start, it is fine as long as the output
// never gets ahead of the reading: `unwritten` bytes from earlier inputs
// still go out first, and output of any other pace may overtake it at once.
bool writerReadsBack(int writer, const io::FileState& input, OutputPace pace, std::size_t unwritten)
{
    io::FileState output;
    if (!io::describe(writer, output) || !output.regular || !io::sameFile(input, output) ||
        input.position >= input.size) {
        return false;
    }
    return pace == OutputPace::unbounded || output.appends ||
           output.position + static_cast<long long>(unwritten) > input.position;
}

bool readsOwnOutput(int in, OutputPace pace, std::size_t unwritten)
{
    io::FileState input;
    if (!io::describe(in, input) || !input.regular) {
        return false;
    }
    // Messages keep pace with nothing; only where the output is unbounded
    // anyway can there be many of them.
    return writerReadsBack(io::standardOutput, input, pace, unwritten) ||
           (pace == OutputPace::unbounded &&
            writerReadsBack(io::standardError, input, pace, unwritten));
}

} // namespace

std::string_view Inputs::readAhead(std::size_t size)
{
    ahead_.resize(size);
    std::size_t have = 0;
    while (have < size) {
        // Nothing read ahead has been written yet.
        const std::size_t got = readFromInputs(&ahead_[have], size - have, have);
        if (got == 0) {
            break;
        }
        have += got;
    }
    ahead_.resize(have);
    aheadAt_ = 0;
    return ahead_;
}

std::size_t Inputs::readSome(char* buffer, std::size_t size)
{
    if (aheadAt_ == ahead_.size()) {
        // What was handed out before has been written by now.
        return readFromInputs(buffer, size, 0);
    }
    const std::size_t count = std::min(size, ahead_.size() - aheadAt_);
    std::memcpy(buffer, ahead_.data() + aheadAt_, count);
    aheadAt_ += count;
    if (aheadAt_ == ahead_.size()) {
        std::string().swap(ahead_);
        aheadAt_ = 0;
    }
    return count;
}

std::size_t Inputs::readFromInputs(char* buffer, std::size_t size, std::size_t unwritten)
{
    for (;;) {
        if (current_ < 0 && !openNext(unwritten)) {
            return 0;
        }
        const long got = io::readSome(current_, buffer, size);
        if (got < 0) {
            fail(errno);
        } else {
            anyReadable_ = true;
        }
        if (got > 0) {
            return static_cast<std::size_t>(got);
        }
        closeCurrent();
    }
}

bool Inputs::openNext(std::size_t unwritten)
{
    while (next_ < names_.size()) {
        const std::string& name = names_[next_++];
        const int in = name == "-" ? io::standardInput : io::openInput(name.c_str());
        if (in < 0) {
            fail(errno);
            continue;
        }
        current_ = in;
        if (!readsOwnOutput(in, pace_, unwritten)) {
            return true;
        }
        messages::fileError(name, "input file is output file");
        status_ = ExitStatus::failure;
        closeCurrent();
    }
    return false;
}

void Inputs::closeCurrent()
{
    if (current_ >= 0 && current_ != io::standardInput) {
        io::closeInput(current_);
    }
    current_ = -1;
}

void Inputs::fail(int error)
{
    messages::fileError(names_[next_ - 1], error);
    status_ = ExitStatus::failure;
}

// The cipher works byte by byte, so the pieces join up to exactly the result
// for the whole input, while memory stays one chunk whatever its size.
bool transform(Inputs& inputs, int shift, Direction direction)
{
    Caesar cipher;
    cipher.setShift(shift);
    // Each result, once written, becomes the next read's buffer: its
    // storage is already there, so growing it back costs nothing.
    std::string chunk;
    for (;;) {
        chunk.resize(chunkSize);
        const std::size_t got = inputs.readSome(&chunk[0], chunk.size());
        if (got == 0) {
            return true;
        }
        chunk.resize(got);
        cipher.setInput(std::move(chunk));
        chunk = direction == Direction::decipher ? cipher.decode() : cipher.encode();
        if (!write(chunk)) {
            return false;
        }
    }
}

bool write(const std::string& bytes)
{
    if (writeFailed) {
        return false;
    }
    if (!io::writeAll(io::standardOutput, bytes.data(), bytes.size())) {
        writeFailed = true;
        messages::writeError(errno);
        return false;
    }
    return true;
}

bool readsStandardInput(const std::string& name)
{
    if (name == "-") {
        return true;
    }
    io::FileState standard;
    io::FileState named;
    return io::describe(io::standardInput, standard) && !standard.regular &&
           io::describeFile(name.c_str(), named) && io::sameFile(standard, named);
}

bool readFile(const std::string& name, std::size_t limit,
              const std::function<void(std::string_view)>& onPiece)
{
    const bool standard = name == "-";
    const int in = standard ? io::standardInput : io::openInput(name.c_str());
    if (in < 0) {
        return false;
    }
    long got = 0;
    std::string chunk(chunkSize, '\0');
    for (std::size_t left = limit;
         left > 0 && (got = io::readSome(in, &chunk[0], std::min(chunk.size(), left))) > 0;
         left -= static_cast<std::size_t>(got)) {
        onPiece(std::string_view(chunk).substr(0, static_cast<std::size_t>(got)));
    }
    const int error = errno;
    if (!standard) {
        io::closeInput(in);
    }
    errno = error;
    return got >= 0;
}

bool outputFailed()
{
    return writeFailed;
}

bool closeOutput()
{
    if (writeFailed) {
        return false;
    }
    if (!io::closeOutput() && errno != EBADF) {
        messages::writeError(errno);
        return false;
    }
    return true;
}

} // namespace caesar::cli::stream
