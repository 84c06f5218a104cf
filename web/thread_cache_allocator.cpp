// operator new and delete for the module with threads: each thread keeps
// the small blocks it frees for its own next allocations. Emscripten's
// malloc takes one lock for every call, and reading lines allocates small
// blocks all the time, so that threads reading at once would otherwise wait
// on each other more than they read.
//
// Each block carries its size class in a header of one alignment unit; a
// block freed on another thread than its own joins that thread's cache,
// which holds a bounded number of bytes of each class and hands the rest,
// in batches, to a store all threads share; a thread gives its cache back
// to malloc when it ends.

#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <new>

namespace {

constexpr std::size_t unit = alignof(std::max_align_t);
// Blocks up to 1 KiB are kept in classes a unit apart, and up to 64 KiB in
// four classes to each doubling; larger ones go to malloc at once.
constexpr std::size_t fineLimit = 1024;
constexpr std::size_t fineClasses = fineLimit / unit;
constexpr std::size_t doublings = 6; // 1 KiB to 64 KiB
constexpr std::size_t classes = fineClasses + 4 * doublings;
constexpr std::size_t notKept = classes; // the class of a block malloc holds
// How many bytes of each class a thread keeps.
constexpr std::size_t keptBytesPerClass = 128 * 1024;

constexpr std::size_t classBytes(std::size_t sizeClass)
{
    if (sizeClass < fineClasses) {
        return (sizeClass + 1) * unit;
    }
    const std::size_t doubling = (sizeClass - fineClasses) / 4;
    const std::size_t quarter = (sizeClass - fineClasses) % 4;
    return (fineLimit << doubling) + (quarter + 1) * ((fineLimit << doubling) / 4);
}

constexpr std::size_t largestKept = classBytes(classes - 1);

std::size_t sizeClassFor(std::size_t size)
{
    if (size <= fineLimit) {
        return size == 0 ? 0 : (size - 1) / unit;
    }
    if (size > largestKept) {
        return notKept;
    }
    std::size_t sizeClass = fineClasses;
    while (classBytes(sizeClass) < size) {
        ++sizeClass;
    }
    return sizeClass;
}

struct FreeBlock {
    FreeBlock* next;
    FreeBlock* nextBatch; // in the first block of a batch the shared store holds
};

// How many blocks of a class a thread keeps before it hands half of them to
// the store that all threads share.
constexpr std::size_t keptBlocks(std::size_t sizeClass)
{
    const std::size_t blocks = keptBytesPerClass / (classBytes(sizeClass) + unit);
    return blocks < 2 ? 2 : blocks;
}

// Blocks freed on one thread and wanted on another (the lines' readings are
// made on the threads that read them and freed on others) pass through here
// in batches, a lock taken once a batch rather than once a block.
class SharedStore {
public:
    void put(FreeBlock* batch, std::size_t sizeClass)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        batch->nextBatch = batches_[sizeClass];
        batches_[sizeClass] = batch;
    }

    FreeBlock* take(std::size_t sizeClass)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        FreeBlock* batch = batches_[sizeClass];
        if (batch != nullptr) {
            batches_[sizeClass] = batch->nextBatch;
        }
        return batch;
    }

private:
    std::mutex mutex_;
    FreeBlock* batches_[classes] = {};
};

// Constant-initialised, so that allocations before main find it made.
SharedStore sharedStore;

class ThreadCache {
public:
    ThreadCache() = default;
    ThreadCache(const ThreadCache&) = delete;
    ThreadCache& operator=(const ThreadCache&) = delete;
    ~ThreadCache()
    {
        for (FreeBlock* block : free_) {
            while (block != nullptr) {
                FreeBlock* next = block->next;
                std::free(reinterpret_cast<unsigned char*>(block) - unit);
                block = next;
            }
        }
    }

    void* take(std::size_t sizeClass)
    {
        if (free_[sizeClass] == nullptr) {
            free_[sizeClass] = sharedStore.take(sizeClass);
            counts_[sizeClass] = free_[sizeClass] == nullptr ? 0 : keptBlocks(sizeClass) / 2;
        }
        FreeBlock* block = free_[sizeClass];
        if (block == nullptr) {
            return nullptr;
        }
        free_[sizeClass] = block->next;
        --counts_[sizeClass];
        return block;
    }

    void keep(void* memory, std::size_t sizeClass)
    {
        if (counts_[sizeClass] == keptBlocks(sizeClass)) {
            // The first half goes to the shared store as one batch.
            FreeBlock* batch = free_[sizeClass];
            FreeBlock* last = batch;
            for (std::size_t i = 1; i < keptBlocks(sizeClass) / 2; ++i) {
                last = last->next;
            }
            free_[sizeClass] = last->next;
            last->next = nullptr;
            counts_[sizeClass] -= keptBlocks(sizeClass) / 2;
            sharedStore.put(batch, sizeClass);
        }
        auto* block = static_cast<FreeBlock*>(memory);
        block->next = free_[sizeClass];
        free_[sizeClass] = block;
        ++counts_[sizeClass];
    }

private:
    FreeBlock* free_[classes] = {};
    std::size_t counts_[classes] = {};
};

// A thread that has ended, or is ending, has no cache: its blocks then go
// to malloc as they are freed.
thread_local bool cacheGone = false;

struct CacheOwner {
    ThreadCache cache;
    ~CacheOwner() { cacheGone = true; }
};

ThreadCache* threadCache()
{
    if (cacheGone) {
        return nullptr;
    }
    thread_local CacheOwner owner;
    return &owner.cache;
}

std::size_t& sizeClassOf(void* memory)
{
    return *reinterpret_cast<std::size_t*>(static_cast<unsigned char*>(memory) - unit);
}

void* allocate(std::size_t size)
{
    const std::size_t sizeClass = sizeClassFor(size);
    if (sizeClass != notKept) {
        if (ThreadCache* cache = threadCache()) {
            if (void* memory = cache->take(sizeClass)) {
                return memory;
            }
        }
    }
    const std::size_t bytes = sizeClass != notKept ? classBytes(sizeClass) : size;
    if (bytes > static_cast<std::size_t>(-1) - unit) {
        return nullptr;
    }
    auto* block = static_cast<unsigned char*>(std::malloc(unit + bytes));
    if (block == nullptr) {
        return nullptr;
    }
    void* memory = block + unit;
    sizeClassOf(memory) = sizeClass;
    return memory;
}

void release(void* memory)
{
    if (memory == nullptr) {
        return;
    }
    const std::size_t sizeClass = sizeClassOf(memory);
    if (sizeClass != notKept) {
        if (ThreadCache* cache = threadCache()) {
            cache->keep(memory, sizeClass);
            return;
        }
    }
    std::free(static_cast<unsigned char*>(memory) - unit);
}

void* allocateOrThrow(std::size_t size)
{
    void* memory = allocate(size);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

} // namespace

void* operator new(std::size_t size)
{
    return allocateOrThrow(size);
}

void* operator new[](std::size_t size)
{
    return allocateOrThrow(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}

void operator delete(void* memory) noexcept
{
    release(memory);
}

void operator delete[](void* memory) noexcept
{
    release(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    release(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    release(memory);
}

void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    release(memory);
}

void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    release(memory);
}
