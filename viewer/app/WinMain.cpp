// The program entry: a check of the far-to-near ordering rule, then the viewer.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "DemoWorld.h"
#include "PointerArray.h"
#include "SortProbe.h"

static void AddProbe(CPointerArray<CSortProbe>& probes, float x, float y, float z)
{
    // If memory runs out the probe is left out, so the list can be shorter than the number of
    // calls.
    if (CSortProbe* pProbe = new (std::nothrow) CSortProbe(x, y, z))
        probes.Add(pProbe);
}

static void PrintProbes(const CPointerArray<CSortProbe>& probes)
{
    for (unsigned i = 0; i < probes.m_nCount; ++i)
        printf("%f %f %f\n", probes.m_ppItems[i]->m_fX, probes.m_ppItems[i]->m_fY, probes.m_ppItems[i]->m_fZ);
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevious, LPSTR pszCommandLine, int nShowCommand)
{
    CPointerArray<CSortProbe> probes;
    AddProbe(probes, 0.0f, 0.0f, 2.0f);
    AddProbe(probes, 0.0f, 0.0f, 0.0f);
    AddProbe(probes, 0.0f, 0.0f, 3.0f);
    AddProbe(probes, 0.0f, 0.0f, 1.0f);
    AddProbe(probes, 0.0f, 0.0f, 5.0f);
    PrintProbes(probes);

    // Squared distances from z = 3 are 1, 9, 0, 4 and 4 in the order added. Sorted, z = 0 comes
    // first, then 1 and 5 in either order, then 2 and 3.
    const CSortProbe reference(0.0f, 0.0f, 3.0f);
    if (probes.m_ppItems) {
        // UpdateDistance reads three floats from this address, which relies on m_fX, m_fY and m_fZ
        // being declared in a row.
        for (unsigned i = 0; i < probes.m_nCount; ++i)
            probes.m_ppItems[i]->UpdateDistance(&reference.m_fX);
        qsort(probes.m_ppItems, probes.m_nCount, sizeof(CSortProbe*), CompareFarthestFirst);
    }

    // The order is only printed for comparison with the list above; the viewer starts whatever it
    // shows.
    printf("----------------\n");
    PrintProbes(probes);
    probes.Clear();

    return RunViewer(hInstance, hPrevious, pszCommandLine, nShowCommand);
}
