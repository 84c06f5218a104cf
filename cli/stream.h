// Reading the inputs, in order, as one text, and writing to standard output
// as they arrive.

#ifndef CAESAR_CLI_STREAM_H
#define CAESAR_CLI_STREAM_H

#include "exit_status.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace caesar::cli::stream {

// The most one read asks for: large enough that per-chunk overhead
// vanishes, small enough to stay in cache. It falls one heap-block header
// short of 64 KiB so that the strings of this size, which lie side by side on
// the heap, keep the same alignment within a page: some CPUs copy several
// times slower between buffers that lie a few bytes apart modulo a page.
inline constexpr std::size_t chunkSize = 64 * 1024 - 16;

// How what is written keeps up with what is read, which decides whether an
// input that is also the output file can be read safely.
enum class OutputPace {
    // Each byte read becomes one byte written, never before it is read: the
    // cipher, and --crack on the whole text.
    byteForByte,
    // Lists, per-line messages: the output may outgrow the input.
    unbounded,
};

// The named inputs ("-" is standard input) read one after the other as one
// text. Those that cannot be opened or read, and one that is a file the
// output goes to where reading it could read the command's own output, are
// reported where they stand and left out; status() remembers them.
class Inputs {
public:
    explicit Inputs(const std::vector<std::string>& names,
                    OutputPace pace = OutputPace::byteForByte)
        : names_(names), pace_(pace)
    {
    }
    Inputs(const Inputs&) = delete;
    Inputs& operator=(const Inputs&) = delete;
    ~Inputs() { closeCurrent(); }

    // Reads the next size bytes of the text, or all of it when shorter,
    // without opening an input beyond them. They stay the next bytes that
    // readSome() hands out; the view lasts until then.
    std::string_view readAhead(std::size_t size);

    // What one read returns, up to size bytes (first what was read ahead),
    // moving on to the next input at the end of one: 0 once all are read.
    std::size_t readSome(char* buffer, std::size_t size);

    ExitStatus status() const { return status_; }

    // Whether any input so far could be read, if only to find it empty.
    bool anyReadable() const { return anyReadable_; }

private:
    // `unwritten` counts the bytes handed out or read ahead that will be
    // written before anything of an input opened now.
    std::size_t readFromInputs(char* buffer, std::size_t size, std::size_t unwritten);
    bool openNext(std::size_t unwritten);
    void closeCurrent();
    void fail(int error);

    const std::vector<std::string>& names_;
    const OutputPace pace_;
    std::size_t next_ = 0; // the input after the current one
    int current_ = -1;
    std::string ahead_;       // read ahead, not yet handed out
    std::size_t aheadAt_ = 0; // where in ahead_ readSome() goes on
    ExitStatus status_ = ExitStatus::success;
    bool anyReadable_ = false;
};

enum class Direction { encipher, decipher };

// Enciphers or deciphers the rest of the inputs with shift to standard
// output, each read's bytes written before the next read. False when a write
// failed.
bool transform(Inputs& inputs, int shift, Direction direction);

// Writes bytes to standard output: false, after reporting why, when they
// cannot be written. Once a write has failed, nothing more is written and
// the failure is not reported again: false at once.
bool write(const std::string& bytes);

// Whether a write to standard output has failed, after which the command
// should stop: the rest of its output, and messages about it, reach no one.
bool outputFailed();

// Whether reading the named file would read standard input away from
// another reader: "-", or another name of the pipe, terminal or device that
// standard input is (/dev/stdin, /proc/self/fd/0, ...). A regular file is
// read from its start under each name, so only "-" takes its bytes from
// standard input.
bool readsStandardInput(const std::string& name);

// Reads a named file ("-" is standard input) up to limit bytes (what lies
// beyond is never read), handing each read's bytes to onPiece as they come,
// so that the file is never in memory whole; false, with the cause in errno,
// when it cannot be read.
bool readFile(const std::string& name, std::size_t limit,
              const std::function<void(std::string_view)>& onPiece);

// Closes standard output, so that a write that fails only then is seen, and
// reports it: false when this or an earlier write failed. A standard output
// that was never open is fine when nothing was written to it.
bool closeOutput();

} // namespace caesar::cli::stream

#endif
