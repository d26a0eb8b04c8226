// Where each component of a flexible vertex format sits inside one vertex.
#pragma once

#include <d3dx8.h>

namespace d3dx {

struct FvfLayout {
    static constexpr UINT kAbsent = ~0u;

    UINT size = 0;            // bytes per vertex; 0 when the format has no position
    UINT positionSize = 0;    // xyz plus rhw or blend weights
    UINT normal = kAbsent;    // offsets of the optional components
    UINT psize = kAbsent;
    UINT diffuse = kAbsent;
    UINT specular = kAbsent;
    UINT texCount = 0;
    UINT tex[8] = {};
    UINT texSize[8] = {};
};

FvfLayout layout_of(DWORD fvf);

}  // namespace d3dx
