// Font objects, text metrics and extents.
#include "fonts.h"

#include <cstring>

#include "font_face.h"
#include "font_resolver.h"
#include "report.h"
#include "text_layout.h"

using namespace gdi;

namespace gdi {

// Goes from a description to a drawable font in two cached steps: ResolveFace picks the file,
// FontFace::Get opens it at the size. A failure in either gives null and no partly filled Font.
std::unique_ptr<Font> MakeFont(const LOGFONTA& lf) {
    // Beyond this a single glyph would be a bitmap of many megabytes.
    constexpr LONG kMaxHeight = 2048;
    if (lf.lfHeight < -kMaxHeight || lf.lfHeight > kMaxHeight || lf.lfWidth < 0 || lf.lfWidth > kMaxHeight)
        return nullptr;
    // Rotation does not stop the creation; it is reported and the font is made as if both angles
    // were 0.
    if (lf.lfEscapement != 0 || lf.lfOrientation != 0) ReportUnsupported("CreateFontA: rotated text (drawn level)");
    ResolvedFace resolved;
    if (!ResolveFace(lf, &resolved)) return nullptr;
    FaceOptions options;
    options.file = resolved.file;
    options.index = resolved.index;
    options.height = lf.lfHeight;
    options.width = lf.lfWidth;
    options.antialias = lf.lfQuality != NONANTIALIASED_QUALITY;
    // Bold and slant are imitated only when asked for and missing from the file. Weight 700
    // resolved to a regular file is emboldened; resolved to a bold file it is left alone, as it
    // would otherwise be thickened twice.
    options.embolden = lf.lfWeight >= FW_SEMIBOLD && !resolved.bold;
    options.oblique = lf.lfItalic && !resolved.italic;
    auto face = FontFace::Get(options);
    if (!face) return nullptr;
    auto font = std::make_unique<Font>();
    font->logFont = lf;
    // The caller's name may lack a NUL, and GetTextFaceA runs strlen on this copy.
    font->logFont.lfFaceName[LF_FACESIZE - 1] = '\0';
    font->face = std::move(face);
    font->family = resolved.family;
    font->file = resolved.file;
    return font;
}

// A font without an open face counts as none, so callers can use font->face after a single null
// check.
Font* FontOf(DC& dc) {
    Font* font = dc.font ? dc.font : DefaultFont();
    return font && font->face ? font : nullptr;
}

}  // namespace gdi

HFONT WINAPI CreateFontIndirectA(const LOGFONTA* font) {
    if (!font) return nullptr;
    auto made = MakeFont(*font);
    return made ? static_cast<HFONT>(Register(std::move(made))) : nullptr;
}

HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                         DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR faceName) {
    // Zeroing the structure and copying at most LF_FACESIZE - 1 characters guarantees a NUL after
    // the name. A null faceName leaves it empty, and the pitch and family then decide the face.
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = italic ? 1 : 0;
    lf.lfUnderline = underline ? 1 : 0;
    lf.lfStrikeOut = strikeOut ? 1 : 0;
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (faceName) std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
}

// Sizes come from the opened face, while weight, styles and character set repeat the request. A
// bold font made by emboldening a regular file therefore still reports its requested weight.
BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA tm) {
    DC* dc = Find<DC>(hdc);
    Font* font = dc ? FontOf(*dc) : nullptr;
    if (!font || !tm) return FALSE;
    const FaceMetrics& m = font->face->Metrics();
    const LOGFONTA& lf = font->logFont;
    *tm = TEXTMETRICA{};
    tm->tmHeight = m.height;
    tm->tmAscent = m.ascent;
    tm->tmDescent = m.descent;
    tm->tmInternalLeading = m.internalLeading;
    tm->tmExternalLeading = m.externalLeading;
    tm->tmAveCharWidth = m.aveCharWidth;
    tm->tmMaxCharWidth = m.maxCharWidth;
    tm->tmWeight = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : lf.lfWeight;
    tm->tmDigitizedAspectX = 96;
    tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = 0x1F;
    tm->tmBreakChar = 0x20;
    tm->tmItalic = lf.lfItalic;
    tm->tmUnderlined = lf.lfUnderline;
    tm->tmStruckOut = lf.lfStrikeOut;
    // The home platform sets the "fixed pitch" bit for variable-pitch fonts.
    tm->tmPitchAndFamily = static_cast<BYTE>((m.fixedPitch ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE |
                                             (lf.lfPitchAndFamily & 0xF0));
    // DEFAULT_CHARSET is a request rather than an actual set, so a concrete one is reported in its
    // place.
    tm->tmCharSet = lf.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : lf.lfCharSet;
    return TRUE;
}

// Measures the text as a single run and leaves the tab width at its default. The height is that of
// one cell whatever the text holds, so a count of 0 still gives a full line height.
BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, LPSIZE size) {
    DC* dc = Find<DC>(hdc);
    Font* font = dc ? FontOf(*dc) : nullptr;
    if (!font || !size || count < 0 || (count > 0 && !text)) return FALSE;
    TextRun run;
    run.text = text;
    run.bytes = static_cast<size_t>(count);
    size->cx = RunWidth(*font->face, run);
    size->cy = font->face->Metrics().height;
    return TRUE;
}

// Reports the name the font was requested with, and the resolved family only when that name is
// empty. With a null buffer the result counts the NUL, otherwise it does not: "Arial" gives 6 for
// null, and a buffer of 4 receives "Ari" and gives 3.
int WINAPI GetTextFaceA(HDC hdc, int size, LPSTR name) {
    DC* dc = Find<DC>(hdc);
    Font* font = dc ? FontOf(*dc) : nullptr;
    if (!font) return 0;
    const char* face = font->logFont.lfFaceName[0] ? font->logFont.lfFaceName : font->family.c_str();
    int length = static_cast<int>(std::strlen(face));
    if (!name) return length + 1;
    if (size <= 0) return 0;
    // One byte is held back for the NUL, so a size of 1 yields an empty string and 0.
    int copied = length < size - 1 ? length : size - 1;
    std::memcpy(name, face, size_t(copied));
    name[copied] = '\0';
    return copied;
}
