// Measuring and drawing one line of UTF-8 text with a face's cached glyphs.
#pragma once

#include "font_face.h"
#include "objects.h"
#include "surface.h"

namespace gdi {

struct TextRun {
    const char* text = nullptr;
    size_t bytes = 0;
    const INT* dx = nullptr;  // per-character advances instead of the glyphs' own
    int tabWidth = 0;         // > 0: a tab advances to the next multiple from the run's start
};

int RunWidth(FontFace& face, const TextRun& run);
// Pen position of the character that starts at byte `offset`, and its advance.
void CharacterSpan(FontFace& face, const TextRun& run, size_t offset, int* x, int* advance);
// Draws glyphs at pen x and baseline (target pixels), inside `clip` and the target's clip.
void DrawRun(const Target& t, FontFace& face, const TextRun& run, int x, int baseline, uint32_t pixel,
             const RECT& clip);
// Underline and strike-out lines of a font over `width` pixels from x.
void DrawDecorations(const Target& t, const Font& font, int x, int baseline, int width, uint32_t pixel,
                     const RECT& clip);

}  // namespace gdi
