/*
 * Draws text by rasterising a font with GDI into one texture, the atlas, and putting each visible
 * character on screen as a textured quad. CreateGlyphTexture comes first, since it stores the
 * device and fills the glyph coordinates. CreateDrawingState then makes the vertex buffer and the
 * two state blocks DrawString needs, while MeasureText works from the coordinates alone. Release
 * goes in reverse order, because ReleaseGlyphTexture forgets the device that ReleaseDrawingState
 * uses to delete the blocks. The device pointer is borrowed: no reference is taken.
 */
#include "ShellFont.h"

#include <cstring>

namespace {

// XYZRHW marks positions as already in screen space, so Direct3D neither transforms nor lights
// them. The members of ShellFontVertex must keep the order this format implies: position, rhw,
// colour, texture coordinates.
const DWORD ShellFontFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct ShellFontVertex {
    float x, y, z, rhw;
    DWORD color;
    float u, v;
};

const UINT ShellFontStride = sizeof(ShellFontVertex);
const int FirstGlyph = 32;
// The layout loop stops before this code, so the characters placed are 32 to 126.
const int LastGlyph = 127;

void PutVertex(ShellFontVertex* vertex, float x, float y, DWORD color, float u, float v)
{
    vertex->x = x;
    vertex->y = y;
    // Close to the far end of the depth range; it matters with FontDepthTest, where nearer
    // geometry can hide the text.
    vertex->z = 0.9f;
    vertex->rhw = 1.0f;
    vertex->color = color;
    vertex->u = u;
    vertex->v = v;
}

}  // namespace

// Only records the request; the font is created, used and deleted within CreateGlyphTexture.
CShellFont::CShellFont(const char* faceName, DWORD pointSize, DWORD styleFlags)
    : m_pointSize(pointSize),
      m_styleFlags(styleFlags),
      m_device(NULL),
      m_glyphTexture(NULL),
      m_quadBuffer(NULL),
      m_atlasWidth(0),
      m_atlasHeight(0),
      m_atlasScale(1.0f),
      m_restoreBlock(0),
      m_textBlock(0)
{
    // A longer name is cut to what fits rather than overrunning the member.
    m_faceName[0] = '\0';
    if (faceName) {
        std::strncpy(m_faceName, faceName, sizeof(m_faceName) - 1);
        m_faceName[sizeof(m_faceName) - 1] = '\0';
    }
    std::memset(m_glyphCoords, 0, sizeof(m_glyphCoords));
}

CShellFont::~CShellFont()
{
    ReleaseDrawingState();
    ReleaseGlyphTexture();
}

