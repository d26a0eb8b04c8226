// Memory DCs, window and screen DCs for the window layer, device capabilities, mapping
// mode, viewport origin and clipping.
#include <memory>

#include "fonts.h"
#include "objects.h"
#include "../platform_services.h"
#include "report.h"
#include "surface.h"

using namespace gdi;

namespace {

// Creates and destroys DCs, answers capability queries and keeps each DC's origin, clip and saved
// states. NewDC sets up every kind and takes a hold on the objects it selects. The window layer
// makes and destroys window and screen DCs through namespace win32, while programs use
// CreateCompatibleDC and DeleteDC for memory DCs. SaveDC and RestoreDC form a stack whose entries
// hold their objects too, so a saved object outlives its deselection.
std::unique_ptr<DC> NewDC(DC::Type type) {
    auto dc = std::make_unique<DC>(type);
    dc->brush = DefaultBrush();
    dc->pen = DefaultPen();
    dc->font = DefaultFont();
    if (type == DC::Type::Memory) dc->bitmap = DefaultBitmap();
    // Only memory DCs have a bitmap at this point, hence the null test.
    for (Object* o : {static_cast<Object*>(dc->brush), static_cast<Object*>(dc->pen),
                      static_cast<Object*>(dc->font), static_cast<Object*>(dc->bitmap)})
        if (o) Retain(o);
    return dc;
}

// Gives 0 when the desktop mode cannot be read, and the capability queries pass that on.
int DesktopValue(bool width) {
    win32::DisplayMode mode{};
    if (!win32::GetDesktopMode(0, &mode)) return 0;
    return static_cast<int>(width ? mode.width : mode.height);
}

}  // namespace

namespace win32 {

// A null window makes a screen DC.
HDC CreateWindowDC(HWND hwnd, bool clientArea) {
    auto dc = NewDC(hwnd ? DC::Type::Window : DC::Type::Screen);
    dc->hwnd = hwnd;
    dc->clientArea = clientArea;
    return static_cast<HDC>(Register(std::move(dc)));
}

// Refuses memory DCs, which DeleteDC destroys; that call in turn refuses these.
bool DestroyWindowDC(HDC hdc) {
    DC* dc = Find<DC>(hdc);
    if (!dc || dc->type == DC::Type::Memory) return false;
    Destroy(dc);
    return true;
}

// Screen and memory DCs give nullptr, just as an unknown handle does.
HWND WindowOfDC(HDC hdc) {
    DC* dc = Find<DC>(hdc);
    return dc && dc->type == DC::Type::Window ? dc->hwnd : nullptr;
}

// Takes the rectangle without adding the viewport origin, unlike IntersectClipRect. A clip of {0,
// 0, 100, 100} restricted to {50, 50, 200, 200} becomes {50, 50, 100, 100}.
bool RestrictWindowDC(HDC hdc, const RECT* rect) {
    DC* dc = Find<DC>(hdc);
    if (!dc || !rect || dc->type == DC::Type::Memory) return false;
    RECT r = Normalized(RECT{Target::Limit(rect->left), Target::Limit(rect->top), Target::Limit(rect->right),
                             Target::Limit(rect->bottom)});
    dc->clip = dc->clipped ? Intersect(dc->clip, r) : r;
    dc->clipped = true;
    return true;
}

}  // namespace win32

// The given DC is only checked for validity; null is accepted and leads to the same result.
HDC WINAPI CreateCompatibleDC(HDC hdc) {
    if (hdc && !Find<DC>(hdc)) return nullptr;
    return static_cast<HDC>(Register(NewDC(DC::Type::Memory)));
}

BOOL WINAPI DeleteDC(HDC hdc) {
    DC* dc = Find<DC>(hdc);
    // Window DCs go back through ReleaseDC/EndPaint.
    if (!dc || dc->type != DC::Type::Memory) return FALSE;
    Destroy(dc);
    return TRUE;
}

