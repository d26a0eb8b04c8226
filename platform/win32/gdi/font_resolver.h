// Finds the font file for a LOGFONTA with fontconfig. The home platform's UI faces
// ("MS Shell Dlg", "MS Sans Serif", ...) map to a sans face; fontconfig's own aliases
// give the metric-compatible faces for Arial, Times New Roman and Courier New.
#pragma once

#include <string>

#include <windows.h>

namespace gdi {

struct ResolvedFace {
    std::string file;
    int index = 0;
    std::string family;
    bool bold = false;    // the file itself is bold
    bool italic = false;  // the file itself is italic or oblique
};

// False when fontconfig finds no scalable face at all.
bool ResolveFace(const LOGFONTA& font, ResolvedFace* face);

}  // namespace gdi
