#include "sdl_user_keys.h"

namespace win32::host::sdl {

void UserKeys::XKey(unsigned keycode, bool press, unsigned long time)
{
    const XKeyEvent next{true, keycode & 0xFF, press, time};
    ResolveRelease(&next);
    m_last = next;
}

void UserKeys::XOther()
{
    ResolveRelease(nullptr);
    m_last = XKeyEvent{};
}

void UserKeys::SdlKey(UINT vk, bool down)
{
    if (!m_last.valid || m_last.press != down)
        return;  // SDL's own, made for a focus change
    UINT& known = m_keyOfCode[m_last.keycode];
    if (!down && known && vk && known != vk)
        return;  // not this release's: it is passed on by the learned key
    m_last = XKeyEvent{};
    if (!vk)
        return;
    known = vk;
    m_deliver(vk, down);
}

void UserKeys::Flush() { ResolveRelease(nullptr); }

// An X release that got no SDL event: an auto-repeat release when the same key's press
// follows at the same time, else one SDL swallowed because it thought the key up.
void UserKeys::ResolveRelease(const XKeyEvent* next)
{
    const XKeyEvent release = m_last;
    if (!release.valid || release.press)
        return;
    m_last = XKeyEvent{};
    const bool autoRepeat = next && next->press && next->keycode == release.keycode && next->time == release.time;
    if (!autoRepeat && m_keyOfCode[release.keycode])
        m_deliver(m_keyOfCode[release.keycode], false);
}

}  // namespace win32::host::sdl
