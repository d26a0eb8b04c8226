// Icon 101 of the viewer: a ball and a box over a green terrain, as a 32 x 32 and a
// 16 x 16 image in the 16 standard colours. The shell's resource table uses them as
// win32res::IconImage{size, size, nullptr, g_viewerIcon*And, g_viewerIcon*Xor, 4,
// g_viewerIconPalette}.
#pragma once

#include <windows.h>

extern const DWORD g_viewerIconPalette[16];  // 0x00RRGGBB
// AND masks: 1 bit per pixel (1 = transparent), rows of 32 bits, top-down: 32 x 4 and
// 16 x 4 bytes. XOR images: 4 bits per pixel (palette index), top-down: 32 x 16 and
// 16 x 8 bytes.
extern const BYTE* const g_viewerIcon32And;
extern const BYTE* const g_viewerIcon32Xor;
extern const BYTE* const g_viewerIcon16And;
extern const BYTE* const g_viewerIcon16Xor;
