/*
 * Wraps the POSIX calls for opening, reading, writing and identifying files, and counts the
 * processors. Where a function reports failure in its return value, the cause is left in errno.
 * openInput() yields descriptors for readSome() and closeInput(), while describe() and
 * describeFile() fill the FileState values that sameFile() compares.
 */
#include "io.h"

#include <cerrno>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace caesar::cli::io {

void prepareStandardStreams() {}

int openInput(const char* name)
{
    int fd;
    do {
        fd = ::open(name, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    // open() takes the lowest free number, so with standard output closed the file would pass for
    // it; the copy lands above all three.
    if (fd >= 0 && fd <= standardError) {
        const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, standardError + 1);
        // close() may overwrite errno, and the caller needs the cause when the copy failed and -1
        // is returned.
        const int error = errno;
        ::close(fd);
        errno = error;
        fd = moved;
    }
    return fd;
}

void closeInput(int fd)
{
    ::close(fd);
}

bool closeOutput()
{
    return ::close(standardOutput) == 0;
}

long readSome(int fd, char* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        // Only an interrupted read is repeated; 0 at the end of input and short counts go back as
        // they are.
        if (got >= 0 || errno != EINTR) {
            return static_cast<long>(got);
        }
    }
}

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // write() may take only a part: if 4 of 10 bytes went out, the next call offers the
        // remaining 6.
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

namespace {

void fillFrom(const struct stat& info, FileState& state)
{
    state.regular = S_ISREG(info.st_mode);
    state.volume = static_cast<std::uint64_t>(info.st_dev);
    state.fileLow = static_cast<std::uint64_t>(info.st_ino);
    state.size = static_cast<long long>(info.st_size);
}

} // namespace

bool describeFile(const char* name, FileState& state)
{
    struct stat info {};
    // Opens nothing, so a FIFO without a writer cannot block here; position and appends keep the
    // caller's values.
    if (::stat(name, &info) != 0) {
        return false;
    }
    fillFrom(info, state);
    return true;
}

bool describe(int fd, FileState& state)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    fillFrom(info, state);
    // Moves nothing, and gives -1 where there is no offset, as on a pipe.
    state.position = static_cast<long long>(::lseek(fd, 0, SEEK_CUR));
    state.appends = flags >= 0 && (flags & O_APPEND) != 0;
    return true;
}

bool sameFile(const FileState& one, const FileState& other)
{
    // Inode numbers are unique only within one device, so both must match.
    return one.volume == other.volume && one.fileLow == other.fileLow;
}

unsigned usableProcessors()
{
#ifdef CPU_COUNT
    // The processors this process may run on, which taskset or a container
    // may make fewer than the machine has.
    cpu_set_t set;
    CPU_ZERO(&set);
    // The call fails where the kernel's mask outgrows cpu_set_t; the count of online processors
    // then serves, or 1.
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
        return static_cast<unsigned>(CPU_COUNT(&set));
    }
#endif
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1;
}

} // namespace caesar::cli::io
