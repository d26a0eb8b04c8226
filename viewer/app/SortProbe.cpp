/*
 * Measures squared distances from a reference point and orders probe pointers by them for qsort.
 * UpdateDistance must run on each probe before sorting, because the comparison reads the stored
 * result.
 */
#include "SortProbe.h"

CSortProbe::CSortProbe(float x, float y, float z) : m_fX(x), m_fY(y), m_fZ(z), m_fBias(0.0f), m_fDistanceSq(0.0f)
{
}

void CSortProbe::UpdateDistance(const float* pPoint)
{
    const float dx = m_fX - pPoint[0];
    const float dy = m_fY - pPoint[1];
    const float dz = m_fZ - pPoint[2];
    m_fDistanceSq = dx * dx + dy * dy + dz * dz;
}

int CompareFarthestFirst(const void* pA, const void* pB)
{
    // qsort passes addresses of array slots, and the slots themselves hold pointers, hence the
    // double indirection.
    const CSortProbe* a = *(const CSortProbe* const*)pA;
    const CSortProbe* b = *(const CSortProbe* const*)pB;
    return (b->m_fDistanceSq + b->m_fBias) > (a->m_fDistanceSq + a->m_fBias) ? 1 : -1;
}
