/*
 * Passes each device hook and the update on to the objects in insertion order and drops their
 * results, so one failing object does not stop the rest and the caller still gets S_OK. Add enters
 * a pointer in both the vector and the inherited array, and RemoveAt takes it out of both. With an
 * eye set, Render refreshes the distance keys, sorts and draws the array, and only then sweeps the
 * vector for flagged objects.
 */
#include "SceneObjectList.h"

#include <cstdlib>

CSceneObjectList::CSceneObjectList() : m_pEyePosition(NULL)
{
    m_bOwns = 0;
}

CSceneObjectList::~CSceneObjectList()
{
    CPointerArray<CSceneObject>::Clear();
    std::vector<CSceneObject*>().swap(m_Objects);
}

HRESULT CSceneObjectList::CreateDeviceResources(IDirect3DDevice8* pDevice)
{
    for (size_t i = 0; i < m_Objects.size(); ++i)
        m_Objects[i]->CreateDeviceResources(pDevice);
    return S_OK;
}

HRESULT CSceneObjectList::AttachDeviceResources(IDirect3DDevice8* pDevice)
{
    for (size_t i = 0; i < m_Objects.size(); ++i)
        m_Objects[i]->AttachDeviceResources(pDevice);
    return S_OK;
}

HRESULT CSceneObjectList::DetachDeviceResources(IDirect3DDevice8* pDevice)
{
    for (size_t i = 0; i < m_Objects.size(); ++i)
        m_Objects[i]->DetachDeviceResources(pDevice);
    return S_OK;
}

HRESULT CSceneObjectList::ReleaseDeviceResources(IDirect3DDevice8* pDevice)
{
    for (size_t i = 0; i < m_Objects.size(); ++i)
        m_Objects[i]->ReleaseDeviceResources(pDevice);
    return S_OK;
}

HRESULT CSceneObjectList::Update(IDirect3DDevice8* pDevice)
{
    for (size_t i = 0; i < m_Objects.size(); ++i)
        m_Objects[i]->Update(pDevice);
    return S_OK;
}

HRESULT CSceneObjectList::Shutdown(IDirect3DDevice8* pDevice)
{
    for (size_t i = 0; i < m_Objects.size(); ++i)
        m_Objects[i]->Shutdown(pDevice);
    return S_OK;
}

// Farthest first. Never 0, so objects at equal distance keep no defined order.
static int CompareFarToNear(const void* pA, const void* pB)
{
    // qsort passes the addresses of two array slots, so one dereference yields the object pointer.
    const CSceneObject* a = *(CSceneObject* const*)pA;
    const CSceneObject* b = *(CSceneObject* const*)pB;
    return a->m_fDistanceSq >= b->m_fDistanceSq ? -1 : 1;
}

HRESULT CSceneObjectList::Render(IDirect3DDevice8* pDevice)
{
    if (!m_pEyePosition) {
        for (size_t i = 0; i < m_Objects.size(); ++i)
            m_Objects[i]->Render(pDevice);
        return S_OK;
    }

    // The comparison reads the stored distances, so they must be refreshed for the current eye
    // before the sort.
    for (unsigned i = 0; i < m_nCount; ++i)
        m_ppItems[i]->UpdateDistance(m_pEyePosition);
    if (m_nCount > 1)
        qsort(m_ppItems, m_nCount, sizeof(CSceneObject*), CompareFarToNear);
    for (unsigned i = 0; i < m_nCount; ++i)
        m_ppItems[i]->Render(pDevice);

    // Runs after drawing, so a flagged object is still drawn once more. The position stays put
    // after a removal: with A, B, C and B flagged, C moves into B's slot and is tested next. The
    // end is recomputed each pass because the vector shrinks.
    SceneObjectPosition position = m_Objects.empty() ? NULL : m_Objects.data();
    while (position && position != m_Objects.data() + m_Objects.size()) {
        if ((*position)->m_bRemovePending)
            position = RemoveAt(position);
        else
            ++position;
    }
    return S_OK;
}

void CSceneObjectList::Add(CSceneObject* pObject)
{
    if (!pObject)
        return;
    m_Objects.push_back(pObject);
    CPointerArray<CSceneObject>::Add(pObject);
}

// Removing the last object returns the end position, not NULL, so test the result against the end
// before reading it.
SceneObjectPosition CSceneObjectList::RemoveAt(SceneObjectPosition position)
{
    if (!position || m_Objects.empty() || position < m_Objects.data() ||
        position >= m_Objects.data() + m_Objects.size())
        return NULL;
    size_t nIndex = (size_t)(position - m_Objects.data());
    CSceneObject* pObject = *position;
    CPointerArray<CSceneObject>::Remove(pObject);
    delete pObject;
    m_Objects.erase(m_Objects.begin() + (ptrdiff_t)nIndex);
    // Erasing never reallocates, so the same index addresses the following object.
    return m_Objects.data() + nIndex;
}

SceneObjectPosition CSceneObjectList::Remove(CSceneObject* pObject)
{
    // Only addresses are compared, so pObject is not dereferenced unless the list holds it.
    for (size_t i = 0; i < m_Objects.size(); ++i) {
        if (m_Objects[i] == pObject)
            return RemoveAt(m_Objects.data() + i);
    }
    return NULL;
}

void CSceneObjectList::DeleteAll()
{
    for (size_t i = 0; i < m_Objects.size(); ++i) {
        delete m_Objects[i];
        m_Objects[i] = NULL;
    }
    std::vector<CSceneObject*>().swap(m_Objects);
    // Forget the deleted objects in the drawing order too, so no stale pointer survives.
    CPointerArray<CSceneObject>::Clear();
}
