// ANSI code page texts become UTF-8 for our controls.
#include <gtest/gtest.h>

#include <string>

#include "AnsiText.h"

// Drives AnsiToUtf8 with complete strings and with buffers too small for the result. The tests
// rely on its contract of a terminated output, a returned byte count without the terminator, and
// no split character.
TEST(AnsiTextTest, ConvertsTheUpperHalfAndKeepsValidUtf8)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"0.0 \xB0", "0.0 \xC2\xB0"},
        {"plain", "plain"},
        {"\x80 \x96 \xFC", "\xE2\x82\xAC \xE2\x80\x93 \xC3\xBC"},  // euro, en dash, u umlaut
        {"\xC2\xB0", "\xC2\xB0"},                                   // already UTF-8
        {"", ""},
    };
    for (const Case& c : cases) {
        char out[64];
        size_t n = AnsiToUtf8(c.in, out, sizeof(out));
        EXPECT_EQ(std::string(c.out), out);
        EXPECT_EQ(std::string(c.out).size(), n);
    }
}

TEST(AnsiTextTest, ShortBuffersCutAtCharacterBoundaries)
{
    char out[4];
    // One byte for "a", two for the first degree sign and the terminator fill all four, so the
    // second sign is dropped.
    EXPECT_EQ(3u, AnsiToUtf8("a\xB0\xB0", out, sizeof(out)));
    EXPECT_EQ(std::string("a\xC2\xB0"), out);
    EXPECT_EQ(1u, AnsiToUtf8("a\xC2\xB0\xC2\xB0", out, 3)) << "no half sequence of valid UTF-8";
    EXPECT_EQ(std::string("a"), out);
    EXPECT_EQ(0u, AnsiToUtf8(nullptr, out, sizeof(out)));
    EXPECT_EQ(std::string(), out);
    EXPECT_EQ(0u, AnsiToUtf8("x", nullptr, 4));
}
