// The camera dialog as a user sees it: a capture of the whole window, written next to the
// test programs for a look, and the thumbs found where the values put them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TessockProbes.h"
#include "TessockTestSupport.h"
#include "host/headless/png_writer.h"
#include "platform_services.h"
#include "resource.h"

using namespace tessock_test;

namespace {

// Opens two dialogs through ShowDlg, copies their drawn pixels into a Capture, saves each as a PNG
// and then checks the picture itself. CaptureWindow fills the pixels and the screen rectangle they
// cover, and later checks look pixels up by screen position, so control rectangles can be used
// directly. Drawing has to be finished before the capture, which is why both tests pump messages
// and call UpdateWindow first.
struct Capture {
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    RECT window = {};  // screen rectangle the pixels cover
    // Turns a screen point into an index in the tightly packed rows. The point must lie inside the
    // window rectangle, as no range is checked. The mask drops the top byte, so comparisons see
    // just the colour bits.
    uint32_t At(int screenX, int screenY) const
    {
        return pixels[size_t(screenY - window.top) * width + (screenX - window.left)] & 0xFFFFFF;
    }
};

bool CaptureWindow(HWND hwnd, Capture* out)
{
    win32::PixelTarget target = {};
    RECT area = {};
    if (!win32::GetWindowPixels(hwnd, false, &target, &area))
        return false;
    out->width = area.right - area.left;
    out->height = area.bottom - area.top;
    out->pixels.resize(size_t(out->width) * out->height);
    // The target's rows are pitch pixels apart and the window starts at area.left, area.top within
    // them. Copying row by row leaves rows of exactly width pixels, the layout that At and the
    // WritePng call use.
    for (int y = 0; y < out->height; ++y)
        for (int x = 0; x < out->width; ++x)
            out->pixels[size_t(y) * out->width + x] = target.pixels[size_t(area.top + y) * target.pitch + area.left + x];
    GetWindowRect(hwnd, &out->window);
    return true;
}

std::string CapturePath(const char* name)
{
    const char* bin = getenv("PV_BIN_DIR");
    return std::string(bin ? bin : ".") + "/" + name;
}

// The thumb's rectangle looks unlike the same-sized piece of channel a third of the
// trackbar away: its edges and face are drawn there, nowhere else.
bool ThumbDrawnAt(const Capture& c, HWND trackbar)
{
    RECT thumb = ThumbRect(trackbar);
    RECT client = {};
    GetClientRect(trackbar, &client);
    // Compares towards the side with room: in a client 180 high, a thumb centred at 40 is compared
    // 60 further down, one centred at 120 with 60 further up.
    int shift = (thumb.top + thumb.bottom) / 2 > client.bottom / 2 ? -client.bottom / 3 : client.bottom / 3;
    int differing = 0;
    int total = 0;
    for (int y = thumb.top; y < thumb.bottom; ++y) {
        for (int x = thumb.left; x < thumb.right; ++x) {
            POINT at = {x, y};
            POINT away = {x, y + shift};
            ClientToScreen(trackbar, &at);
            ClientToScreen(trackbar, &away);
            differing += c.At(at.x, at.y) != c.At(away.x, away.y);
            ++total;
        }
    }
    // More than a fifth of the pixels must differ: of 200, 40 are too few and 41 are enough. An
    // empty thumb rectangle fails.
    return total > 0 && differing * 5 > total;
}

}  // namespace

TEST(CameraDialogCaptureTest, CapturedDialogShowsThumbsWhereTheValuesAre)
{
    HWND owner = CreateOwnerWindow();
    auto* camera = static_cast<CDlgCamera*>(ShowDlg(owner, eDlgCamera));
    ASSERT_NE(nullptr, camera);
    HWND dialog = camera->m_hWnd;
    // Moves one thumb to the end of its scale, so the picture must show a dragged position as well
    // as start positions.
    DragThumb(GetDlgItem(dialog, IDC_ROTATION_Y), DragTo::Top);
    Pump();
    UpdateWindow(dialog);

    Capture capture;
    ASSERT_TRUE(CaptureWindow(dialog, &capture));
    std::string error;
    std::string path = CapturePath("camera_dialog.png");
    EXPECT_TRUE(win32::host::WritePng(path.c_str(), capture.pixels.data(), capture.width, capture.height, &error))
        << error;
    for (int id : {IDC_TRANSFORM_X, IDC_TRANSFORM_Y, IDC_TRANSFORM_Z, IDC_ROTATION_X, IDC_ROTATION_Y, IDC_ROTATION_Z})
        EXPECT_TRUE(ThumbDrawnAt(capture, GetDlgItem(dialog, id))) << id;
    DestroyWindow(owner);
    Pump();
}

TEST(CameraDialogCaptureTest, CapturedCalculatorShowsNoCancelButtonBelowExtended)
{
    HWND owner = CreateOwnerWindow();
    auto* calculator = static_cast<CWnd*>(ShowDlg(owner, eDlgMatrixCalculator));
    ASSERT_NE(nullptr, calculator);
    HWND dialog = calculator->m_hWnd;
    Pump();
    UpdateWindow(dialog);
    Capture capture;
    ASSERT_TRUE(CaptureWindow(dialog, &capture));
    std::string error;
    std::string path = CapturePath("matrix_calculator.png");
    EXPECT_TRUE(win32::host::WritePng(path.c_str(), capture.pixels.data(), capture.width, capture.height, &error))
        << error;

    // The hidden Cancel button reaches below "Extended >>"; that strip is plain face.
    RECT cancel = {}, extended = {};
    GetWindowRect(GetDlgItem(dialog, IDCANCEL), &cancel);
    GetWindowRect(GetDlgItem(dialog, IDC_USECALCULATION), &extended);
    // Makes sure that the sample row two pixels below "Extended >>" still lies within the Cancel
    // button's height.
    ASSERT_GT(cancel.bottom, extended.bottom + 2);
    uint32_t face = capture.At(cancel.left + 2, extended.bottom + 2);
    int other = 0;
    for (int y = extended.bottom + 1; y < cancel.bottom; ++y)
        for (int x = cancel.left; x < cancel.right; ++x)
            other += capture.At(x, y) != face;
    EXPECT_EQ(0, other);
    DestroyWindow(owner);
    Pump();
}
