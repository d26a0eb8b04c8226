/*
 * Draws the parts of a window outside its client area and maps screen points back to them.
 * PaintNonClient takes one whole-window DC through frame, caption and menu bar in turn, and
 * HitTest walks the same geometry to choose a hit code. Painting and hit testing have to agree, so
 * both sides take the button boxes from CaptionButton and the menu cells from MenuBarLayout.
 * Coordinates are relative to the window's outer top-left corner, so screen points first have the
 * window origin subtracted.
 */
#include "non_client.h"

#include <algorithm>

#include "menu.h"
#include "window_icon.h"

namespace {

using win32::Window;

constexpr int kButtonWidth = 16;
constexpr int kButtonHeight = 14;
constexpr int kMenuItemPadding = 8;
constexpr int kCaptionIconSize = 16;
constexpr int kCaptionIconLeft = 2;
constexpr int kCaptionIconGap = 3;  // between the icon and the title

// The right and bottom edges lie outside, so a point where two neighbouring boxes or menu cells
// meet belongs to just one of them.
bool Contains(const RECT& rect, POINT point)
{
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

// Close, maximise and minimise boxes, right to left, in window coordinates.
RECT CaptionButton(const Window* window, int slot)
{
    // With caption.right at 200, slot 0 spans 182 to 198, slot 1 spans 164 to 180 and slot 2 spans
    // 148 to 164. PaintCaption and HitTest both depend on this numbering: 0 close, 1 maximise, 2
    // minimise.
    const RECT caption = win32::CaptionRect(window);
    const int top = caption.top + (caption.bottom - caption.top - kButtonHeight) / 2;
    int right = caption.right - 2 - slot * kButtonWidth;
    if (slot > 0)
        right -= 2;  // a gap between the close box and the others
    return RECT{right - kButtonWidth, top, right, top + kButtonHeight};
}

void DrawGlyphLine(HDC hdc, int x0, int y0, int x1, int y1)
{
    // LineTo leaves out its end point, so the pixel at (x1, y1) is not drawn; the glyph
    // coordinates below allow for that.
    MoveToEx(hdc, x0, y0, nullptr);
    LineTo(hdc, x1, y1);
}

// A box the style does not ask for is still drawn beside the other, greyed, as it does
// nothing when clicked.
void PaintButton(HDC hdc, RECT box, int kind, bool enabled = true)
{
    DrawEdge(hdc, &box, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    // Only the greyed pen is created here and has to be deleted. The stock pen and both brushes
    // belong to the system.
    const HPEN greyPen = enabled ? nullptr : CreatePen(PS_SOLID, 1, GetSysColor(COLOR_GRAYTEXT));
    const HBRUSH glyphBrush =
        enabled ? static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)) : GetSysColorBrush(COLOR_GRAYTEXT);
    HGDIOBJ old = SelectObject(hdc, greyPen ? static_cast<HGDIOBJ>(greyPen) : GetStockObject(BLACK_PEN));
    const int cx = (box.left + box.right) / 2;
    const int cy = (box.top + box.bottom) / 2;
    switch (kind) {
    case 0:  // close: a cross
        // Two passes one pixel apart make the strokes two pixels thick. With cx at 190, the first
        // pass covers columns 186 to 192 in both directions and the second 187 to 193.
        for (int d = 0; d < 2; ++d) {
            DrawGlyphLine(hdc, cx - 4 + d, cy - 3, cx + 3 + d, cy + 4);
            DrawGlyphLine(hdc, cx + 2 + d, cy - 3, cx - 5 + d, cy + 4);
        }
        break;
    case 1:  // maximise: a window outline
        {
            RECT frame{cx - 5, cy - 4, cx + 4, cy + 4};
            FrameRect(hdc, &frame, glyphBrush);
            // A second row under the top edge makes the outline look like a window with a title
            // bar.
            RECT bar{frame.left, frame.top, frame.right, frame.top + 2};
            FillRect(hdc, &bar, glyphBrush);
        }
        break;
    default:  // minimise: a bar at the bottom
        {
            RECT bar{cx - 4, cy + 2, cx + 2, cy + 4};
            FillRect(hdc, &bar, glyphBrush);
        }
        break;
    }
    // The pen must be out of the DC before it is deleted, as GDI does not delete a selected
    // object.
    SelectObject(hdc, old);
    if (greyPen)
        DeleteObject(greyPen);
}

void PaintCaption(Window* window, HDC hdc)
{
    const RECT caption = win32::CaptionRect(window);
    if (IsRectEmpty(&caption))
        return;
    const bool active = win32::ActiveWindowHandle() == window->handle;
    // FillRect accepts a system colour index plus one in place of a brush; the one keeps index 0
    // from looking like a null handle.
    FillRect(hdc, &caption, reinterpret_cast<HBRUSH>(intptr_t(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION) + 1));
    // One row just below the caption is filled with the button face colour, which sets it off from
    // what follows.
    RECT line{caption.left, caption.bottom, caption.right, caption.bottom + 1};
    FillRect(hdc, &line, reinterpret_cast<HBRUSH>(intptr_t(COLOR_BTNFACE) + 1));
    // Tracks the left edge of the leftmost button drawn, where the title has to stop. With
    // caption.right at 200 it ends at 200 without a system menu, 182 with the close box alone and
    // 148 with three boxes.
    int buttonsLeft = caption.right;
    if (window->style & WS_SYSMENU) {
        const RECT close = CaptionButton(window, 0);
        PaintButton(hdc, close, 0);
        buttonsLeft = close.left;
        // Either style bit brings out both boxes; the one whose bit is missing is drawn greyed.
        if (window->style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) {
            const RECT maximize = CaptionButton(window, 1);
            const RECT minimize = CaptionButton(window, 2);
            PaintButton(hdc, maximize, 1, (window->style & WS_MAXIMIZEBOX) != 0);
            PaintButton(hdc, minimize, 2, (window->style & WS_MINIMIZEBOX) != 0);
            buttonsLeft = minimize.left;
        }
    }
    RECT text{caption.left + 4, caption.top, buttonsLeft - 2, caption.bottom};
    if (HICON icon = win32::CaptionIcon(window)) {
        const int x = caption.left + kCaptionIconLeft;
        const int y = caption.top + (caption.bottom - caption.top - kCaptionIconSize) / 2;
        DrawIconEx(hdc, x, y, icon, kCaptionIconSize, kCaptionIconSize, 0, nullptr, DI_NORMAL);
        // With an icon the title starts 21 pixels into the caption (2 + 16 + 3) instead of 4.
        text.left = x + kCaptionIconSize + kCaptionIconGap;
    }
    HGDIOBJ oldFont = SelectObject(hdc, win32::CaptionFont());
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    // DT_NOPREFIX shows an '&' in the title as it is; the menu bar leaves this flag out so that
    // '&' underlines the next letter.
    DrawTextA(hdc, window->text.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
    SelectObject(hdc, oldFont);
}

void PaintFrame(Window* window, HDC hdc)
{
    RECT outer{0, 0, window->rect.right - window->rect.left, window->rect.bottom - window->rect.top};
    const RECT insets = win32::NonClientInsets(window->style, window->exStyle, false);
    // With a client edge the left inset also counts the 2 pixel sunken edge, which is drawn
    // separately below, so it is taken off to get the bare frame width.
    const int frame = (window->exStyle & WS_EX_CLIENTEDGE) ? insets.left - 2 : insets.left;
    if (frame >= 2) {
        // Fill the frame band, then the raised 3D edge around it.
        const HBRUSH face = reinterpret_cast<HBRUSH>(intptr_t(COLOR_BTNFACE) + 1);
        RECT band[4] = {{0, 0, outer.right, frame}, {0, outer.bottom - frame, outer.right, outer.bottom},
                        {0, 0, frame, outer.bottom}, {outer.right - frame, 0, outer.right, outer.bottom}};
        for (const RECT& part : band)
            FillRect(hdc, &part, face);
        // The edge goes over the filled bands, so it must come after them. Without BF_MIDDLE it
        // leaves the caption, menu and client area alone.
        DrawEdge(hdc, &outer, EDGE_RAISED, BF_RECT);
    } else if (frame == 1) {
        FrameRect(hdc, &outer, reinterpret_cast<HBRUSH>(intptr_t(COLOR_WINDOWFRAME) + 1));
    }
    if (window->exStyle & WS_EX_CLIENTEDGE) {
        // The client rectangle is in window coordinates, so growing it by 2 on each side gives the
        // ring where the sunken edge belongs.
        RECT edge = window->client;
        InflateRect(&edge, 2, 2);
        DrawEdge(hdc, &edge, EDGE_SUNKEN, BF_RECT);
    }
}

}  // namespace

namespace win32 {

HFONT CaptionFont()
{
    // Created on first use and then shared by every caller, so callers must not delete it. The
    // negative height asks for 11 pixel characters rather than an 11 pixel cell.
    static HFONT s_font = CreateFontA(-11, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0, "MS Sans Serif");
    return s_font;
}

HFONT MenuFont()
{
    static HFONT s_font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0, "MS Sans Serif");
    return s_font;
}

// Returns one rectangle per menu item, separators included, so that an index into the result is
// also an index into menu->items. PaintMenuBar and MenuBarItemAt rely on that. The result is empty
// without a menu or a bar.
std::vector<RECT> MenuBarLayout(Window* window)
{
    std::vector<RECT> items;
    Menu* menu = FindMenuRecord(window->menu);
    const RECT bar = MenuBarRect(window);
    if (!menu || IsRectEmpty(&bar))
        return items;
    HDC hdc = GetDC(nullptr);
    HGDIOBJ old = hdc ? SelectObject(hdc, MenuFont()) : nullptr;
    int x = bar.left;
    for (const MenuItem& item : menu->items) {
        std::string label = MenuLabel(item.text);
        // The '&' marks are not drawn as characters, so they must not add to the width.
        label.erase(std::remove(label.begin(), label.end(), '&'), label.end());
        // Estimate used when there is no DC to measure with: "&File" counts as 4 characters, 24
        // pixels, and the cell becomes 24 + 2 * 8 = 40 wide.
        SIZE extent{int(label.size()) * 6, 13};
        if (hdc)
            GetTextExtentPoint32A(hdc, label.c_str(), int(label.size()), &extent);
        const int width = (item.flags & MF_SEPARATOR) ? kMenuItemPadding : extent.cx + 2 * kMenuItemPadding;
        items.push_back(RECT{x, bar.top, x + width, bar.bottom});
        x += width;
    }
    if (hdc) {
        SelectObject(hdc, old);
        ReleaseDC(nullptr, hdc);
    }
    return items;
}

void PaintMenuBar(Window* window, HDC hdc)
{
    Menu* menu = FindMenuRecord(window->menu);
    const RECT bar = MenuBarRect(window);
    if (!menu || IsRectEmpty(&bar))
        return;
    FillRect(hdc, &bar, reinterpret_cast<HBRUSH>(intptr_t(COLOR_MENU) + 1));
    const std::vector<RECT> layout = MenuBarLayout(window);
    HGDIOBJ oldFont = SelectObject(hdc, MenuFont());
    SetBkMode(hdc, TRANSPARENT);
    for (size_t i = 0; i < layout.size() && i < menu->items.size(); ++i) {
        const MenuItem& item = menu->items[i];
        // A separator keeps its cell as a gap but nothing is drawn in it.
        if (item.flags & MF_SEPARATOR)
            continue;
        RECT cell = layout[i];
        const bool highlighted = int(i) == window->menuTrackingItem;
        if (highlighted)
            FillRect(hdc, &cell, reinterpret_cast<HBRUSH>(intptr_t(COLOR_HIGHLIGHT) + 1));
        const bool grayed = item.flags & (MF_GRAYED | MF_DISABLED);
        // Grey wins over the highlight colour, so a disabled item under tracking gets the
        // highlight bar with grey text.
        SetTextColor(hdc, GetSysColor(grayed ? COLOR_GRAYTEXT : highlighted ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
        const std::string label = MenuLabel(item.text);
        DrawTextA(hdc, label.c_str(), -1, &cell, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
    SelectObject(hdc, oldFont);
}

// Returns the index of the item under a screen point, or -1 outside the cells. The index of a
// separator can come back too, so callers have to check the item's flags.
int MenuBarItemAt(Window* window, POINT screen)
{
    const POINT origin = WindowOrigin(window);
    const POINT local{screen.x - origin.x, screen.y - origin.y};
    const std::vector<RECT> layout = MenuBarLayout(window);
    for (size_t i = 0; i < layout.size(); ++i)
        if (Contains(layout[i], local))
            return int(i);
    return -1;
}

void PaintNonClient(Window* window)
{
    HDC hdc = GetWindowDC(window->handle);
    if (!hdc)
        return;
    PaintFrame(window, hdc);
    PaintCaption(window, hdc);
    PaintMenuBar(window, hdc);
    ReleaseDC(window->handle, hdc);
}

LRESULT HitTest(Window* window, POINT screen)
{
    const POINT origin = WindowOrigin(window);
    const POINT local{screen.x - origin.x, screen.y - origin.y};
    const int width = window->rect.right - window->rect.left;
    const int height = window->rect.bottom - window->rect.top;
    // Points outside the window leave here, so the later tests can assume coordinates within its
    // size.
    if (local.x < 0 || local.y < 0 || local.x >= width || local.y >= height)
        return HTNOWHERE;
    if (Contains(window->client, local))
        return HTCLIENT;
    // A minimised window acts as one caption: its frame, buttons and menu are not tested.
    if (window->style & WS_MINIMIZE)
        return HTCAPTION;
    const RECT insets = NonClientInsets(window->style, window->exStyle, false);
    // The top inset is left out of the minimum and the same thickness serves the top edge. Unlike
    // in PaintFrame, a client edge is not subtracted, so it counts as part of the border.
    const int frame = std::min({insets.left, insets.right, insets.bottom});
    if (window->style & WS_THICKFRAME) {
        // Corners reach 16 pixels along each edge. With a 4 pixel frame, (10, 2) and (2, 10) both
        // give HTTOPLEFT, while (20, 2) gives HTTOP. Corners must be tested before the plain
        // edges, which would otherwise claim those points.
        const int corner = 16;
        const bool left = local.x < frame, right = local.x >= width - frame;
        const bool top = local.y < frame, bottom = local.y >= height - frame;
        const bool nearLeft = local.x < corner, nearRight = local.x >= width - corner;
        const bool nearTop = local.y < corner, nearBottom = local.y >= height - corner;
        if ((top && nearLeft) || (left && nearTop)) return HTTOPLEFT;
        if ((top && nearRight) || (right && nearTop)) return HTTOPRIGHT;
        if ((bottom && nearLeft) || (left && nearBottom)) return HTBOTTOMLEFT;
        if ((bottom && nearRight) || (right && nearBottom)) return HTBOTTOMRIGHT;
        if (left) return HTLEFT;
        if (right) return HTRIGHT;
        if (top) return HTTOP;
        if (bottom) return HTBOTTOM;
    } else if (local.x < frame || local.y < frame || local.x >= width - frame || local.y >= height - frame) {
        return HTBORDER;
    }
    const RECT caption = CaptionRect(window);
    if (Contains(caption, local)) {
        if (window->style & WS_SYSMENU) {
            if (Contains(CaptionButton(window, 0), local))
                return HTCLOSE;
            // Same condition as in PaintCaption, so a greyed box still reports its own code
            // instead of HTCAPTION.
            if (window->style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) {
                if (Contains(CaptionButton(window, 1), local))
                    return HTMAXBUTTON;
                if (Contains(CaptionButton(window, 2), local))
                    return HTMINBUTTON;
            }
        }
        return HTCAPTION;
    }
    const RECT bar = MenuBarRect(window);
    if (Contains(bar, local))
        return HTMENU;
    // What remains lies between the parts, such as the row under the caption or a sunken client
    // edge.
    return HTBORDER;
}

}  // namespace win32
