/*
 * Turns a vertex format code into byte offsets by walking its components in their fixed memory
 * order and adding up sizes; a format it can't lay out yields size 0, which callers test for.
 */
#include "fvf_layout.h"

namespace d3dx {

FvfLayout layout_of(DWORD fvf)
{
    FvfLayout l;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: l.positionSize = 12; break;
    case D3DFVF_XYZRHW: l.positionSize = 16; break;
    case D3DFVF_XYZB1: l.positionSize = 16; break;
    case D3DFVF_XYZB2: l.positionSize = 20; break;
    case D3DFVF_XYZB3: l.positionSize = 24; break;
    case D3DFVF_XYZB4: l.positionSize = 28; break;
    case D3DFVF_XYZB5: l.positionSize = 32; break;
    default: return FvfLayout{};
    }
    // Running offset: position, normal and one two-float texture set give normal at 12, tex[0] at
    // 24 and size 32.
    UINT at = l.positionSize;
    if (fvf & D3DFVF_NORMAL) {
        l.normal = at;
        at += 12;
    }
    if (fvf & D3DFVF_PSIZE) {
        l.psize = at;
        at += 4;
    }
    if (fvf & D3DFVF_DIFFUSE) {
        l.diffuse = at;
        at += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        l.specular = at;
        at += 4;
    }
    l.texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (l.texCount > 8)
        return FvfLayout{};
    for (UINT i = 0; i < l.texCount; ++i) {
        // Two bits per set above bit 16: 0 two floats, 1 three, 2 four, 3 one.
        static const UINT floats[4] = {2, 3, 4, 1};
        l.tex[i] = at;
        // Set 1 reads bits 18 and 19; a value of 1 there means three floats, 12 bytes.
        l.texSize[i] = 4 * floats[(fvf >> (16 + 2 * i)) & 3];
        at += l.texSize[i];
    }
    l.size = at;
    return l;
}

}  // namespace d3dx

UINT D3DXGetFVFVertexSize(DWORD FVF) { return d3dx::layout_of(FVF).size; }
