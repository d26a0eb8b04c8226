/*
 * Compares each keyboard snapshot with the flags of the previous Poll and sends the differences to
 * one listener. A flag changes before its report, so a listener calling IsKeyDown sees the new
 * state of the reported key, but the old state of higher codes.
 */
#include "KeyboardState.h"

#include <cstring>

CKeyboardState::CKeyboardState() : m_nFocusIndex(0), m_pFocusListener(NULL)
{
    memset(m_RawState, 0, sizeof(m_RawState));
    memset(m_DownState, 0, sizeof(m_DownState));
}

CKeyboardState::~CKeyboardState()
{
    ClearListeners();
    std::vector<CKeyListener*>().swap(m_Listeners);
}

void CKeyboardState::AddListener(CKeyListener* pListener)
{
    if (!pListener)
        return;
    m_Listeners.push_back(pListener);
    if (!m_pFocusListener)
        m_pFocusListener = pListener;
}

void CKeyboardState::ClearListeners()
{
    // The focused listener goes on receiving keys, so it must outlive this call until the focus
    // moves.
    m_Listeners.clear();
}

BYTE CKeyboardState::IsKeyDown(int nKey) const
{
    if (nKey < 0 || nKey > 255)
        return 0;
    return m_DownState[nKey];
}

void CKeyboardState::Poll()
{
    // A failed snapshot reads as every key up.
    if (!GetKeyboardState(m_RawState))
        memset(m_RawState, 0, sizeof(m_RawState));
    for (int k = 0; k < 256; ++k) {
        // The high bit means down. The low bit is the toggle state: 0x01, Caps Lock on but
        // released, counts as up.
        bool bDown = (m_RawState[k] & 0x80) != 0;
        if (bDown && m_DownState[k] != 1) {
            m_DownState[k] = 1;
            ReportKey(k, true);
        } else if (!bDown && m_DownState[k] != 0) {
            m_DownState[k] = 0;
            ReportKey(k, false);
        }
    }
}

void CKeyboardState::ReportKey(int nKey, bool bDown)
{
    // The focus moves before the report, so the new listener receives this Tab press. After the
    // last listener it wraps to the first.
    if (bDown && nKey == VK_TAB && !m_Listeners.empty()) {
        // ClearListeners keeps the index, so it may lie past a shorter list.
        if (m_nFocusIndex >= 0 && (size_t)m_nFocusIndex < m_Listeners.size())
            m_Listeners[m_nFocusIndex]->m_bHasFocus = 0;
        ++m_nFocusIndex;
        if (m_nFocusIndex < 0 || (size_t)m_nFocusIndex >= m_Listeners.size())
            m_nFocusIndex = 0;
        m_pFocusListener = m_Listeners[m_nFocusIndex];
        m_pFocusListener->m_bHasFocus = 1;
    }
    if (m_pFocusListener)
        m_pFocusListener->OnKey(nKey, bDown);
}
