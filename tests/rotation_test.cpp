// Every rotation kernel, not only the one this CPU picks, against the plain
// per-byte reference.
#include "rotation.h"

#include "reference.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct NamedKernel {
    const char* name;
    caesar::detail::Kernel kernel;
    bool runnable;
};

// Names the kernel in failure messages instead of dumping its bytes.
void PrintTo(const NamedKernel& kernel, std::ostream* os)
{
    *os << kernel.name;
}

std::vector<NamedKernel> kernels()
{
    std::vector<NamedKernel> all = {
        {"portable", caesar::detail::rotatePortable, true},
        {"dispatch", caesar::detail::rotate, true},
    };
#if defined(CAESAR_HAVE_X86_KERNELS)
    all.push_back({"sse2", caesar::detail::rotateSse2, true});
    all.push_back({"avx2", caesar::detail::rotateAvx2, caesar::detail::cpuHasAvx2()});
#endif
#if defined(CAESAR_HAVE_S390X_VX_KERNEL)
    all.push_back({"s390x_vx", caesar::detail::rotateS390xVx, caesar::detail::cpuHasS390xVx()});
#endif
    return all;
}

class Kernel : public ::testing::TestWithParam<NamedKernel> {
protected:
    void SetUp() override
    {
        if (!GetParam().runnable) {
            GTEST_SKIP() << "this CPU cannot run the " << GetParam().name << " kernel";
        }
    }

    // Runs the kernel on text at `misalign` bytes past a page boundary, into
    // an output that starts `distance` bytes past a page boundary, with guard
    // bytes around it, and checks that it wrote the reference result and
    // nothing outside it. The distance decides which way the kernels walk.
    void expectReference(const std::string& text, int offset, std::size_t misalign = 0,
                         std::size_t distance = 0)
    {
        constexpr unsigned char guard = 0xA5;
        constexpr std::size_t page = 4096;
        const std::size_t span = (text.size() + 2 * page) / page * page;
        std::vector<unsigned char> arena(4 * page + 2 * span, guard);
        const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(arena.data());
        const std::size_t firstPage = (page - base % page) % page;
        unsigned char* in = arena.data() + firstPage + misalign;
        unsigned char* out = arena.data() + firstPage + span + page + distance;
        std::copy(text.begin(), text.end(), in);

        GetParam().kernel(in, out, text.size(), offset);

        const std::string expected = caesar::reference::rotate(text, offset);
        ASSERT_EQ(std::string(reinterpret_cast<char*>(out), text.size()), expected)
            << "size " << text.size() << ", offset " << offset << ", misalign " << misalign
            << ", distance " << distance;
        for (unsigned char* p = in + text.size(); p < out; ++p) {
            ASSERT_EQ(*p, guard) << "wrote before the output, size " << text.size();
        }
        for (unsigned char* p = out + text.size(); p < arena.data() + arena.size(); ++p) {
            ASSERT_EQ(*p, guard) << "wrote past the output, size " << text.size();
        }
    }
};

TEST_P(Kernel, EveryByteUnderEveryOffset)
{
    // Twice over, so every byte value lands in every lane of a 256-bit vector
    // at some shift of the start.
    const std::string bytes = caesar::reference::allBytes() + caesar::reference::allBytes();
    for (int offset = -25; offset <= 25; ++offset) {
        for (std::size_t start : {0u, 1u, 7u, 31u}) {
            for (std::size_t distance : {0u, 16u, 1000u, 3000u}) {
                expectReference(bytes.substr(start), offset, start % 8, distance);
            }
        }
    }
}

// Lengths around every vector width and its multiples, where the main loop
// hands over to the tail.
TEST_P(Kernel, EveryTailLength)
{
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> byte(0, 255);
    for (std::size_t size = 0; size <= 200; ++size) {
        std::string text(size, '\0');
        for (char& c : text) {
            c = static_cast<char>(byte(rng));
        }
        for (int offset : {-25, -13, -1, 0, 1, 3, 13, 25}) {
            // Output a little above the input modulo a page (walked
            // backward), and well away from it (walked forward).
            expectReference(text, offset, size % 5, 5);
            expectReference(text, offset, size % 5, 2500);
        }
    }
}

TEST_P(Kernel, LettersOnlyAtEveryLengthAndOffset)
{
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string text;
    while (text.size() < 300) {
        text += letters;
    }
    for (int offset = -25; offset <= 25; ++offset) {
        for (std::size_t size : {1u, 15u, 16u, 17u, 31u, 32u, 33u, 63u, 64u, 65u, 300u}) {
            expectReference(text.substr(0, size), offset);
        }
    }
}

#if defined(CAESAR_HAVE_X86_KERNELS) && defined(__linux__)
// Whether Linux lists avx2 among the first CPU's flags; nothing if
// /proc/cpuinfo cannot be read or shows no flags.
std::optional<bool> cpuinfoListsAvx2()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);) {
        if (line.rfind("flags", 0) == 0 && line.find(':') != std::string::npos) {
            std::istringstream flags(line.substr(line.find(':') + 1));
            for (std::string flag; flags >> flag;) {
                if (flag == "avx2") {
                    return true;
                }
            }
            return false;
        }
    }
    return std::nullopt;
}

// A wrong "no" would skip the AVX2 kernel's tests and send every text through
// SSE2 with everything green. In CI the machine is known, so a mismatch or a
// missing answer is a fault; elsewhere it only leaves the question open.
TEST(CpuFeatures, Avx2AnswerAgreesWithCpuinfo)
{
    const bool inCi = std::getenv("CI") != nullptr;
    const std::optional<bool> listed = cpuinfoListsAvx2();
    if (!listed) {
        if (inCi) {
            FAIL() << "/proc/cpuinfo shows no CPU flags";
        }
        GTEST_SKIP() << "/proc/cpuinfo shows no CPU flags";
    }
    const bool answered = caesar::detail::cpuHasAvx2();
    if (answered != *listed && !inCi) {
        GTEST_SKIP() << "cpuHasAvx2() says " << answered << ", /proc/cpuinfo " << *listed;
    }
    EXPECT_EQ(answered, *listed) << "cpuHasAvx2() disagrees with /proc/cpuinfo";
}
#endif

#if defined(CAESAR_HAVE_S390X_VX_KERNEL)
// Whether the CPU's own facility list (STORE FACILITY LIST EXTENDED) has bit
// 129, the vector facility. Unprivileged, and a source independent of the
// kernel's capability word.
bool facilityListHasVector()
{
    std::uint64_t facilities[3] = {};
    asm volatile("lghi %%r0,%c1\n\tstfle %0"
                 : "=Q"(facilities)
                 : "i"(std::size(facilities) - 1)
                 : "r0", "cc");
    constexpr unsigned vectorFacility = 129;
    return (facilities[vectorFacility / 64] >> (63 - vectorFacility % 64) & 1) != 0;
}

// A wrong "no" would skip the vector kernel's tests and send every text
// through the scalar loop with everything green.
TEST(CpuFeatures, VectorAnswerAgreesWithFacilityList)
{
    EXPECT_EQ(caesar::detail::cpuHasS390xVx(), facilityListHasVector())
        << "cpuHasS390xVx() disagrees with the CPU's facility list";
}
#endif

INSTANTIATE_TEST_SUITE_P(AllKernels, Kernel, ::testing::ValuesIn(kernels()),
                         [](const ::testing::TestParamInfo<NamedKernel>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
