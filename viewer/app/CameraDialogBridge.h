// The bridge to the dialog library's camera dialog: opened once beside the main window and
// read every frame for the follow camera.
#pragma once

#include <windows.h>
#include <d3dx8.h>

class CDlgCamera;

// Owned by the dialog library; null until OpenCameraDialog found one.
extern CDlgCamera* g_pCameraDialog;

// Opens the dialog and stands it against the right edge of the main window, top edges
// aligned, keeping its own size.
void OpenCameraDialog(HWND hMainWindow);
// The dialog's translation and rotation (degrees); both left untouched without a dialog.
void ReadCameraDialog(D3DXVECTOR3* pvTranslation, D3DXVECTOR3* pvRotation);
