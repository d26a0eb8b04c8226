#include "window_icon.h"

#include "gdi/icons.h"

namespace {

using win32::Window;

// An icon loaded from a resource shows that resource's small image at small size.
HICON SmallImageOf(HICON icon)
{
    const HICON small = gdi::SmallResourceIcon(icon);
    return small ? small : icon;
}

HICON DefaultApplicationIcon() { return LoadIconA(nullptr, IDI_APPLICATION); }

bool IsDialogFrame(const Window* window) { return (window->exStyle & WS_EX_DLGMODALFRAME) != 0; }

// Set on the window (larger first), else its class's.
HICON OwnIcon(const Window* window)
{
    if (window->bigIcon)
        return window->bigIcon;
    if (window->smallIcon)
        return window->smallIcon;
    if (window->cls && window->cls->icon)
        return window->cls->icon;
    return window->cls ? window->cls->smallIcon : nullptr;
}

}  // namespace

namespace win32 {

HICON CaptionIcon(const Window* window)
{
    if (!window || (window->style & WS_CAPTION) != WS_CAPTION || !(window->style & WS_SYSMENU))
        return nullptr;
    if (window->exStyle & WS_EX_TOOLWINDOW)
        return nullptr;  // the small caption has no room for one
    if (window->smallIcon)
        return window->smallIcon;
    if (window->bigIcon)
        return SmallImageOf(window->bigIcon);
    if (IsDialogFrame(window))
        return nullptr;
    if (window->cls && window->cls->smallIcon)
        return window->cls->smallIcon;
    if (window->cls && window->cls->icon)
        return SmallImageOf(window->cls->icon);
    return DefaultApplicationIcon();
}

HICON DesktopIcon(const Window* window)
{
    for (int depth = 0; window && depth < 16; ++depth) {  // the bound guards an owner loop
        if (HICON icon = OwnIcon(window))
            return icon;
        if (!IsDialogFrame(window))
            return DefaultApplicationIcon();
        // A dialog shows the program it belongs to.
        window = FindWindowRecord(window->owner);
    }
    return DefaultApplicationIcon();
}

}  // namespace win32
