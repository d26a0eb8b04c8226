// Font objects from LOGFONTA (used by CreateFontIndirectA and the stock fonts).
#pragma once

#include "objects.h"

namespace gdi {

// Resolves and opens the face; null when no usable face exists or the size is absurd.
std::unique_ptr<Font> MakeFont(const LOGFONTA& logFont);
// The font a DC draws with (its selection, else the stock system font); may be null
// when no font file can be found at all.
Font* FontOf(DC& dc);

}  // namespace gdi
