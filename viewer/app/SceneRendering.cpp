// One drawn frame: clear, the library's debug drawing, the objects far to near, the three
// status lines and every overlay text.
#include "PhysicsViewerApp.h"

namespace {

// D3DCOLOR packs alpha, red, green and blue from the top byte down, so this is red 0, green 64,
// blue 128: a dark blue.
const D3DCOLOR kBackground = 0x00004080;
const DWORD kStatusColour = 0xFFFFFF00;

}  // namespace

void CPhysicsViewerApp::DrawLibraryDebug()
{
    // The count is asked again after each world: drawing may add one.
    for (int i = 0; i < g_pUniverse->GetWorldCount(); ++i) {
        IWorld* pWorld = g_pUniverse->GetWorld(i);
        if (!pWorld)
            continue;
        pWorld->DrawDebug();
        // Read after the world has drawn itself and held for the loop; an empty slot is skipped.
        const int nEntities = pWorld->GetEntityCount();
        for (int j = 0; j < nEntities; ++j) {
            IEntity* pEntity = pWorld->GetEntity(j);
            if (!pEntity)
                continue;
            IDebugChannel* pWorldChannel = pWorld->GetDebugChannel();
            IDebugChannel* pEntityChannel = pEntity->GetDebugChannel();
            // An entity draws nothing without a sink, so it borrows its world's sink just before
            // drawing. Doing this every frame lets a changed or removed world sink reach the
            // entities too.
            pEntityChannel->SetSink(pWorldChannel->GetSink());
            pEntity->DrawDebug();
        }
    }
}

HRESULT CPhysicsViewerApp::RenderScene()
{
    if (m_device) {
        m_device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
        // EndScene may only follow a BeginScene that succeeded, so all drawing stays inside this
        // test.
        if (SUCCEEDED(m_device->BeginScene())) {
            if (g_pUniverse)
                DrawLibraryDebug();
            m_objects.Render(m_device);
            m_overlay.PrintLine(m_frameText, kStatusColour, 0);
            m_overlay.PrintLine(m_deviceText, kStatusColour, 0);
            if (g_pUniverse) {
                // The statistics interface sits at its own address inside the universe object, so
                // it is reached through this helper and not by a plain cast.
                IUniverseStats* pStats = KalvorUniverseStats(g_pUniverse);
                const int nGeometries = pStats->GetGeometryCount();
                const int nBodies = pStats->GetBodyCount();
                CTextString strPhysics;
                FormatText(strPhysics, "Physics System: %d Bodies %d Geometries", nBodies, nGeometries);
                m_overlay.PrintLine(strPhysics.GetText(), kStatusColour, 0);
            }
            m_overlay.DrawAllText();
            m_device->EndScene();
        }
    }
    // Outside the device test, so the next frame's lines start from the same corner even when
    // nothing could be drawn.
    m_overlay.m_fCursorX = 10.0f;
    m_overlay.m_fCursorY = 10.0f;
    return S_OK;
}