int WINAPI GetDeviceCaps(HDC hdc, int index) {
    if (!Find<DC>(hdc)) return 0;
    // Every DC here is compatible with the 32-bit, 96 DPI desktop.
    switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    case HORZRES:
    case DESKTOPHORZRES: return DesktopValue(true);
    case VERTRES:
    case DESKTOPVERTRES: return DesktopValue(false);
    // 254 / 960 is 25.4 / 96 in whole numbers: 1920 pixels give 508.
    case HORZSIZE: return DesktopValue(true) * 254 / 960;  // millimetres at 96 DPI
    case VERTSIZE: return DesktopValue(false) * 254 / 960;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMFONTS: return -1;
    case ASPECTX:
    case ASPECTY: return 36;
    // The diagonal of the 36 by 36 aspect, about 50.9.
    case ASPECTXY: return 51;
    case RASTERCAPS: return RC_BITBLT | RC_DI_BITMAP | RC_DIBTODEV;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case SIZEPALETTE: return 0;
    case VREFRESH: {
        win32::DisplayMode mode{};
        return win32::GetDesktopMode(0, &mode) ? static_cast<int>(mode.refreshRate) : 0;
    }
    default:
        ReportUnsupported("GetDeviceCaps: index outside the supported set");
        return 0;
    }
}

// Returns the previous mode, or 0 on failure.
int WINAPI SetMapMode(HDC hdc, int mode) {
    DC* dc = Find<DC>(hdc);
    if (!dc) return 0;
    if (mode != MM_TEXT) {
        ReportUnsupported("SetMapMode: only MM_TEXT");
        return 0;
    }
    int previous = dc->mapMode;
    dc->mapMode = mode;
    return previous;
}

int WINAPI GetMapMode(HDC hdc) {
    DC* dc = Find<DC>(hdc);
    return dc ? dc->mapMode : 0;
}

BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT previous) {
    DC* dc = Find<DC>(hdc);
    if (!dc) return FALSE;
    // Copied out before the new origin overwrites it.
    if (previous) *previous = dc->viewportOrg;
    dc->viewportOrg = POINT{Target::Limit(x), Target::Limit(y)};
    return TRUE;
}

BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT origin) {
    DC* dc = Find<DC>(hdc);
    if (!dc || !origin) return FALSE;
    *origin = dc->viewportOrg;
    return TRUE;
}

BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT previous) {
    DC* dc = Find<DC>(hdc);
    if (!dc) return FALSE;
    if (previous) *previous = dc->viewportOrg;
    // Step and sum both pass through Limit, so repeated offsets keep the origin within the bounds
    // SetViewportOrgEx applies.
    dc->viewportOrg.x = Target::Limit(dc->viewportOrg.x + Target::Limit(dx));
    dc->viewportOrg.y = Target::Limit(dc->viewportOrg.y + Target::Limit(dy));
    return TRUE;
}

// Reports the resolved clip in logical coordinates by taking the origin off: a clip starting at 30
// with origin 10 is reported as 20.
int WINAPI GetClipBox(HDC hdc, LPRECT rect) {
    DC* dc = Find<DC>(hdc);
    Target t;
    if (!dc || !rect || !Resolve(*dc, &t)) return ERROR;
    if (IsEmpty(t.clip)) {
        *rect = RECT{0, 0, 0, 0};
        return NULLREGION;
    }
    *rect = RECT{t.clip.left - t.origin.x, t.clip.top - t.origin.y, t.clip.right - t.origin.x,
                 t.clip.bottom - t.origin.y};
    return SIMPLEREGION;
}