HRESULT CShellFont::CreateGlyphTexture(IDirect3DDevice8* device)
{
    if (!device)
        return E_FAIL;
    // A second build replaces the first atlas instead of leaking it.
    if (m_glyphTexture) {
        m_glyphTexture->Release();
        m_glyphTexture = NULL;
    }
    m_device = device;
    m_atlasScale = 1.0f;
    std::memset(m_glyphCoords, 0, sizeof(m_glyphCoords));

    // The atlas side grows with the point size: 20 points still use 256, 21 use 512 and 41 use
    // 1024.
    DWORD size = m_pointSize > 40 ? 1024 : m_pointSize > 20 ? 512 : 256;
    D3DCAPS8 caps;
    std::memset(&caps, 0, sizeof(caps));
    device->GetDeviceCaps(&caps);
    if (caps.MaxTextureWidth != 0 && caps.MaxTextureWidth < size) {
        // On a device with a smaller limit the font shrinks with the atlas: 1024 cut to 256 gives
        // a scale of 0.25, and DrawString divides glyph sizes by it to enlarge them again.
        m_atlasScale = (float)caps.MaxTextureWidth / (float)size;
        size = caps.MaxTextureWidth;
    }
    m_atlasWidth = size;
    m_atlasHeight = size;

    // A managed texture survives a device reset, unlike the default-pool vertex buffer made in
    // CreateDrawingState.
    HRESULT hr = device->CreateTexture(size, size, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &m_glyphTexture);
    if (FAILED(hr))
        return hr;

    HDC screen = GetDC(NULL);
    HDC dc = CreateCompatibleDC(screen);
    if (screen)
        ReleaseDC(NULL, screen);
    if (!dc)
        return E_FAIL;

    BITMAPINFO info;
    std::memset(&info, 0, sizeof(info));
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = (LONG)size;
    // A negative height makes the bitmap top-down, so its row y is row y of the texture. At 32
    // bits a pixel the rows have no padding, which CopyAtlasFromDib relies on.
    info.bmiHeader.biHeight = -(LONG)size;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = NULL;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    if (!bitmap || !bits) {
        if (bitmap)
            DeleteObject(bitmap);
        DeleteDC(dc);
        return E_FAIL;
    }
    SetMapMode(dc, MM_TEXT);

    // Converts points to pixels: 12 points at 96 dpi and scale 1 give 12 * 96 / 72 = 16. The minus
    // sign below asks for that character height instead of cell height.
    int pixelHeight = MulDiv((int)m_pointSize, (int)((float)GetDeviceCaps(dc, LOGPIXELSY) * m_atlasScale), 72);
    HFONT font = CreateFontA(-pixelHeight, 0, 0, 0, (m_styleFlags & FontBold) ? FW_BOLD : FW_NORMAL,
                             (m_styleFlags & FontItalic) ? TRUE : FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH,
                             m_faceName);
    if (!font) {
        DeleteObject(bitmap);
        DeleteDC(dc);
        return E_FAIL;
    }

    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkColor(dc, RGB(0, 0, 0));
    SetTextAlign(dc, TA_LEFT);

    LayOutGlyphs(dc);
    // GDI may batch its drawing; the flush makes sure the glyphs are in the bitmap before its
    // memory is read directly.
    GdiFlush();
    CopyAtlasFromDib((const DWORD*)bits);

    // The old objects go back first, since a bitmap or font should not be deleted while selected
    // into a device context.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    DeleteObject(font);
    return S_OK;
}

// Glyphs that would reach below the atlas are left unplaced: their entries stay zero,
// so they draw and measure as nothing instead of writing past the bitmap.
void CShellFont::LayOutGlyphs(HDC dc)
{
    const float width = (float)m_atlasWidth;
    const float height = (float)m_atlasHeight;
    int x = 0;
    int y = 0;
    for (int code = FirstGlyph; code < LastGlyph; ++code) {
        char text[2] = {(char)code, '\0'};
        SIZE extent = {0, 0};
        GetTextExtentPoint32A(dc, text, 1, &extent);
        // A free pixel separates neighbours, so that linear filtering does not blend in the next
        // glyph. In a 256-wide atlas at x = 250, a glyph 8 wide would need 259 and therefore
        // starts a new row.
        if (x + extent.cx + 1 > (int)m_atlasWidth) {
            x = 0;
            y += extent.cy + 1;
        }
        if (y + extent.cy > (int)m_atlasHeight || extent.cx + 1 > (int)m_atlasWidth)
            break;
        ExtTextOutA(dc, x, y, ETO_OPAQUE, NULL, text, 1, NULL);
        float* coords = m_glyphCoords[code - FirstGlyph];
        // Stored as fractions of the atlas: a glyph 16 wide at x = 64 in a 256 atlas runs from
        // 0.25 to 0.3125.
        coords[0] = (float)x / width;
        coords[1] = (float)y / height;
        coords[2] = (float)(x + extent.cx) / width;
        coords[3] = (float)(y + extent.cy) / height;
        x += extent.cx + 1;
    }
}

void CShellFont::CopyAtlasFromDib(const DWORD* pixels)
{
    D3DLOCKED_RECT locked;
    if (FAILED(m_glyphTexture->LockRect(0, &locked, NULL, 0)) || !locked.pBits)
        return;
    BYTE* row = (BYTE*)locked.pBits;
    for (DWORD y = 0; y < m_atlasHeight; ++y) {
        WORD* texel = (WORD*)row;
        const DWORD* source = pixels + (size_t)y * m_atlasWidth;
        for (DWORD x = 0; x < m_atlasWidth; ++x) {
            // With white text on black, the low byte is the glyph's coverage. Its top four bits
            // become the alpha of a white texel: 0x80 gives 0x8FFF, and anything below 0x10 gives
            // 0.
            WORD alpha = (WORD)((source[x] & 0xFF) >> 4);
            texel[x] = alpha > 0 ? (WORD)((alpha << 12) | 0x0FFF) : (WORD)0x0000;
        }
        // The driver chooses the pitch, which may exceed two bytes per texel times the width.
        row += locked.Pitch;
    }
    m_glyphTexture->UnlockRect(0);
}

