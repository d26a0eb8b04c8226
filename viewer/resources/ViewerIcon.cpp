/*
 * Turns two icon drawings, written as text, into packed mask and colour bytes while compiling.
 * PackAnd and PackXor each read the same rows, so a changed pixel reaches the transparency mask
 * and the colour image together. The exported pointers refer to the packed arrays, which last as
 * long as the module, so no one frees them.
 */
#include "ViewerIcon.h"

#include <array>
#include <cstddef>

namespace {

// One character per pixel: a hexadecimal palette index, or '.' for transparent.
constexpr const char* kIcon32[32] = {
    "...00000000000000000000000000...",
    "..0444444444444444444444444440..",
    ".044444444444444444444444444440.",
    "04444444444444444444444444444440",
    "04444444444444444444444444444440",
    "04444444444444444444444444444440",
    "04444444444444444444444444444440",
    "04444444444444444411111144444440",
    "04444444444444444119999114444440",
    "044444444444444411FF999911444440",
    "044444444444444419FF999991444440",
    "04444444444444441999999991444440",
    "04444444444444441999999991444440",
    "04444BBBBBB344441999999991444440",
    "04444BBBBBB344441199999911444440",
    "04444BBBBBB344444119999114444440",
    "04444BBBBBB344444411111144444440",
    "04444BBBBBB344444444444444444440",
    "04444BBBBBB344444444444444444440",
    "04444333333344444444444444444440",
    "04444444444444444444444AAAAAA440",
    "044444444444444444444AA222222AA0",
    "044444444444444444AAA22222222220",
    "0A444444444AAAAAAA22222222222220",
    "02A444444AA222222222222222222220",
    "022AAAAAA22222222222222222222220",
    "02222222222222222222222222222220",
    "02222222222222222222222222222220",
    "02222222222222222222222222222220",
    ".022222222222222222222222222220.",
    "..0222222222222222222222222220..",
    "...00000000000000000000000000...",
};

// A separate drawing, not a scaled copy: a change to the large picture has to be repeated here by
// hand.
constexpr const char* kIcon16[16] = {
    ".00000000000000.",
    "0444444444444440",
    "0444444444444440",
    "0444444444444440",
    "0444444441991440",
    "044444441F999440",
    "04BB344419999440",
    "04BB344419991440",
    "0433344441114440",
    "0444444444444440",
    "04444444444AAAA0",
    "044444AAAAA22220",
    "0AAAAA2222222220",
    "0222222222222220",
    "0222222222222220",
    ".00000000000000.",
};

// 'B' gives 11. Letters must be upper case: any character outside 0-9 and A-F gives index 0,
// black.
constexpr int IndexOf(char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 0;
}

// AND mask: bit 1 where the pixel is transparent, rows padded to 32 bits.
template <size_t N, size_t Bytes>
constexpr std::array<BYTE, Bytes> PackAnd(const char* const (&rows)[N]) {
    std::array<BYTE, Bytes> out{};
    // N bits rounded up to whole 32-bit words: 32 pixels take 4 bytes, and 16 pixels also take 4,
    // of which the last two stay zero.
    constexpr size_t stride = ((N + 31) / 32) * 4;
    // The leftmost pixel is the highest bit of its byte. The top row of the large icon starts and
    // ends with three dots, so its first byte is 0xE0 and its last 0x07.
    for (size_t y = 0; y < N; ++y)
        for (size_t x = 0; x < N; ++x)
            if (rows[y][x] == '.') out[y * stride + x / 8] |= BYTE(0x80 >> (x % 8));
    return out;
}

// XOR image: two palette indices a byte, the left pixel in the high nibble; black where
// transparent so that the screen shows through.
template <size_t N, size_t Bytes>
constexpr std::array<BYTE, Bytes> PackXor(const char* const (&rows)[N]) {
    std::array<BYTE, Bytes> out{};
    constexpr size_t stride = ((N * 4 + 31) / 32) * 4;
    for (size_t y = 0; y < N; ++y)
        for (size_t x = 0; x < N; ++x) {
            int index = rows[y][x] == '.' ? 0 : IndexOf(rows[y][x]);
            // The byte starts at zero and each pixel ORs in its own half. In the box rows of the
            // large icon, pixels 10 and 11 are 'B' and '3', giving 0xB3 in byte 5.
            out[y * stride + x / 2] |= BYTE(x % 2 == 0 ? index << 4 : index);
        }
    return out;
}

// The second argument must be N times the stride computed inside the packer. A smaller value makes
// the packer index past the array, which stops the constant evaluation and so the build.
constexpr auto kAnd32 = PackAnd<32, 32 * 4>(kIcon32);
constexpr auto kXor32 = PackXor<32, 32 * 16>(kIcon32);
constexpr auto kAnd16 = PackAnd<16, 16 * 4>(kIcon16);
constexpr auto kXor16 = PackXor<16, 16 * 8>(kIcon16);

}  // namespace

const DWORD g_viewerIconPalette[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// Initialised with constant addresses, so they are set before any static table in another source
// file is built from them.
const BYTE* const g_viewerIcon32And = kAnd32.data();
const BYTE* const g_viewerIcon32Xor = kXor32.data();
const BYTE* const g_viewerIcon16And = kAnd16.data();
const BYTE* const g_viewerIcon16Xor = kXor16.data();
