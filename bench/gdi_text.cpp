// GDI text: drawing a 100-character line from the glyph cache, side by side with
// FreeType rasterising the same glyphs (what every call would cost without the cache),
// and a window-sized FillRect.
#include <benchmark/benchmark.h>

#include <windows.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

namespace {

// Compares the cost of text output with that of rasterising its glyphs afresh, both on the same
// string, and adds a plain fill for scale. The GDI benchmarks draw into a Canvas, a memory DC with
// its own 32-bit bitmap, so no window is involved. Fonts and faces are opened before the timed
// loops.
std::string Line() {
    std::string s;
    // Cycles through the printable characters '!' to 'z': index 89 gives 'z', 90 starts again at
    // '!', and the last, 99, is '*'.
    for (int i = 0; i < 100; ++i) s += static_cast<char>('!' + i % 90);
    return s;
}

struct Canvas {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = nullptr;
    Canvas(int w, int h) {
        BITMAPINFO info{};
        // The negative height makes the bitmap top-down, with row 0 at the top.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        SelectObject(dc, bitmap);
    }
    ~Canvas() {
        // A bitmap cannot be deleted while it is selected into a DC, so the DC goes first.
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
};

void BM_ExtTextOut100Cached(benchmark::State& state) {
    Canvas canvas(1000, 20);
    // A negative height asks for a character height of 13 pixels, the size given to FreeType
    // below.
    HFONT font = CreateFontA(-13, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY,
                             VARIABLE_PITCH, "Arial");
    SelectObject(canvas.dc, font);
    SetTextColor(canvas.dc, RGB(255, 255, 255));
    SetBkColor(canvas.dc, RGB(0, 0, 0));
    std::string line = Line();
    RECT r{0, 0, 1000, 20};
    for (auto _ : state)
        benchmark::DoNotOptimize(ExtTextOutA(canvas.dc, 0, 0, ETO_OPAQUE, &r, line.data(), 100, nullptr));
    // Deselects the font so that it can be deleted.
    SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}
BENCHMARK(BM_ExtTextOut100Cached);

void BM_FreeTypeRasterise100(benchmark::State& state) {
    FcInit();
    FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>("Liberation Sans:bold"));
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result;
    FcPattern* m = FcFontMatch(nullptr, p, &result);
    FcChar8* file = nullptr;
    // The path belongs to the matched pattern, which must therefore live until the face is opened.
    FcPatternGetString(m, FC_FILE, 0, &file);
    FT_Library lib;
    FT_Face face;
    FT_Init_FreeType(&lib);
    FT_New_Face(lib, reinterpret_cast<const char*>(file), 0, &face);
    FT_Set_Pixel_Sizes(face, 0, 13);
    std::string line = Line();
    for (auto _ : state)
        for (char c : line) {
            // Each load renders again into the face's one glyph slot, replacing the previous
            // bitmap.
            FT_Load_Char(face, static_cast<unsigned char>(c), FT_LOAD_RENDER);
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    FcPatternDestroy(m);
    FcPatternDestroy(p);
}
BENCHMARK(BM_FreeTypeRasterise100);

void BM_FillRect800x600(benchmark::State& state) {
    Canvas canvas(800, 600);
    RECT r{0, 0, 800, 600};
    for (auto _ : state) benchmark::DoNotOptimize(FillRect(canvas.dc, &r, GetSysColorBrush(COLOR_BTNFACE)));
    state.SetBytesProcessed(int64_t(state.iterations()) * 800 * 600 * 4);
}
BENCHMARK(BM_FillRect800x600);

}  // namespace

BENCHMARK_MAIN();
