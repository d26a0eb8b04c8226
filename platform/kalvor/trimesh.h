#pragma once

#include "Kalvor.h"

#include <memory>
#include <vector>

namespace kalvor {

enum TriMeshStatus {
    TRIMESH_OK = 0,
    TRIMESH_BAD_ALLOCATION = 1,
    TRIMESH_BAD_MESH = 2
};

// Vertices and indices filled by the caller, then built into ODE triangle-mesh data.
class TriMeshData : public ITriMeshData {
public:
    TriMeshData() = default;
    virtual ~TriMeshData();

    int Allocate(int nVertices, int nIndices) override;
    int32_t* GetIndexArray() override { return m_indices.empty() ? nullptr : m_indices.data(); }
    float* GetVertexArray() override { return m_vertices.empty() ? nullptr : m_vertices.data(); }
    void SetIndexCount(int nIndices) override;
    void SetVertexCount(int nVertices) override;
    int GetStatus() override { return m_nStatus; }
    int Build() override;

    dTriMeshDataID Data() const { return m_data; }
    bool IsBuilt() const { return m_data != nullptr; }
    int TriangleCount() const { return m_nIndexCount / 3; }

private:
    std::vector<float> m_vertices;
    std::vector<int32_t> m_indices;
    int m_nVertexCount = 0;
    int m_nIndexCount = 0;
    int m_nStatus = TRIMESH_OK;
    dTriMeshDataID m_data = nullptr;
};

class TriMesh : public ITriMesh {
public:
    TriMesh(uint32_t nCategoryBits, uint32_t nCollideBits, float fTag)
        : m_nCategoryBits(nCategoryBits), m_nCollideBits(nCollideBits), m_fTag(fTag) {}
    virtual ~TriMesh() = default;

    ITriMeshData* GetData() override { return &m_data; }

    TriMeshData& MeshData() { return m_data; }
    uint32_t CategoryBits() const { return m_nCategoryBits; }
    uint32_t CollideBits() const { return m_nCollideBits; }
    float Tag() const { return m_fTag; }

private:
    TriMeshData m_data;
    uint32_t m_nCategoryBits;
    uint32_t m_nCollideBits;
    float m_fTag;
};

// Hands out meshes for one ground request and keeps them until the world adopts one.
class TriMeshFactory : public ITriMeshFactory {
public:
    virtual ~TriMeshFactory() = default;
    ITriMesh* CreateTriMesh(uint32_t nCategoryBits, uint32_t nCollideBits, uint32_t nReserved,
                            float fTag) override;

    // Takes the mesh out of the factory if it made it; null otherwise.
    std::unique_ptr<TriMesh> Adopt(ITriMesh* pMesh);
    void Clear() { m_made.clear(); }

private:
    std::vector<std::unique_ptr<TriMesh>> m_made;
};

} // namespace kalvor
