// The few operating-system calls the command makes on file descriptors,
// behind one interface: POSIX in io_posix.cpp, Windows in io_windows.cpp.
// Failures leave the cause in errno.

#ifndef CAESAR_CLI_IO_H
#define CAESAR_CLI_IO_H

#include <cstddef>
#include <cstdint>

namespace caesar::cli::io {

constexpr int standardInput = 0;
constexpr int standardOutput = 1;
constexpr int standardError = 2;

// Makes standard input and output pass bytes through unchanged.
void prepareStandardStreams();

// Opens a named file for reading: a descriptor, or -1. The descriptor is
// never one of the three standard ones, even when one of those was closed
// at the start: reading "-" then fails as it should, instead of reading the
// file, and nothing meant for standard output or error lands in it.
int openInput(const char* name);
void closeInput(int fd);

// Closes standard output, for the last chance to see a failed write: false,
// with the cause in errno, when the system reports one.
bool closeOutput();

// Reads what is available, up to size bytes, waiting only until some bytes
// arrive: the count, 0 at the end of the input, or -1.
long readSome(int fd, char* buffer, std::size_t size);

// Writes all of the bytes, or fails. A pipe whose reader has gone fails
// with EPIPE on every platform.
bool writeAll(int fd, const char* data, std::size_t size);

// Which file a descriptor is open on, and where in it the descriptor reads
// or writes.
struct FileState {
    bool regular = false;
    // The file system, and the file's number within it: an inode number, or
    // a Windows file id, which has 128 bits.
    std::uint64_t volume = 0;
    std::uint64_t fileHigh = 0;
    std::uint64_t fileLow = 0;
    long long size = 0;
    long long position = -1;
    // Writes land at the end of the file, wherever the position is.
    bool appends = false;
};

// False when the descriptor is not open, or its file cannot be told apart
// from others.
bool describe(int fd, FileState& state);

// The same for the file a name stands for, without reading from it, and
// without opening it where the system allows (a FIFO's open would wait for a
// writer); position stays -1.
bool describeFile(const char* name, FileState& state);

bool sameFile(const FileState& one, const FileState& other);

// How many processors the command may run on (its affinity, where the
// system has one), at least 1.
unsigned usableProcessors();

} // namespace caesar::cli::io

#endif
