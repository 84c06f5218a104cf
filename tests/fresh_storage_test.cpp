// Large strings: the storage that the library allocates for a copy or a
// result from the huge page threshold up. The copies must be exact on both
// sides of the threshold and wherever the text ends on or next to a huge page
// boundary, and only whole huge pages inside the new storage may be advised.
#include <Caesar.h>

#include "fresh_storage.h"
#include "reference.h"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using caesar::detail::hugePageSize;
using caesar::detail::hugePageThreshold;

TEST(HugePageRange, RoundsInwardToWholePages)
{
    // Far from zero, so that rounding down below the range would show.
    const std::uintptr_t page = std::uintptr_t{64} * hugePageSize;
    struct Case {
        std::uintptr_t begin;
        std::size_t size;
        std::uintptr_t first;
        std::uintptr_t end; // first == end: no whole page
    };
    const Case cases[] = {
        {page, 0, page, page},
        {page, hugePageSize - 1, page, page},
        {page, hugePageSize, page, page + hugePageSize},
        {page, 2 * hugePageSize + 1, page, page + 2 * hugePageSize},
        // Where the allocator puts a block: just past the start of a page.
        {page + 16, 2 * hugePageSize - 17, page + hugePageSize, page + hugePageSize},
        {page + 16, 2 * hugePageSize - 16, page + hugePageSize, page + 2 * hugePageSize},
        {page + 1, 3 * hugePageSize, page + hugePageSize, page + 3 * hugePageSize},
        {page + hugePageSize - 1, hugePageSize + 1, page + hugePageSize, page + 2 * hugePageSize},
        {page + hugePageSize - 1, hugePageSize, page + hugePageSize, page + hugePageSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("begin page+" + std::to_string(c.begin - page) + ", size " +
                     std::to_string(c.size));
        const caesar::detail::HugePages pages = caesar::detail::wholeHugePages(c.begin, c.size);
        EXPECT_EQ(pages.first, c.first);
        EXPECT_EQ(pages.end, c.end);
    }
}

// Compares without printing megabytes when the strings differ.
testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected)
{
    if (actual.size() != expected.size()) {
        return testing::AssertionFailure()
               << actual.size() << " bytes instead of " << expected.size();
    }
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (actual[i] != expected[i]) {
            return testing::AssertionFailure() << "first difference at byte " << i;
        }
    }
    return testing::AssertionSuccess();
}

// Just below, at and just above the threshold and each huge page boundary
// around it.
std::vector<std::size_t> sizesAcrossTheThreshold()
{
    std::vector<std::size_t> sizes;
    for (std::size_t edge : {hugePageSize, hugePageThreshold, hugePageThreshold + hugePageSize}) {
        sizes.insert(sizes.end(), {edge - 1, edge, edge + 1});
    }
    return sizes;
}

TEST(LargeCopies, ExactAcrossTheThreshold)
{
    const std::vector<std::size_t> sizes = sizesAcrossTheThreshold();
    std::size_t largest = 0;
    for (std::size_t size : sizes) {
        largest = std::max(largest, size);
    }
    // The rotation works byte by byte, so each text and its results are
    // prefixes of the largest ones.
    std::mt19937 rng(12);
    const std::string longText = caesar::reference::randomBytes(rng, largest);
    const int shift = 11;
    const std::string longEncoded = caesar::reference::rotate(longText, shift);
    const std::string longDecoded = caesar::reference::rotate(longText, -shift);

    for (std::size_t size : sizes) {
        SCOPED_TRACE("size " + std::to_string(size));
        const std::string text = longText.substr(0, size);
        const std::string encoded = longEncoded.substr(0, size);
        const std::string decoded = longDecoded.substr(0, size);

        // A short earlier result, so that the result must grow.
        Caesar cipher;
        cipher.encode(shift, "earlier");
        cipher.setInput(text);
        EXPECT_TRUE(sameBytes(cipher.getInput(), text));
        EXPECT_TRUE(sameBytes(cipher.encode(), encoded));
        EXPECT_TRUE(sameBytes(cipher.getOutput(), encoded));
        // The result's storage now suffices and is reused.
        EXPECT_TRUE(sameBytes(cipher.decode(), decoded));
        EXPECT_TRUE(sameBytes(cipher.getOutput(), decoded));

        Caesar oneCall;
        EXPECT_TRUE(sameBytes(oneCall.decode(shift, encoded), text));
        EXPECT_TRUE(sameBytes(oneCall.encode(shift, text), encoded));
        EXPECT_TRUE(sameBytes(oneCall.getInput(), text));
    }
}

// The VmFlags line of the mapping that holds `address`, from the kernel's
// report on this process; empty where there is none.
std::string mappingFlags(std::uintptr_t address)
{
    std::ifstream maps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(maps, line)) {
        unsigned long long low = 0;
        unsigned long long high = 0;
        char dash = 0;
        std::istringstream fields(line);
        if (fields >> std::hex >> low >> dash >> high && dash == '-') {
            inside = low <= address && address < high;
        } else if (inside && line.compare(0, 8, "VmFlags:") == 0) {
            return line;
        }
    }
    return "";
}

#if defined(__linux__)
// Whether advice the process gives shows in its mappings' flags at all: not
// under qemu-user, which keeps the advice to itself, nor where the kernel has
// no transparent huge pages.
bool systemRecordsAdvice()
{
    const std::size_t size = 2 * hugePageSize;
    // An anonymous mapping takes no file: -1 is its required descriptor.
    void* const region =
        // cppcheck-suppress invalidFunctionArg
        mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) {
        return false;
    }
    const bool recorded =
        madvise(region, size, MADV_HUGEPAGE) == 0 &&
        mappingFlags(reinterpret_cast<std::uintptr_t>(region)).find(" hg") != std::string::npos;
    munmap(region, size);
    return recorded;
}
#else
bool systemRecordsAdvice()
{
    return false;
}
#endif

TEST(LargeCopies, AdvisedForHugePages)
{
#if !defined(__linux__)
    GTEST_SKIP() << "huge pages are asked for on Linux only";
#endif
    if (!std::ifstream("/proc/self/smaps") ||
        !std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled")) {
        GTEST_SKIP() << "no transparent huge pages to ask for here";
    }
    if (!systemRecordsAdvice()) {
        GTEST_SKIP() << "this system does not record huge page advice in its mappings "
                        "(an emulator, or a kernel without transparent huge pages)";
    }
    Caesar cipher;
    cipher.setInput(std::string(hugePageThreshold + hugePageSize, 'a'));
    const std::string copies[] = {cipher.getInput(), cipher.encode(), cipher.getOutput()};
    for (const std::string& copy : copies) {
        const caesar::detail::HugePages pages = caesar::detail::wholeHugePages(
            reinterpret_cast<std::uintptr_t>(copy.data()), copy.size());
        ASSERT_LT(pages.first, pages.end);
        EXPECT_NE(mappingFlags(pages.first).find(" hg"), std::string::npos)
            << mappingFlags(pages.first);
    }
}

} // namespace
