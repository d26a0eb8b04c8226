// The caps both device types share: a windowed, hardware-T&L, pure device with the
// fixed-function pixel stage, one texture stage and eight lights. A device type fills
// these first and then adds what only it does.
#pragma once

#include <d3d8.h>

namespace d3d8 {

// Fills every field of `caps` (zeroing the rest); MaxTextureWidth/Height and the aspect
// ratio are `textureSide`.
void FillSharedCaps(D3DDEVTYPE type, UINT adapter, DWORD textureSide, D3DCAPS8* caps);

}  // namespace d3d8
