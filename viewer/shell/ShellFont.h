// CShellFont: single-colour 2D text over the scene, drawn from a glyph atlas that GDI
// rasterises once per device. The owner calls the device operations from its hooks:
// CreateGlyphTexture / CreateDrawingState when the device is made and attached,
// ReleaseDrawingState / ReleaseGlyphTexture when it is detached and released.
#pragma once

#include <windows.h>
#include <d3d8.h>

// Style flags of the constructor.
#define FontBold 0x0001
#define FontItalic 0x0002
#define FontDepthTest 0x0004

// Flag of DrawString: linear filtering for this call only.
#define DrawFiltered 0x0004

class CShellFont {
public:
    CShellFont(const char* faceName, DWORD pointSize, DWORD styleFlags = 0);
    ~CShellFont();

    // Atlas in the managed pool: survives device resets.
    HRESULT CreateGlyphTexture(IDirect3DDevice8* device);
    // Vertex buffer in the default pool and the two state blocks; after CreateGlyphTexture.
    HRESULT CreateDrawingState();
    HRESULT ReleaseDrawingState();
    HRESULT ReleaseGlyphTexture();

    HRESULT DrawString(float x, float y, DWORD color, const char* text, DWORD flags = 0);
    HRESULT MeasureText(const char* text, SIZE* size);

    // The dynamic vertex buffer holds this many vertices (two triangles per glyph).
    static const UINT QuadBufferVertices = 300;

    char m_faceName[80];
    DWORD m_pointSize;
    DWORD m_styleFlags;
    IDirect3DDevice8* m_device;
    IDirect3DTexture8* m_glyphTexture;
    IDirect3DVertexBuffer8* m_quadBuffer;
    DWORD m_atlasWidth;
    DWORD m_atlasHeight;
    float m_atlasScale;
    // Codes 32 to 127: left u, top v, right u, bottom v. An entry that was never placed
    // (127, and glyphs that did not fit the atlas) stays all zero and draws nothing.
    float m_glyphCoords[96][4];
    DWORD m_restoreBlock;
    DWORD m_textBlock;

private:
    CShellFont(const CShellFont&);
    CShellFont& operator=(const CShellFont&);

    void LayOutGlyphs(HDC dc);
    void CopyAtlasFromDib(const DWORD* pixels);
    void RecordDrawingStates();
    BOOL HasGlyph(int code) const;
};
