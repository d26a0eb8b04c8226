// The system icons: 32 x 32 colour images drawn once and shared.
#include <cmath>
#include <map>

#include "icons.h"

namespace gdi {
namespace {

constexpr int kSize = 32;

// Pixels are stored row by row from the top and start out transparent; drawing one with Set is
// what makes it opaque. Colours are 0xRRGGBB.
struct Image {
    uint32_t rgb[kSize * kSize] = {};
    bool transparent[kSize * kSize];
    Image() {
        for (bool& t : transparent) t = true;
    }
    void Set(int x, int y, uint32_t color) {
        // Points outside the image are dropped, so the shape helpers need no bounds checks of
        // their own.
        if (x < 0 || x >= kSize || y < 0 || y >= kSize) return;
        rgb[y * kSize + x] = color;
        transparent[y * kSize + x] = false;
    }
    // x1 and y1 are exclusive: Box(25, 6, 28, 9) covers three by three pixels.
    void Box(int x0, int y0, int x1, int y1, uint32_t color) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) Set(x, y, color);
    }
    void Disc(double radius, uint32_t fill, uint32_t edge) {
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                // 15.5 is the middle of pixels 0 to 31, which keeps the disc symmetric. With
                // radius 14.5, row 15 runs from x = 2 to 29, and pixels more than 13.3 from the
                // centre take the edge colour.
                double d = std::hypot(x - 15.5, y - 15.5);
                if (d <= radius) Set(x, y, d > radius - 1.2 ? edge : fill);
            }
    }
    // A 5 x 8 pattern scaled by 2 and centred.
    void Symbol(const char* const rows[8], uint32_t color) {
        // Each cell becomes a 2 x 2 block, so the pattern fills x 11 to 20 and y 8 to 23.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 5; ++x)
                if (rows[y][x] == '#') Box(11 + x * 2, 8 + y * 2, 13 + x * 2, 10 + y * 2, color);
    }
};

const char* const kQuestion[8] = {".###.", "#...#", "....#", "...#.", "..#..", "..#..", ".....", "..#.."};
const char* const kExclamation[8] = {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#..", "....."};
const char* const kInformation[8] = {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."};

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0xE00000, kDarkRed = 0x800000;
constexpr uint32_t kBlue = 0x0000C0, kNavy = 0x000080, kYellow = 0xFFE000;

void Window(Image& im) {
    // Painted back to front: the white box leaves a one-pixel black border, then the title bar and
    // its button go over it.
    im.Box(2, 4, 30, 28, kBlack);
    im.Box(3, 5, 29, 27, kWhite);
    im.Box(3, 5, 29, 10, kNavy);
    im.Box(25, 6, 28, 9, 0xC0C0C0);
}

void Error(Image& im) {
    im.Disc(14.5, kRed, kDarkRed);
    // Two crossing diagonals, each three pixels wide per row. At i = -7 they cover x 7 to 9 and 22
    // to 24 in row 8.
    for (int i = -7; i <= 7; ++i)
        for (int w = -1; w <= 1; ++w) {
            im.Set(15 + i + w, 15 + i, kWhite);
            im.Set(16 - i + w, 15 + i, kWhite);
        }
}

void Warning(Image& im) {
    for (int y = 2; y < 30; ++y) {
        // The triangle widens by one pixel on each side every two rows: x 15 to 16 at y = 2, x 2
        // to 29 at y = 29.
        int half = (y - 2) / 2 + 1;
        for (int x = 16 - half; x < 16 + half; ++x)
            im.Set(x, y, (x == 16 - half || x == 15 + half || y == 29) ? kBlack : kYellow);
    }
    // Same scaling as Symbol, but three rows lower to sit in the wider part of the triangle.
    const char* const* rows = kExclamation;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 5; ++x)
            if (rows[y][x] == '#') im.Box(11 + x * 2, 11 + y * 2, 13 + x * 2, 13 + y * 2, kBlack);
}

void Bubble(Image& im, const char* const rows[8]) {
    im.Disc(14.5, kBlue, kNavy);
    im.Symbol(rows, kWhite);
}

bool Draw(WORD id, Image& im) {
    switch (id) {
    case 32512:  // IDI_APPLICATION
    case 32517:  // IDI_WINLOGO
        Window(im);
        return true;
    case 32513: Error(im); return true;           // IDI_HAND
    case 32514: Bubble(im, kQuestion); return true;     // IDI_QUESTION
    case 32515: Warning(im); return true;         // IDI_EXCLAMATION
    case 32516: Bubble(im, kInformation); return true;  // IDI_ASTERISK
    default: return false;
    }
}

}  // namespace

// A later request for the same id gets the same handle from the map. The map is never deleted, so
// it stays usable during program exit. A failed publish is not stored and is tried again next
// time.
HICON SystemIcon(WORD id) {
    static auto* s_icons = new std::map<WORD, HICON>;
    auto it = s_icons->find(id);
    if (it != s_icons->end()) return it->second;
    Image image;
    if (!Draw(id, image)) return nullptr;
    HICON icon = PublishShared(MakeColor(kSize, kSize, image.rgb, image.transparent));
    if (icon) s_icons->emplace(id, icon);
    return icon;
}

}  // namespace gdi