HRESULT CShellFont::CreateDrawingState()
{
    if (!m_device)
        return E_FAIL;
    // Makes a repeated call harmless. The buffer and state blocks must be released before a device
    // reset and created again after it.
    ReleaseDrawingState();
    HRESULT hr = m_device->CreateVertexBuffer(QuadBufferVertices * ShellFontStride,
                                              D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT,
                                              &m_quadBuffer);
    if (FAILED(hr))
        return hr;

    // Both blocks record the same list of states. The first only fixes which states
    // CaptureStateBlock will save, and its values are overwritten by each capture; the second
    // keeps the text settings.
    for (int pass = 0; pass < 2; ++pass) {
        m_device->BeginStateBlock();
        RecordDrawingStates();
        m_device->EndStateBlock(pass == 0 ? &m_restoreBlock : &m_textBlock);
    }
    return S_OK;
}

// Runs between BeginStateBlock and EndStateBlock, so these calls are recorded and not applied. A
// state listed here is saved before drawing and put back afterwards; one left out is not.
void CShellFont::RecordDrawingStates()
{
    IDirect3DDevice8* d = m_device;
    d->SetTexture(0, m_glyphTexture);
    d->SetRenderState(D3DRS_ZENABLE, (m_styleFlags & FontDepthTest) ? TRUE : FALSE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    // Pixels with alpha below 8 of 255 are dropped, so the empty parts of a quad write neither
    // colour nor depth.
    d->SetRenderState(D3DRS_ALPHAREF, 0x08);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    d->SetRenderState(D3DRS_CLIPPING, TRUE);
    d->SetRenderState(D3DRS_EDGEANTIALIAS, FALSE);
    d->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    d->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
    d->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
    d->SetRenderState(D3DRS_FOGENABLE, FALSE);
    // The texels are white, so the product is the vertex colour, with the glyph's coverage scaling
    // its alpha.
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    d->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
    d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

HRESULT CShellFont::ReleaseDrawingState()
{
    if (m_quadBuffer) {
        m_quadBuffer->Release();
        m_quadBuffer = NULL;
    }
    if (m_device) {
        if (m_restoreBlock)
            m_device->DeleteStateBlock(m_restoreBlock);
        if (m_textBlock)
            m_device->DeleteStateBlock(m_textBlock);
    }
    m_restoreBlock = 0;
    m_textBlock = 0;
    return S_OK;
}

HRESULT CShellFont::ReleaseGlyphTexture()
{
    if (m_glyphTexture) {
        m_glyphTexture->Release();
        m_glyphTexture = NULL;
    }
    m_device = NULL;
    return S_OK;
}

// Unplaced glyphs have all-zero coordinates and fail the test for positive width and height. The
// range check comes first because the code is used as an index.
BOOL CShellFont::HasGlyph(int code) const
{
    if (code < FirstGlyph || code > LastGlyph)
        return FALSE;
    const float* coords = m_glyphCoords[code - FirstGlyph];
    return coords[2] > coords[0] && coords[3] > coords[1];
}

HRESULT CShellFont::DrawString(float x, float y, DWORD color, const char* text, DWORD flags)
{
    if (!m_device)
        return E_FAIL;
    // Without the drawing state there is nothing to draw into.
    if (!m_quadBuffer || !text)
        return text ? E_FAIL : S_OK;

    // The caller's states must be captured before the text block overwrites them.
    m_device->CaptureStateBlock(m_restoreBlock);
    m_device->ApplyStateBlock(m_textBlock);
    // Shaders and stream source are not in the recorded blocks, so they are set on each call and
    // stay set afterwards.
    m_device->SetVertexShader(ShellFontFvf);
    m_device->SetPixelShader(0);
    m_device->SetStreamSource(0, m_quadBuffer, ShellFontStride);
    // Both filters are recorded states, so the restore at the end undoes this change too.
    if (flags & DrawFiltered) {
        m_device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        m_device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    }

    const float startX = x;
    const float width = (float)m_atlasWidth;
    const float height = (float)m_atlasHeight;
    const float* space = m_glyphCoords[0];
    BYTE* locked = NULL;
    // Discard hands out fresh memory, so the processor need not wait for the graphics card to
    // finish with the previous batch.
    m_quadBuffer->Lock(0, 0, &locked, D3DLOCK_DISCARD);
    ShellFontVertex* vertex = (ShellFontVertex*)locked;
    UINT triangles = 0;

    for (const char* p = text; *p; ++p) {
        // Through signed char, bytes from 128 up turn negative and are skipped by the comparison
        // with FirstGlyph below.
        int c = (signed char)*p;
        if (c == '\n') {
            x = startX;
            y += (space[3] - space[1]) * height;
            continue;
        }
        if (c < FirstGlyph || !HasGlyph(c))
            continue;
        const float* g = m_glyphCoords[c - FirstGlyph];
        float w = (g[2] - g[0]) * width / m_atlasScale;
        float h = (g[3] - g[1]) * height / m_atlasScale;
        // A space only moves x forward; so does any other glyph if the lock returned no memory.
        if (c != ' ' && vertex) {
            // Two triangles make the quad. The half-pixel shift lines texels up with pixels,
            // because Direct3D 8 puts pixel centres at whole coordinates.
            PutVertex(vertex++, x - 0.5f, y + h - 0.5f, color, g[0], g[3]);
            PutVertex(vertex++, x - 0.5f, y - 0.5f, color, g[0], g[1]);
            PutVertex(vertex++, x + w - 0.5f, y + h - 0.5f, color, g[2], g[3]);
            PutVertex(vertex++, x + w - 0.5f, y - 0.5f, color, g[2], g[1]);
            PutVertex(vertex++, x + w - 0.5f, y + h - 0.5f, color, g[2], g[3]);
            PutVertex(vertex++, x - 0.5f, y - 0.5f, color, g[0], g[1]);
            triangles += 2;
            // Flushes as soon as six more vertices might not fit, so the writes above need no
            // check of their own. The buffer must be unlocked before it is drawn and locked again
            // for the next batch.
            if (triangles * 3 > QuadBufferVertices - 6) {
                m_quadBuffer->Unlock();
                m_device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, triangles);
                locked = NULL;
                m_quadBuffer->Lock(0, 0, &locked, D3DLOCK_DISCARD);
                vertex = (ShellFontVertex*)locked;
                triangles = 0;
            }
        }
        x += w;
    }

    m_quadBuffer->Unlock();
    // Draws the last, partly filled batch; text without visible glyphs draws nothing.
    if (triangles > 0)
        m_device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, triangles);
    m_device->ApplyStateBlock(m_restoreBlock);
    return S_OK;
}

// Walks the text by the same rules as DrawString for newlines and skipped codes, keeping the
// widest row and adding a line height per newline. An empty string is therefore one line high with
// zero width, and a trailing newline adds a line.
HRESULT CShellFont::MeasureText(const char* text, SIZE* size)
{
    if (!text || !size)
        return E_FAIL;
    const float width = (float)m_atlasWidth;
    const float lineHeight = (m_glyphCoords[0][3] - m_glyphCoords[0][1]) * (float)m_atlasHeight;
    float widest = 0.0f;
    float height = lineHeight;
    float row = 0.0f;
    for (const char* p = text; *p; ++p) {
        int c = (signed char)*p;
        if (c == '\n') {
            row = 0.0f;
            height += lineHeight;
            continue;
        }
        if (c < FirstGlyph || !HasGlyph(c))
            continue;
        const float* g = m_glyphCoords[c - FirstGlyph];
        row += (g[2] - g[0]) * width;
        if (row > widest)
            widest = row;
    }
    size->cx = (LONG)widest;
    size->cy = (LONG)height;
    return S_OK;
}
