// Internal: storage for a large string that is about to be filled. Not
// installed, not exported.
//
// Storage this large comes straight from the system, and on Linux its first
// write faults in and zeroes one 4 KiB page at a time, which for a copy costs
// more than the copy itself. Advising the kernel to back it with 2 MiB pages
// takes one fault per 2 MiB instead.
#ifndef CAESAR_FRESH_STORAGE_H
#define CAESAR_FRESH_STORAGE_H

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace caesar::detail {

// The huge page size of x86-64 and of aarch64 with 4 KiB pages. Advice on a
// range aligned to it is valid, if less effective, with other page sizes.
constexpr std::size_t hugePageSize = std::size_t{2} << 20;

// From this size on, new storage is advised. Every range of this size holds
// at least one whole aligned huge page, wherever the allocator places it;
// below it the advice often covers nothing. Measured on a copy into storage
// fresh from the system, the advice saves a quarter of the time at this size
// and nearly two thirds at 64 MiB; on storage the allocator reuses, it costs
// a system call of a few microseconds, 1-2% at this size and less above.
constexpr std::size_t hugePageThreshold = std::size_t{4} << 20;

// Asks the system to back [start, start + size), both ends huge page
// aligned, with huge pages when it is first touched. A hint: where the system
// has no such advice, or the kernel has huge pages off, nothing changes, and
// errno is left as it was either way.
inline void adviseHugePages(void* start, std::size_t size) noexcept
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const int savedErrno = errno;
    madvise(start, size, MADV_HUGEPAGE);
    errno = savedErrno;
#else
    (void)start;
    (void)size;
#endif
}

// The whole huge pages within [begin, begin + size): rounded inward to huge
// page boundaries, and empty (first == end) where the range spans none.
struct HugePages {
    std::uintptr_t first;
    std::uintptr_t end;
};

inline HugePages wholeHugePages(std::uintptr_t begin, std::size_t size) noexcept
{
    constexpr std::uintptr_t mask = ~std::uintptr_t{hugePageSize - 1};
    const std::uintptr_t first = (begin + hugePageSize - 1) & mask;
    const std::uintptr_t end = (begin + size) & mask;
    return {first, first < end ? end : first};
}

// Makes room in the empty string `text` for `size` bytes that the caller is
// about to write, all of them. Storage it allocates from the threshold up is
// advised for huge pages before the first write, as far as it spans whole
// huge pages; storage the string already has is left alone.
// Throws: std::bad_alloc, leaving `text` as it was.
inline void reserveFresh(std::string& text, std::size_t size)
{
    if (text.capacity() >= size) {
        return;
    }
    text.reserve(size);
    if (size < hugePageThreshold) {
        return;
    }
    char* const storage = text.data();
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(storage);
    const HugePages pages = wholeHugePages(begin, size);
    if (pages.first != pages.end) {
        adviseHugePages(storage + (pages.first - begin), pages.end - pages.first);
    }
}

} // namespace caesar::detail

#endif // CAESAR_FRESH_STORAGE_H
