// Present: the back buffer into the window's pixel buffer, scaled to the client area,
// with the device cursor on top.
#pragma once

#include <d3d8.h>

#include <cstdint>
#include <vector>

#include "platform_services.h"

namespace d3d8 {

class Surface;

struct CursorImage {
    std::vector<uint32_t> pixels;  // A8R8G8B8, rows of `width`
    UINT width = 0;
    UINT height = 0;
    UINT hotSpotX = 0;
    UINT hotSpotY = 0;
    int x = 0;  // position in back-buffer pixels
    int y = 0;
    bool shown = false;
};

// Reads one pixel of a colour format as A8R8G8B8 (alpha 0xFF for formats without alpha).
uint32_t ReadArgb(D3DFORMAT format, const BYTE* pixel);

// Copies `source` (or the whole back buffer) into `dest` of the window's client area (or
// all of it), scaling with the nearest pixel. `cursor` may be null. False when the window
// has no buffer to show (hidden, minimised, zero-sized).
bool PresentToWindow(const Surface& backBuffer, HWND window, const RECT* source, const RECT* dest,
                     const CursorImage* cursor);

// The same in three steps, so that the copy may run on another thread. Prepare and Finish
// run on the window's thread; between them the back buffer and the window's buffer must
// stay as they are. A job that Prepare refused (false) copies and finishes nothing.
struct PresentJob {
    HWND window = nullptr;
    win32::PixelTarget target = {};
    RECT client = {}, src = {}, dst = {};
    LONG firstX = 0, endX = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    const BYTE* bits = nullptr;
    UINT pitch = 0;
    bool direct = false;
    std::vector<UINT> sourceColumn;
    bool ready = false;
};
bool PreparePresent(const Surface& backBuffer, HWND window, const RECT* source, const RECT* dest, PresentJob* job);
void CopyPresentRows(const PresentJob& job);
// Draws the cursor over the copy and has the host show the window again.
void FinishPresent(const PresentJob& job, const CursorImage* cursor);

}  // namespace d3d8
