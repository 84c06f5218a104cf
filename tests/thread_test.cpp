// Distinct objects used on several threads at once: the library shares no
// state between objects. Built on its own so that it also runs under
// ThreadSanitizer.
#include <Caesar.h>

#include "reference.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using caesar::reference::randomBytes;

// Each thread has its own generator and cipher, compares 300 texts with the reference rotation and
// counts mismatches, which the main thread asserts on only after joining.
TEST(Caesar, DistinctObjectsWorkOnSeveralThreadsAtOnce)
{
    constexpr int threadCount = 8;
    std::vector<std::thread> threads;
    threads.reserve(threadCount);
    std::vector<int> failures(threadCount, 0);
    for (int t = 0; t < threadCount; ++t) {
        // t is captured by value because the loop goes on changing it; failures may go by
        // reference since it keeps its size and each thread writes only its own element.
        threads.emplace_back([t, &failures] {
            std::mt19937 rng(static_cast<unsigned>(t));
            std::uniform_int_distribution<int> shiftOf(-1000, 1000);
            Caesar cipher;
            for (int i = 0; i < 300; ++i) {
                // Lengths run from 1 byte to 1 + 299 * 37 = 11064.
                const std::string text = randomBytes(rng, 1 + static_cast<std::size_t>(i) * 37);
                const int shift = shiftOf(rng);
                const std::string enciphered = cipher.encode(shift, text);
                // The remainder keeps its sign: -1000 reaches the reference as -12.
                if (enciphered != caesar::reference::rotate(text, shift % 26) ||
                    cipher.decode(shift, enciphered) != text) {
                    ++failures[static_cast<std::size_t>(t)];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < threadCount; ++t) {
        EXPECT_EQ(failures[static_cast<std::size_t>(t)], 0) << "thread " << t;
    }
}

} // namespace
