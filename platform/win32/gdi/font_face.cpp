/*
 * Turns a font file into pixel metrics and 8-bit coverage bitmaps through FreeType. FontFace::Get
 * keeps one face per distinct set of options in a process-wide map and opens it on first request.
 * Open derives the scale from the requested height, sets it on the FreeType face and fills the
 * metrics. GetGlyph rasterises characters on demand through Load, which relies on the size and
 * options Open has set. One FreeType library handle serves every face.
 */
#include "font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace gdi {
namespace {

// The initialiser runs once, so a failed start leaves null for good and each later Open fails on
// it.
FT_Library Library() {
    static FT_Library s_library = [] {
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) != 0) library = nullptr;
        return library;
    }();
    return s_library;
}

int Round(double v) { return static_cast<int>(std::lround(v)); }

// The cell height of a face that uses the home platform's metrics: the OS/2 table's
// Windows ascent and descent where there is one.
void CellUnits(FT_Face face, double* ascent, double* descent) {
    // Without usable table values the face's own ascender and descender serve. FreeType gives the
    // descender as negative below the baseline, hence the change of sign.
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        *ascent = os2->usWinAscent;
        *descent = os2->usWinDescent;
    } else {
        *ascent = face->ascender;
        *descent = -face->descender;
    }
}

}  // namespace

std::shared_ptr<FontFace> FontFace::Get(const FaceOptions& o) {
    using Key = std::tuple<std::string, int, LONG, LONG, bool, bool, bool>;
    // Never destroyed: fonts may still be used while other statics are torn down.
    static auto* s_faces = new std::map<Key, std::shared_ptr<FontFace>>;
    // Every field of FaceOptions is in the key. A new option that affects rendering has to be
    // added here too, or fonts that differ in it would share one face.
    Key key{o.file, o.index, o.height, o.width, o.antialias, o.embolden, o.oblique};
    auto it = s_faces->find(key);
    if (it != s_faces->end()) return it->second;
    std::shared_ptr<FontFace> face(new FontFace);
    // A face that fails to open is not stored, so the next request tries the file again.
    if (!face->Open(o)) return nullptr;
    s_faces->emplace(key, face);
    return face;
}

FontFace::~FontFace() {
    if (face_) FT_Done_Face(face_);
}

bool FontFace::Open(const FaceOptions& o) {
    options_ = o;
    if (!Library() || FT_New_Face(Library(), o.file.c_str(), o.index, &face_) != 0) {
        // The destructor releases whatever face_ holds, so it must be null when no face was
        // opened. The later failures in this method leave it set for the destructor to free.
        face_ = nullptr;
        return false;
    }
    if (!FT_IS_SCALABLE(face_) || face_->units_per_EM == 0) return false;
    FT_Select_Charmap(face_, FT_ENCODING_UNICODE);

    double upem = face_->units_per_EM, ascentUnits, descentUnits;
    CellUnits(face_, &ascentUnits, &descentUnits);
    double cellUnits = ascentUnits + descentUnits;
    if (cellUnits <= 0) cellUnits = upem;
    LONG height = o.height == 0 ? 16 : o.height;  // the home platform's default is a 16-pixel cell
    // A negative height is the em size itself; a positive one is the whole cell and is scaled down
    // to the em. With 1000 units per em and a cell of 1250 units, 20 gives an em of 16 and -20 an
    // em of 20.
    double em = height < 0 ? -double(height) : double(height) * upem / cellUnits;
    double scale = em / upem;

    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
    double naturalAverage = os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth * scale : em / 2;
    // A requested width stretches only the horizontal size. With an em of 16 and a natural average
    // of 8, a width of 4 gives a horizontal em of 8.
    double emWidth = o.width > 0 && naturalAverage > 0 ? em * o.width / naturalAverage : em;
    // FreeType takes sizes in 1/64 point, and at 72 dpi a point is one pixel.
    if (FT_Set_Char_Size(face_, static_cast<FT_F26Dot6>(std::lround(emWidth * 64)),
                         static_cast<FT_F26Dot6>(std::lround(em * 64)), 72, 72) != 0)
        return false;

    FaceMetrics& m = metrics_;
    m.ascent = Round(ascentUnits * scale);
    m.descent = Round(descentUnits * scale);
    // Rounding both parts separately can miss the request by a pixel: 14.5 and 5.5 round to 15 and
    // 6, so for a height of 20 the descent becomes 5.
    if (height > 0) m.descent = height - m.ascent;  // a cell height is kept exactly
    m.height = m.ascent + m.descent;
    m.internalLeading = std::max(0, m.height - Round(em));
    m.externalLeading = std::max(0, Round((face_->height - cellUnits) * scale));
    m.aveCharWidth = std::max(1, Round(o.width > 0 ? o.width : naturalAverage));
    m.maxCharWidth = std::max(1, Round(face_->max_advance_width * scale * emWidth / em));
    // FreeType's underline position is negative below the baseline, while this offset counts
    // downwards and is at least 1.
    m.underlineOffset = std::max(1, Round(-face_->underline_position * scale));
    m.underlineThickness = std::max(1, Round(face_->underline_thickness * scale));
    m.strikeoutOffset = os2 && os2->yStrikeoutPosition > 0 ? Round(os2->yStrikeoutPosition * scale) : m.ascent / 3;
    m.strikeoutThickness = os2 && os2->yStrikeoutSize > 0 ? std::max(1, Round(os2->yStrikeoutSize * scale))
                                                           : m.underlineThickness;
    m.fixedPitch = FT_IS_FIXED_WIDTH(face_);
    return true;
}

