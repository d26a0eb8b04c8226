// The user's keys among SDL's key events on X11. When the X focus moves, SDL releases every
// key it holds down and then presses again, in the window that gains the focus, the
// modifiers the X server reports held; without a window manager the focus moves between
// our own windows whenever a popup menu or a drop-down list shows. Those guesses are late
// by the time the program takes them (a key reported held may be up by then), so none of
// them is passed on: only an SDL key event that an X key event caused is the user's, and
// an X release that SDL swallows (it had released the key itself already) still counts.
#pragma once

#include <windows.h>

#include <array>
#include <functional>

namespace win32::host::sdl {

class UserKeys {
public:
    using Deliver = std::function<void(UINT vk, bool down)>;
    explicit UserKeys(Deliver deliver) : m_deliver(std::move(deliver)) {}

    // Fed in the order SDL queued them: each X event (SDL's system event, which comes
    // before the key event SDL makes of it) and each SDL key event.
    void XKey(unsigned keycode, bool press, unsigned long time);
    void XOther();
    void SdlKey(UINT vk, bool down);
    // The queue is empty for now: a release still waiting for its SDL event is passed on.
    void Flush();

private:
    struct XKeyEvent {
        bool valid = false;
        unsigned keycode = 0;
        bool press = false;
        unsigned long time = 0;
    };
    void ResolveRelease(const XKeyEvent* next);

    Deliver m_deliver;
    XKeyEvent m_last;                     // the X key event the next SDL key event belongs to
    std::array<UINT, 256> m_keyOfCode{};  // virtual key of each X key code, learned from presses
};

}  // namespace win32::host::sdl
