// Fixed classic metrics; the screen size comes from the host's primary display.
#include "diagnostics.h"
#include "platform_services.h"
#include "window.h"

namespace {

// Answers system metric queries from a table of fixed classic sizes, with only the screen-derived
// entries computed at run time. Each of those calls ScreenSize again, which asks for display 0's
// mode and falls back to 1920 by 1080 when that query fails. Nothing is cached, so a changed
// display mode shows up in the next call. Window creation in window.cpp uses the screen entries to
// place and size windows with default coordinates.
SIZE ScreenSize()
{
    win32::DisplayMode mode{};
    if (win32::GetDesktopMode(0, &mode))
        return SIZE{LONG(mode.width), LONG(mode.height)};
    return SIZE{1920, 1080};
}

}  // namespace

int WINAPI GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CXMAXIMIZED:
        return ScreenSize().cx;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
    case SM_CYMAXIMIZED:
        return ScreenSize().cy;
    // The 19 taken off equals the SM_CYCAPTION value below, so change both together: a 1080-line
    // screen gives 1061.
    case SM_CYFULLSCREEN: return ScreenSize().cy - 19;
    case SM_CXMAXTRACK: return ScreenSize().cx + 12;
    case SM_CYMAXTRACK: return ScreenSize().cy + 12;
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN: return 0;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 16;
    case SM_CYCAPTION:
    case SM_CYMENU: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYSMCAPTION: return 15;
    case SM_CXSIZE:
    case SM_CYSIZE: return 18;
    case SM_CXSMSIZE:
    case SM_CYSMSIZE: return 12;
    case SM_CXMENUSIZE:
    case SM_CYMENUSIZE: return 18;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXMINTRACK: return 112;
    case SM_CYMINTRACK: return 27;
    case SM_CXMINIMIZED: return 160;
    case SM_CYMINIMIZED: return 24;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING: return 75;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK: return 13;
    case SM_MOUSEPRESENT:
    case SM_MOUSEWHEELPRESENT:
    case SM_CMONITORS: return 1;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_DEBUG:
    case SM_SWAPBUTTON:
    case SM_MENUDROPALIGNMENT: return 0;
    // The result is 0 here too, so the value alone does not tell an unknown index from a metric
    // that is really 0, such as SM_DEBUG.
    default: return win32::Fail(ERROR_INVALID_PARAMETER, 0);
    }
}
