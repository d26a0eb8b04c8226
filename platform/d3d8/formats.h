// What the runtime knows about each D3DFORMAT: sizes, channels and roles.
#pragma once

#include <d3d8.h>

namespace d3d8 {

// Bytes per pixel of a surface format we store, 0 for formats we cannot hold.
UINT BytesPerPixel(D3DFORMAT format);

// Any non-depth format we can hold (image surfaces, textures).
bool IsStorableColorFormat(D3DFORMAT format);
bool IsDisplayFormat(D3DFORMAT format);     // X8R8G8B8, R5G6B5, X1R5G5B5
bool IsColorFormat(D3DFORMAT format);       // the six colour formats surfaces may have
bool IsDepthStencilFormat(D3DFORMAT format);
bool IsLockableDepthFormat(D3DFORMAT format);
UINT DepthBits(D3DFORMAT format);
UINT StencilBits(D3DFORMAT format);
// Bits per pixel of a colour format, the size depth buffers are paired with.
UINT ColorBits(D3DFORMAT format);

// The display format of a host mode's pixel depth (32 -> X8R8G8B8, 16 -> R5G6B5).
D3DFORMAT DisplayFormatOfDepth(UINT bitsPerPixel);
UINT DepthOfDisplayFormat(D3DFORMAT format);

// Whether a back buffer of `backBuffer` can be shown on a display of `display`:
// the same channels, with or without alpha.
bool BackBufferFitsDisplay(D3DFORMAT display, D3DFORMAT backBuffer);

}  // namespace d3d8
