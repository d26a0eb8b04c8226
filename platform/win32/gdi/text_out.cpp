// Text colours, background mode, alignment and the text output calls.
#include "fonts.h"
#include "font_face.h"
#include "report.h"
#include "text_layout.h"

using namespace gdi;

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
    DC* dc = Find<DC>(hdc);
    if (!dc) return CLR_INVALID;
    COLORREF previous = dc->textColor;
    // Only the three colour bytes are kept; the top byte is dropped.
    dc->textColor = color & 0xFFFFFF;
    return previous;
}

COLORREF WINAPI GetTextColor(HDC hdc) {
    DC* dc = Find<DC>(hdc);
    return dc ? dc->textColor : CLR_INVALID;
}

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
    DC* dc = Find<DC>(hdc);
    if (!dc) return CLR_INVALID;
    COLORREF previous = dc->bkColor;
    dc->bkColor = color & 0xFFFFFF;
    return previous;
}

COLORREF WINAPI GetBkColor(HDC hdc) {
    DC* dc = Find<DC>(hdc);
    return dc ? dc->bkColor : CLR_INVALID;
}

int WINAPI SetBkMode(HDC hdc, int mode) {
    DC* dc = Find<DC>(hdc);
    // An unknown mode returns 0 and leaves the current one unchanged.
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    int previous = dc->bkMode;
    dc->bkMode = mode;
    return previous;
}

int WINAPI GetBkMode(HDC hdc) {
    DC* dc = Find<DC>(hdc);
    return dc ? dc->bkMode : 0;
}

UINT WINAPI SetTextAlign(HDC hdc, UINT align) {
    DC* dc = Find<DC>(hdc);
    if (!dc) return GDI_ERROR;
    UINT previous = dc->textAlign;
    // TA_CENTER contains the TA_RIGHT bit and TA_BASELINE the TA_BOTTOM bit, so this mask keeps
    // every alignment tested in ExtTextOutA and drops other flags.
    dc->textAlign = align & (TA_UPDATECP | TA_CENTER | TA_BASELINE);
    return previous;
}

UINT WINAPI GetTextAlign(HDC hdc) {
    DC* dc = Find<DC>(hdc);
    return dc ? dc->textAlign : GDI_ERROR;
}

BOOL WINAPI ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                        const INT* dx) {
    DC* dc = Find<DC>(hdc);
    Target t;
    // Null text is accepted with a zero count, so a caller can fill just the rectangle.
    if (!dc || (count > 0 && !text) || !Resolve(*dc, &t)) return FALSE;
    if (options & ~UINT(ETO_OPAQUE | ETO_CLIPPED)) ReportUnsupported("ExtTextOutA: options other than ETO_OPAQUE and ETO_CLIPPED");
    Font* font = FontOf(*dc);
    if (!font && count > 0) return FALSE;

    // Stands for no extra clipping. Halving the limits keeps right minus left within an int.
    RECT everywhere{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};
    RECT box = rect ? t.ToTarget(Normalized(*rect)) : RECT{0, 0, 0, 0};
    RECT clip = rect && (options & ETO_CLIPPED) ? box : everywhere;
    // Filled before the text so that the glyphs land on top, and done whatever the background mode
    // is.
    if (rect && (options & ETO_OPAQUE)) FillBox(t, box, ToPixel(dc->bkColor));
    if (count == 0) return TRUE;

    FontFace& face = *font->face;
    const FaceMetrics& m = face.Metrics();
    TextRun run;
    run.text = text;
    run.bytes = count;
    run.dx = dx;
    // tabWidth stays 0 here, so tabs are measured and drawn as ordinary glyphs.
    int width = RunWidth(face, run);

    bool updateCp = dc->textAlign & TA_UPDATECP;
    // With TA_UPDATECP the x and y arguments are ignored in favour of the DC's current position.
    POINT at = updateCp ? dc->position : POINT{x, y};
    int left = t.X(at.x);
    // The whole field is compared, not single bits, because centre and right share one.
    switch (dc->textAlign & TA_CENTER) {
    case TA_RIGHT: left -= width; break;
    case TA_CENTER: left -= width / 2; break;
    default: break;
    }
    // From here y is turned into the baseline the drawing calls expect. With ascent 12,
    // top-aligned text at y = 50 gets its baseline at 62.
    int baseline = t.Y(at.y);
    switch (dc->textAlign & TA_BASELINE) {
    case TA_BOTTOM: baseline -= m.descent; break;
    case TA_BASELINE: break;
    default: baseline += m.ascent; break;
    }

    // The background covers the full ascent-to-descent cell and must precede DrawRun, or it would
    // paint over the glyphs.
    if (dc->bkMode == OPAQUE) {
        Target limited = t;
        limited.clip = Intersect(t.clip, clip);
        FillBox(limited, RECT{left, baseline - m.ascent, left + width, baseline + m.descent}, ToPixel(dc->bkColor));
    }
    uint32_t pixel = ToPixel(dc->textColor);
    DrawRun(t, face, run, left, baseline, pixel, clip);
    DrawDecorations(t, *font, left, baseline, width, pixel, clip);

    // The pixel width can be added to the logical position because the two differ only by an
    // origin. From x = 100, a width of 30 gives 130 for left alignment and 70 for right; centred
    // text leaves it alone.
    if (updateCp) {
        // The current position moves past the text for left alignment, before it for right.
        switch (dc->textAlign & TA_CENTER) {
        case TA_RIGHT: dc->position.x -= width; break;
        case TA_CENTER: break;
        default: dc->position.x += width; break;
        }
    }
    return TRUE;
}

BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR text, int count) {
    // Checked before the cast, which would turn -1 into 4294967295 bytes.
    if (count < 0) return FALSE;
    return ExtTextOutA(hdc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}
