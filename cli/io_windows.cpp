#include "io.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace caesar::cli::io {

namespace {

// _read and _write take an unsigned count.
constexpr std::size_t largestTransfer = 1U << 30;

// Windows reports a pipe whose reader has gone as EINVAL, with the cause
// only in GetLastError().
void mapBrokenPipe()
{
    const DWORD cause = GetLastError();
    if (cause == ERROR_NO_DATA || cause == ERROR_BROKEN_PIPE || cause == ERROR_PIPE_NOT_CONNECTED) {
        errno = EPIPE;
    }
}

} // namespace

void prepareStandardStreams()
{
    _setmode(standardInput, _O_BINARY);
    _setmode(standardOutput, _O_BINARY);
}

// _open and _dup both take the lowest free descriptor, so a descriptor that
// lands on a closed standard one is duplicated until the copy lies past
// them, and only then are the others closed.
int openInput(const char* name)
{
    int fd = _open(name, _O_RDONLY | _O_BINARY);
    int taken[standardError + 1];
    int count = 0;
    while (fd >= 0 && fd <= standardError) {
        taken[count++] = fd;
        fd = _dup(fd);
    }
    const int error = errno;
    for (int i = 0; i < count; ++i) {
        _close(taken[i]);
    }
    errno = error;
    return fd;
}

void closeInput(int fd)
{
    _close(fd);
}

bool closeOutput()
{
    return _close(standardOutput) == 0;
}

long readSome(int fd, char* buffer, std::size_t size)
{
    const std::size_t count = size < largestTransfer ? size : largestTransfer;
    return _read(fd, buffer, static_cast<unsigned>(count));
}

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const std::size_t count = size < largestTransfer ? size : largestTransfer;
        SetLastError(ERROR_SUCCESS);
        const int put = _write(fd, data, static_cast<unsigned>(count));
        if (put < 0) {
            mapBrokenPipe();
            return false;
        }
        if (put == 0) {
            errno = EIO;
            return false;
        }
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

bool describe(int fd, FileState& state)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return false;
    }
    FILE_STANDARD_INFO standard{};
    if (!GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard)) {
        return false;
    }
    // The 128-bit file id where the file system has one; the older 64-bit
    // index otherwise.
    FILE_ID_INFO id{};
    BY_HANDLE_FILE_INFORMATION legacy{};
    if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) {
        static_assert(sizeof id.FileId.Identifier == 16, "a file id is 128 bits");
        state.volume = id.VolumeSerialNumber;
        std::memcpy(&state.fileHigh, id.FileId.Identifier, 8);
        std::memcpy(&state.fileLow, id.FileId.Identifier + 8, 8);
    } else if (GetFileInformationByHandle(handle, &legacy)) {
        state.volume = legacy.dwVolumeSerialNumber;
        state.fileHigh = 0;
        state.fileLow = (std::uint64_t{legacy.nFileIndexHigh} << 32) | legacy.nFileIndexLow;
    } else {
        return false;
    }
    state.regular = GetFileType(handle) == FILE_TYPE_DISK && !standard.Directory;
    state.size = standard.EndOfFile.QuadPart;
    state.position = _lseeki64(fd, 0, SEEK_CUR);
    // Every ordinary write access includes FILE_APPEND_DATA, and a handle
    // opened for appending differs from others in no way a program can read
    // back, so a writer is taken to append: the safe side.
    state.appends = true;
    return true;
}

// Windows has no FIFO whose open waits, so the name is opened and its handle
// described.
bool describeFile(const char* name, FileState& state)
{
    const int fd = _open(name, _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        return false;
    }
    const bool described = describe(fd, state);
    const int error = errno;
    _close(fd);
    errno = error;
    state.position = -1;
    return described;
}

// Wine reports volume serial number 0 for a handle it inherited from a Unix
// process, since it cannot place that on a drive; then the file ids alone
// must do.
bool sameFile(const FileState& one, const FileState& other)
{
    const bool volumesMatch = one.volume == other.volume || one.volume == 0 || other.volume == 0;
    return volumesMatch && one.fileHigh == other.fileHigh && one.fileLow == other.fileLow;
}

unsigned usableProcessors()
{
    // The processors of the process's affinity, within its processor group.
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) == 0 || process == 0) {
        return 1;
    }
    unsigned count = 0;
    for (; process != 0; process &= process - 1) {
        ++count;
    }
    return count;
}

} // namespace caesar::cli::io
