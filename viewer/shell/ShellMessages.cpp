/*
 * Turns window messages into changes of the viewer's pause, activity and device state.
 * HandleMessage sees each message first and passes menu commands to HandleCommand; a case that
 * breaks out still reaches DefWindowProcA, while one that returns ends the handling there. The
 * handlers coordinate through m_appActive, m_renderReady and m_windowedMode, which decide whether
 * the device may be touched. Resizing waits until a drag ends, when ResizeAfterSizeMove resets the
 * device to the new client size.
 */
#include "ShellApp.h"
#include "resource.h"

namespace {

// System commands that make no sense for a full-screen window.
BOOL IsBlockedInFullscreen(WPARAM command)
{
    return command == SC_MAXIMIZE || command == SC_SIZE || command == SC_MOVE || command == SC_KEYMENU ||
           command == SC_MONITORPOWER;
}

}  // namespace

LRESULT CShellApp::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        if (wParam == SIZE_MINIMIZED || wParam == SIZE_MAXHIDE) {
            if (m_fullscreenClip && !m_windowedMode)
                ClipCursor(NULL);
            m_appActive = FALSE;
        } else {
            m_appActive = TRUE;
        }
        // Only the activity flag changes here; the back buffer keeps its size.
        break;

    case WM_PAINT:
        // While paused in a window the last scene is redrawn; the loop draws otherwise.
        if (m_device && !m_renderReady && m_windowedMode) {
            RenderScene();
            m_device->Present(NULL, NULL, NULL, NULL);
        }
        // DefWindowProcA then validates the update region, so this case needs no BeginPaint and
        // WM_PAINT does not keep coming back.
        break;

    case WM_CLOSE: {
        // Teardown runs while the window still exists. Returning 0 keeps DefWindowProcA from
        // destroying the window a second time.
        TearDown();
        HMENU menu = GetMenu(window);
        if (menu)
            DestroyMenu(menu);
        DestroyWindow(window);
        PostQuitMessage(0);
        return 0;
    }

    case WM_SETCURSOR:
        if (m_appActive && m_renderReady && !m_windowedMode) {
            SetCursor(NULL);
            if (m_fullscreenCursor && m_device)
                m_device->ShowCursor(TRUE);
            // TRUE ends the processing, so the default handler cannot put the class cursor back.
            return TRUE;
        }
        break;

    case WM_GETMINMAXINFO:
        if (lParam) {
            MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMinTrackSize.x = 100;
            info->ptMinTrackSize.y = 100;
        }
        break;

    case WM_CONTEXTMENU:
        if (m_windowedMode) {
            HMENU menu = LoadMenuA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(IDR_POPUP));
            if (menu) {
                HMENU popup = GetSubMenu(menu, 0);
                if (popup)
                    TrackPopupMenuEx(popup, TPM_VERTICAL, LOWORD(lParam), HIWORD(lParam), window, NULL);
                // A loaded menu that belongs to no window must be freed by hand; this also frees
                // its popup.
                DestroyMenu(menu);
            }
        }
        break;

    case WM_COMMAND:
        return HandleCommand(window, message, wParam, lParam);

    case WM_SYSCOMMAND:
        if (!m_windowedMode && IsBlockedInFullscreen(wParam))
            return TRUE;
        break;

    case WM_NCHITTEST:
        // The whole window counts as client area, so no edge or caption can be grabbed in full
        // screen.
        if (!m_windowedMode)
            return HTCLIENT;
        break;

    case WM_MOUSEMOVE:
        if (m_appActive && m_renderReady && m_device) {
            POINT cursor;
            if (GetCursorPos(&cursor)) {
                // The device gets client coordinates in full screen but screen coordinates in a
                // window.
                if (!m_windowedMode)
                    ScreenToClient(m_mainWindow, &cursor);
                m_device->SetCursorPosition(cursor.x, cursor.y, 0);
            }
        }
        break;

    case WM_ENTERMENULOOP:
    case WM_ENTERSIZEMOVE:
        SetPaused(TRUE);
        break;

    case WM_EXITMENULOOP:
        SetPaused(FALSE);
        break;

    case WM_EXITSIZEMOVE:
        SetPaused(FALSE);
        if (m_appActive && m_windowedMode && FAILED(ResizeAfterSizeMove()))
            return 0;
        break;

    case WM_POWERBROADCAST:
        if (wParam == PBT_APMQUERYSUSPEND || wParam == PBT_APMRESUMESUSPEND)
            return TRUE;
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CShellApp::HandleCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case CmdChangeDevice:
        if (m_appActive && m_renderReady) {
            SetPaused(TRUE);
            // A failed change has reported itself and closes the program paused.
            if (SUCCEEDED(RunDeviceDialog()))
                SetPaused(FALSE);
        }
        return 0;

    case CmdSwitchScreenMode:
        if (m_appActive && m_renderReady) {
            SetPaused(TRUE);
            if (FAILED(SwitchWindowMode()))
                ReportError(ShellErrorResetFailed, ReportFatal);
            else
                SetPaused(FALSE);
        }
        return 0;

    case CmdGoStop:
        // The flag flips first, so the timer receives the new state: a running scene becomes FALSE
        // and gets ClockHalt.
        m_running = m_running ? FALSE : TRUE;
        FrameTimer(m_running ? ClockRun : ClockHalt);
        break;

    case CmdSingleStep:
        // The old m_running picks the timer action, so it must be read before it is cleared. The
        // first step from a running scene halts the clock; later ones advance it.
        FrameTimer(m_running ? ClockHalt : ClockStep);
        m_running = FALSE;
        m_stepPending = TRUE;
        break;

    case CmdExit:
        // SendMessageA returns only after WM_CLOSE has destroyed the window, so the handle must
        // not go on to DefWindowProcA.
        SendMessageA(window, WM_CLOSE, 0, 0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The back buffer follows the window only when a move or resize ends.
HRESULT CShellApp::ResizeAfterSizeMove()
{
    // The old size must be taken before GetClientRect overwrites it. A pure move, say 640 by 480
    // before and after, updates the stored rectangles but skips the costly reset.
    const LONG oldWidth = m_clientRect.right - m_clientRect.left;
    const LONG oldHeight = m_clientRect.bottom - m_clientRect.top;
    GetWindowRect(m_mainWindow, &m_windowRect);
    GetClientRect(m_mainWindow, &m_clientRect);
    const LONG width = m_clientRect.right - m_clientRect.left;
    const LONG height = m_clientRect.bottom - m_clientRect.top;
    if (width == oldWidth && height == oldHeight)
        return S_OK;

    // A failed reset leaves this FALSE, so the device and screen mode commands are ignored from
    // then on.
    m_renderReady = FALSE;
    m_presentation.BackBufferWidth = static_cast<UINT>(width);
    m_presentation.BackBufferHeight = static_cast<UINT>(height);
    if (FAILED(ResetDevice()))
        return ReportError(ShellErrorResetFailed, ReportFatal);
    m_renderReady = TRUE;
    return S_OK;
}
