// D3DX shape meshes: managed meshes with D3DFVF_XYZ | D3DFVF_NORMAL vertices, centred
// on the origin, front faces wound clockwise as seen from outside (kept by D3DCULL_CCW).
// The adjacency output may be NULL; when given it receives three DWORDs per face.
//
// [X] D3DXCreateBox: 24 vertices, 12 faces, sides width (x), height (y), depth (z)
// [X] D3DXCreateSphere: poles on +z and -z, slices * (stacks - 1) + 2 vertices,
//     2 * slices * (stacks - 1) faces; slices >= 2, stacks >= 2
// [X] D3DXCreateCylinder: axis along z from -length/2 (radius1) to +length/2 (radius2),
//     capped ends; slices * (stacks + 1) + 2 * (slices + 1) vertices,
//     2 * slices * (stacks + 1) faces; slices >= 2, stacks >= 1
// [X] D3DXCreatePolygon: a regular polygon of the given side length in the x-y plane
//     facing +z; sides + 1 vertices, sides faces; sides >= 3
// [ ] D3DXCreateTorus, D3DXCreateTeapot, D3DXCreateText (E_NOTIMPL)
// Negative or non-finite sizes and too few slices, stacks or sides give D3DERR_INVALIDCALL.
#pragma once

#include "d3dx8mesh.h"

HRESULT D3DXCreatePolygon(LPDIRECT3DDEVICE8 pDevice, FLOAT Length, UINT Sides, LPD3DXMESH* ppMesh,
                          LPD3DXBUFFER* ppAdjacency);
HRESULT D3DXCreateBox(LPDIRECT3DDEVICE8 pDevice, FLOAT Width, FLOAT Height, FLOAT Depth, LPD3DXMESH* ppMesh,
                      LPD3DXBUFFER* ppAdjacency);
HRESULT D3DXCreateCylinder(LPDIRECT3DDEVICE8 pDevice, FLOAT Radius1, FLOAT Radius2, FLOAT Length, UINT Slices,
                           UINT Stacks, LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency);
HRESULT D3DXCreateSphere(LPDIRECT3DDEVICE8 pDevice, FLOAT Radius, UINT Slices, UINT Stacks, LPD3DXMESH* ppMesh,
                         LPD3DXBUFFER* ppAdjacency);
HRESULT D3DXCreateTorus(LPDIRECT3DDEVICE8 pDevice, FLOAT InnerRadius, FLOAT OuterRadius, UINT Sides, UINT Rings,
                        LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency);
HRESULT D3DXCreateTeapot(LPDIRECT3DDEVICE8 pDevice, LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency);
