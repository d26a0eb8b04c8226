// CSortProbe: the item of the start-up check of the far-to-near drawing order.
#pragma once

class CSortProbe {
public:
    CSortProbe(float x, float y, float z);
    // m_fDistanceSq = squared length of (position - point).
    void UpdateDistance(const float* pPoint);

    float m_fX;
    float m_fY;
    float m_fZ;
    float m_fBias;
    float m_fDistanceSq;
};

// qsort order of CSortProbe pointers, farthest first. Never 0: equal keys come out in an
// order of the sort routine's choosing.
int CompareFarthestFirst(const void* pA, const void* pB);
