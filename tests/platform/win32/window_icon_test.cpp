// The caption's icon in headless captures: which icon a window shows (WM_SETICON, the class's
// small and large icons, the default one, none on dialog frames), where, and that the title
// moves right to make room for it.
#include <gtest/gtest.h>

#include <windows.h>
#include <win32res.h>

#include <string>
#include <vector>

#include "host/Host.h"
#include "window.h"
#include "window_test_support.h"

namespace {

// Registers window classes and windows with chosen icons, copies each finished window into a pixel
// buffer and checks the caption by colour. The fixture owns every window, class and made icon, so
// a test creates them through it and leaves release to its teardown. Each image source has a flat
// colour of its own, so counting a colour in the caption tells which image was drawn. Captures and
// caption rectangles share one coordinate origin, which lets a rectangle from the window record
// index the pixels directly. Pixels are compared as 0xRRGGBB, so values from GDI calls, which hold
// red in the low byte, are converted first.
constexpr int kIconSize = 16;
constexpr int kIconLeft = 2;  // from the caption's left edge

// A square icon of one colour whose top-left pixel is transparent (AND 1, colour black).
HICON SolidIcon(int size, COLORREF rgb)
{
    // The top byte stays 0 in every pixel, so the image carries no alpha and the AND mask alone
    // decides what is transparent.
    std::vector<uint32_t> color(size_t(size) * size, rgb & 0xFFFFFF);
    color[0] = 0;
    // Rows of a monochrome bitmap are padded to 16 bits: size 16 gives 31 / 16 = 1 word, 2 bytes;
    // size 32 gives 47 / 16 = 2 words, 4 bytes.
    const size_t rowBytes = ((size_t(size) + 15) / 16) * 2;
    std::vector<BYTE> mask(rowBytes * size, 0);
    // The highest bit of a mask byte is its leftmost pixel, so 0x80 marks x = 0 of the first row
    // only.
    mask[0] = 0x80;
    ICONINFO info{TRUE, 0, 0, CreateBitmap(size, size, 1, 1, mask.data()),
                  CreateBitmap(size, size, 1, 32, color.data())};
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect copies both bitmaps, so they remain this function's to delete.
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    return icon;
}

// The buffer keeps its full allocated length; only the first width * height entries belong to the
// window. Rows follow each other without padding, so width is also the stride. At drops the top
// byte and does no range check.
struct Capture {
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x] & 0xFFFFFF; }
};

// Pumps messages first so that work still queued by the test is handled before the pixels are
// read. The buffer has room for 1024 x 768 pixels, far more than the 320 x 200 windows made here.
// A failed copy is recorded but does not stop the caller.
Capture CaptureOf(HWND hwnd)
{
    test::PumpAll();
    Capture capture;
    capture.pixels.resize(1024 * 768);
    EXPECT_TRUE(win32::host::CopyWindowPixels(hwnd, capture.pixels.data(), int(capture.pixels.size()),
                                              &capture.width, &capture.height));
    return capture;
}

RECT CaptionOf(HWND hwnd) { return win32::CaptionRect(win32::FindWindowRecord(hwnd)); }

// The icon's box at the caption's left.
RECT IconBox(const RECT& caption)
{
    // Centres the box vertically: a caption 18 high leaves (18 - 16) / 2 = 1 row above the icon.
    const int top = caption.top + (caption.bottom - caption.top - kIconSize) / 2;
    return RECT{caption.left + kIconLeft, top, caption.left + kIconLeft + kIconSize, top + kIconSize};
}

// How many pixels of the caption have this colour.
int CountInCaption(const Capture& capture, const RECT& caption, uint32_t rgb)
{
    int count = 0;
    for (int y = caption.top; y < caption.bottom; ++y)
        for (int x = caption.left; x < caption.right; ++x)
            count += capture.At(x, y) == (rgb & 0xFFFFFF);
    return count;
}

// Leftmost column of the caption, right of the icon's place, holding the title's colour.
int FirstTitleColumn(const Capture& capture, const RECT& caption, uint32_t textRgb)
{
    // Columns form the outer loop, so the first match is the leftmost one. The scan begins at the
    // caption's own left edge, which is how a title standing in the icon's place is found as well.
    // The result is -1 when the colour does not occur.
    for (int x = caption.left; x < caption.right; ++x)
        for (int y = caption.top; y < caption.bottom; ++y)
            if (capture.At(x, y) == (textRgb & 0xFFFFFF))
                return x;
    return -1;
}

