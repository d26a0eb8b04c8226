// DrawTextA: lines, word breaks, alignment in a rectangle and '&' mnemonic prefixes.
#include <cstring>
#include <string>
#include <vector>

#include "fonts.h"
#include "font_face.h"
#include "report.h"
#include "text_layout.h"
#include "utf8.h"

using namespace gdi;

namespace {

// A half-open range of byte offsets into Layout::visible. Spaces dropped at a wrap and line-end
// characters belong to no line.
struct Line {
    size_t start;
    size_t end;
};

struct Layout {
    std::string visible;          // text without prefix marks
    std::vector<size_t> prefixes;  // offsets in `visible` of characters to underline
    std::vector<Line> lines;
};

// Reused between calls so that drawing a label does not allocate once it has warmed up.
Layout& Scratch() {
    // There is a single layout, so a reference from an earlier call is emptied by the next one and
    // two layouts cannot be in use at once.
    static Layout s_layout;
    s_layout.visible.clear();
    s_layout.prefixes.clear();
    s_layout.lines.clear();
    return s_layout;
}

// Copies the text without its marks and notes where the marked characters land. "A&&B &C" becomes
// "A&B C" with one prefix at offset 4; a lone '&' at the very end is dropped and marks nothing.
void StripPrefixes(const char* text, size_t n, UINT format, Layout* layout) {
    bool prefixes = !(format & DT_NOPREFIX);
    bool single = format & DT_SINGLELINE;
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        // Line ends vanish here in single-line mode, which lets BreakLines emit the whole text as
        // one line without searching it.
        if (single && (c == '\r' || c == '\n')) continue;
        if (prefixes && c == '&') {
            if (i + 1 < n && text[i + 1] == '&') {
                layout->visible += '&';
                ++i;
                continue;
            }
            // The marked character has not been appended yet, so the current size is the offset it
            // will get.
            if (i + 1 < n) layout->prefixes.push_back(layout->visible.size());
            continue;
        }
        layout->visible += c;
    }
}

int Width(FontFace& face, const std::string& s, size_t start, size_t end, int tabWidth) {
    TextRun run;
    run.text = s.data() + start;
    run.bytes = end - start;
    run.tabWidth = tabWidth;
    return RunWidth(face, run);
}

// Breaks one paragraph at spaces so that each line fits `maxWidth` where it can.
void WrapParagraph(FontFace& face, const std::string& s, size_t start, size_t end, int maxWidth, int tabWidth,
                   std::vector<Line>* lines) {
    // Greedy: each line grows by whole characters until it is too wide, then goes back to the last
    // space. At 10 pixels a character and a limit of 50, "aaa bbb" overflows at the second 'b', is
    // cut at offset 3, and the next line starts at 4. A word wider than the limit has no earlier
    // break and runs on past the edge.
    size_t lineStart = start;
    while (true) {
        size_t lastBreak = std::string::npos;  // end of the last word that fits
        size_t i = lineStart;
        size_t cut = end;
        while (i < end) {
            uint32_t cp;
            size_t used = DecodeUtf8(s.data() + i, end - i, &cp);
            // Noted before the width test, so a space that itself overflows can still end the
            // line. A space at the line's start does not count, as breaking there would give an
            // empty line.
            if (cp == ' ' && i > lineStart) lastBreak = i;
            if (Width(face, s, lineStart, i + used, tabWidth) > maxWidth && lastBreak != std::string::npos) {
                cut = lastBreak;
                break;
            }
            i += used;
        }
        // An empty paragraph skips the loop above and still adds one empty line, which keeps blank
        // lines at full height.
        lines->push_back(Line{lineStart, cut});
        if (cut >= end) return;
        lineStart = cut;
        while (lineStart < end && s[lineStart] == ' ') ++lineStart;
        // When nothing but spaces followed the break, there is no further line to add.
        if (lineStart >= end) return;
    }
}

// Splits at '\n' and leaves out a '\r' just before it: "a\r\nb" gives the ranges 0 to 1 and 3 to
// 4. Empty text gives one empty line, and a newline at the end adds an empty line after it.
void BreakLines(FontFace& face, UINT format, int maxWidth, int tabWidth, Layout* layout) {
    const std::string& s = layout->visible;
    if (format & DT_SINGLELINE) {
        layout->lines.push_back(Line{0, s.size()});
        return;
    }
    size_t start = 0;
    while (true) {
        size_t newline = s.find('\n', start);
        size_t end = newline == std::string::npos ? s.size() : newline;
        size_t trimmed = end > start && s[end - 1] == '\r' ? end - 1 : end;
        if (format & DT_WORDBREAK)
            WrapParagraph(face, s, start, trimmed, maxWidth, tabWidth, &layout->lines);
        else
            layout->lines.push_back(Line{start, trimmed});
        if (newline == std::string::npos) return;
        start = newline + 1;
    }
}

}  // namespace

