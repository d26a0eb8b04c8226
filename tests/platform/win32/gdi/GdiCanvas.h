// A memory DC with a 32-bit DIB section selected, for reading back what GDI drew.
#pragma once

#include <windows.h>

#include <cstdint>

// Gives tests a surface they can draw on through `dc` and inspect directly through `bits`, which
// points into the memory of the selected section. The constructor creates section and DC, selects
// one into the other and fills the pixels; check Ok() before relying on them. At() hides the row
// order, while Fill() and Count() walk memory in order because position does not matter to them.
// Copying is disabled since the destructor frees the handles.
struct GdiCanvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    uint32_t* bits = nullptr;
    int width;
    int height;
    bool topDown;

    GdiCanvas(int w, int h, bool topDownRows = true, uint32_t fill = 0x00123456)
        : width(w), height(h), topDown(topDownRows) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = topDownRows ? -h : h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* p = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint32_t*>(p);
        dc = CreateCompatibleDC(nullptr);
        previous = SelectObject(dc, bitmap);
        Fill(fill);
    }
    ~GdiCanvas() {
        // The bitmap has to leave the DC before it is deleted.
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    GdiCanvas(const GdiCanvas&) = delete;
    GdiCanvas& operator=(const GdiCanvas&) = delete;

    bool Ok() const { return dc && bitmap && bits && previous; }
    void Fill(uint32_t pixel) {
        for (int i = 0; i < width * height; ++i) bits[i] = pixel;
    }
    // Image row y counted from the top, whatever the row order in memory.
    uint32_t& At(int x, int y) { return bits[(topDown ? y : height - 1 - y) * width + x]; }
    static uint32_t Pixel(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

    // Smallest rectangle holding every pixel that is not `background`; empty if none.
    RECT Ink(uint32_t background) {
        // Starts inside out, so the first differing pixel sets all four sides. Right and bottom
        // are exclusive.
        RECT r{width, height, 0, 0};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if ((At(x, y) & 0xFFFFFF) != (background & 0xFFFFFF)) {
                    if (x < r.left) r.left = x;
                    if (y < r.top) r.top = y;
                    if (x + 1 > r.right) r.right = x + 1;
                    if (y + 1 > r.bottom) r.bottom = y + 1;
                }
        // Any differing pixel makes right at least 1, so 0 means none was found.
        if (r.right == 0) r = RECT{0, 0, 0, 0};
        return r;
    }
    int Count(uint32_t pixel) {
        int n = 0;
        for (int i = 0; i < width * height; ++i) n += (bits[i] & 0xFFFFFF) == (pixel & 0xFFFFFF);
        return n;
    }
};
