// Message boxes as modal dialogs of the window layer, for hosts that show real windows:
// they look like the program's other dialogs, take the keyboard through the same focus
// rules as every window of ours, and answer Enter with the default button and Esc with
// the cancelling one (OK when OK is the only button), as on the home platform.
#include <windows.h>

#include <win32res.h>

#include <algorithm>
#include <string>

#include "../host/Host.h"
#include "dialog_units.h"

namespace win32::controls {
namespace {

struct ButtonSet {
    int ids[3];
    const char* names[3];
    int count;
    int escape;  // the answer to Esc and the close box; 0: they do nothing
};

ButtonSet ButtonsOf(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, IDCANCEL}, {"OK", "Cancel"}, 2, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, IDRETRY, IDIGNORE}, {"&Abort", "&Retry", "&Ignore"}, 3, 0};
    case MB_YESNOCANCEL: return {{IDYES, IDNO, IDCANCEL}, {"&Yes", "&No", "Cancel"}, 3, IDCANCEL};
    case MB_YESNO: return {{IDYES, IDNO}, {"&Yes", "&No"}, 2, 0};
    case MB_RETRYCANCEL: return {{IDRETRY, IDCANCEL}, {"&Retry", "Cancel"}, 2, IDCANCEL};
    default: return {{IDOK}, {"OK"}, 1, IDOK};
    }
}

constexpr const char* kFontName = "MS Shell Dlg";
constexpr int kFontPoints = 8;
// Dialog units: margins, button size and gap, the widest text line before it wraps.
constexpr int kMargin = 7, kButtonWidth = 50, kButtonHeight = 14, kButtonGap = 4, kMaxTextWidth = 280;

struct Box {
    ButtonSet set;
    int defaultId;
};

// The text's extent in dialog units: its longest line (wrapped at kMaxTextWidth) and lines.
SIZE MeasureText(const std::string& text, BaseUnits* units)
{
    HDC dc = GetDC(nullptr);
    HFONT font = CreateFontA(FontHeightForPoints(kFontPoints), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, kFontName);
    if (!font || !MeasureBaseUnits(font, units)) {
        const LONG system = GetDialogBaseUnits();
        *units = BaseUnits{LOWORD(system), HIWORD(system)};
    }
    HGDIOBJ old = dc && font ? SelectObject(dc, font) : nullptr;
    RECT area{0, 0, DialogXToPixels(kMaxTextWidth, *units), 0};
    const bool measured =
        dc && DrawTextA(dc, text.c_str(), int(text.size()), &area, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX) != 0;
    if (old)
        SelectObject(dc, old);
    if (font)
        DeleteObject(font);
    if (dc)
        ReleaseDC(nullptr, dc);
    if (!measured) {
        const int lines = 1 + int(std::count(text.begin(), text.end(), '\n'));
        return SIZE{kMaxTextWidth, lines * 8};
    }
    const int ux = std::max(1, units->cx), uy = std::max(1, units->cy);
    // Rounded up, so the static control never wraps a line that measured as fitting.
    return SIZE{std::min<LONG>(kMaxTextWidth, (area.right * 4 + ux - 1) / ux + 1), (area.bottom * 8 + uy - 1) / uy};
}

INT_PTR CALLBACK BoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
        const Box* box = reinterpret_cast<const Box*>(lParam);
        if (HWND button = GetDlgItem(dialog, box->defaultId))
            SetFocus(button);
        return FALSE;  // the focus is set
    }
    case WM_COMMAND: {
        if (HIWORD(wParam) != BN_CLICKED)
            return FALSE;
        const Box* box = reinterpret_cast<const Box*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
        if (!box)
            return FALSE;
        const int id = LOWORD(wParam);
        if (std::find(box->set.ids, box->set.ids + box->set.count, id) != box->set.ids + box->set.count)
            EndDialog(dialog, id);
        else if (id == IDCANCEL && box->set.escape)
            EndDialog(dialog, box->set.escape);
        return TRUE;
    }
    default: return FALSE;
    }
}

}  // namespace
}  // namespace win32::controls

namespace win32::host {

int WindowLayerMessageBox(HWND owner, const char* text, const char* caption, UINT type)
{
    using namespace win32::controls;
    Box box{ButtonsOf(type), 0};
    const int defaultIndex = std::min<int>(int((type & MB_DEFMASK) >> 8), box.set.count - 1);
    box.defaultId = box.set.ids[defaultIndex];
    const std::string message = text ? text : "";
    BaseUnits units{};
    const SIZE extent = MeasureText(message, &units);

    const int buttonsWidth = box.set.count * kButtonWidth + (box.set.count - 1) * kButtonGap;
    const int width = int(std::max<LONG>(extent.cx, buttonsWidth)) + 2 * kMargin;
    const int height = kMargin + int(extent.cy) + kMargin + kButtonHeight + kMargin;
    const int buttonsLeft = (width - buttonsWidth) / 2;
    const int buttonsTop = height - kMargin - kButtonHeight;
    auto button = [&](int i) {
        const DWORD style = WS_TABSTOP | (i == 0 ? WS_GROUP : 0) | (i == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        return win32res::DialogItem{"BUTTON", box.set.ids[i], box.set.names[i], style, 0,
                                    short(buttonsLeft + i * (kButtonWidth + kButtonGap)), short(buttonsTop),
                                    short(kButtonWidth), short(kButtonHeight)};
    };
    const win32res::DialogItem label{"STATIC", -1, message.c_str(), SS_LEFT | SS_NOPREFIX | WS_GROUP, 0,
                                     short(kMargin), short(kMargin), short(extent.cx), short(extent.cy)};
    const DWORD style = DS_MODALFRAME | DS_CENTER | DS_SETFONT | WS_POPUP | WS_CAPTION |
                        (box.set.escape ? WS_SYSMENU : 0);
    auto run = [&](std::initializer_list<win32res::DialogItem> items) {
        const win32res::DialogTemplate dialogTemplate{0, caption ? caption : "Error", style, WS_EX_DLGMODALFRAME,
                                                      kFontName, WORD(kFontPoints), 0, 0, short(width), short(height),
                                                      items};
        return DialogBoxIndirectParamA(GetModuleHandleA(nullptr), &dialogTemplate, owner, BoxProc,
                                       reinterpret_cast<LPARAM>(&box));
    };
    INT_PTR answer = -1;
    switch (box.set.count) {
    case 1: answer = run({label, button(0)}); break;
    case 2: answer = run({label, button(0), button(1)}); break;
    default: answer = run({label, button(0), button(1), button(2)}); break;
    }
    return answer > 0 ? int(answer) : 0;
}

}  // namespace win32::host