class WindowIcons : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The order matters: a class cannot be unregistered while a window of it exists, and the
        // icons may be in use by windows and classes until both are gone.
        for (HWND hwnd : windows)
            if (IsWindow(hwnd))
                DestroyWindow(hwnd);
        for (const std::string& name : classes)
            UnregisterClassA(name.c_str(), GetModuleHandleA(nullptr));
        for (HICON icon : icons)
            DestroyIcon(icon);
        test::PumpAll();
    }

    HICON Icon(int size, COLORREF rgb)
    {
        icons.push_back(SolidIcon(size, rgb));
        return icons.back();
    }

    // Each window gets a class of its own because class icons are shared by all windows of a
    // class. The name takes the number of classes so far, IconTest0 and then IconTest1, so names
    // do not collide within a test. Either icon may be null.
    HWND Create(DWORD style, DWORD exStyle, HICON classIcon, HICON classSmallIcon)
    {
        const std::string name = "IconTest" + std::to_string(classes.size());
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hIcon = classIcon;
        wc.hIconSm = classSmallIcon;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        wc.lpszClassName = name.c_str();
        EXPECT_NE(RegisterClassExA(&wc), 0);
        classes.push_back(name);
        HWND hwnd = CreateWindowExA(exStyle, name.c_str(), "Icon test", style | WS_VISIBLE, 10, 10, 320, 200,
                                    nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        EXPECT_NE(hwnd, nullptr);
        windows.push_back(hwnd);
        return hwnd;
    }

    std::vector<HWND> windows;
    std::vector<std::string> classes;
    std::vector<HICON> icons;
};

// These are used directly as 0xRRGGBB pixel values despite the COLORREF type: kBig has red 0xD0
// and blue 0x70. They must differ from one another and from 0, which the case table uses for "no
// icon".
constexpr COLORREF kBig = 0x00D02070;
constexpr COLORREF kSmall = 0x0020C0A0;
constexpr COLORREF kSet = 0x00F0B010;

// Icon 7 of this program: a 32 x 32 image in kBig and a 16 x 16 one in kSmall, opaque.
template <int Size>
struct SolidPixels {
    DWORD argb[Size * Size];
    constexpr explicit SolidPixels(COLORREF rgb) : argb{}
    {
        for (DWORD& pixel : argb)
            pixel = 0xFF000000u | rgb;
    }
};
constexpr SolidPixels<32> kResourceBig{kBig};
constexpr SolidPixels<16> kResourceSmall{kSmall};
// The table refers to the pixel arrays by address, so they are namespace constants that live as
// long as the program.
const win32res::ResourceTable kResources = {
    .icons = {{7, {{32, 32, kResourceBig.argb}, {16, 16, kResourceSmall.argb}}}},
};
WIN32_RESOURCE_TABLE(kResources);
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;

