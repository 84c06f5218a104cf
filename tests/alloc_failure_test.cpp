// Memory exhaustion. This program replaces the global allocation functions so
// that it can make the 1st, then the 2nd, then each later allocation of an
// operation fail, until the operation succeeds. After each failure it checks
// that the exception is std::bad_alloc itself, that the object is in a state
// the library's failure rules allow, that it still works, and that once it is
// destroyed nothing is left allocated.
#include <Caesar.h>

#include "reference.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <new>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// The test runs on one thread; the counters need no synchronisation.
long liveBlocks = 0;
long allocationsBeforeFailure = -1; // -1: never fail.
bool failureThrown = false;

void* allocate(std::size_t size)
{
    if (allocationsBeforeFailure == 0) {
        allocationsBeforeFailure = -1;
        failureThrown = true;
        throw std::bad_alloc();
    }
    if (allocationsBeforeFailure > 0) {
        --allocationsBeforeFailure;
    }
    void* block = std::malloc(size != 0 ? size : 1);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    ++liveBlocks;
    return block;
}

void release(void* block) noexcept
{
    if (block != nullptr) {
        --liveBlocks;
        std::free(block);
    }
}

} // namespace

void* operator new(std::size_t size)
{
    return allocate(size);
}

void* operator new[](std::size_t size)
{
    return allocate(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void operator delete(void* block) noexcept
{
    release(block);
}

void operator delete[](void* block) noexcept
{
    release(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    release(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    release(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    release(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    release(block);
}

namespace {

// Makes the nth allocation from now on fail (n counted from 1).
class FailAllocation {
public:
    explicit FailAllocation(long n)
    {
        failureThrown = false;
        allocationsBeforeFailure = n - 1;
    }
    ~FailAllocation() { allocationsBeforeFailure = -1; }
    FailAllocation(const FailAllocation&) = delete;
    FailAllocation& operator=(const FailAllocation&) = delete;
};

struct State {
    std::string input;
    int shift;
    std::string output;
};

State stateOf(const Caesar& cipher)
{
    return {cipher.getInput(), cipher.getShift(), cipher.getOutput()};
}

bool isPrefix(const std::string& prefix, const std::string& whole)
{
    return prefix.size() <= whole.size() && whole.compare(0, prefix.size(), prefix) == 0;
}

// The earlier state every object starts from: its result is shorter than the
// new one, so that the result must grow, and is no prefix of it. Each round
// uses one pair of sizes: small texts, and texts large enough that the
// library takes its path for large storage (huge page advice) for the new
// result and for every copy it returns.
struct Texts {
    std::string earlier;
    std::string fresh;
};

Texts makeTexts(std::size_t earlierSize, std::size_t freshSize)
{
    std::mt19937 rng(5);
    return {std::string(earlierSize, 'E'),
            "N" + caesar::reference::randomBytes(rng, freshSize - 1)};
}

const std::vector<Texts>& textRounds()
{
    static const std::vector<Texts> rounds = {
        makeTexts(300, 5001),
        makeTexts(std::size_t{5} << 20, (std::size_t{6} << 20) + 1),
    };
    return rounds;
}

const Texts* currentTexts = &textRounds().front();

const int earlierShift = 7;
const std::string& earlierText()
{
    return currentTexts->earlier;
}
const int newShift = -29;
const std::string& newText()
{
    return currentTexts->fresh;
}

using Check = std::function<void(const State& before, const State& after)>;

// What an operation does, and which states it may leave when it fails. The
// call does nothing but the operation, so that only its own allocations are
// counted; what it returned is checked afterwards.
struct Operation {
    const char* name;
    // Brings a fresh object from the earlier state to where the call is made.
    std::function<void(Caesar&)> prepare;
    std::function<std::string(Caesar&)> call;
    Check checkFailure;
    Check checkSuccess;
    std::string expectedReturn;
};

void unchanged(const State& before, const State& after)
{
    EXPECT_EQ(after.input, before.input);
    EXPECT_EQ(after.shift, before.shift);
    EXPECT_EQ(after.output, before.output);
}

// A failed transformation: text and shift as set, the result a prefix of the
// full one (the empty string included) or, if only the returned copy failed,
// all of it; never an earlier result.
Check partialResult(const std::string& full)
{
    return [full](const State&, const State& after) {
        EXPECT_EQ(after.input, newText());
        EXPECT_EQ(after.shift, newShift % 26);
        EXPECT_TRUE(isPrefix(after.output, full))
            << "the result after a failure is no prefix of the full result (" << after.output.size()
            << " bytes)";
    };
}

Check fullResult(const std::string& full)
{
    return [full](const State&, const State& after) {
        EXPECT_EQ(after.input, newText());
        EXPECT_EQ(after.shift, newShift % 26);
        EXPECT_EQ(after.output, full);
    };
}

// A one-call form copies its text into the by-value argument before the call
// begins; when that copy fails, nothing has changed yet. Later failures come
// while the result is built or copied out.
Check oneCallFailure(const std::string& full)
{
    const Check partial = partialResult(full);
    return [partial](const State& before, const State& after) {
        if (after.input == before.input) {
            unchanged(before, after);
        } else {
            partial(before, after);
        }
    };
}

void setNewState(Caesar& cipher)
{
    cipher.setInput(newText());
    cipher.setShift(newShift);
}

void nothing(Caesar&) {}

std::vector<Operation> operations()
{
    const int forward = newShift % 26;
    const std::string encoded = caesar::reference::rotate(newText(), forward);
    const std::string decoded = caesar::reference::rotate(newText(), -forward);
    const Check storesInput = [](const State& before, const State& after) {
        EXPECT_EQ(after.input, newText());
        EXPECT_EQ(after.shift, before.shift);
        EXPECT_EQ(after.output, before.output);
    };
    return {
        {"setInput", nothing,
         [](Caesar& c) {
             c.setInput(newText());
             return std::string();
         },
         unchanged, storesInput, ""},
        {"getInput", nothing, [](Caesar& c) { return c.getInput(); }, unchanged, unchanged,
         earlierText()},
        {"getOutput", nothing, [](Caesar& c) { return c.getOutput(); }, unchanged, unchanged,
         caesar::reference::rotate(earlierText(), earlierShift)},
        {"encode()", setNewState, [](Caesar& c) { return c.encode(); }, partialResult(encoded),
         fullResult(encoded), encoded},
        {"decode()", setNewState, [](Caesar& c) { return c.decode(); }, partialResult(decoded),
         fullResult(decoded), decoded},
        {"encode(shift, text)", nothing, [](Caesar& c) { return c.encode(newShift, newText()); },
         oneCallFailure(encoded), fullResult(encoded), encoded},
        {"decode(shift, text)", nothing, [](Caesar& c) { return c.decode(newShift, newText()); },
         oneCallFailure(decoded), fullResult(decoded), decoded},
    };
}

// Storage the object keeps is held for as long as the object lives, so a
// new object must hold none and reset() must give back what both strings
// held; clearing them would keep it.
TEST(Allocation, ConstructorTakesNoneAndResetReleasesBothStrings)
{
    const long blocksBefore = liveBlocks;
    Caesar cipher;
    EXPECT_EQ(liveBlocks, blocksBefore) << "the constructor allocated";

    // Both strings longer than any short-string buffer; the returned copy is
    // gone by the end of the statement.
    cipher.encode(earlierShift, earlierText());
    ASSERT_EQ(liveBlocks, blocksBefore + 2) << "the text and the result should each hold a block";

    cipher.reset();
    EXPECT_EQ(liveBlocks, blocksBefore) << "reset() kept storage";
}

TEST(AllocationFailure, EveryAllocationOfEveryOperationInTurn)
{
    for (const Texts& texts : textRounds()) {
        currentTexts = &texts;
        SCOPED_TRACE("new text of " + std::to_string(texts.fresh.size()) + " bytes");
        for (const Operation& operation : operations()) {
            SCOPED_TRACE(operation.name);
            int failures = 0;
            for (long n = 1;; ++n) {
                SCOPED_TRACE("failing allocation " + std::to_string(n));
                const long blocksBefore = liveBlocks;
                bool succeeded = false;
                {
                    Caesar cipher;
                    cipher.encode(earlierShift, earlierText());
                    operation.prepare(cipher);
                    const State before = stateOf(cipher);

                    bool threw = false;
                    std::string returned;
                    try {
                        FailAllocation failure(n);
                        returned = operation.call(cipher);
                    } catch (const std::bad_alloc& error) {
                        threw = true;
                        EXPECT_TRUE(typeid(error) == typeid(std::bad_alloc))
                            << "a different exception: " << typeid(error).name();
                    } catch (...) {
                        threw = true;
                        ADD_FAILURE() << "an exception other than std::bad_alloc";
                    }
                    EXPECT_EQ(threw, failureThrown) << "the failure was swallowed or invented";

                    const State after = stateOf(cipher);
                    if (threw) {
                        ++failures;
                        operation.checkFailure(before, after);
                    } else {
                        operation.checkSuccess(before, after);
                        EXPECT_EQ(returned, operation.expectedReturn);
                        succeeded = true;
                    }

                    // Whatever happened, the object still works.
                    cipher.reset();
                    EXPECT_EQ(cipher.getOutput(), "");
                    EXPECT_EQ(cipher.encode(3, std::string(40, 'x')), std::string(40, 'a'));
                }
                EXPECT_EQ(liveBlocks, blocksBefore) << "blocks left allocated";
                if (succeeded || testing::Test::HasFailure()) {
                    break;
                }
            }
            EXPECT_GE(failures, 1) << "no allocation of this operation could be made to fail";
        }
    }
    currentTexts = &textRounds().front();
}

} // namespace
