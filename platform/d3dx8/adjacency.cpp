// ID3DXMesh::GenerateAdjacency: faces that share an edge, with coincident vertices merged.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

#include "mesh.h"

namespace d3dx {

namespace {

constexpr DWORD kNoFace = 0xFFFFFFFF;

bool close(const D3DXVECTOR3& a, const D3DXVECTOR3& b, FLOAT eps)
{
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps;
}

// For every vertex the lowest-numbered vertex within eps of it.
std::vector<DWORD> point_reps(const std::vector<D3DXVECTOR3>& p, FLOAT eps)
{
    std::vector<DWORD> order(p.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](DWORD a, DWORD b) { return p[a].x < p[b].x || (p[a].x == p[b].x && a < b); });
    std::vector<DWORD> rep(p.size());
    std::iota(rep.begin(), rep.end(), 0);
    // Sweep in x: only vertices within eps in x can be close.
    for (size_t i = 0; i < order.size(); ++i) {
        const DWORD v = order[i];
        for (size_t j = i; j-- > 0;) {
            const DWORD u = order[j];
            if (p[v].x - p[u].x > eps)
                break;
            if (close(p[u], p[v], eps))
                rep[v] = std::min(rep[v], rep[u]);
        }
    }
    return rep;
}

uint64_t edge_key(DWORD from, DWORD to) { return (uint64_t(from) << 32) | to; }

}  // namespace

HRESULT Mesh::GenerateAdjacency(FLOAT Epsilon, DWORD* pAdjacency)
{
    if (!pAdjacency || !(Epsilon >= 0.0f))
        return D3DERR_INVALIDCALL;
    std::vector<D3DXVECTOR3> positions;
    std::vector<DWORD> indices;
    if (!read_geometry(this, positions, indices))
        return D3DERR_INVALIDCALL;
    try {
        const std::vector<DWORD> rep = point_reps(positions, Epsilon);
        // Directed edge (a -> b) of face f, edge e; a neighbour runs the edge the other way.
        std::unordered_map<uint64_t, DWORD> edgeOwner;
        edgeOwner.reserve(size_t(m_numFaces) * 3);
        for (DWORD f = 0; f < m_numFaces; ++f)
            for (DWORD e = 0; e < 3; ++e) {
                DWORD a = rep[indices[f * 3 + e]], b = rep[indices[f * 3 + (e + 1) % 3]];
                edgeOwner.emplace(edge_key(a, b), f);
            }
        for (DWORD f = 0; f < m_numFaces; ++f)
            for (DWORD e = 0; e < 3; ++e) {
                DWORD a = rep[indices[f * 3 + e]], b = rep[indices[f * 3 + (e + 1) % 3]];
                auto it = a == b ? edgeOwner.end() : edgeOwner.find(edge_key(b, a));
                pAdjacency[f * 3 + e] = it != edgeOwner.end() && it->second != f ? it->second : kNoFace;
            }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

}  // namespace d3dx
