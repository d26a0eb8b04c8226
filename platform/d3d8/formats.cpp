/*
 * Answers questions about a D3DFORMAT from switch tables, with no state shared between calls.
 * BytesPerPixel and DepthBits are the base tables; the storable, depth and colour-size queries are
 * derived from them. A format missing from a table gets 0, false or D3DFMT_UNKNOWN, which callers
 * can test as "not supported". A new depth format must go into both base tables: listed in
 * BytesPerPixel alone, it would pass as a storable colour format.
 */
#include "formats.h"

namespace d3d8 {

UINT BytesPerPixel(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_D32:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
        return 4;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8L8:
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D16:
    case D3DFMT_D15S1:
        return 2;
    case D3DFMT_A8:
    case D3DFMT_L8:
        return 1;
    default:
        return 0;
    }
}

bool IsStorableColorFormat(D3DFORMAT format) { return BytesPerPixel(format) != 0 && DepthBits(format) == 0; }

bool IsDisplayFormat(D3DFORMAT format)
{
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5;
}

bool IsColorFormat(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
        return true;
    default:
        return false;
    }
}

bool IsDepthStencilFormat(D3DFORMAT format) { return DepthBits(format) != 0; }

bool IsLockableDepthFormat(D3DFORMAT format) { return format == D3DFMT_D16_LOCKABLE; }

UINT DepthBits(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D16:
        return 16;
    // Counts depth bits alone, so the result can be smaller than the pixel: D24X8 gives 24 though
    // it takes 4 bytes.
    case D3DFMT_D15S1:
        return 15;
    case D3DFMT_D32:
        return 32;
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
        return 24;
    default:
        return 0;
    }
}

UINT StencilBits(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_D15S1:
        return 1;
    case D3DFMT_D24S8:
        return 8;
    case D3DFMT_D24X4S4:
        return 4;
    default:
        return 0;
    }
}

// A8 and L8 give 0 here although they have a byte size, because IsColorFormat leaves them out;
// A4R4G4B4 gives 2 * 8 = 16.
UINT ColorBits(D3DFORMAT format) { return IsColorFormat(format) ? BytesPerPixel(format) * 8 : 0; }

D3DFORMAT DisplayFormatOfDepth(UINT bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 32:
        return D3DFMT_X8R8G8B8;
    case 16:
        return D3DFMT_R5G6B5;
    default:
        return D3DFMT_UNKNOWN;
    }
}

// Not an exact inverse of DisplayFormatOfDepth: X1R5G5B5 gives 16, and 16 turns back into R5G6B5.
UINT DepthOfDisplayFormat(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_X8R8G8B8:
        return 32;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
        return 16;
    default:
        return 0;
    }
}

bool BackBufferFitsDisplay(D3DFORMAT display, D3DFORMAT backBuffer)
{
    switch (display) {
    case D3DFMT_X8R8G8B8:
        return backBuffer == D3DFMT_X8R8G8B8 || backBuffer == D3DFMT_A8R8G8B8;
    // R5G6B5 has no spare bits for alpha, so it matches itself alone.
    case D3DFMT_R5G6B5:
        return backBuffer == D3DFMT_R5G6B5;
    case D3DFMT_X1R5G5B5:
        return backBuffer == D3DFMT_X1R5G5B5 || backBuffer == D3DFMT_A1R5G5B5;
    default:
        return false;
    }
}

}  // namespace d3d8
