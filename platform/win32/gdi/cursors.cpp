// The system cursors: 32 x 32 monochrome images, black shapes with a white outline as on
// the home platform, built once and shared.
#include <cstdlib>
#include <map>
#include <string>

#include "icons.h"

namespace gdi {
namespace {

// Draws the system cursors as characters on a square canvas, where '#' is black, 'o' white and '.'
// transparent. SystemCursor turns away ids that Known does not list, then returns the stored
// handle or has Draw build the shape on a fresh Canvas and set its hot spot. Strokes come first
// and Outline last, since the rim depends on the finished black shape; the arrow skips that step.
// The finished characters go to MakeMonochrome, and the handle from PublishShared is kept for
// later calls.
constexpr int kSize = 32;

// The standard arrow, hot spot at its tip (0, 0).
const char* const kArrow[] = {
    "#",
    "##",
    "#o#",
    "#oo#",
    "#ooo#",
    "#oooo#",
    "#ooooo#",
    "#oooooo#",
    "#ooooooo#",
    "#oooooooo#",
    "#ooooo#####",
    "#oo#oo#",
    "#o#.#oo#",
    "##..#oo#",
    "#....#oo#",
    ".....#oo#",
    "......#oo#",
    "......#oo#",
    ".......##",
};

// A grid stored row by row in one string, transparent at the start. Set ignores points outside it,
// so shapes may run over the edge without checks of their own.
class Canvas {
public:
    Canvas() : pixels_(kSize * kSize, '.') {}

    void Set(int x, int y, char c = '#') {
        if (x >= 0 && x < kSize && y >= 0 && y < kSize) pixels_[size_t(y) * kSize + x] = c;
    }
    // Answering '.' outside the grid lets Outline look at all eight neighbours of an edge pixel.
    char Get(int x, int y) const {
        return x >= 0 && x < kSize && y >= 0 && y < kSize ? pixels_[size_t(y) * kSize + x] : '.';
    }
    // Rows may differ in length: each ends at its terminator, and pixels beyond it are left alone.
    void Art(const char* const* rows, int count) {
        for (int y = 0; y < count; ++y)
            for (int x = 0; rows[y][x]; ++x) Set(x, y, rows[y][x]);
    }
    // Bresenham's integer line, both ends included. `dy` is held negative so one loop serves all
    // slopes and directions, and when both steps fire the move is diagonal. (0, 0) to (2, 1) sets
    // (0, 0), (1, 1) and (2, 1).
    void Line(int x0, int y0, int x1, int y1) {
        int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1, dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        while (true) {
            Set(x0, y0);
            if (x0 == x1 && y0 == y1) return;
            int e2 = 2 * err;
            if (e2 >= dy) err += dy, x0 += sx;
            if (e2 <= dx) err += dx, y0 += sy;
        }
    }
    // A filled arrow head with its point at (x, y), pointing along the axis step (dx, dy).
    void Head(int x, int y, int dx, int dy, int length) {
        // Row i lies i steps behind the point and is 2i + 1 wide, so a length of 5 ends in a base
        // of 9. Swapping dx and dy gives the direction across the axis.
        for (int i = 0; i < length; ++i)
            for (int j = -i; j <= i; ++j) Set(x - dx * i + dy * j, y - dy * i + dx * j);
    }
    // Compares squared distances, which avoids roots: radius 10 and thickness 3 paint where 49 <
    // d2 <= 100.
    void Circle(int cx, int cy, int radius, int thickness) {
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                if (d2 <= radius * radius && d2 > (radius - thickness) * (radius - thickness)) Set(x, y);
            }
    }
    // Every transparent pixel next to a black one turns white, so shapes show on black.
    void Outline() {
        std::string next = pixels_;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                if (Get(x, y) != '.') continue;
                // Diagonal neighbours count too, which closes the rim at corners; one black
                // neighbour is enough.
                for (int k = 0; k < 8; ++k) {
                    static const int kDx[] = {-1, 0, 1, -1, 1, -1, 0, 1}, kDy[] = {-1, -1, -1, 0, 0, 1, 1, 1};
                    if (Get(x + kDx[k], y + kDy[k]) == '#') {
                        next[size_t(y) * kSize + x] = 'o';
                        break;
                    }
                }
            }
        pixels_ = next;
    }
    // Points into the canvas, so it is valid only while the canvas lives unchanged.
    const char* Pixels() const { return pixels_.c_str(); }

private:
    std::string pixels_;
};