int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    DC* dc = Find<DC>(hdc);
    if (!dc) return ERROR;
    // Turns logical into device coordinates: 5 with origin 10 becomes 15. The clip is stored that
    // way, so moving the viewport later does not move it.
    auto at = [](int v, LONG origin) { return Target::Limit(v) + origin; };
    RECT r = Normalized(RECT{at(left, dc->viewportOrg.x), at(top, dc->viewportOrg.y), at(right, dc->viewportOrg.x),
                             at(bottom, dc->viewportOrg.y)});
    // While `clipped` is false the stored clip means nothing, so the first rectangle replaces it.
    dc->clip = dc->clipped ? Intersect(dc->clip, r) : r;
    dc->clipped = true;
    // The return value describes the resulting clip, not the rectangle passed in.
    Target t;
    if (!Resolve(*dc, &t)) return ERROR;
    return IsEmpty(t.clip) ? NULLREGION : SIMPLEREGION;
}

namespace {

// Takes a function pointer so that SaveDC can pass Retain and RestoreDC can pass Release.
void ForEachObject(const SavedDC& s, void (*action)(Object*)) {
    for (Object* o : {static_cast<Object*>(s.bitmap), static_cast<Object*>(s.brush), static_cast<Object*>(s.pen),
                      static_cast<Object*>(s.font)})
        if (o) action(o);
}

// Retains the new object before letting go of the old one, and changes the slot first so it never
// names an object already released.
template <class T>
void Reselect(T*& slot, T* saved) {
    if (slot == saved) return;
    if (saved) Retain(saved);
    T* previous = slot;
    slot = saved;
    if (previous) Release(previous);
}

}  // namespace

// Returns the new depth, counted from 1, as the level for RestoreDC; 0 means failure.
int WINAPI SaveDC(HDC hdc) {
    DC* dc = Find<DC>(hdc);
    if (!dc || dc->saved.size() >= 1024) return 0;
    SavedDC s{dc->bitmap, dc->brush, dc->pen, dc->font, dc->textColor, dc->bkColor, dc->dcBrushColor,
              dc->dcPenColor, dc->bkMode, dc->textAlign, dc->mapMode, dc->position, dc->viewportOrg,
              dc->clipped, dc->clip};
    // The save needs holds of its own, because the DC's hold goes when something else is selected.
    ForEachObject(s, Retain);
    dc->saved.push_back(s);
    return static_cast<int>(dc->saved.size());
}

// Returns to the state of one save and removes it together with all later ones.
BOOL WINAPI RestoreDC(HDC hdc, int level) {
    DC* dc = Find<DC>(hdc);
    if (!dc) return FALSE;
    int depth = static_cast<int>(dc->saved.size());
    // With three saves, -1 means level 3 and -2 means level 2; positive levels are used as given.
    int target = level < 0 ? depth + level + 1 : level;  // -1: the last save
    if (target < 1 || target > depth) return FALSE;
    // Later saves are dropped without being applied, but their holds must still be given back.
    while (static_cast<int>(dc->saved.size()) > target) {
        ForEachObject(dc->saved.back(), Release);
        dc->saved.pop_back();
    }
    // Copied because pop_back destroys the entry.
    SavedDC s = dc->saved.back();
    dc->saved.pop_back();
    Reselect(dc->bitmap, s.bitmap);
    Reselect(dc->brush, s.brush);
    Reselect(dc->pen, s.pen);
    Reselect(dc->font, s.font);
    // Comes after the Reselect calls, which take the DC's own holds; releasing earlier could free
    // an object about to be selected.
    ForEachObject(s, Release);  // the save's own hold
    dc->textColor = s.textColor;
    dc->bkColor = s.bkColor;
    dc->dcBrushColor = s.dcBrushColor;
    dc->dcPenColor = s.dcPenColor;
    dc->bkMode = s.bkMode;
    dc->textAlign = s.textAlign;
    dc->mapMode = s.mapMode;
    dc->position = s.position;
    dc->viewportOrg = s.viewportOrg;
    // The flag and the rectangle belong together: restoring an unclipped state lifts limits set
    // since the save.
    dc->clipped = s.clipped;
    dc->clip = s.clip;
    return TRUE;
}

// BitBlt and SetPixel write their pixels at once, so they leave nothing waiting here.
BOOL WINAPI GdiFlush() { return TRUE; }
