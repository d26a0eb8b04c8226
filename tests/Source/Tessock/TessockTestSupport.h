// Shared pieces of the dialog library's tests: an owner window, a message spy, pumping,
// and trackbars driven with the mouse as a user drags them.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

namespace tessock_test {

constexpr LRESULT kMaxPos = 8388607;

// A visible top-level window to own the dialogs; destroyed with DestroyWindow.
HWND CreateOwnerWindow(int x = 100, int y = 100);

// Runs the queued messages (paints, posted commands).
void Pump();

// Every message sent to a window after Watch, until Unwatch or the window's end.
struct SpiedMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
class MessageSpy {
public:
    explicit MessageSpy(HWND hwnd);
    ~MessageSpy();
    MessageSpy(const MessageSpy&) = delete;
    MessageSpy& operator=(const MessageSpy&) = delete;

    std::vector<SpiedMessage> Of(UINT message) const;
    const std::vector<SpiedMessage>& All() const;
    void Clear();

private:
    HWND m_hwnd;
};

std::string WindowText(HWND hwnd);
std::string ItemText(HWND dialog, int id);
LRESULT TrackbarPos(HWND trackbar);
RECT ThumbRect(HWND trackbar);

// Presses the thumb, drags it past the given end of the channel and lets go there.
enum class DragTo { Top, Bottom, Left, Right };
void DragThumb(HWND trackbar, DragTo where);

// Types `text` into an edit field, replacing what it held, as keystrokes.
void TypeInto(HWND edit, const char* text);

// Presses and releases a button with the mouse.
void ClickButton(HWND button);

}  // namespace tessock_test