// ASCII comes from a flat array, the rest from a node-based map whose elements do not move when it
// grows. Returned references therefore stay valid as long as the face.
const Glyph& FontFace::GetGlyph(uint32_t codepoint) {
    if (codepoint < 128) {
        if (!asciiLoaded_[codepoint]) {
            Load(codepoint, &ascii_[codepoint]);
            // Set even when Load gave up, so a character that cannot be loaded stays blank and is
            // not tried again.
            asciiLoaded_[codepoint] = true;
        }
        return ascii_[codepoint];
    }
    auto it = others_.find(codepoint);
    if (it == others_.end()) {
        it = others_.emplace(codepoint, Glyph{}).first;
        Load(codepoint, &it->second);
    }
    return it->second;
}

void FontFace::Load(uint32_t codepoint, Glyph* g) {
    FT_UInt index = FT_Get_Char_Index(face_, codepoint);  // 0: the face's missing-glyph box
    FT_Int32 flags = FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP |
                     (options_.antialias ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
    if (FT_Load_Glyph(face_, index, flags) != 0) return;
    FT_GlyphSlot slot = face_->glyph;
    // The synthetic styles work on the outline, so they come before rendering. Emboldening also
    // widens the advance, which is why that is read afterwards.
    if (options_.embolden) FT_GlyphSlot_Embolden(slot);
    if (options_.oblique) FT_GlyphSlot_Oblique(slot);
    // Rounds from 1/64 pixel: 7.5 pixels are 480, and (480 + 32) >> 6 is 8.
    g->advance = static_cast<int>((slot->advance.x + 32) >> 6);
    // If rendering fails, the glyph keeps its advance but has no bitmap, so the text after it
    // still lands in the right place.
    if (FT_Render_Glyph(slot, options_.antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0) return;
    const FT_Bitmap& bm = slot->bitmap;
    g->left = slot->bitmap_left;
    g->top = slot->bitmap_top;
    g->width = static_cast<int>(bm.width);
    g->rows = static_cast<int>(bm.rows);
    g->coverage.assign(size_t(g->width) * size_t(g->rows), 0);
    for (int y = 0; y < g->rows; ++y) {
        // Source rows are pitch bytes apart, which can be more than the width; the copy is packed
        // to exactly width bytes a row.
        const unsigned char* src = bm.buffer + ptrdiff_t(y) * bm.pitch;
        uint8_t* dst = g->coverage.data() + size_t(y) * g->width;
        if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
            // Eight pixels to a byte, leftmost in the high bit: x = 10 reads byte 1 with mask
            // 0x20.
            for (int x = 0; x < g->width; ++x) dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        } else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
            // Stretches the grey range to 0..255; with 256 levels the values pass through
            // unchanged.
            int levels = bm.num_grays > 1 ? bm.num_grays - 1 : 255;
            for (int x = 0; x < g->width; ++x) dst[x] = static_cast<uint8_t>(src[x] * 255 / levels);
        }
    }
}

}  // namespace gdi
