/*
 * Converts ANSI text to UTF-8 in a buffer the caller owns. AnsiToUtf8 first tests the whole input
 * with IsValidUtf8: valid UTF-8, plain ASCII included, is copied as it stands, while other input
 * is mapped byte by byte to code points that EncodeUtf8 writes out. Both paths end the output with
 * a zero and cut only between characters.
 */
#include "AnsiText.h"

#include <cstdint>
#include <cstring>

namespace {

// Code page 1252 at 0x80 ... 0x9F; the rest of its upper half equals Latin-1. Unassigned
// bytes keep their own code point, as the home platform's conversion does.
const uint16_t s_cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool IsValidUtf8(const unsigned char* s)
{
    while (*s) {
        int extra = 0;
        // C0 and C1 could only start overlong forms, and leads above F4 would pass U+10FFFF. A
        // lone B0, the ANSI degree sign, matches no branch and so sends the text to the
        // conversion.
        if (*s < 0x80)
            extra = 0;
        else if ((*s & 0xE0) == 0xC0 && *s >= 0xC2)
            extra = 1;
        else if ((*s & 0xF0) == 0xE0)
            extra = 2;
        else if ((*s & 0xF8) == 0xF0 && *s <= 0xF4)
            extra = 3;
        else
            return false;
        ++s;
        // The terminating zero is no continuation byte, so a sequence cut short fails before
        // anything past the end is read.
        for (int i = 0; i < extra; ++i, ++s)
            if ((*s & 0xC0) != 0x80)
                return false;
    }
    return true;
}

// Three bytes are enough because the code points passed in stay below 0x10000: 0x20AC becomes E2
// 82 AC. No terminator is written.
int EncodeUtf8(uint32_t cp, char* out)
{
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
}

}  // namespace

size_t AnsiToUtf8(const char* ansi, char* out, size_t outSize)
{
    if (!out || outSize == 0)
        return 0;
    out[0] = '\0';
    if (!ansi)
        return 0;
    const auto* in = reinterpret_cast<const unsigned char*>(ansi);
    size_t length = 0;
    if (IsValidUtf8(in)) {
        length = strlen(ansi);
        if (length >= outSize) {
            length = outSize - 1;
            // Steps back to the start of the character being cut: 61 C2 B0 with outSize 3 begins
            // at index 2, a continuation byte, and keeps only 61.
            while (length > 0 && (in[length] & 0xC0) == 0x80)
                --length;
        }
        memcpy(out, ansi, length);
        out[length] = '\0';
        return length;
    }
    for (; *in; ++in) {
        uint32_t cp = *in < 0x80 ? *in : *in < 0xA0 ? s_cp1252High[*in - 0x80] : *in;
        char bytes[3];
        int n = EncodeUtf8(cp, bytes);
        if (length + n >= outSize)
            break;
        memcpy(out + length, bytes, n);
        length += n;
    }
    out[length] = '\0';
    return length;
}
