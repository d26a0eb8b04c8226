// UTF-8 decoding for the A text calls. A byte that does not start a valid sequence is
// taken as a Latin-1 character, so "\xB0" and "\xC2\xB0" both give the degree sign.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gdi {

// Decodes the character at s (n > 0 bytes left) into *codepoint; returns the bytes used.
inline size_t DecodeUtf8(const char* text, size_t n, uint32_t* codepoint) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    unsigned char c = s[0];
    size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 1) {
        *codepoint = c;
        return 1;
    }
    if (length == 0 || length > n) {
        *codepoint = c;
        return 1;
    }
    uint32_t cp = c & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((s[i] & 0xC0) != 0x80) {
            *codepoint = c;
            return 1;
        }
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    static const uint32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        *codepoint = c;  // overlong or not a character
        return 1;
    }
    *codepoint = cp;
    return length;
}

}  // namespace gdi
