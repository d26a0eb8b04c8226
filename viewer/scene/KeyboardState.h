// CKeyboardState: one keyboard snapshot per frame, a down flag per virtual-key code, and
// every key change reported to the listener holding the focus; Tab moves the focus.
#pragma once

#include <windows.h>

#include <vector>

class CKeyListener {
public:
    CKeyListener() : m_bHasFocus(0) {}
    virtual ~CKeyListener() {}
    virtual void OnKey(int nKey, bool bDown) = 0;

    BYTE m_bHasFocus;
};

class CKeyboardState {
public:
    CKeyboardState();
    virtual ~CKeyboardState();

    // Not owned; NULL is ignored. The first listener gets the focus (its m_bHasFocus stays 0
    // until a Tab).
    void AddListener(CKeyListener* pListener);
    // Snapshot of the calling thread's keyboard; reports changes in increasing key order.
    void Poll();
    // 0 or 1 as of the last Poll; 0 for codes outside 0..255.
    BYTE IsKeyDown(int nKey) const;
    // Keeps the focus index and the focused listener.
    void ClearListeners();

    std::vector<CKeyListener*> m_Listeners;
    BYTE m_RawState[256];
    BYTE m_DownState[256];
    int m_nFocusIndex;
    CKeyListener* m_pFocusListener;

private:
    void ReportKey(int nKey, bool bDown);
};
