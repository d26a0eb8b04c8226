// Texts of this library are in the Windows ANSI code page (the degree sign is the single
// byte 0xB0); our window system draws UTF-8. This turns one into the other where a text
// leaves for a control.
#pragma once

#include <cstddef>

// Writes `ansi` as UTF-8 into `out` (at most outSize bytes with the terminating zero,
// cut at a character boundary). A text that already is valid UTF-8 is copied unchanged.
// Returns the length written.
size_t AnsiToUtf8(const char* ansi, char* out, size_t outSize);
