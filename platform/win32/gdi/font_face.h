// A FreeType face at one size and rendering style, with its glyphs cached: a glyph is
// rasterised once, and drawing or measuring cached text allocates nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <windows.h>

struct FT_FaceRec_;

namespace gdi {

struct Glyph {
    int left = 0;     // from the pen position to the bitmap's left edge
    int top = 0;      // from the baseline up to the bitmap's top row
    int width = 0;
    int rows = 0;
    int advance = 0;  // whole pixels
    std::vector<uint8_t> coverage;  // width x rows, 0..255
};

struct FaceMetrics {
    int ascent = 0;
    int descent = 0;
    int height = 0;  // ascent + descent: the cell height
    int internalLeading = 0;
    int externalLeading = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
    int underlineOffset = 0;  // below the baseline
    int underlineThickness = 1;
    int strikeoutOffset = 0;  // above the baseline
    int strikeoutThickness = 1;
    bool fixedPitch = false;
};

struct FaceOptions {
    std::string file;
    int index = 0;
    LONG height = 0;  // LOGFONTA rules: < 0 em height, > 0 cell height, 0 default
    LONG width = 0;   // average character width, 0 for the natural one
    bool antialias = true;
    bool embolden = false;
    bool oblique = false;
};

class FontFace {
public:
    // Shared between fonts with equal options; null when the file cannot be used.
    static std::shared_ptr<FontFace> Get(const FaceOptions& options);
    ~FontFace();

    const FaceMetrics& Metrics() const { return metrics_; }
    const Glyph& GetGlyph(uint32_t codepoint);

private:
    FontFace() = default;
    bool Open(const FaceOptions& options);
    void Load(uint32_t codepoint, Glyph* glyph);

    FT_FaceRec_* face_ = nullptr;
    FaceOptions options_;
    FaceMetrics metrics_;
    Glyph ascii_[128];
    bool asciiLoaded_[128] = {};
    std::unordered_map<uint32_t, Glyph> others_;
};

}  // namespace gdi
