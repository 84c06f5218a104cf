// Only ASCII letters move, whatever the process locale. In a single-byte
// locale such as ISO-8859-1, <cctype> counts bytes above 127 as letters; the
// library must still pass them through, or decode() could not undo encode().
#include <Caesar.h>

#include "reference.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <string>

namespace {

// A Latin-1 locale: on Linux the one the test set-up generates (it points
// LOCPATH at it); on Windows code page 1252, Latin-1's superset.
#if defined(_WIN32)
const char* const latin1Locale = ".1252";
#else
const char* const latin1Locale = "en_US.ISO-8859-1";
#endif

class Latin1Locale : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::setlocale(LC_ALL, latin1Locale) == nullptr) {
            // In CI the locale is part of the set-up, so its absence is a fault.
            if (std::getenv("CI") != nullptr) {
                FAIL() << "cannot select locale " << latin1Locale;
            }
            GTEST_SKIP() << "locale " << latin1Locale << " is not available";
        }
    }

    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(Latin1Locale, BytesAbove127PassThrough)
{
    // Without this the test would prove nothing.
    ASSERT_TRUE(std::isupper(0xC0)) << "the locale does not classify 0xC0 as upper case";
    ASSERT_TRUE(std::islower(0xE9)) << "the locale does not classify 0xE9 as lower case";

    const std::string bytes = caesar::reference::allBytes();
    const std::string high = bytes.substr(128);
    for (int shift = -25; shift <= 25; ++shift) {
        SCOPED_TRACE(shift);
        Caesar cipher;
        EXPECT_EQ(cipher.encode(shift, bytes), caesar::reference::rotate(bytes, shift));
        EXPECT_EQ(cipher.decode(shift, bytes), caesar::reference::rotate(bytes, -shift));
        EXPECT_EQ(cipher.encode(shift, high), high);
        EXPECT_EQ(cipher.decode(shift, cipher.encode(shift, bytes)), bytes);
    }
}

} // namespace
