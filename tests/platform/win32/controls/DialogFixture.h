// A dialog procedure that records what the controls tell their dialog, and helpers to
// feed keyboard and mouse messages through the dialog manager as a message loop would.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include <windows.h>
#include <commctrl.h>
#include <win32res.h>

namespace controls_test {

struct Note {
    UINT message;  // WM_COMMAND, WM_HSCROLL or WM_VSCROLL
    WPARAM wParam;
    LPARAM lParam;
    WORD Code() const { return HIWORD(wParam); }
    WORD Low() const { return LOWORD(wParam); }
    HWND Control() const { return reinterpret_cast<HWND>(lParam); }
};

// What the recording dialog procedure saw; cleared by each fixture.
struct Recorder {
    std::vector<Note> notes;
    // Answers for the procedure: the WM_INITDIALOG result and an EndDialog on IDOK/IDCANCEL.
    BOOL initResult = TRUE;
    bool endOnCommand = true;
    // Filled on CBN_SELENDOK: the selection and its item data, read as the device dialog does.
    int selEndOkIndex = -2;
    LPARAM selEndOkData = -2;

    std::vector<Note> Of(UINT message) const
    {
        std::vector<Note> out;
        for (const Note& n : notes)
            if (n.message == message)
                out.push_back(n);
        return out;
    }
    std::vector<Note> Commands(int id, WORD code) const
    {
        std::vector<Note> out;
        for (const Note& n : Of(WM_COMMAND))
            if (n.Low() == id && n.Code() == code)
                out.push_back(n);
        return out;
    }
};

Recorder& Rec();
INT_PTR CALLBACK RecordingProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// Runs every queued message through IsDialogMessageA (or dispatches it when the dialog
// does not take it), as a modeless dialog's host loop does.
void Pump(HWND dialog);
// Posts a key press (down, and the character for printable keys, then up) to the focus.
void PressKey(HWND dialog, UINT vk);
void PressKeyWithShift(HWND dialog, UINT vk);
void TypeText(HWND dialog, const char* text);
// Sends a mouse press and release at a point in the client area of `hwnd`.
void Click(HWND hwnd, int x, int y);

// A plain top-level window to own dialogs.
HWND CreateOwnerWindow();

}  // namespace controls_test
