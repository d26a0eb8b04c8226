// CDebugOverlay: the sink through which the dynamics library (and the viewer) draws 3D
// debug lines and crosses and keeps screen texts, drawn through the shell's font.
#pragma once

#include <windows.h>
#include <d3d8.h>
#include <d3dx8.h>

#include "Kalvor.h"
#include "TextString.h"

#include <vector>

class CShellFont;

// World transform of every debug line: the viewer points it at its scene matrix, so line
// end points are in simulation coordinates.
extern D3DXMATRIX* g_pLineWorldMatrix;

struct OverlayText {
    int x;
    int y;
    CTextString strText;
    DWORD dwColour;  // ARGB, alpha in the top byte
};

class CDebugOverlay : public IDebugSink {
public:
    CDebugOverlay();

    virtual void DrawLine(const float* pStart, const float* pEnd, uint32_t nColour);
    virtual void DrawCross(const float* pCentre, float fHalfLength, uint32_t nColour);
    // Stores the text at the cursor and moves the cursor down one line; nReserved is ignored.
    virtual void PrintLine(const char* pszText, uint32_t nColour, int nReserved);
    virtual void PrintAt(int x, int y, const char* pszText, uint32_t nColour);
    virtual ~CDebugOverlay();

    void DrawAllText();
    // At most one text per exact (x, y): a later one replaces it.
    void SetText(int x, int y, const char* pszText, DWORD dwColour);
    // E_FAIL, drawing nothing, without a font.
    HRESULT DrawTextAt(float x, float y, DWORD dwColour, const char* pszText, DWORD dwFlags);

    IDirect3DDevice8* m_pDevice;
    std::vector<OverlayText*> m_Texts;
    float m_fCursorX;
    float m_fCursorY;
    CShellFont* m_pFont;
    int m_nLineHeight;

private:
    CDebugOverlay(const CDebugOverlay&) = delete;
    CDebugOverlay& operator=(const CDebugOverlay&) = delete;
};
