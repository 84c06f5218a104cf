/*
 * Checks the Caesar class through its public calls. Expected texts come partly from literals
 * worked out by hand and partly from the reference's rotate, so the two sources check each other.
 * A Caesar object holds an input, a shift and an output. Setters change the first two, encode()
 * and decode() compute the third from them, and the forms with arguments do both in one call. Many
 * tests therefore compare all three values after a call, to show what it changed and what it left
 * alone.
 */
#include <Caesar.h>

#include "reference.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace {

using caesar::reference::randomBytes;

using namespace std::string_literals;

// Uses EXPECT rather than ASSERT, so one wrong value does not hide the other two. A failure is
// reported at these lines and not at the caller's, which is why callers that loop set a
// SCOPED_TRACE first.
void expectState(const Caesar& cipher, const std::string& input, int shift,
                 const std::string& output)
{
    EXPECT_EQ(cipher.getInput(), input);
    EXPECT_EQ(cipher.getShift(), shift);
    EXPECT_EQ(cipher.getOutput(), output);
}

TEST(Caesar, NewObjectIsEmpty)
{
    const Caesar cipher;
    expectState(cipher, "", 0, "");
}

TEST(Caesar, SetShiftReducesTowardZero)
{
    // The remainder keeps the sign of the given shift, as % does in C++: -29 is stored as -3, not
    // as 23. The limits of int are included: INT_MAX is 26 * 82595524 + 23, so 23 is stored.
    const struct {
        int given;
        int stored;
    } cases[] = {
        {0, 0},     {3, 3},    {25, 25},    {26, 0},       {27, 1},        {29, 3},   {51, 25},
        {52, 0},    {100, 22}, {-3, -3},    {-25, -25},    {-26, 0},       {-27, -1}, {-29, -3},
        {-51, -25}, {-52, 0},  {-100, -22}, {INT_MAX, 23}, {INT_MIN, -24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        Caesar cipher;
        // Gives the object an input and an output beforehand, so that the check after setShift()
        // also shows that both stay as they were.
        cipher.encode(1, "earlier");
        cipher.setShift(c.given);
        expectState(cipher, "earlier", c.stored, "fbsmjfs");
    }
}

// Known answers, independent of the reference, so that a fault shared by the
// reference and the library still shows.
TEST(Caesar, KnownAnswers)
{
    // Each row is used both ways: plain must encode to cipher, and cipher must decode to plain.
    // The last two rows need the shift reduced first, 29 to 3 and -29 to -3.
    const struct {
        int shift;
        std::string plain;
        std::string cipher;
    } cases[] = {
        {3, "Hello, World!", "Khoor, Zruog!"},
        {3, "xyz XYZ abc", "abc ABC def"},
        {1, "Zz", "Aa"},
        {-1, "Aa", "Zz"},
        {25, "zZ", "yY"},
        {-25, "aA", "bB"},
        {13, "Why did the chicken cross the road?", "Jul qvq gur puvpxra pebff gur ebnq?"},
        {0, "Unchanged 123", "Unchanged 123"},
        {29, "abc", "def"},
        {-29, "def", "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain + " by " + std::to_string(c.shift));
        Caesar cipher;
        EXPECT_EQ(cipher.encode(c.shift, c.plain), c.cipher);
        EXPECT_EQ(cipher.decode(c.shift, c.cipher), c.plain);
    }
}

// Every byte value under every reduced shift, in both directions and through
// both call forms; then the same at lengths around the library's internal
// block size, where a boundary slip would show.
TEST(Caesar, EveryByteUnderEveryShiftMatchesReference)
{
    const std::string bytes = caesar::reference::allBytes();
    for (int shift = -25; shift <= 25; ++shift) {
        SCOPED_TRACE(shift);
        const std::string forward = caesar::reference::rotate(bytes, shift);
        // Decoding by a shift is rotating by its negation, so this is what decode() must give for
        // the same bytes.
        const std::string backward = caesar::reference::rotate(bytes, -shift);

        Caesar steps;
        steps.setShift(shift);
        steps.setInput(bytes);
        EXPECT_EQ(steps.encode(), forward);
        expectState(steps, bytes, shift, forward);
        // The input is not set again: decode() must start from the stored bytes, so the result is
        // backward and not the original bytes.
        EXPECT_EQ(steps.decode(), backward);
        expectState(steps, bytes, shift, backward);

        Caesar oneCall;
        EXPECT_EQ(oneCall.encode(shift, bytes), forward);
        expectState(oneCall, bytes, shift, forward);
        EXPECT_EQ(oneCall.decode(shift, bytes), backward);
        expectState(oneCall, bytes, shift, backward);
    }
}

TEST(Caesar, LongTextsMatchReference)
{
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (std::size_t size : {4095u, 4096u, 4097u, 8192u, 65537u, 1000003u}) {
        SCOPED_TRACE(size);
        const std::string text = randomBytes(rng, size);
        Caesar cipher;
        EXPECT_EQ(cipher.encode(11, text), caesar::reference::rotate(text, 11));
        EXPECT_EQ(cipher.decode(-7, text), caesar::reference::rotate(text, 7));
    }
}

// One object through texts that grow, shrink and repeat their length: no byte
// of an earlier result may survive into a later one.
TEST(Caesar, ResultsOfChangingLengthsDoNotMix)
{
    std::mt19937 rng(3);
    Caesar cipher;
    int shift = 1;
    // The repeated lengths 5000 and 33 come with a different shift and text each time, so a result
    // left over from the previous round would not match.
    for (std::size_t size : {100u, 10u, 5000u, 5000u, 0u, 37u, 70000u, 33u, 33u, 1u}) {
        SCOPED_TRACE(size);
        const std::string text = randomBytes(rng, size);
        cipher.setInput(text);
        cipher.setShift(shift);
        EXPECT_EQ(cipher.encode(), caesar::reference::rotate(text, shift));
        EXPECT_EQ(cipher.getOutput().size(), size);
        // The minus applies before the %, so the shift alternates between two values: 1 gives -(1
        // + 3) = -4, and -4 gives -(-4 + 3) = 1.
        shift = -(shift + 3) % 26;
    }
}

TEST(Caesar, RandomTextsAndShiftsRoundTrip)
{
    std::mt19937 rng(20261222);
    // Shifts cover the whole int range, so the expected values below reduce them before negating:
    // -INT_MIN would overflow, while -(INT_MIN % 26) is 24.
    std::uniform_int_distribution<int> anyInt(INT_MIN, INT_MAX);
    std::uniform_int_distribution<std::size_t> length(0, 300);
    Caesar encoder;
    Caesar decoder;
    for (int i = 0; i < 2000; ++i) {
        const int shift = anyInt(rng);
        const std::string text = randomBytes(rng, length(rng));
        SCOPED_TRACE(shift);
        const std::string enciphered = encoder.encode(shift, text);
        ASSERT_EQ(enciphered, caesar::reference::rotate(text, shift % 26));
        // The decoder gets the unreduced shift and must reduce it just as the encoder did, or the
        // text would not come back.
        ASSERT_EQ(decoder.decode(shift, enciphered), text);
        // Encoding by a shift is decoding by its negation.
        ASSERT_EQ(decoder.decode(-(shift % 26), text), enciphered);
    }
}

TEST(Caesar, NonLettersPassThroughAtFullLength)
{
    std::string others;
    // Counts in an int because a char could not reach 256, and the loop would not end.
    for (int c = 0; c < 256; ++c) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
            others.push_back(static_cast<char>(c));
        }
    }
    // Guards the filter above: 204 bytes must remain, or the checks below would run on the wrong
    // set.
    ASSERT_EQ(others.size(), 256u - 52u);
    for (int shift : {1, 13, 25, -1, -25}) {
        Caesar cipher;
        EXPECT_EQ(cipher.encode(shift, others), others);
        EXPECT_EQ(cipher.decode(shift, others), others);
    }
}

