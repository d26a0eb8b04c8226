/*
 * Chooses an installed font file for a LOGFONTA. ResolveFace looks in a process-wide cache keyed
 * by the lower-case name, weight, italic flag and pitch and family, and on a miss asks Match.
 * Match builds a fontconfig pattern from the name or its alias plus a generic fallback family, and
 * copies the best match out. The result also says whether the file is bold or italic itself, so a
 * caller can tell which styles remain to be imitated.
 */
#include "font_resolver.h"

#include <fontconfig/fontconfig.h>

#include <cctype>
#include <map>
#include <tuple>

namespace gdi {
namespace {

std::string Lower(const char* s) {
    std::string out;
    // The cast matters: tolower is undefined for negative values, which bytes above 127 would be
    // where char is signed.
    for (; *s; ++s) out += static_cast<char>(std::tolower(static_cast<unsigned char>(*s)));
    return out;
}

// Faces of the home platform's user interface that fontconfig does not know.
const char* UiAlias(const std::string& name) {
    // Names are compared exactly, so the argument must already be in lower case.
    static const char* const kSans[] = {"ms shell dlg", "ms shell dlg 2", "ms sans serif", "microsoft sans serif",
                                        "system", "tahoma", "segoe ui", "helv", "ms ui gothic"};
    for (const char* s : kSans)
        if (name == s) return "Liberation Sans";
    static const char* const kMono[] = {"fixedsys", "terminal", "lucida console", "courier"};
    for (const char* s : kMono)
        if (name == s) return "Liberation Mono";
    if (name == "ms serif") return "Liberation Serif";
    return nullptr;
}

const char* GenericFamily(BYTE pitchAndFamily) {
    // Pitch sits in the low two bits and family in the high four. A fixed pitch wins over the
    // family: FIXED_PITCH with FF_ROMAN gives monospace.
    if ((pitchAndFamily & 0x03) == FIXED_PITCH) return "monospace";
    switch (pitchAndFamily & 0xF0) {
    case FF_ROMAN: return "serif";
    case FF_MODERN: return "monospace";
    default: return "sans-serif";
    }
}

bool Match(const LOGFONTA& font, ResolvedFace* out) {
    if (!FcInit()) return false;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    // The name in a LOGFONTA may fill its array without a NUL; the extra zeroed byte ends the copy
    // in any case.
    char name[LF_FACESIZE + 1] = {};
    for (int i = 0; i < LF_FACESIZE && font.lfFaceName[i]; ++i) name[i] = font.lfFaceName[i];
    std::string lower = Lower(name);
    if (const char* alias = UiAlias(lower)) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(alias));
    } else if (!lower.empty()) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name));
    }
    // Fontconfig prefers families in the order they were added, so the generic one must follow the
    // name to act as a fallback. With an empty name it stands alone.
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(GenericFamily(font.lfPitchAndFamily)));
    // Zero or less means no preference and becomes 400; values above 1000 are capped. Fontconfig
    // has its own weight scale, hence the conversion on the next line.
    int weight = font.lfWeight <= 0 ? FW_NORMAL : font.lfWeight > 1000 ? 1000 : font.lfWeight;
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, font.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // FcFontMatch expects both substitutions to have been applied to the pattern; the first brings
    // in the configured aliases.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);

    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    int index = 0, matchedWeight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
    if (ok) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        FcPatternGetInteger(match, FC_WEIGHT, 0, &matchedWeight);
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        if (FcPatternGetString(match, FC_FAMILY, 0, &family) != FcResultMatch) family = nullptr;
        // The strings belong to match, so they are copied before it is destroyed below.
        out->file = reinterpret_cast<const char*>(file);
        out->index = index;
        out->family = family ? reinterpret_cast<const char*>(family) : "";
        // Describes the file found, not the request: asking for 700 where just a regular face
        // exists gives false.
        out->bold = matchedWeight >= FC_WEIGHT_DEMIBOLD;
        out->italic = slant != FC_SLANT_ROMAN;
    }
    FcPatternDestroy(match);
    return ok;
}

}  // namespace

bool ResolveFace(const LOGFONTA& font, ResolvedFace* face) {
    using Key = std::tuple<std::string, LONG, bool, BYTE>;
    static auto* s_cache = new std::map<Key, ResolvedFace>;  // outlives static destruction
    char name[LF_FACESIZE + 1] = {};
    for (int i = 0; i < LF_FACESIZE && font.lfFaceName[i]; ++i) name[i] = font.lfFaceName[i];
    // Height and width are left out because Match does not look at them, so all sizes of a font
    // share one entry.
    Key key{Lower(name), font.lfWeight, font.lfItalic != 0, font.lfPitchAndFamily};
    auto it = s_cache->find(key);
    if (it == s_cache->end()) {
        ResolvedFace found;
        // A failure is not cached, so the same request searches again next time.
        if (!Match(font, &found)) return false;
        it = s_cache->emplace(key, found).first;
    }
    *face = it->second;
    return true;
}

}  // namespace gdi
