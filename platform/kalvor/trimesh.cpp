/*
 * Holds caller-filled vertex and index arrays and turns them into ODE mesh data after checking
 * them. The expected order is Allocate, filling the arrays, optionally lowering the counts, then
 * Build. The factory owns the meshes it makes until Adopt moves one out.
 */
#include "trimesh.h"

#include <algorithm>
#include <cmath>

namespace kalvor {

namespace {
// Far beyond any heightmap the viewer loads; guards against absurd requests.
constexpr int kMaxElements = 1 << 24;
}

TriMeshData::~TriMeshData()
{
    // Runs before the vectors are freed, so the ODE data never outlives the arrays it points into.
    if (m_data)
        dGeomTriMeshDataDestroy(m_data);
}

int TriMeshData::Allocate(int nVertices, int nIndices)
{
    // ODE keeps pointers into the arrays, so they may not be reallocated once m_data exists.
    if (m_data || nVertices < 0 || nIndices < 0 || nVertices > kMaxElements ||
        nIndices > kMaxElements) {
        m_nStatus = TRIMESH_BAD_ALLOCATION;
        return m_nStatus;
    }
    m_vertices.assign(size_t(nVertices) * 3, 0.0f);
    m_indices.assign(size_t(nIndices), 0);
    m_nVertexCount = nVertices;
    m_nIndexCount = nIndices;
    return TRIMESH_OK;
}

void TriMeshData::SetIndexCount(int nIndices)
{
    // The count can only move within the allocated size; the array itself keeps its length.
    m_nIndexCount = std::clamp(nIndices, 0, int(m_indices.size()));
}

void TriMeshData::SetVertexCount(int nVertices)
{
    m_nVertexCount = std::clamp(nVertices, 0, int(m_vertices.size() / 3));
}

int TriMeshData::Build()
{
    if (m_data)
        return 1;
    // A failure status recorded earlier also stops the build. Zero indices fail, as does a count
    // such as 7 that leaves a partial triangle.
    bool ok = m_nStatus == TRIMESH_OK && m_nIndexCount > 0 && m_nIndexCount % 3 == 0;
    // An index past the vertex count would make ODE read outside the vertex array.
    for (int i = 0; ok && i < m_nIndexCount; ++i)
        ok = m_indices[i] >= 0 && m_indices[i] < m_nVertexCount;
    for (int i = 0; ok && i < m_nVertexCount * 3; ++i)
        ok = std::isfinite(m_vertices[i]);
    if (!ok) {
        m_nStatus = TRIMESH_BAD_MESH;
        return 0;
    }
    m_data = dGeomTriMeshDataCreate();
    dGeomTriMeshDataBuildSingle(m_data, m_vertices.data(), 3 * sizeof(float), m_nVertexCount,
                                m_indices.data(), m_nIndexCount, 3 * sizeof(int32_t));
    return 1;
}

ITriMesh* TriMeshFactory::CreateTriMesh(uint32_t nCategoryBits, uint32_t nCollideBits,
                                        uint32_t /*nReserved*/, float fTag)
{
    m_made.push_back(std::make_unique<TriMesh>(nCategoryBits, nCollideBits, fTag));
    return m_made.back().get();
}

std::unique_ptr<TriMesh> TriMeshFactory::Adopt(ITriMesh* pMesh)
{
    for (auto it = m_made.begin(); it != m_made.end(); ++it) {
        if (it->get() == pMesh) {
            // Moved out before the erase, which would otherwise destroy the mesh.
            std::unique_ptr<TriMesh> mesh = std::move(*it);
            m_made.erase(it);
            return mesh;
        }
    }
    return nullptr;
}

} // namespace kalvor
