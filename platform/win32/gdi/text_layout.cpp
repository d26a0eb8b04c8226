/*
 * Measures and draws a line of UTF-8 text by stepping through its characters with a running pen
 * position. Measuring, locating a character and drawing share that one walk, so they agree on
 * where each character sits. Drawing clips each glyph's coverage bitmap and blends it into the
 * target, while underline and strike-out are filled separately from a width the caller has
 * measured.
 */
#include "text_layout.h"

#include <algorithm>

#include "utf8.h"

namespace gdi {
namespace {

// Calls visit(codepoint, byteOffset, penX, advance) for each character.
template <class Visit>
int Walk(FontFace& face, const TextRun& run, Visit visit) {
    int pen = 0;
    // Counts characters, not bytes: a two-byte character uses one dx entry, and so does a byte
    // taken as Latin-1.
    size_t index = 0;
    for (size_t i = 0; i < run.bytes;) {
        uint32_t cp;
        size_t used = DecodeUtf8(run.text + i, run.bytes - i, &cp);
        int advance;
        if (run.dx) {
            advance = run.dx[index];
        } else if (cp == '\t' && run.tabWidth > 0) {
            // With tabWidth 32 and the pen at 40 this gives 24, reaching 64; a pen already at 64
            // moves a full 32. Explicit dx values take precedence over tab stops.
            advance = run.tabWidth - pen % run.tabWidth;
        } else {
            advance = face.GetGlyph(cp).advance;
        }
        if (!visit(cp, i, pen, advance)) return pen;
        pen += advance;
        i += used;
        ++index;
    }
    return pen;
}

}  // namespace

int RunWidth(FontFace& face, const TextRun& run) {
    return Walk(face, run, [](uint32_t, size_t, int, int) { return true; });
}

void CharacterSpan(FontFace& face, const TextRun& run, size_t offset, int* x, int* advance) {
    *x = 0;
    *advance = 0;
    Walk(face, run, [&](uint32_t, size_t at, int pen, int adv) {
        // An offset inside a multi-byte character selects the next one. If no character starts at
        // or after offset, both results stay 0.
        if (at < offset) return true;
        *x = pen;
        *advance = adv;
        return false;
    });
}

void DrawRun(const Target& t, FontFace& face, const TextRun& run, int x, int baseline, uint32_t pixel,
             const RECT& clipRect) {
    if (!t.top) return;
    RECT clip = Intersect(clipRect, t.clip);
    if (IsEmpty(clip)) return;
    // Converted once here because the same value is blended for every glyph.
    pixel = t.Convert(pixel);
    Walk(face, run, [&](uint32_t cp, size_t, int pen, int) {
        // An expanded tab only moves the pen; without a tabWidth it is drawn as a glyph.
        if (cp == '\t' && run.tabWidth > 0) return true;
        const Glyph& g = face.GetGlyph(cp);
        int gx = x + pen + g.left, gy = baseline - g.top;
        // The glyph box is cut to the clip up front, so the loops touch only visible pixels;
        // subtracting gx and gy finds the matching coverage.
        int x0 = std::max<int>(gx, clip.left), x1 = std::min<int>(gx + g.width, clip.right);
        int y0 = std::max<int>(gy, clip.top), y1 = std::min<int>(gy + g.rows, clip.bottom);
        for (int y = y0; y < y1; ++y) {
            const uint8_t* row = g.coverage.data() + size_t(y - gy) * g.width;
            for (int px = x0; px < x1; ++px) {
                unsigned a = row[px - gx];
                if (a) BlendPixel(t, px, y, pixel, a);
            }
        }
        return true;
    });
}

void DrawDecorations(const Target& t, const Font& font, int x, int baseline, int width, uint32_t pixel,
                     const RECT& clipRect) {
    if (!font.face || width <= 0) return;
    const FaceMetrics& m = font.face->Metrics();
    RECT clip = Intersect(clipRect, t.clip);
    // FillBox knows only the target's own clip, so a copy carries the narrower one.
    Target limited = t;
    limited.clip = clip;
    if (font.logFont.lfUnderline) {
        int y = baseline + m.underlineOffset;
        FillBox(limited, RECT{x, y, x + width, y + m.underlineThickness}, pixel);
    }
    if (font.logFont.lfStrikeOut) {
        int y = baseline - m.strikeoutOffset;
        FillBox(limited, RECT{x, y, x + width, y + m.strikeoutThickness}, pixel);
    }
}

}  // namespace gdi