TEST(Caesar, OneCallFormsLeaveTheStateOfThreeCalls)
{
    // The s suffix keeps the text after the zero byte; a plain literal would be cut to "mixed".
    const struct {
        int shift;
        std::string text;
    } cases[] = {{3, "Attack at dawn"}, {-29, "mixed\0ZERO"s}, {INT_MIN, "abc"}, {0, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shift);
        Caesar steps;
        Caesar oneCall;
        // Both start from an object that already holds an earlier state.
        steps.encode(5, "earlier text");
        oneCall.encode(5, "earlier text");

        steps.setShift(c.shift);
        steps.setInput(c.text);
        const std::string encoded = steps.encode();
        EXPECT_EQ(oneCall.encode(c.shift, c.text), encoded);
        // Expected values are read from the other object, not from the case, because the stored
        // shift is the reduced one: -29 is held as -3.
        expectState(oneCall, steps.getInput(), steps.getShift(), steps.getOutput());

        steps.setShift(c.shift);
        steps.setInput(c.text);
        const std::string decoded = steps.decode();
        EXPECT_EQ(oneCall.decode(c.shift, c.text), decoded);
        expectState(oneCall, steps.getInput(), steps.getShift(), steps.getOutput());
    }
}

TEST(Caesar, SettersLeaveTheEarlierResult)
{
    // The output may thus belong to an earlier input and shift: "bcd" stays until encode() turns
    // "xyz" by 7 into "efg".
    Caesar cipher;
    cipher.encode(1, "abc");
    cipher.setInput("xyz");
    expectState(cipher, "xyz", 1, "bcd");
    cipher.setShift(7);
    expectState(cipher, "xyz", 7, "bcd");
    EXPECT_EQ(cipher.encode(), "efg");
}

