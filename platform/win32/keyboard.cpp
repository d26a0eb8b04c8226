// Keyboard state and character translation. The thread's state follows the keyboard
// messages taken from its queue; the asynchronous state follows the input as it arrives.
#include <windows.h>

#include <cstring>

#include "diagnostics.h"
#include "keyboard.h"
#include "message_queue.h"

namespace {

// Indexed by virtual key. Bit 0x80 is set while the key is down; bit 0x01 flips with each new
// press.
BYTE g_asyncState[256] = {};

// vk must lie in '0' to '9', which CharacterOf checks first: '2' gives index 2, '@'.
char ShiftedDigit(UINT vk) { return ")!@#$%^&*("[vk - '0']; }

struct OemKey {
    UINT vk;
    char plain;
    char shifted;
};
constexpr OemKey kOemKeys[] = {
    {VK_OEM_1, ';', ':'},      {VK_OEM_PLUS, '=', '+'}, {VK_OEM_COMMA, ',', '<'}, {VK_OEM_MINUS, '-', '_'},
    {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},    {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},
    {VK_OEM_5, '\\', '|'},     {VK_OEM_6, ']', '}'},    {VK_OEM_7, '\'', '"'},
};

}  // namespace

namespace win32 {

void SetAsyncKey(UINT vk, bool down)
{
    vk &= 0xFF;
    // The toggle bit flips only on the step from up to down, so repeated downs of a held key leave
    // it alone. From 0, down, down, up, down gives 0x81, 0x81, 0x01, 0x80.
    auto set = [](UINT key, bool isDown) {
        if (isDown && !(g_asyncState[key] & 0x80))
            g_asyncState[key] ^= 0x01;
        g_asyncState[key] = BYTE(isDown ? (g_asyncState[key] | 0x80) : (g_asyncState[key] & ~0x80));
    };
    set(vk, down);
    // A left or right key also updates the plain code, so a query for VK_SHIFT need not name a
    // side.
    if (vk == VK_LSHIFT || vk == VK_RSHIFT) set(VK_SHIFT, down);
    if (vk == VK_LCONTROL || vk == VK_RCONTROL) set(VK_CONTROL, down);
    if (vk == VK_LMENU || vk == VK_RMENU) set(VK_MENU, down);
}

bool AsyncKeyDown(UINT vk) { return g_asyncState[vk & 0xFF] & 0x80; }

// US layout; 0 for keys that make no character.
char CharacterOf(UINT vk, bool shift, bool capsLock, bool control)
{
    // Control wins over shift and caps lock: Ctrl+C gives 3. Without it shift and caps lock cancel
    // out, so both together give a lower-case letter.
    if (vk >= 'A' && vk <= 'Z') {
        if (control)
            return char(vk - 'A' + 1);
        return (shift != capsLock) ? char(vk) : char(vk - 'A' + 'a');
    }
    // Placed after the letters, since control with any other key makes no character.
    if (control)
        return 0;
    if (vk >= '0' && vk <= '9')
        return shift ? ShiftedDigit(vk) : char(vk);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        return char('0' + (vk - VK_NUMPAD0));
    switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_ESCAPE: return 0x1B;
    case VK_BACK: return 0x08;
    case VK_TAB: return '\t';
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    default: break;
    }
    for (const OemKey& key : kOemKeys)
        if (key.vk == vk)
            return shift ? key.shifted : key.plain;
    return 0;
}

}  // namespace win32

BOOL WINAPI GetKeyboardState(LPBYTE keyState)
{
    if (!keyState)
        return win32::Fail(ERROR_INVALID_PARAMETER, BOOL(FALSE));
    // The caller's buffer must hold 256 bytes, one for each virtual key.
    std::memcpy(keyState, win32::CurrentQueue().keyState, 256);
    return TRUE;
}

BOOL WINAPI SetKeyboardState(LPBYTE keyState)
{
    if (!keyState)
        return win32::Fail(ERROR_INVALID_PARAMETER, BOOL(FALSE));
    // Replaces the thread's table only; GetAsyncKeyState reads g_asyncState and does not see the
    // change.
    std::memcpy(win32::CurrentQueue().keyState, keyState, 256);
    return TRUE;
}

SHORT WINAPI GetKeyState(int virtualKey)
{
    const BYTE state = win32::CurrentQueue().keyState[virtualKey & 0xFF];
    // The down bit moves to the sign bit, so a held key reads as negative; the toggle stays in bit
    // 0.
    return SHORT(((state & 0x80) ? 0x8000 : 0) | (state & 0x01));
}

SHORT WINAPI GetAsyncKeyState(int virtualKey) { return win32::AsyncKeyDown(UINT(virtualKey)) ? SHORT(0x8000) : 0; }

UINT WINAPI MapVirtualKeyA(UINT code, UINT mapType)
{
    if (mapType != MAPVK_VK_TO_CHAR) {
        win32::ReportUnsupported("MapVirtualKeyA with this map type");
        return 0;
    }
    const char c = win32::CharacterOf(code, false, false, false);
    // CharacterOf without shift gives 'a' for the A key, so letters return their own code, which
    // is the upper-case letter.
    return (code >= 'A' && code <= 'Z') ? code : UINT(static_cast<unsigned char>(c));
}

BOOL WINAPI TranslateMessage(const MSG* msg)
{
    // Any key-down from here on returns TRUE, even when it makes no character.
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    const BYTE* state = win32::CurrentQueue().keyState;
    const bool shift = state[VK_SHIFT] & 0x80;
    // Control is ignored for WM_SYSKEYDOWN, so a letter there gives itself in WM_SYSCHAR and not a
    // control code.
    const bool control = (state[VK_CONTROL] & 0x80) && msg->message == WM_KEYDOWN;
    const bool caps = state[VK_CAPITAL] & 0x01;
    const char c = win32::CharacterOf(UINT(msg->wParam), shift, caps, control);
    if (c) {
        const UINT charMessage = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
        win32::CurrentQueue().PostFront(
            MSG{msg->hwnd, charMessage, WPARAM(static_cast<unsigned char>(c)), msg->lParam, msg->time, msg->pt});
    }
    return TRUE;
}
