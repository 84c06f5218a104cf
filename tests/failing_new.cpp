// Preloaded into a program (LD_PRELOAD), makes operator new fail from its
// Nth call on, N counted from 1 and given in CAESAR_FAIL_NEW_FROM, so that a
// test can see what the program does when memory runs out and stays out.
// Without that variable nothing fails, and CAESAR_COUNT_NEW_TO, when set,
// names a file that gets the number of calls when the program ends.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Requests that are made to fail count too, because allocate() increments this before it checks
// the limit.
unsigned long calls = 0;

// Returns 0, meaning no failure, when the variable is unset or does not start with a number. The
// static is initialised on the first call, so later changes to the environment have no effect.
unsigned long failFrom()
{
    static const unsigned long from = [] {
        const char* value = std::getenv("CAESAR_FAIL_NEW_FROM");
        return value == nullptr ? 0UL : std::strtoul(value, nullptr, 10);
    }();
    return from;
}

// Reports failure as null, so that each caller can choose between throwing and returning null. An
// alignment of 0 asks for the default.
void* allocate(std::size_t size, std::size_t alignment)
{
    ++calls;
    // With a limit of 3, calls 1 and 2 are served, while call 3 and all later ones get null.
    if (failFrom() != 0 && calls >= failFrom()) {
        return nullptr;
    }
    // malloc(0) may return null, which would look like exhausted memory; operator new must give a
    // real pointer even for size 0.
    if (size == 0) {
        size = 1;
    }
    if (alignment <= alignof(std::max_align_t)) {
        return std::malloc(size);
    }
    void* block = nullptr;
    return posix_memalign(&block, alignment, size) == 0 ? block : nullptr;
}

void* allocateOrThrow(std::size_t size, std::size_t alignment)
{
    void* block = allocate(size, alignment);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

// Runs at normal process exit. It formats into a stack buffer and uses plain system calls, so
// reporting does not itself go through operator new.
__attribute__((destructor)) void reportCalls()
{
    const char* path = std::getenv("CAESAR_COUNT_NEW_TO");
    if (path == nullptr) {
        return;
    }
    // A 64-bit count needs at most 20 digits, plus newline and terminator: 22 bytes.
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%lu\n", calls);
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        (void)!::write(fd, text, static_cast<std::size_t>(length));
        ::close(fd);
    }
}

} // namespace

void* operator new(std::size_t size)
{
    return allocateOrThrow(size, 0);
}

void* operator new[](std::size_t size)
{
    return allocateOrThrow(size, 0);
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocateOrThrow(size, static_cast<std::size_t>(alignment));
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocateOrThrow(size, static_cast<std::size_t>(alignment));
}

// Skips allocateOrThrow(), since an exception leaving a noexcept function would end the program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size, 0);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size, 0);
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocate(size, static_cast<std::size_t>(alignment));
}

void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocate(size, static_cast<std::size_t>(alignment));
}

// free() releases blocks from both malloc and posix_memalign, so the delete forms can ignore size
// and alignment.
void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete[](void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::align_val_t) noexcept
{
    std::free(block);
}

void operator delete[](void* block, std::align_val_t) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t, std::align_val_t) noexcept
{
    std::free(block);
}

void operator delete[](void* block, std::size_t, std::align_val_t) noexcept
{
    std::free(block);
}

// A nothrow new expression calls this form when the object's constructor throws.
void operator delete(void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}