TEST_F(WindowIcons, TheCaptionShowsTheIconItsStyleAndIconsCallFor)
{
    struct Case {
        const char* what;
        DWORD style;
        DWORD exStyle;
        int bigSize;     // 0: no class icon
        int smallSize;   // 0: no small class icon
        int setSmall;    // size of an icon set with WM_SETICON ICON_SMALL, 0 none
        COLORREF shown;  // colour filling the icon box; 0 when none is drawn
    };
    // The rows also fix the order of choice. With a 32 pixel class icon and a 16 pixel small one,
    // kSmall shows; adding an icon by WM_SETICON turns that into kSet. A dialog frame ignores its
    // class's icon yet shows one set on the window itself.
    const Case cases[] = {
        {"overlapped window, class icon", WS_OVERLAPPEDWINDOW, 0, 16, 0, 0, kBig},
        {"a 32 x 32 class icon is scaled into the box", WS_OVERLAPPEDWINDOW, 0, 32, 0, 0, kBig},
        {"the class's small icon before its large one", WS_OVERLAPPEDWINDOW, 0, 32, 16, 0, kSmall},
        {"WM_SETICON before the class's icons", WS_OVERLAPPEDWINDOW, 0, 32, 16, 16, kSet},
        {"dialog frame with a class icon", kDialogStyle, WS_EX_DLGMODALFRAME, 16, 16, 0, 0},
        {"dialog frame with an icon set on it", kDialogStyle, WS_EX_DLGMODALFRAME, 0, 0, 32, kSet},
        {"caption without a system menu", WS_CAPTION | WS_THICKFRAME, 0, 16, 16, 0, 0},
        {"tool window", WS_OVERLAPPEDWINDOW, WS_EX_TOOLWINDOW, 16, 16, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND hwnd = Create(c.style, c.exStyle, c.bigSize ? Icon(c.bigSize, kBig) : nullptr,
                           c.smallSize ? Icon(c.smallSize, kSmall) : nullptr);
        if (c.setSmall)
            SendMessageA(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(Icon(c.setSmall, kSet)));
        const Capture capture = CaptureOf(hwnd);
        const RECT caption = CaptionOf(hwnd);
        ASSERT_FALSE(IsRectEmpty(&caption));
        const RECT box = IconBox(caption);
        // The caption's corner is plain background because the icon box begins two columns further
        // right.
        const uint32_t background = capture.At(caption.left, caption.top);
        for (COLORREF colour : {kBig, kSmall, kSet}) {
            if (colour == c.shown)
                continue;
            // An icon that lost the choice must leave no pixel at all; when nothing should be
            // drawn, this covers all three colours.
            EXPECT_EQ(CountInCaption(capture, caption, colour), 0) << std::hex << colour;
        }
        if (!c.shown)
            continue;
        // The whole box, bar the transparent top-left pixel that lets the caption through.
        EXPECT_EQ(capture.At(box.left, box.top), background);
        // 16 * 16 - 1 = 255 pixels in the whole caption. As the loop below finds the same 255
        // inside the box, none can lie outside it.
        EXPECT_EQ(CountInCaption(capture, caption, c.shown), kIconSize * kIconSize - 1);
        for (int y = box.top; y < box.bottom; ++y) {
            for (int x = box.left; x < box.right; ++x) {
                if (x != box.left || y != box.top) {
                    ASSERT_EQ(capture.At(x, y), c.shown & 0xFFFFFF) << x << "," << y;
                }
            }
        }
    }
}

TEST_F(WindowIcons, ALoadedLargeIconShowsItsResourcesSmallImageInTheCaption)
{
    // LoadIconA returns a shared icon, so it is not handed to the fixture for destruction.
    const HICON loaded = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(7));
    ASSERT_NE(loaded, nullptr);
    HWND byClass = Create(WS_OVERLAPPEDWINDOW, 0, loaded, nullptr);
    HWND bySetIcon = Create(WS_OVERLAPPEDWINDOW, 0, nullptr, nullptr);
    SendMessageA(bySetIcon, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(loaded));
    for (HWND hwnd : {byClass, bySetIcon}) {
        const Capture capture = CaptureOf(hwnd);
        const RECT caption = CaptionOf(hwnd);
        // All 256 pixels count because the resource images are opaque. Shrinking the 32 x 32 image
        // instead would show kBig, which the next check excludes.
        EXPECT_EQ(CountInCaption(capture, caption, kSmall), kIconSize * kIconSize);
        EXPECT_EQ(CountInCaption(capture, caption, kBig), 0);
    }
    // What the window was given stays what it reports.
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(bySetIcon, WM_GETICON, ICON_BIG, 0)), loaded);
}

TEST_F(WindowIcons, TheTitleStartsRightOfTheIcon)
{
    HWND framed = Create(WS_OVERLAPPEDWINDOW, 0, Icon(16, kBig), nullptr);
    HWND dialog = Create(kDialogStyle, WS_EX_DLGMODALFRAME, nullptr, nullptr);
    for (HWND hwnd : {framed, dialog}) {
        // Only one of the two windows can be active, and the title's colour depends on it, so the
        // colour is looked up for each window.
        const bool active = GetActiveWindow() == hwnd;
        const uint32_t text = GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT);
        // Swaps red and blue to match the capture: a system colour of 0x112233 becomes 0x332211.
        const uint32_t textRgb = ((text & 0xFF) << 16) | (text & 0xFF00) | ((text >> 16) & 0xFF);
        const Capture capture = CaptureOf(hwnd);
        const RECT caption = CaptionOf(hwnd);
        const int first = FirstTitleColumn(capture, caption, textRgb);
        ASSERT_GE(first, 0);
        // With an icon the title may not begin before column 2 + 16 = 18 of the caption.
        if (hwnd == framed)
            EXPECT_GE(first, IconBox(caption).right);
        else
            EXPECT_LT(first, IconBox(caption).right);  // no icon: the title sits at the left
    }
}

