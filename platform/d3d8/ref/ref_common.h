// Small helpers shared by the reference pipeline's stages.
#pragma once

#include <cstdint>

#include <d3d8types.h>

namespace d3d8ref {

// The runtime's error code for a bad call; spelt out so this folder needs only the types header.
constexpr HRESULT kInvalidCall = MAKE_HRESULT(1, 0x876, 2156);
constexpr HRESULT kOk = S_OK;

// Reports a state the pipeline does not implement, once per distinct text.
void ReportUnsupported(const char* what);

inline float Clamp01(float v) { return v > 0.f ? (v < 1.f ? v : 1.f) : 0.f; }  // NaN becomes 0

inline int FloorDiv(int64_t a, int64_t b)  // b > 0
{
    int64_t q = a / b;
    if ((a % b) != 0 && a < 0) --q;
    return static_cast<int>(q);
}

inline int CeilDiv(int64_t a, int64_t b)  // b > 0
{
    int64_t q = a / b;
    if ((a % b) != 0 && a > 0) ++q;
    return static_cast<int>(q);
}

// Pixel rectangle, right and bottom exclusive.
struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
};

}  // namespace d3d8ref
