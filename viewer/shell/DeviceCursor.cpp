// BuildDeviceCursor: a Win32 cursor or icon, monochrome or colour, becomes the device's
// 32-bit ARGB hardware cursor, optionally marked in its top-left corner.
#include <cstring>
#include <vector>

#include "ShellApp.h"

namespace {

// 12 columns by 5 rows; column x is bit 15 - x.
const WORD s_cursorMark[5] = {0xCCC0, 0xA2A0, 0xA4A0, 0xA2A0, 0xCCC0};

// The bounds are tested before the table is indexed, so callers may pass any non-negative
// position. Column 0 tests bit 0x8000 and column 11 tests 0x0010.
BOOL MarkBitSet(int x, int y)
{
    return x < 12 && y < 5 && (s_cursorMark[y] & (1u << (15 - x))) != 0;
}

// Reads a bitmap as 32-bit bottom-up rows through a memory DC; FALSE when it cannot.
BOOL ReadBitmapRows(HDC screen, HBITMAP bitmap, BITMAPINFO* info, UINT lines, std::vector<DWORD>& rows)
{
    HDC memory = CreateCompatibleDC(screen);
    if (!memory)
        return FALSE;
    GetDIBits(memory, bitmap, 0, lines, rows.data(), info, DIB_RGB_COLORS);
    DeleteDC(memory);
    return TRUE;
}

// Combines the mask with the colour rows, or with the mask's own lower half when colour is NULL,
// into ARGB pixels.
HRESULT FillCursorSurface(IDirect3DSurface8* surface, UINT width, UINT height, UINT maskHeight,
                          const std::vector<DWORD>& mask, const std::vector<DWORD>* colour, BOOL mark)
{
    D3DLOCKED_RECT locked;
    if (FAILED(surface->LockRect(&locked, NULL, 0)) || !locked.pBits)
        return E_FAIL;
    for (UINT y = 0; y < height; ++y) {
        // Bottom-up buffers hold image row r at buffer row (rows - 1 - r).
        const DWORD* andRow = &mask[(size_t)(maskHeight - 1 - y) * width];
        // A monochrome mask bitmap stacks the AND image above the XOR image. For a 32-row cursor
        // with 64 mask rows, image row 0 reads buffer row 63 for AND and row 31 for XOR.
        const DWORD* valueRow = colour ? &(*colour)[(size_t)(height - 1 - y) * width]
                                       : &mask[(size_t)(maskHeight - 1 - (height + y)) * width];
        // The surface's own pitch, so a padded surface is neither skewed nor overrun.
        DWORD* out = (DWORD*)((BYTE*)locked.pBits + (size_t)y * (size_t)locked.Pitch);
        for (UINT x = 0; x < width; ++x) {
            // A black AND pixel shows its value fully opaque; any other becomes transparent and
            // its value is dropped, so pixels that would invert the screen vanish. The top byte is
            // masked off because it carries no colour.
            DWORD pixel = (andRow[x] & 0x00FFFFFF) == 0 ? (valueRow[x] | 0xFF000000) : 0x00000000;
            // OR can only brighten: transparent or black pixels turn opaque mid-grey, while white
            // stays white.
            if (mark && MarkBitSet((int)x, (int)y))
                pixel |= 0xFF808080;
            out[x] = pixel;
        }
    }
    surface->UnlockRect();
    return S_OK;
}

}  // namespace

HRESULT BuildDeviceCursor(IDirect3DDevice8* device, HCURSOR cursor, BOOL mark)
{
    if (!device || !cursor)
        return E_FAIL;
    ICONINFO icon;
    std::memset(&icon, 0, sizeof(icon));
    // GetIconInfo hands over copies of the bitmaps, which the caller must delete; that is why
    // every later exit goes through done.
    if (!GetIconInfo(cursor, &icon))
        return E_FAIL;

    // Everything done looks at is initialised before the first goto, because C++ forbids jumping
    // past an initialisation and the cleanup tests each handle.
    HRESULT hr = E_FAIL;
    HDC screen = NULL;
    IDirect3DSurface8* surface = NULL;
    BITMAP maskInfo;
    std::memset(&maskInfo, 0, sizeof(maskInfo));
    UINT width = 0, maskHeight = 0, height = 0;
    std::vector<DWORD> maskRows, colourRows;

    if (!icon.hbmMask || !GetObjectA(icon.hbmMask, sizeof(maskInfo), &maskInfo) || maskInfo.bmWidth <= 0 ||
        maskInfo.bmHeight <= 0)
        goto done;
    width = (UINT)maskInfo.bmWidth;
    maskHeight = (UINT)maskInfo.bmHeight;
    // With a colour bitmap the mask holds just the AND image; without one it holds two images, so
    // 64 rows mean a 32-row cursor. A one-row mask gives 0 and is rejected.
    height = icon.hbmColor ? maskHeight : maskHeight / 2;
    if (height == 0)
        goto done;

    hr = device->CreateImageSurface(width, height, D3DFMT_A8R8G8B8, &surface);
    if (FAILED(hr))
        goto done;

    {
        // Creating the surface left a success code here, so it is reset for the failure exits that
        // follow.
        hr = E_FAIL;
        BITMAPINFO info;
        std::memset(&info, 0, sizeof(info));
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = (LONG)width;
        // A positive height asks for bottom-up rows, the order FillCursorSurface expects.
        info.bmiHeader.biHeight = (LONG)maskHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;

        screen = GetDC(NULL);
        maskRows.assign((size_t)width * maskHeight, 0);
        if (!ReadBitmapRows(screen, icon.hbmMask, &info, maskHeight, maskRows))
            goto done;
        if (icon.hbmColor) {
            colourRows.assign((size_t)width * height, 0);
            info.bmiHeader.biHeight = (LONG)height;
            if (!ReadBitmapRows(screen, icon.hbmColor, &info, height, colourRows))
                goto done;
        }
        if (FAILED(FillCursorSurface(surface, width, height, maskHeight, maskRows,
                                     icon.hbmColor ? &colourRows : NULL, mark)))
            goto done;
        // Direct3D copies the image out of the surface, so it can be released straight afterwards.
        hr = device->SetCursorProperties(icon.xHotspot, icon.yHotspot, surface);
        if (SUCCEEDED(hr))
            hr = S_OK;
    }

done:
    if (icon.hbmMask)
        DeleteObject(icon.hbmMask);
    if (icon.hbmColor)
        DeleteObject(icon.hbmColor);
    if (screen)
        ReleaseDC(NULL, screen);
    if (surface)
        surface->Release();
    return hr;
}