TEST_F(WindowIcons, SetIconReplacesTheShownIconAndClearingItBringsTheClassIconBack)
{
    HWND hwnd = Create(WS_OVERLAPPEDWINDOW, 0, Icon(16, kBig), nullptr);
    const HICON replacement = Icon(16, kSet);
    const RECT caption = CaptionOf(hwnd);
    const RECT box = IconBox(caption);
    // The centre is eight pixels in from each edge, well away from the transparent corner, so one
    // pixel is enough to identify the icon.
    const int centreX = (box.left + box.right) / 2, centreY = (box.top + box.bottom) / 2;
    EXPECT_EQ(CaptureOf(hwnd).At(centreX, centreY), kBig);

    // WM_SETICON returns the window's previous icon of that kind. It is 0 here because the class's
    // icon does not count as the window's own.
    EXPECT_EQ(SendMessageA(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(replacement)), 0);
    EXPECT_EQ(CaptureOf(hwnd).At(centreX, centreY), kSet);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(hwnd, WM_GETICON, ICON_SMALL, 0)), replacement);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(hwnd, WM_GETICON, ICON_BIG, 0)), nullptr);

    // Clearing hands back the old handle without destroying it, so the replacement can be set
    // again below.
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(hwnd, WM_SETICON, ICON_SMALL, 0)), replacement);
    EXPECT_EQ(CaptureOf(hwnd).At(centreX, centreY), kBig);

    // A big icon alone serves the caption too, and WM_GETICON ICON_SMALL2 reports it.
    SendMessageA(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(replacement));
    EXPECT_EQ(CaptureOf(hwnd).At(centreX, centreY), kSet);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(hwnd, WM_GETICON, ICON_SMALL2, 0)), replacement);
    // Only the two kinds can be set.
    EXPECT_EQ(SendMessageA(hwnd, WM_SETICON, 7, reinterpret_cast<LPARAM>(Icon(16, kSmall))), 0);
    EXPECT_EQ(CaptureOf(hwnd).At(centreX, centreY), kSet);
}

TEST_F(WindowIcons, AWindowWithoutIconsShowsTheDefaultApplicationIcon)
{
    HWND hwnd = Create(WS_OVERLAPPEDWINDOW, 0, nullptr, nullptr);
    const Capture capture = CaptureOf(hwnd);
    const RECT caption = CaptionOf(hwnd);
    const RECT box = IconBox(caption);
    const uint32_t background = capture.At(caption.left, caption.top);

    // The default icon drawn by itself on the caption's colour, 16 x 16.
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    // Made compatible with the screen, not the memory DC: a new memory DC holds a monochrome
    // bitmap, and a bitmap compatible with it would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, kIconSize, kIconSize);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // The captured background is 0xRRGGBB; RGB packs its parts in the order GDI expects.
    HBRUSH brush = CreateSolidBrush(RGB((background >> 16) & 0xFF, (background >> 8) & 0xFF, background & 0xFF));
    RECT all{0, 0, kIconSize, kIconSize};
    FillRect(memory, &all, brush);
    ASSERT_TRUE(DrawIconEx(memory, 0, 0, LoadIconA(nullptr, IDI_APPLICATION), kIconSize, kIconSize, 0, nullptr,
                           DI_NORMAL));
    int differing = 0, notBackground = 0;
    for (int y = 0; y < kIconSize; ++y)
        for (int x = 0; x < kIconSize; ++x) {
            const COLORREF want = GetPixel(memory, x, y);
            const uint32_t wantRgb = (GetRValue(want) << 16) | (GetGValue(want) << 8) | GetBValue(want);
            differing += capture.At(box.left + x, box.top + y) != wantRgb;
            notBackground += wantRgb != background;
        }
    // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
    SelectObject(memory, old);
    DeleteObject(brush);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    // More than 64 of the 256 pixels must stand out. Without this a blank reference icon would
    // match a blank caption and the test would pass.
    EXPECT_GT(notBackground, kIconSize * kIconSize / 4);  // the icon is not the caption's colour
    EXPECT_EQ(differing, 0);
}

}  // namespace