int WINAPI DrawTextA(HDC hdc, LPCSTR text, int count, LPRECT rect, UINT format) {
    DC* dc = Find<DC>(hdc);
    Target t;
    // A count of -1 means text ends at its NUL. Null text is accepted with a count of 0 and then
    // measures as one empty line.
    if (!dc || !rect || count < -1 || (count != 0 && !text) || !Resolve(*dc, &t)) return 0;
    Font* font = FontOf(*dc);
    if (!font) return 0;
    FontFace& face = *font->face;
    const FaceMetrics& m = face.Metrics();
    size_t n = count == -1 ? std::strlen(text) : static_cast<size_t>(count);
    if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS))
        ReportUnsupported("DrawTextA ellipses (the text is clipped instead)");

    int tabWidth = 0;
    if (format & DT_EXPANDTABS) {
        // With DT_TABSTOP the tab size in characters sits in bits 8 to 15 of format, and 0 there
        // falls back to 8. A size of 4 with an average width of 6 gives tabs of 24 pixels.
        int chars = (format & DT_TABSTOP) ? static_cast<int>((format >> 8) & 0xFF) : 8;
        tabWidth = (chars > 0 ? chars : 8) * m.aveCharWidth;
    }
    Layout& layout = Scratch();
    StripPrefixes(text ? text : "", n, format, &layout);
    // Held to the coordinate limit, so absurd rectangles cannot overflow the arithmetic.
    RECT area{Target::Limit(rect->left), Target::Limit(rect->top), Target::Limit(rect->right),
              Target::Limit(rect->bottom)};
    int rectWidth = area.right - area.left;
    BreakLines(face, format, rectWidth, tabWidth, &layout);

    int lineHeight = m.height + ((format & DT_EXTERNALLEADING) ? m.externalLeading : 0);
    int total = lineHeight * static_cast<int>(layout.lines.size());
    int maxWidth = 0;
    for (const Line& line : layout.lines) {
        int w = Width(face, layout.visible, line.start, line.end, tabWidth);
        if (w > maxWidth) maxWidth = w;
    }
    // Measuring ends here, before anything is drawn. Left and top of the caller's rectangle stay
    // as they were.
    if (format & DT_CALCRECT) {
        rect->right = area.left + maxWidth;
        rect->bottom = area.top + total;
        return total;
    }

    int top = area.top;
    if (format & DT_SINGLELINE) {
        // Vertical placement applies to single lines only. A 13-pixel line in a 20-pixel area
        // starts 3 pixels down.
        if (format & DT_VCENTER) top = area.top + (area.bottom - area.top - lineHeight) / 2;
        else if (format & DT_BOTTOM) top = area.bottom - lineHeight;
    }
    // Half the integer range each way keeps right minus left at INT32_MAX, so the size of this
    // rectangle still fits an int.
    RECT everywhere{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};
    RECT clip = (format & DT_NOCLIP) ? everywhere : t.ToTarget(area);
    uint32_t textPixel = ToPixel(dc->textColor), backPixel = ToPixel(dc->bkColor);
    // The two flags are independent: DT_PREFIXONLY leaves just the underlines, DT_HIDEPREFIX just
    // the text.
    bool drawText = !(format & DT_PREFIXONLY);
    bool drawPrefixes = !(format & DT_HIDEPREFIX);

    for (size_t i = 0; i < layout.lines.size(); ++i) {
        const Line& line = layout.lines[i];
        TextRun run;
        run.text = layout.visible.data() + line.start;
        run.bytes = line.end - line.start;
        run.tabWidth = tabWidth;
        int width = RunWidth(face, run);
        int x = area.left;
        // Text wider than the rectangle gives a negative offset and hangs over both sides equally:
        // 130 pixels in 100 start at -15.
        if (format & DT_CENTER) x = area.left + (rectWidth - width) / 2;
        else if (format & DT_RIGHT) x = area.right - width;
        int left = t.X(x);
        int baseline = t.Y(top + static_cast<int>(i) * lineHeight) + m.ascent;
        if (drawText) {
            if (dc->bkMode == OPAQUE) {
                // The fill takes no separate clip argument as DrawRun does, so the text clip is
                // merged into a copy and t keeps its own. Only the line's own extent is painted,
                // not the whole rectangle.
                Target limited = t;
                limited.clip = Intersect(t.clip, clip);
                FillBox(limited, RECT{left, baseline - m.ascent, left + width, baseline + m.descent}, backPixel);
            }
            DrawRun(t, face, run, left, baseline, textPixel, clip);
            DrawDecorations(t, *font, left, baseline, width, textPixel, clip);
        }
        if (!drawPrefixes) continue;
        for (size_t at : layout.prefixes) {
            // Prefix offsets count from the start of the visible text, so each line picks out its
            // own and makes them relative to its run.
            if (at < line.start || at >= line.end) continue;
            int cx, advance;
            CharacterSpan(face, run, at - line.start, &cx, &advance);
            Target limited = t;
            limited.clip = Intersect(t.clip, clip);
            int y = baseline + m.underlineOffset;
            FillBox(limited, RECT{left + cx, y, left + cx + advance, y + m.underlineThickness}, textPixel);
        }
    }
    // The result is measured from the top of the rectangle, so it includes the gap above: 3 + 13 =
    // 16 for the centred line of the example above.
    if (format & DT_SINGLELINE && format & (DT_VCENTER | DT_BOTTOM)) return top - area.top + total;
    return total;
}