TEST(Caesar, TransformsAlwaysReadTheStoredInput)
{
    // The second encode() must give "bcd" again; if results fed back into the input it would give
    // "cde".
    Caesar cipher;
    cipher.setInput("abc");
    cipher.setShift(1);
    EXPECT_EQ(cipher.encode(), "bcd");
    EXPECT_EQ(cipher.encode(), "bcd");
    // decode() works on "abc", not on the "bcd" that encode() produced.
    EXPECT_EQ(cipher.decode(), "zab");
    expectState(cipher, "abc", 1, "zab");
}

TEST(Caesar, EmptyInputEmptiesTheResult)
{
    Caesar cipher;
    cipher.encode(4, "something");
    cipher.setInput("");
    EXPECT_EQ(cipher.encode(), "");
    EXPECT_EQ(cipher.getOutput(), "");
    // Fills the output again, so that the one-call decode() also has an earlier result to clear.
    cipher.encode(4, "something");
    EXPECT_EQ(cipher.decode(4, ""), "");
    expectState(cipher, "", 4, "");
}

TEST(Caesar, ZeroBytesAreOrdinaryBytes)
{
    // Five bytes, with zeros at the start, in the middle and at the end. Code that stopped at a
    // zero would see an empty text here.
    const std::string text = "\0a\0Z\0"s;
    Caesar cipher;
    cipher.setInput(text);
    EXPECT_EQ(cipher.getInput().size(), 5u);
    EXPECT_EQ(cipher.getInput(), text);
    EXPECT_EQ(cipher.encode(1, text), "\0b\0A\0"s);
}

TEST(Caesar, ReturnedStringsAreCopies)
{
    // Alters the argument after the call and then each string received, and expects the object to
    // keep "Hello", 1 and "Ifmmp" throughout.
    Caesar cipher;
    std::string given = "Hello";
    cipher.setInput(given);
    given[0] = 'J';
    EXPECT_EQ(cipher.getInput(), "Hello");

    std::string input = cipher.getInput();
    input[0] = 'J';
    cipher.setShift(1);
    std::string result = cipher.encode();
    result[0] = '?';
    std::string output = cipher.getOutput();
    output[0] = '!';
    expectState(cipher, "Hello", 1, "Ifmmp");
}

TEST(Caesar, ResetReturnsToTheInitialState)
{
    Caesar cipher;
    cipher.encode(5, "some text");
    cipher.reset();
    expectState(cipher, "", 0, "");
    // With the input empty and the shift 0, encoding gives an empty text; the next call shows that
    // the object can be used again after reset().
    EXPECT_EQ(cipher.encode(), "");
    EXPECT_EQ(cipher.encode(2, "ab"), "cd");
}

TEST(Caesar, CopiesAreIndependent)
{
    // Covers copy construction and copy assignment: changing the copy must leave the original
    // alone, and assigning must carry over input, shift and output together.
    Caesar original;
    original.encode(2, "abc");
    Caesar copy = original;
    expectState(copy, "abc", 2, "cde");
    copy.encode(1, "xyz");
    expectState(original, "abc", 2, "cde");
    original = copy;
    expectState(original, "xyz", 1, "yza");
}

} // namespace