// Each head is a corner triangle filled by six slanted lines; for i = 5 the upper-left one runs
// from (8, 13) to (13, 8).
void DiagonalArrow(Canvas& c, bool nwse) {
    int a = 8, b = 23;
    if (nwse) {
        c.Line(a, a, b, b);
        for (int i = 0; i < 6; ++i) {
            c.Line(a, a + i, a + i, a);
            c.Line(b, b - i, b - i, b);
        }
    } else {
        c.Line(b, a, a, b);
        for (int i = 0; i < 6; ++i) {
            c.Line(b, a + i, b - i, a);
            c.Line(a, b - i, a + i, b);
        }
    }
}

// The hot spot starts near the middle, and a case moves it only if its shape points elsewhere. Ids
// without a case get the arrow, so the caller filters them first.
void Draw(WORD id, Canvas& c, DWORD* hotX, DWORD* hotY) {
    *hotX = 15;
    *hotY = 15;
    switch (id) {
    case 32513:  // IDC_IBEAM
        for (int x = 12; x <= 18; ++x)
            if (x != 15) c.Set(x, 7), c.Set(x, 24);
        c.Line(15, 8, 15, 23);
        break;
    case 32515:  // IDC_CROSS
        c.Line(15, 5, 15, 25);
        c.Line(5, 15, 25, 15);
        break;
    case 32516:  // IDC_UPARROW
        c.Line(15, 6, 15, 25);
        c.Head(15, 5, 0, -1, 6);
        *hotY = 5;
        break;
    case 32644:  // IDC_SIZEWE
        c.Line(5, 15, 25, 15);
        c.Head(4, 15, -1, 0, 5);
        c.Head(26, 15, 1, 0, 5);
        break;
    case 32645:  // IDC_SIZENS
        c.Line(15, 5, 15, 25);
        c.Head(15, 4, 0, -1, 5);
        c.Head(15, 26, 0, 1, 5);
        break;
    case 32642:  // IDC_SIZENWSE
        DiagonalArrow(c, true);
        break;
    case 32643:  // IDC_SIZENESW
        DiagonalArrow(c, false);
        break;
    case 32640:  // IDC_SIZE
    case 32646:  // IDC_SIZEALL
        c.Line(5, 15, 25, 15);
        c.Line(15, 5, 15, 25);
        c.Head(4, 15, -1, 0, 4);
        c.Head(26, 15, 1, 0, 4);
        c.Head(15, 4, 0, -1, 4);
        c.Head(15, 26, 0, 1, 4);
        break;
    case 32514:  // IDC_WAIT: an hourglass
        c.Line(9, 5, 21, 5);
        c.Line(9, 26, 21, 26);
        c.Line(10, 6, 15, 15);
        c.Line(20, 6, 15, 15);
        c.Line(15, 16, 10, 25);
        c.Line(15, 16, 20, 25);
        // The heap of sand: its half-width grows from 2 at y = 21 to 4 at y = 25.
        for (int y = 21; y <= 25; ++y)
            for (int x = 15 - (y - 16) / 2; x <= 15 + (y - 16) / 2; ++x) c.Set(x, y);
        break;
    case 32648:  // IDC_NO
        c.Circle(15, 15, 10, 3);
        // Three lines side by side thicken the slash.
        for (int i = -1; i <= 1; ++i) c.Line(8 + i, 8, 23 + i, 23);
        break;
    case 32641:  // IDC_ICON
        for (int i = 8; i <= 22; ++i) c.Set(i, 8), c.Set(i, 22), c.Set(8, i), c.Set(22, i);
        break;
    default:  // IDC_ARROW, and the arrow for IDC_HAND, IDC_APPSTARTING, IDC_HELP
        c.Art(kArrow, static_cast<int>(sizeof kArrow / sizeof kArrow[0]));
        *hotX = 0;
        *hotY = 0;
        return;  // drawn with its own outline
    }
    c.Outline();
}

// Must list each id Draw has a case for, or that shape can never be reached; an id listed here
// without a case gets the arrow.
bool Known(WORD id) {
    switch (id) {
    case 32512: case 32513: case 32514: case 32515: case 32516: case 32640: case 32641: case 32642:
    case 32643: case 32644: case 32645: case 32646: case 32648: case 32649: case 32650: case 32651:
        return true;
    default:
        return false;
    }
}

}  // namespace

HCURSOR SystemCursor(WORD id) {
    if (!Known(id)) return nullptr;
    // Never freed, so the map stays usable while other statics are destroyed at exit.
    static auto* s_cursors = new std::map<WORD, HCURSOR>;
    auto it = s_cursors->find(id);
    if (it != s_cursors->end()) return it->second;
    Canvas canvas;
    DWORD hotX, hotY;
    Draw(id, canvas, &hotX, &hotY);
    HCURSOR cursor = PublishShared(MakeMonochrome(MonochromeArt{kSize, kSize, canvas.Pixels()}, false, hotX, hotY));
    // A failure is not stored, so the next call tries again.
    if (cursor) s_cursors->emplace(id, cursor);
    return cursor;
}

}  // namespace gdi
