// D3DX 8 utility library: the math, mesh and shape subset this system draws with.
//
// [X] math (d3dx8math.h): vectors, matrices, quaternions, planes, colours
// [X] meshes (d3dx8mesh.h): ID3DXMesh, ID3DXBuffer, D3DXCreateMeshFVF, D3DXComputeNormals
// [X] shapes (d3dx8shape.h): box, sphere, cylinder, polygon
// [ ] textures and surfaces from files, fonts, sprites, effects, render-to-surface,
//     shader assembly, .x files
#pragma once

#include "d3d8.h"

#define D3DX_DEFAULT ((UINT)-1)

#define _FACDD 0x876
#define MAKE_DDHRESULT(code) MAKE_HRESULT(1, _FACDD, code)

enum _D3DXERR {
    D3DXERR_CANNOTMODIFYINDEXBUFFER = MAKE_DDHRESULT(2900),
    D3DXERR_INVALIDMESH = MAKE_DDHRESULT(2901),
    D3DXERR_CANNOTATTRSORT = MAKE_DDHRESULT(2902),
    D3DXERR_SKINNINGNOTSUPPORTED = MAKE_DDHRESULT(2903),
    D3DXERR_TOOMANYINFLUENCES = MAKE_DDHRESULT(2904),
    D3DXERR_INVALIDDATA = MAKE_DDHRESULT(2905),
    D3DXERR_LOADEDMESHASNODATA = MAKE_DDHRESULT(2906),
};

#include "d3dx8math.h"
#include "d3dx8mesh.h"
#include "d3dx8shape.h"
