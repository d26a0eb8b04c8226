/*
 * Answers run-time questions about colour and depth formats and converts single pixels to stored
 * bits and back. The colour switches pick a DecodePixel or EncodePixel instance from the header,
 * so the bit packing lives in one place there. Depth formats are described by a DepthLayout, which
 * DepthToInteger then uses to scale a depth. Nothing here keeps state between calls.
 */
#include "surface_formats.h"

#include <cmath>

namespace d3d8ref {

int ColorBytesPerPixel(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        return 4;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8L8:
        return 2;
    case D3DFMT_A8:
    case D3DFMT_L8:
        return 1;
    default:
        return 0;
    }
}

bool FormatHasAlpha(D3DFORMAT format)
{
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_A1R5G5B5 || format == D3DFMT_A4R4G4B4 ||
           format == D3DFMT_A8 || format == D3DFMT_A8L8;
}

bool IsRenderTargetFormat(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        return true;
    default:
        return false;
    }
}

// Relies on the 0 that ColorBytesPerPixel returns for an unknown format, so a format added there
// counts as a texture format at once and needs a case in DecodeColor too.
bool IsTextureFormat(D3DFORMAT format) { return ColorBytesPerPixel(format) != 0; }

bool IsDepthFormat(D3DFORMAT format)
{
    DepthLayout layout;
    return GetDepthLayout(format, &layout);
}

uint32_t EncodeColor(D3DFORMAT format, uint32_t argb)
{
    // Zeroed because the two-byte formats fill only bytes 0 and 1; the upper half of the result is
    // then 0.
    uint8_t bytes[4] = {0, 0, 0, 0};
    switch (format) {
    case D3DFMT_A8R8G8B8: EncodePixel<D3DFMT_A8R8G8B8>(bytes, argb); break;
    case D3DFMT_X8R8G8B8: EncodePixel<D3DFMT_X8R8G8B8>(bytes, argb); break;
    case D3DFMT_R5G6B5: EncodePixel<D3DFMT_R5G6B5>(bytes, argb); break;
    case D3DFMT_X1R5G5B5: EncodePixel<D3DFMT_X1R5G5B5>(bytes, argb); break;
    case D3DFMT_A1R5G5B5: EncodePixel<D3DFMT_A1R5G5B5>(bytes, argb); break;
    case D3DFMT_A4R4G4B4: EncodePixel<D3DFMT_A4R4G4B4>(bytes, argb); break;
    case D3DFMT_X4R4G4B4: EncodePixel<D3DFMT_X4R4G4B4>(bytes, argb); break;
    default: return 0;
    }
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

uint32_t DecodeColor(D3DFORMAT format, const uint8_t* p)
{
    switch (format) {
    case D3DFMT_A8R8G8B8: return DecodePixel<D3DFMT_A8R8G8B8>(p);
    case D3DFMT_X8R8G8B8: return DecodePixel<D3DFMT_X8R8G8B8>(p);
    case D3DFMT_R5G6B5: return DecodePixel<D3DFMT_R5G6B5>(p);
    case D3DFMT_X1R5G5B5: return DecodePixel<D3DFMT_X1R5G5B5>(p);
    case D3DFMT_A1R5G5B5: return DecodePixel<D3DFMT_A1R5G5B5>(p);
    case D3DFMT_A4R4G4B4: return DecodePixel<D3DFMT_A4R4G4B4>(p);
    case D3DFMT_X4R4G4B4: return DecodePixel<D3DFMT_X4R4G4B4>(p);
    case D3DFMT_A8: return DecodePixel<D3DFMT_A8>(p);
    case D3DFMT_L8: return DecodePixel<D3DFMT_L8>(p);
    case D3DFMT_A8L8: return DecodePixel<D3DFMT_A8L8>(p);
    default: return 0;
    }
}

// On failure *layout is left as it was. Stencil, where there is any, sits in the bits below the
// shift: D24X4S4 has depth in bits 8 to 31 and stencil in bits 0 to 3, with bits 4 to 7 in
// neither.
bool GetDepthLayout(D3DFORMAT format, DepthLayout* layout)
{
    switch (format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
        *layout = {2, 0, 0xFFFFu, 0};
        return true;
    case D3DFMT_D15S1:
        *layout = {2, 1, 0x7FFFu, 0x1u};
        return true;
    case D3DFMT_D24S8:
        *layout = {4, 8, 0xFFFFFFu, 0xFFu};
        return true;
    case D3DFMT_D24X8:
        *layout = {4, 8, 0xFFFFFFu, 0};
        return true;
    case D3DFMT_D24X4S4:
        *layout = {4, 8, 0xFFFFFFu, 0xFu};
        return true;
    case D3DFMT_D32:
        *layout = {4, 0, 0xFFFFFFFFu, 0};
        return true;
    default:
        return false;
    }
}

uint32_t DepthToInteger(const DepthLayout& layout, float z)
{
    if (!(z > 0.f)) return 0;  // also catches NaN
    if (z >= 1.f) return layout.maxDepth;
    // Rounds to nearest in double, where a float times a 24-bit maximum is exact. With D16, 0.25
    // gives 16383.75 and so 16384. The result is not yet moved up by layout.shift.
    return static_cast<uint32_t>(std::lrint(static_cast<double>(z) * layout.maxDepth));
}

}  // namespace d3d8ref
