/*
 * Turns an HRESULT into readable text and shows it in a message box. ShellErrorMessage maps the
 * code to a constant string; ReportError joins that string and a note chosen by the report kind in
 * one local buffer, shows the box and hands the code back. A fatal report also asks the main
 * window to close.
 */
#include <cstdio>
#include <cstring>

#include "ShellApp.h"

// The strings are literals, so callers may keep the pointer and must not free it. Codes without a
// case, E_FAIL for example, get the generic sentence.
const char* ShellErrorMessage(HRESULT code)
{
    switch (code) {
    case ShellErrorDirect3DCreate:
        return "Could not initialize Direct3D. You may\nwant to check that the latest version of\n"
               "DirectX is correctly installed on your\nsystem.  Also make sure that this program\n"
               "was compiled with header files that match\nthe installed DirectX DLLs.";
    case ShellErrorNoDevice:
        return "Could not find any compatible Direct3D\ndevices.";
    case ShellErrorNoWindowedDevice:
        return "This sample cannot run in a desktop\nwindow with the current display settings.\n"
               "Please change your desktop settings to a\n16- or 32-bit display mode and re-run this\nsample.";
    case ShellErrorNoHardware:
        return "No hardware-accelerated Direct3D devices\nwere found.";
    case ShellErrorHardwareUnfit:
        return "This sample requires functionality that is\nnot available on your Direct3D hardware\naccelerator.";
    case ShellErrorHardwareNoWindow:
        return "Your Direct3D hardware accelerator cannot\nrender into a window.\n"
               "Press F2 while the app is running to see a\nlist of available devices and modes.";
    case ShellErrorHardwareNoDesktop:
        return "Your Direct3D hardware accelerator cannot\nrender into a window with the current\n"
               "desktop display settings.\n"
               "Press F2 while the app is running to see a\nlist of available devices and modes.";
    case ShellErrorHardwareDesktopUnfit:
        return "This sample requires functionality that is\nnot available on your Direct3D hardware\n"
               "accelerator with the current desktop display\nsettings.\n"
               "Press F2 while the app is running to see a\nlist of available devices and modes.";
    case ShellErrorUnreleased:
        return "A D3D object has a non-zero reference\ncount (meaning things were not properly\ncleaned up).";
    case ShellErrorMediaMissing:
        return "Could not load required media.";
    case ShellErrorResetFailed:
        return "Could not reset the Direct3D device.";
    case ShellErrorReferenceStub:
        return "Warning: Nothing will be rendered.\nThe reference rendering device was selected, but your\n"
               "computer only has a reduced-functionality reference device\ninstalled.  Install the DirectX "
               "SDK to get the full\nreference device.\n";
    // System and Direct3D codes are matched beside the shell's own, so callers can pass on a
    // failing result untranslated.
    case E_OUTOFMEMORY:
        return "Not enough memory.";
    case D3DERR_OUTOFVIDEOMEMORY:
        return "Not enough video memory.";
    default:
        return "Generic application error. Enable\ndebug output for detailed information.";
    }
}

// Returns the code unchanged, so a caller can report and propagate a failure in one return
// statement. The box blocks this call but runs its own message loop, so the window procedure can
// be entered meanwhile.
HRESULT CShellApp::ReportError(HRESULT code, ShellReportKind kind)
{
    char text[512];
    // Bounded: the longest message and note together stay well inside the buffer, but a
    // truncated box is better than a write past it.
    std::snprintf(text, sizeof(text), "%s", ShellErrorMessage(code));
    // The note starts on the message's terminator: the 30 characters of the missing-media text put
    // it at text + 30 with 482 bytes left.
    const size_t used = std::strlen(text);
    switch (kind) {
    case ReportFatal:
        std::snprintf(text + used, sizeof(text) - used, "\n\nThis sample will now exit.");
        MessageBoxA(NULL, text, m_caption, MB_ICONERROR);
        // Sent, not posted: the close is handled before this function returns, so callers must not
        // count on the window or device afterwards. Before a window exists, only the box appears.
        if (m_mainWindow)
            SendMessageA(m_mainWindow, WM_CLOSE, 0, 0);
        break;
    // This only announces the change; no device is selected here.
    case ReportFallback:
        std::snprintf(text + used, sizeof(text) - used,
                      "\n\nSwitching to the reference rasterizer,\na software device that implements the entire\n"
                      "Direct3D feature set, but runs very slowly.");
        MessageBoxA(NULL, text, m_caption, MB_ICONWARNING);
        break;
    default:
        MessageBoxA(NULL, text, m_caption, MB_ICONWARNING);
        break;
    }
    return code;
}
