// Device cursors made from Windows cursors and icons: the image the device is given, on a
// device double whose image surface may have a padded pitch, and on the reference device.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Direct3DMocks.h"
#include "FakeResource.h"
#include "RefDeviceFixture.h"
#include "ShellApp.h"

using ::testing::_;
using ::testing::Invoke;
using ::testing::NiceMock;
using ::testing::Return;

namespace {

// Fills every byte of a new fake surface. The images tested here are built from the bytes 0x00,
// 0x80 and 0xFF, so a pixel written into the row padding or past the last row replaces this value
// and TouchedPadding counts it.
const BYTE kPadding = 0xAB;

// An image surface in memory; rows `pitch` bytes apart, the padding filled with a marker.
class FakeCursorSurface : public fake::ObjectStubs<IDirect3DSurface8> {
public:
    // The 64 extra bytes after the last row catch writes that run off the end. A 32 x 32 surface
    // with a pitch of 132 holds 132 * 32 + 64 = 4288 bytes.
    FakeCursorSurface(UINT width, UINT height, UINT pitch)
        : m_width(width), m_height(height), m_pitch(pitch), m_bytes((size_t)pitch * height + 64, kPadding)
    {
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    // Only counts and never deletes: the unique_ptr in CursorDevice owns the object, so a test can
    // still read the pixels and the count after it has dropped to 0.
    ULONG STDMETHODCALLTYPE Release() override { return --m_references; }
    HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice8**) override { return D3DERR_INVALIDCALL; }
    HRESULT STDMETHODCALLTYPE GetContainer(REFIID, void**) override { return E_NOINTERFACE; }
    HRESULT STDMETHODCALLTYPE GetDesc(D3DSURFACE_DESC* desc) override
    {
        std::memset(desc, 0, sizeof(*desc));
        desc->Format = D3DFMT_A8R8G8B8;
        desc->Width = m_width;
        desc->Height = m_height;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE LockRect(D3DLOCKED_RECT* locked, CONST RECT*, DWORD) override
    {
        // The rectangle and flags are ignored; a lock hands out the whole surface from its first
        // byte.
        locked->pBits = m_bytes.data();
        locked->Pitch = (INT)m_pitch;
        ++m_locks;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UnlockRect() override
    {
        ++m_unlocks;
        return S_OK;
    }

    DWORD Pixel(UINT x, UINT y) const
    {
        DWORD value;
        // Rows are stepped by the pitch, not by the width: with a pitch of 132, pixel (5, 2)
        // starts at byte 2 * 132 + 5 * 4 = 284. The little-endian bytes read back as 0xAARRGGBB.
        std::memcpy(&value, &m_bytes[(size_t)y * m_pitch + (size_t)x * 4], 4);
        return value;
    }
    // Bytes outside the image rows that were changed.
    int TouchedPadding() const
    {
        int touched = 0;
        for (size_t i = 0; i < m_bytes.size(); ++i) {
            // The tail past the last row needs no case of its own, as its y is at least m_height.
            // With width 32 and pitch 132, byte 260 is row 1, column 128, the first padding byte
            // of that row.
            const size_t y = i / m_pitch, column = i % m_pitch;
            const bool image = y < m_height && column < (size_t)m_width * 4;
            if (!image && m_bytes[i] != kPadding)
                ++touched;
        }
        return touched;
    }

    UINT m_width, m_height, m_pitch;
    std::vector<BYTE> m_bytes;
    // Starts at 1 for the reference that CreateImageSurface hands to its caller, so balanced use
    // ends at 0.
    ULONG m_references = 1;
    int m_locks = 0;
    int m_unlocks = 0;
};

// A device that hands out one fake surface and keeps what SetCursorProperties got.
class CursorDevice {
public:
    // The behaviour is set with ON_CALL, so a test can replace one method by its own EXPECT_CALL
    // and keep the other.
    explicit CursorDevice(UINT extraPitch = 0) : m_extraPitch(extraPitch)
    {
        ON_CALL(mock, CreateImageSurface(_, _, _, _))
            .WillByDefault(Invoke([this](UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** out) {
                if (format != D3DFMT_A8R8G8B8)
                    return D3DERR_INVALIDCALL;
                // A second creation destroys the first surface, so each test builds one cursor per
                // device.
                surface.reset(new FakeCursorSurface(width, height, width * 4 + m_extraPitch));
                *out = surface.get();
                return S_OK;
            }));
        ON_CALL(mock, SetCursorProperties(_, _, _))
            .WillByDefault(Invoke([this](UINT hotX, UINT hotY, IDirect3DSurface8* image) {
                ++cursorsSet;
                hotSpotX = hotX;
                hotSpotY = hotY;
                // Kept for comparison only, without AddRef, so the surface's final count reflects
                // the caller's references alone.
                givenSurface = image;
                return cursorResult;
            }));
    }

    NiceMock<MockDirect3DDevice8> mock;
    std::unique_ptr<FakeCursorSurface> surface;
    IDirect3DSurface8* givenSurface = nullptr;
    HRESULT cursorResult = S_OK;
    int cursorsSet = 0;
    // Neither coordinate starts at 0, so the arrow's expected hot spot of (0, 0) must really have
    // been passed in.
    UINT hotSpotX = 99, hotSpotY = 99;

private:
    UINT m_extraPitch;
};

// One word per row, the highest bit leftmost. Row 1, 0xA2A0, is 1010 0010 1010 0000 in binary and
// sets columns 0, 2, 6, 8 and 10.
const WORD kMark[5] = {0xCCC0, 0xA2A0, 0xA4A0, 0xA2A0, 0xCCC0};

bool MarkAt(UINT x, UINT y)
{
    // The range tests come first because y indexes the table, which has five rows, while callers
    // ask about all 32.
    return x < 12 && y < 5 && (kMark[y] & (0x8000u >> x)) != 0;
}

HCURSOR Arrow()
{
    return LoadCursorA(nullptr, IDC_ARROW);
}

// The arrow's pixels as the platform's own icon drawing sees them: 'T' transparent,
// 'B' black, 'W' white.
std::vector<char> ArrowReference()
{
    ICONINFO info{};
    EXPECT_TRUE(GetIconInfo(Arrow(), &info));
    // A monochrome cursor has no colour bitmap; its mask is twice as high, with the 32 AND rows
    // above the 32 XOR rows.
    std::vector<DWORD> rows(32 * 64);
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header.bmiHeader.biWidth = 32;
    header.bmiHeader.biHeight = -64;  // top-down, unlike the function under test
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    HDC dc = CreateCompatibleDC(nullptr);
    // The result is the number of rows copied, so 64 also confirms the doubled height that the
    // indexing below relies on.
    EXPECT_EQ(GetDIBits(dc, info.hbmMask, 0, 64, rows.data(), &header, DIB_RGB_COLORS), 64);
    DeleteDC(dc);
    // GetIconInfo creates its bitmaps for the caller, who has to delete them.
    DeleteObject(info.hbmMask);
    std::vector<char> kinds(32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            DWORD andValue = rows[y * 32 + x] & 0xFFFFFF, xorValue = rows[(32 + y) * 32 + x] & 0xFFFFFF;
            // A set AND bit keeps the screen's pixel whatever XOR says, so it is tested first.
            // With AND clear, XOR chooses white or black.
            kinds[y * 32 + x] = andValue ? 'T' : xorValue ? 'W' : 'B';
        }
    return kinds;
}

// The parameter is the number of padding bytes added to each row.
class DeviceCursorPitchTest : public ::testing::TestWithParam<UINT> {};

TEST_P(DeviceCursorPitchTest, ArrowBecomesOpaqueBlackAndWhiteOverTransparency)
{
    CursorDevice device(GetParam());
    ASSERT_EQ(BuildDeviceCursor(&device.mock, Arrow(), FALSE), S_OK);
    ASSERT_TRUE(device.surface);
    FakeCursorSurface& s = *device.surface;
    EXPECT_EQ(s.m_width, 32u);
    EXPECT_EQ(s.m_height, 32u);
    EXPECT_EQ(device.cursorsSet, 1);
    EXPECT_EQ(device.givenSurface, &s);
    EXPECT_EQ(device.hotSpotX, 0u);
    EXPECT_EQ(device.hotSpotY, 0u);

    const std::vector<char> reference = ArrowReference();
    int transparent = 0, black = 0, white = 0;
    for (UINT y = 0; y < 32; ++y)
        for (UINT x = 0; x < 32; ++x) {
            const DWORD pixel = s.Pixel(x, y);
            switch (reference[y * 32 + x]) {
            case 'T': EXPECT_EQ(pixel, 0x00000000u) << x << "," << y; ++transparent; break;
            case 'B': EXPECT_EQ(pixel, 0xFF000000u) << x << "," << y; ++black; break;
            default: EXPECT_EQ(pixel, 0xFFFFFFFFu) << x << "," << y; ++white; break;
            }
        }
    // The arrow has all three kinds, its tip at the top left.
    EXPECT_GT(transparent, 0);
    EXPECT_GT(black, 0);
    EXPECT_GT(white, 0);
    // These fixed positions would expose an image that is upside down or mirrored without relying
    // on the reference.
    EXPECT_EQ(s.Pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(s.Pixel(1, 2), 0xFFFFFFFFu);  // inside the outline, below the tip
    EXPECT_EQ(s.Pixel(5, 0), 0x00000000u);
    EXPECT_EQ(s.Pixel(31, 31), 0x00000000u);
    EXPECT_EQ(s.TouchedPadding(), 0);
    EXPECT_EQ(s.m_locks, 1);
    EXPECT_EQ(s.m_unlocks, 1);
    EXPECT_EQ(s.m_references, 0u) << "the surface is released; the device keeps its own copy";
}

// Surfaces whose rows are exactly the image width apart, and padded ones.
INSTANTIATE_TEST_SUITE_P(Pitches, DeviceCursorPitchTest, ::testing::Values(0u, 4u, 64u),
                         [](const ::testing::TestParamInfo<UINT>& info) {
                             // Test names allow only letters, digits and underscores, hence names
                             // such as ExtraPitch64.
                             return "ExtraPitch" + std::to_string(info.param);
                         });

// Compares two builds of the same cursor pixel by pixel. Only the marked one has padded rows, so
// the mark has to follow the pitch as well.
TEST(DeviceCursorTest, MarkTurnsItsPixelsOpaqueGreyEvenOverTransparency)
{
    CursorDevice plain, marked(12);
    ASSERT_EQ(BuildDeviceCursor(&plain.mock, Arrow(), FALSE), S_OK);
    ASSERT_EQ(BuildDeviceCursor(&marked.mock, Arrow(), TRUE), S_OK);
    int greyOverTransparent = 0;
    for (UINT y = 0; y < 32; ++y)
        for (UINT x = 0; x < 32; ++x) {
            const DWORD before = plain.surface->Pixel(x, y), after = marked.surface->Pixel(x, y);
            if (MarkAt(x, y)) {
                // The mark is ORed in: black 0xFF000000 and transparent 0 both become 0xFF808080,
                // while white stays 0xFFFFFFFF.
                EXPECT_EQ(after, before | 0xFF808080u) << x << "," << y;
                if (before == 0)
                    ++greyOverTransparent;
            } else {
                EXPECT_EQ(after, before) << x << "," << y;
            }
        }
    // Without this the test could pass with the mark lying on opaque pixels only.
    EXPECT_GT(greyOverTransparent, 0);
    // Row 0 of the pattern, 0xCCC0: columns 0, 1, 4, 5, 8, 9 set, 2 and 3 clear.
    EXPECT_EQ(marked.surface->Pixel(4, 0), 0xFF808080u);
    EXPECT_EQ(marked.surface->Pixel(2, 0), plain.surface->Pixel(2, 0));
    EXPECT_EQ(marked.surface->TouchedPadding(), 0);
}

// A 16 x 24 colour cursor: red left half, blue right half, its top row transparent.
HCURSOR MakeColourCursor()
{
    const int width = 16, height = 24;
    std::vector<BYTE> mask((size_t)2 * height, 0);  // rows of 16 bits
    // Set AND bits make the 16 pixels of row 0 transparent. The colours below all have alpha 0, so
    // opacity can come only from the mask.
    mask[0] = mask[1] = 0xFF;
    std::vector<DWORD> colour((size_t)width * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            colour[y * width + x] = x < width / 2 ? 0x00FF0000 : 0x000000FF;
    ICONINFO info{};
    // A cursor, not an icon: for an icon the system ignores the hot spot given and uses the
    // centre.
    info.fIcon = FALSE;
    info.xHotspot = 3;
    info.yHotspot = 7;
    info.hbmMask = CreateBitmap(width, height, 1, 1, mask.data());
    info.hbmColor = CreateBitmap(width, height, 1, 32, colour.data());
    HCURSOR cursor = CreateIconIndirect(&info);
    // CreateIconIndirect copies both bitmaps, so they remain this function's to delete.
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    return cursor;
}

// With a colour bitmap present the mask is not doubled, so the image must be 24 rows high and not
// 12.
TEST(DeviceCursorTest, ColourCursorKeepsTheMaskFullHeightAndItsColours)
{
    HCURSOR cursor = MakeColourCursor();
    ASSERT_NE(cursor, nullptr);
    CursorDevice device(8);
    ASSERT_EQ(BuildDeviceCursor(&device.mock, cursor, FALSE), S_OK);
    FakeCursorSurface& s = *device.surface;
    EXPECT_EQ(s.m_width, 16u);
    EXPECT_EQ(s.m_height, 24u);
    EXPECT_EQ(device.hotSpotX, 3u);
    EXPECT_EQ(device.hotSpotY, 7u);
    for (UINT x = 0; x < 16; ++x)
        EXPECT_EQ(s.Pixel(x, 0), 0x00000000u) << x;
    for (UINT y = 1; y < 24; ++y) {
        // Columns 0 and 15 stand for the red and blue halves; each colour keeps its value and
        // gains alpha 0xFF.
        EXPECT_EQ(s.Pixel(0, y), 0xFFFF0000u) << y;
        EXPECT_EQ(s.Pixel(15, y), 0xFF0000FFu) << y;
    }
    EXPECT_EQ(s.TouchedPadding(), 0);
    DestroyCursor(cursor);
}

TEST(DeviceCursorTest, FailuresLeaveTheDeviceCursorAlone)
{
    {
        CursorDevice device;
        EXPECT_EQ(BuildDeviceCursor(&device.mock, nullptr, TRUE), E_FAIL);
        // A non-null value that is no cursor handle has to fail in the same way as null.
        EXPECT_EQ(BuildDeviceCursor(&device.mock, (HCURSOR)(UINT_PTR)0x1234, TRUE), E_FAIL);
        EXPECT_EQ(device.cursorsSet, 0);
    }
    {
        CursorDevice device;
        // Replaces the default, so no surface exists and the device's own error code must come
        // back unchanged.
        EXPECT_CALL(device.mock, CreateImageSurface(_, _, _, _)).WillOnce(Return(E_OUTOFMEMORY));
        EXPECT_EQ(BuildDeviceCursor(&device.mock, Arrow(), TRUE), E_OUTOFMEMORY);
        EXPECT_EQ(device.cursorsSet, 0);
    }
    {
        CursorDevice device;
        // Here the failure comes last, after the surface was made and filled; the error is
        // returned and the surface must still be released.
        device.cursorResult = D3DERR_INVALIDCALL;
        EXPECT_EQ(BuildDeviceCursor(&device.mock, Arrow(), TRUE), D3DERR_INVALIDCALL);
        ASSERT_TRUE(device.surface);
        EXPECT_EQ(device.surface->m_references, 0u);
    }
}

TEST(DeviceCursorTest, ReferenceDeviceTakesTheArrow)
{
    RefDevice ref;
    ASSERT_TRUE(ref.Open(RefDeviceSpec{32, 32, false, false}));
    EXPECT_EQ(BuildDeviceCursor(ref.device, Arrow(), TRUE), S_OK);
    ref.device->ShowCursor(TRUE);
    EXPECT_EQ(ref.Close(), 0u) << "the cursor surface was not released";
}

}  // namespace
