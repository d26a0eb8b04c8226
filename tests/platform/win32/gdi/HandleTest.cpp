// Handles: stock objects, selection, deletion, and calls on NULL or dead handles.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "GdiCanvas.h"

namespace {

// Checks how long GDI objects live and how calls answer bad handles. Tests create an object,
// select, save or delete it, then ask GetObjectType whether the handle is still alive, where 0
// means dead. Where a call must not draw, the pixels of a GdiCanvas are counted against its
// default fill of 0x123456. A selection or a saved DC state keeps a deleted object usable, and it
// goes away once the last of these lets go.
TEST(Handle, ObjectsReportTheirTypes) {
    GdiCanvas canvas(2, 2);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
    HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    EXPECT_EQ(GetObjectType(pen), DWORD(OBJ_PEN));
    EXPECT_EQ(GetObjectType(brush), DWORD(OBJ_BRUSH));
    EXPECT_EQ(GetObjectType(font), DWORD(OBJ_FONT));
    EXPECT_EQ(GetObjectType(canvas.bitmap), DWORD(OBJ_BITMAP));
    EXPECT_EQ(GetObjectType(canvas.dc), DWORD(OBJ_MEMDC));
    LOGBRUSH lb{};
    ASSERT_EQ(GetObjectA(brush, sizeof lb, &lb), int(sizeof lb));
    EXPECT_EQ(lb.lbColor, RGB(4, 5, 6));
    LOGFONTA lf{};
    ASSERT_EQ(GetObjectA(font, sizeof lf, &lf), int(sizeof lf));
    EXPECT_STREQ(lf.lfFaceName, "Arial");
    EXPECT_EQ(lf.lfHeight, -12);
    DeleteObject(pen);
    DeleteObject(brush);
    DeleteObject(font);
}

TEST(Handle, DeletedHandlesStayDead) {
    GdiCanvas canvas(4, 4);
    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
    ASSERT_TRUE(DeleteObject(brush));
    RECT r{0, 0, 4, 4};
    // The handle value still exists as a number, but each use of it has to fail and the canvas has
    // to keep all 4 x 4 default pixels.
    EXPECT_EQ(FillRect(canvas.dc, &r, brush), 0);
    EXPECT_EQ(SelectObject(canvas.dc, brush), nullptr);
    EXPECT_FALSE(DeleteObject(brush));
    EXPECT_EQ(GetObjectType(brush), 0u);
    EXPECT_EQ(canvas.Count(0x123456), 16) << "a dead brush painted";

    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
    // A deleted DC is refused by attribute calls as well, with CLR_INVALID as the failure value
    // for colours.
    EXPECT_EQ(SetTextColor(dc, 0), CLR_INVALID);
}

TEST(Handle, AnObjectDeletedWhileSelectedLivesUntilDeselected) {
    GdiCanvas canvas(4, 4);
    HBRUSH brush = CreateSolidBrush(RGB(0, 255, 0));
    // The previous brush is kept because selecting it again later is what releases the deleted
    // one.
    HGDIOBJ old = SelectObject(canvas.dc, brush);
    ASSERT_NE(old, nullptr);
    EXPECT_TRUE(DeleteObject(brush));
    // Without an outline, the pixel checked below can only come from the brush.
    SelectObject(canvas.dc, GetStockObject(NULL_PEN));
    EXPECT_TRUE(Rectangle(canvas.dc, 0, 0, 4, 4));
    EXPECT_EQ(canvas.At(1, 1), 0x00FF00u) << "the DC's brush must still draw";
    // Drops the last hold on the deleted brush, so its handle must be dead right after.
    SelectObject(canvas.dc, old);
    EXPECT_EQ(GetObjectType(brush), 0u);
}

TEST(Handle, RestoreDcBringsBackSavedStateAndKeepsItsObjectsAlive) {
    GdiCanvas canvas(8, 8);
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    HGDIOBJ original = SelectObject(canvas.dc, green);
    SelectObject(canvas.dc, GetStockObject(NULL_PEN));
    SetTextColor(canvas.dc, RGB(1, 2, 3));
    IntersectClipRect(canvas.dc, 0, 0, 4, 4);
    // SaveDC returns the level of the new saved state. Level 1 holds the green brush, the null
    // pen, the text colour and the 4 x 4 clip.
    EXPECT_EQ(SaveDC(canvas.dc), 1);
    SelectObject(canvas.dc, blue);
    SetTextColor(canvas.dc, RGB(9, 9, 9));
    SetViewportOrgEx(canvas.dc, 2, 2, nullptr);
    // Level 2 holds the blue brush and the moved viewport origin.
    EXPECT_EQ(SaveDC(canvas.dc), 2);
    EXPECT_TRUE(DeleteObject(green)) << "held by the saved state";
    // Only levels 1 and 2 exist, and -3 would go back further than two saves. Both failures must
    // leave the saved states as they are, since the next call still restores level 1.
    EXPECT_FALSE(RestoreDC(canvas.dc, 3));
    EXPECT_FALSE(RestoreDC(canvas.dc, -3));
    ASSERT_TRUE(RestoreDC(canvas.dc, 1));  // drops save 2 on the way
    EXPECT_FALSE(RestoreDC(canvas.dc, -1)) << "nothing left to restore";
    EXPECT_EQ(GetTextColor(canvas.dc), RGB(1, 2, 3));
    // Asks for the full 8 x 8 area, but the restored clip leaves 4 x 4, hence 16 green pixels.
    // Paint at (0, 0) shows that the origin is no longer (2, 2).
    EXPECT_TRUE(Rectangle(canvas.dc, 0, 0, 8, 8));
    EXPECT_EQ(canvas.At(0, 0), 0x00FF00u) << "the deleted brush came back with the save";
    EXPECT_EQ(canvas.Count(0x00FF00), 16) << "the clip came back, the viewport origin went";
    // Green was held by level 1 and then by the DC itself; this selection removes the last hold.
    SelectObject(canvas.dc, original);
    EXPECT_EQ(GetObjectType(green), 0u) << "freed once nothing holds it";
    // Blue was only deselected, never deleted, so it is still alive and is deleted by hand below.
    EXPECT_EQ(GetObjectType(blue), DWORD(OBJ_BRUSH));
    DeleteObject(blue);
}

TEST(Handle, StockObjectsSurviveDeletion) {
    for (int id : {WHITE_BRUSH, BLACK_BRUSH, NULL_BRUSH, BLACK_PEN, NULL_PEN, SYSTEM_FONT, DEFAULT_GUI_FONT, DC_BRUSH}) {
        HGDIOBJ stock = GetStockObject(id);
        ASSERT_NE(stock, nullptr) << id;
        // Deleting a stock object reports success but changes nothing: the same handle comes back
        // and still has a type.
        EXPECT_TRUE(DeleteObject(stock));
        EXPECT_EQ(GetStockObject(id), stock);
        EXPECT_NE(GetObjectType(stock), 0u) << id;
    }
    // Neither 9 nor -1 is the index of a stock object.
    EXPECT_EQ(GetStockObject(9), nullptr);
    EXPECT_EQ(GetStockObject(-1), nullptr);
}

TEST(Handle, ABitmapIsSelectedIntoOneDcAtATime) {
    GdiCanvas canvas(2, 2);
    HDC other = CreateCompatibleDC(nullptr);
    // The canvas already has this bitmap selected in its own DC, so a second DC must refuse it.
    EXPECT_EQ(SelectObject(other, canvas.bitmap), nullptr);
    EXPECT_EQ(SelectObject(other, canvas.dc), nullptr) << "a DC is not selectable";
    DeleteDC(other);
}

// Every call with a NULL DC returns its failure value.
TEST(Handle, NullDcFailsEverywhere) {
    // The other arguments in the table are valid where the call needs them, so that the null DC is
    // what makes it fail.
    RECT r{0, 0, 1, 1};
    SIZE size;
    TEXTMETRICA tm;
    POINT pt;
    HBRUSH brush = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    // Each entry makes one call and returns true if the result is that call's own failure value.
    // These differ: 0 or FALSE for many, null for handles, CLR_INVALID for colours, GDI_ERROR for
    // text alignment and ERROR for regions. To cover another call, add an entry with its failure
    // value.
    struct Case {
        const char* name;
        std::function<bool()> fails;
    } cases[] = {
        {"FillRect", [&] { return FillRect(nullptr, &r, brush) == 0; }},
        {"FrameRect", [&] { return FrameRect(nullptr, &r, brush) == 0; }},
        {"Rectangle", [&] { return !Rectangle(nullptr, 0, 0, 1, 1); }},
        {"MoveToEx", [&] { return !MoveToEx(nullptr, 0, 0, &pt); }},
        {"LineTo", [&] { return !LineTo(nullptr, 1, 1); }},
        {"DrawEdge", [&] { return !DrawEdge(nullptr, &r, EDGE_RAISED, BF_RECT); }},
        {"DrawFocusRect", [&] { return !DrawFocusRect(nullptr, &r); }},
        {"DrawTextA", [&] { return DrawTextA(nullptr, "x", 1, &r, 0) == 0; }},
        {"ExtTextOutA", [&] { return !ExtTextOutA(nullptr, 0, 0, 0, nullptr, "x", 1, nullptr); }},
        {"TextOutA", [&] { return !TextOutA(nullptr, 0, 0, "x", 1); }},
        {"GetTextExtentPoint32A", [&] { return !GetTextExtentPoint32A(nullptr, "x", 1, &size); }},
        {"GetTextMetricsA", [&] { return !GetTextMetricsA(nullptr, &tm); }},
        {"SelectObject", [&] { return SelectObject(nullptr, brush) == nullptr; }},
        {"SetBkMode", [&] { return SetBkMode(nullptr, TRANSPARENT) == 0; }},
        {"SetBkColor", [&] { return SetBkColor(nullptr, 0) == CLR_INVALID; }},
        {"SetTextAlign", [&] { return SetTextAlign(nullptr, TA_TOP) == GDI_ERROR; }},
        {"SetMapMode", [&] { return SetMapMode(nullptr, MM_TEXT) == 0; }},
        {"GetDeviceCaps", [&] { return GetDeviceCaps(nullptr, LOGPIXELSY) == 0; }},
        {"GetPixel", [&] { return GetPixel(nullptr, 0, 0) == CLR_INVALID; }},
        {"IntersectClipRect", [&] { return IntersectClipRect(nullptr, 0, 0, 1, 1) == ERROR; }},
        {"BitBlt", [&] { return !BitBlt(nullptr, 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY); }},
        {"DrawIconEx", [&] { return !DrawIconEx(nullptr, 0, 0, LoadIconA(nullptr, IDI_APPLICATION), 0, 0, 0, nullptr, DI_NORMAL); }},
        {"DeleteDC", [&] { return !DeleteDC(nullptr); }},
        {"CreateCompatibleDC of a dead DC", [&] { return CreateCompatibleDC(reinterpret_cast<HDC>(0x7777)) == nullptr; }},
    };
    // The name in the message tells which call did not fail, since all entries share this line.
    for (const Case& c : cases) EXPECT_TRUE(c.fails()) << c.name;
}

TEST(Handle, NullPointerArgumentsFail) {
    GdiCanvas canvas(2, 2);
    HBRUSH brush = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(FillRect(canvas.dc, nullptr, brush), 0);
    RECT r{0, 0, 2, 2};
    // A null brush is an error, not a request to paint nothing.
    EXPECT_EQ(FillRect(canvas.dc, &r, nullptr), 0);
    EXPECT_FALSE(GetTextExtentPoint32A(canvas.dc, "x", 1, nullptr));
    // Both the text and the size pointer are null here, with a length of 3 that must not lead to a
    // read.
    EXPECT_FALSE(GetTextExtentPoint32A(canvas.dc, nullptr, 3, nullptr));
    EXPECT_FALSE(ExtTextOutA(canvas.dc, 0, 0, 0, nullptr, nullptr, 5, nullptr));
    EXPECT_EQ(DrawTextA(canvas.dc, "x", 1, nullptr, 0), 0);
    EXPECT_EQ(DrawTextA(canvas.dc, nullptr, 4, &r, 0), 0);
    EXPECT_EQ(CreateFontIndirectA(nullptr), nullptr);
    // A height of 100000 is refused rather than passed on to the font code.
    EXPECT_EQ(CreateFontA(-100000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"), nullptr);
    // A pen width below zero gives no pen.
    EXPECT_EQ(CreatePen(PS_SOLID, -3, 0), nullptr);
    EXPECT_EQ(GetObjectA(nullptr, 0, nullptr), 0);
    // None of the failed calls may have painted, so all 2 x 2 pixels keep the default fill.
    EXPECT_EQ(canvas.Count(0x123456), 4);
}

}  // namespace
