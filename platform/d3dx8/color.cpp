// Colour arithmetic on four float channels; nothing is clamped here.
#include <d3dx8math.h>

// For example (0.2, 0.5, 1, 0.3) becomes (0.8, 0.5, 0, 0.3).
D3DXCOLOR* D3DXColorNegative(D3DXCOLOR* pOut, const D3DXCOLOR* pC)
{
    if (!pOut || !pC)
        return nullptr;
    *pOut = D3DXCOLOR(1.0f - pC->r, 1.0f - pC->g, 1.0f - pC->b, pC->a);  // alpha is kept
    return pOut;
}

D3DXCOLOR* D3DXColorAdd(D3DXCOLOR* pOut, const D3DXCOLOR* pC1, const D3DXCOLOR* pC2)
{
    if (!pOut || !pC1 || !pC2)
        return nullptr;
    *pOut = *pC1 + *pC2;
    return pOut;
}

// Alpha is subtracted too, so two opaque colours give alpha 0.
D3DXCOLOR* D3DXColorSubtract(D3DXCOLOR* pOut, const D3DXCOLOR* pC1, const D3DXCOLOR* pC2)
{
    if (!pOut || !pC1 || !pC2)
        return nullptr;
    *pOut = *pC1 - *pC2;
    return pOut;
}

D3DXCOLOR* D3DXColorScale(D3DXCOLOR* pOut, const D3DXCOLOR* pC, FLOAT s)
{
    if (!pOut || !pC)
        return nullptr;
    *pOut = *pC * s;
    return pOut;
}

D3DXCOLOR* D3DXColorModulate(D3DXCOLOR* pOut, const D3DXCOLOR* pC1, const D3DXCOLOR* pC2)
{
    if (!pOut || !pC1 || !pC2)
        return nullptr;
    *pOut = D3DXCOLOR(pC1->r * pC2->r, pC1->g * pC2->g, pC1->b * pC2->b, pC1->a * pC2->a);
    return pOut;
}

// s = 0 gives the first colour and s = 1 the second; values outside that range extrapolate, alpha
// included.
D3DXCOLOR* D3DXColorLerp(D3DXCOLOR* pOut, const D3DXCOLOR* pC1, const D3DXCOLOR* pC2, FLOAT s)
{
    if (!pOut || !pC1 || !pC2)
        return nullptr;
    *pOut = *pC1 + (*pC2 - *pC1) * s;
    return pOut;
}

// Moves each channel along the line from its grey value: s = 0 is fully grey, s = 1 unchanged.
// Pure red at s = 0.5 has grey 0.2125 and becomes about (0.606, 0.106, 0.106).
D3DXCOLOR* D3DXColorAdjustSaturation(D3DXCOLOR* pOut, const D3DXCOLOR* pC, FLOAT s)
{
    if (!pOut || !pC)
        return nullptr;
    const D3DXCOLOR c = *pC;
    // The weights add up to 1, so a colour that is already grey stays as it is.
    FLOAT grey = c.r * 0.2125f + c.g * 0.7154f + c.b * 0.0721f;
    *pOut = D3DXCOLOR(grey + s * (c.r - grey), grey + s * (c.g - grey), grey + s * (c.b - grey), c.a);
    return pOut;
}

// Scales the distance from 0.5: with k = 2, 0.75 becomes 1.0 and 0.9 becomes 1.3.
D3DXCOLOR* D3DXColorAdjustContrast(D3DXCOLOR* pOut, const D3DXCOLOR* pC, FLOAT k)
{
    if (!pOut || !pC)
        return nullptr;
    const D3DXCOLOR c = *pC;
    *pOut = D3DXCOLOR(0.5f + k * (c.r - 0.5f), 0.5f + k * (c.g - 0.5f), 0.5f + k * (c.b - 0.5f), c.a);
    return pOut;
}
