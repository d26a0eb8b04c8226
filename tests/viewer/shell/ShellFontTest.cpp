// The shell font on a device double (atlas sizes, batches, vertex placement, state blocks)
// and on the reference device (real state blocks, text on the back buffer).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Direct3DMocks.h"
#include "FakeResource.h"
#include "RefDeviceFixture.h"
#include "ShellFont.h"

using ::testing::_;
using ::testing::Invoke;
using ::testing::NiceMock;

namespace {

// The vertex as the tests read it back from the buffer. It carries rhw, so positions are already
// in screen pixels and no transform is applied to them.
struct FontVertex {
    float x, y, z, rhw;
    DWORD color;
    float u, v;
};
// Seven four-byte members make 28 bytes. The buffer's raw bytes are read through this struct, so
// padding or an added member would shift each vertex after the first.
static_assert(sizeof(FontVertex) == 28, "the font's vertex layout");

// The fill for memory the font has no business writing. The checks look for bytes that no longer
// hold this value.
const BYTE kGuard = 0x5A;

// A texture level in memory with padded rows and a guard after the last row.
class FakeTexture : public fake::ResourceStubs<IDirect3DTexture8, D3DRTYPE_TEXTURE> {
public:
    // The pitch is deliberately wider than a row. A 256-texel row takes 512 bytes but the pitch is
    // 528, so code that steps by the width instead of the pitch writes into the padding and is
    // noticed.
    FakeTexture(UINT size, D3DFORMAT format) : m_size(size), m_format(format), m_pitch(size * 2 + 16)
    {
        // The extra 256 bytes behind the last row catch glyph rows written below the atlas.
        m_bytes.assign((size_t)m_pitch * size + 256, kGuard);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    // Release only counts and never deletes, since the device double owns the object. A test can
    // therefore still read a count of zero after the font has let go.
    ULONG STDMETHODCALLTYPE Release() override { return --m_references; }
    HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice8**) override { return D3DERR_INVALIDCALL; }
    DWORD STDMETHODCALLTYPE SetLOD(DWORD) override { return 0; }
    DWORD STDMETHODCALLTYPE GetLOD() override { return 0; }
    DWORD STDMETHODCALLTYPE GetLevelCount() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetLevelDesc(UINT, D3DSURFACE_DESC* desc) override
    {
        std::memset(desc, 0, sizeof(*desc));
        desc->Format = m_format;
        desc->Width = desc->Height = m_size;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSurfaceLevel(UINT, IDirect3DSurface8**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRect(UINT level, D3DLOCKED_RECT* locked, CONST RECT* rect, DWORD) override
    {
        // Just the full lock of level 0 is supported; anything else fails, so a change in how the
        // font locks its atlas is noticed.
        if (level != 0 || rect)
            return D3DERR_INVALIDCALL;
        locked->pBits = m_bytes.data();
        locked->Pitch = (INT)m_pitch;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UnlockRect(UINT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE AddDirtyRect(CONST RECT*) override { return S_OK; }

    WORD Texel(UINT x, UINT y) const
    {
        WORD value;
        // A texel is two bytes at y * pitch + x * 2. Copying them avoids reading a WORD through a
        // byte pointer.
        std::memcpy(&value, &m_bytes[(size_t)y * m_pitch + (size_t)x * 2], 2);
        return value;
    }
    int TouchedGuard() const
    {
        int touched = 0;
        for (size_t i = 0; i < m_bytes.size(); ++i) {
            const size_t y = i / m_pitch, column = i % m_pitch;
            // A byte is guard if it lies below the last row or to the right of the texels in its
            // row. With size 16 the pitch is 48 and a row uses 32 bytes, so byte 40 is guard.
            if ((y >= m_size || column >= (size_t)m_size * 2) && m_bytes[i] != kGuard)
                ++touched;
        }
        return touched;
    }

    UINT m_size;
    D3DFORMAT m_format;
    UINT m_pitch;
    std::vector<BYTE> m_bytes;
    ULONG m_references = 1;
};

class FakeVertexBuffer : public fake::ResourceStubs<IDirect3DVertexBuffer8, D3DRTYPE_VERTEXBUFFER> {
public:
    // The buffer is 64 bytes longer than requested. That tail stays guard and shows whether a
    // batch ran over its end.
    explicit FakeVertexBuffer(UINT length) : m_bytes(length + 64, kGuard), m_length(length) {}
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override { return --m_references; }
    HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice8**) override { return D3DERR_INVALIDCALL; }
    HRESULT STDMETHODCALLTYPE Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override
    {
        // A second lock without an unlock fails, and so does a partial lock. The font has to lock
        // the whole buffer, with size 0 or the full length, and release it before the next lock.
        if (m_locked || offset != 0 || (size != 0 && size != m_length))
            return D3DERR_INVALIDCALL;
        m_locked = true;
        m_lockFlags.push_back(flags);
        *data = m_bytes.data();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Unlock() override
    {
        // An unlock needs a matching lock, so unbalanced pairs are reported as errors to the font.
        if (!m_locked)
            return D3DERR_INVALIDCALL;
        m_locked = false;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDesc(D3DVERTEXBUFFER_DESC*) override { return E_NOTIMPL; }

    const FontVertex* Vertices() const { return (const FontVertex*)m_bytes.data(); }
    bool GuardIntact() const
    {
        for (size_t i = m_length; i < m_bytes.size(); ++i)
            if (m_bytes[i] != kGuard)
                return false;
        return true;
    }

    std::vector<BYTE> m_bytes;
    UINT m_length;
    bool m_locked = false;
    std::vector<DWORD> m_lockFlags;
    ULONG m_references = 1;
};

// A device double: its own MaxTextureWidth, real memory for the atlas and vertex buffer,
// and a log of draws (with the vertices each one used) and of state-block calls.
class FontDevice {
public:
    // The behaviours are installed as defaults, so a single test can still override one call with
    // an expectation. The width is captured by value because the lambda outlives the constructor's
    // parameter.
    explicit FontDevice(DWORD maxTextureWidth)
    {
        ON_CALL(mock, GetDeviceCaps(_)).WillByDefault(Invoke([maxTextureWidth](D3DCAPS8* caps) {
            std::memset(caps, 0, sizeof(*caps));
            caps->DeviceType = D3DDEVTYPE_HAL;
            caps->MaxTextureWidth = caps->MaxTextureHeight = maxTextureWidth;
            return S_OK;
        }));
        ON_CALL(mock, CreateTexture(_, _, _, _, _, _, _))
            .WillByDefault(Invoke([this](UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                         D3DPOOL pool, IDirect3DTexture8** out) {
                // The arguments are recorded before they are checked, so a test can also inspect a
                // request that was refused.
                textureArgs = {width, height, levels, usage, (UINT)format, (UINT)pool};
                if (width != height)
                    return D3DERR_INVALIDCALL;
                // The double keeps ownership and hands out a plain pointer whose reference count
                // starts at one, as a real create call would. A second create destroys the first
                // texture.
                texture.reset(new FakeTexture(width, format));
                *out = texture.get();
                return S_OK;
            }));
        ON_CALL(mock, CreateVertexBuffer(_, _, _, _, _))
            .WillByDefault(Invoke([this](UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                         IDirect3DVertexBuffer8** out) {
                bufferArgs = {length, usage, fvf, (UINT)pool};
                buffer.reset(new FakeVertexBuffer(length));
                *out = buffer.get();
                return S_OK;
            }));
        ON_CALL(mock, DrawPrimitive(_, _, _))
            .WillByDefault(Invoke([this](D3DPRIMITIVETYPE type, UINT start, UINT count) {
                EXPECT_EQ(type, D3DPT_TRIANGLELIST);
                EXPECT_EQ(start, 0u);
                // Direct3D 8 requires a vertex buffer to be unlocked before it is drawn from, so
                // the state is checked at each draw.
                EXPECT_FALSE(buffer->m_locked) << "drawn from a locked buffer";
                draws.push_back(count);
                // The vertices are copied at the time of the draw because the next batch
                // overwrites the same buffer. Three per triangle means a draw of 100 triangles
                // saves 300.
                drawnVertices.emplace_back(buffer->Vertices(), buffer->Vertices() + count * 3);
                return S_OK;
            }));
        ON_CALL(mock, BeginStateBlock()).WillByDefault(Invoke([this]() {
            recording = true;
            // Each recording starts a list of its own, so the contents of two blocks can be
            // compared with each other.
            recorded.emplace_back();
            log.push_back("Begin");
            return S_OK;
        }));
        ON_CALL(mock, EndStateBlock(_)).WillByDefault(Invoke([this](DWORD* token) {
            recording = false;
            *token = ++lastToken;
            log.push_back("End" + std::to_string(*token));
            return S_OK;
        }));
        ON_CALL(mock, CaptureStateBlock(_)).WillByDefault(Invoke([this](DWORD token) {
            log.push_back("Capture" + std::to_string(token));
            return S_OK;
        }));
        ON_CALL(mock, ApplyStateBlock(_)).WillByDefault(Invoke([this](DWORD token) {
            log.push_back("Apply" + std::to_string(token));
            return S_OK;
        }));
        ON_CALL(mock, DeleteStateBlock(_)).WillByDefault(Invoke([this](DWORD token) {
            log.push_back("Delete" + std::to_string(token));
            return S_OK;
        }));
        ON_CALL(mock, SetRenderState(_, _)).WillByDefault(Invoke([this](D3DRENDERSTATETYPE state, DWORD value) {
            if (recording)
                recorded.back().push_back("RS" + std::to_string(state) + "=" + std::to_string(value));
            // Render states set outside a recording are dropped here, while texture stage states
            // and block calls are logged. The expected logs in the tests therefore list only
            // those.
            return S_OK;
        }));
        ON_CALL(mock, SetTextureStageState(_, _, _))
            .WillByDefault(Invoke([this](DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
                std::string entry =
                    "TSS" + std::to_string(stage) + "." + std::to_string(type) + "=" + std::to_string(value);
                // While recording, the state belongs to the block. Outside it, the state is an
                // immediate change and goes into the log, which is how the filter calls of a
                // filtered draw become visible.
                if (recording)
                    recorded.back().push_back(entry);
                else
                    log.push_back(entry);
                return S_OK;
            }));
        ON_CALL(mock, SetTexture(_, _)).WillByDefault(Invoke([this](DWORD stage, IDirect3DBaseTexture8* t) {
            if (recording)
                recorded.back().push_back("Texture" + std::to_string(stage) +
                                          (t == texture.get() ? "=atlas" : "=other"));
            return S_OK;
        }));
    }

    // The nice mock stays silent about calls the tests take no interest in, so the font may make
    // further device calls without warnings.
    NiceMock<MockDirect3DDevice8> mock;
    std::unique_ptr<FakeTexture> texture;
    std::unique_ptr<FakeVertexBuffer> buffer;
    std::vector<UINT> textureArgs, bufferArgs;
    std::vector<UINT> draws;
    std::vector<std::vector<FontVertex>> drawnVertices;
    std::vector<std::string> log;
    // One list of states for each BeginStateBlock, in the order of the calls.
    std::vector<std::vector<std::string>> recorded;
    bool recording = false;
    DWORD lastToken = 0;
};

// A font made ready to draw on a device double.
struct ReadyFont {
    ReadyFont(DWORD points, DWORD maxTextureWidth = 4096, DWORD style = FontBold, const char* face = "Arial")
        : device(maxTextureWidth), font(face, points, style)
    {
        // The atlas has to come first: the state blocks made by CreateDrawingState record it as
        // the texture of stage 0.
        EXPECT_EQ(font.CreateGlyphTexture(&device.mock), S_OK);
        EXPECT_EQ(font.CreateDrawingState(), S_OK);
        device.log.clear();
    }
    // The table starts at the space, so 'A' (65) is at index 33. The cast matters for bytes above
    // 127, which would give a negative index where char is signed. The four values are left, top,
    // right and bottom in texture coordinates.
    const float* Glyph(char c) const { return font.m_glyphCoords[(unsigned char)c - 32]; }
    // Texture coordinates run from 0 to 1, so multiplying by the atlas size gives texels. These
    // are atlas texels; on a reduced atlas the drawn glyph is larger.
    float AtlasWidth(char c) const { return (Glyph(c)[2] - Glyph(c)[0]) * font.m_atlasWidth; }
    float AtlasHeight(char c) const { return (Glyph(c)[3] - Glyph(c)[1]) * font.m_atlasHeight; }

    // The device is declared before the font, so it is built first and destroyed last. The font is
    // never left pointing at a dead device.
    FontDevice device;
    CShellFont font;
};

struct AtlasCase {
    DWORD points;
    UINT size;
};

class ShellFontAtlasTest : public ::testing::TestWithParam<AtlasCase> {};

TEST_P(ShellFontAtlasTest, AtlasSizeFollowsThePointSize)
{
    ReadyFont f(GetParam().points);
    EXPECT_EQ(f.font.m_atlasWidth, GetParam().size);
    EXPECT_EQ(f.font.m_atlasHeight, GetParam().size);
    EXPECT_FLOAT_EQ(f.font.m_atlasScale, 1.0f);
    // The order is width, height, levels, usage, format and pool. The managed pool matters: such a
    // texture survives a device reset, so the glyphs need not be drawn again.
    const std::vector<UINT> expected = {GetParam().size, GetParam().size, 1u, 0u, (UINT)D3DFMT_A4R4G4B4,
                                        (UINT)D3DPOOL_MANAGED};
    EXPECT_EQ(f.device.textureArgs, expected);
    // Every printable character was placed inside the atlas.
    for (int c = 33; c < 127; ++c) {
        // The space is left out because it has no ink. For the others an empty rectangle would
        // mean that the glyph was never placed.
        const float* g = f.Glyph((char)c);
        EXPECT_LT(g[0], g[2]) << c;
        EXPECT_LT(g[1], g[3]) << c;
        EXPECT_GE(g[0], 0.0f);
        EXPECT_LE(g[3], 1.0f) << c;
    }
    // No byte of the row padding or of the area below the atlas may have changed while the glyphs
    // were copied.
    EXPECT_EQ(f.device.texture->TouchedGuard(), 0);
}

// The sizes sit on both sides of each step: 20 points still fit 256 texels and 21 need 512, 40
// still fit 512 and 41 need 1024.
INSTANTIATE_TEST_SUITE_P(PointSizes, ShellFontAtlasTest,
                         ::testing::Values(AtlasCase{10, 256}, AtlasCase{20, 256}, AtlasCase{21, 512},
                                           AtlasCase{40, 512}, AtlasCase{41, 1024}, AtlasCase{48, 1024}),
                         [](const ::testing::TestParamInfo<AtlasCase>& info) {
                             return "Points" + std::to_string(info.param.points);
                         });

TEST(ShellFontTest, AtlasTexelsAreWhiteWithTheGlyphCoverageAsAlpha)
{
    ReadyFont f(10);
    const FakeTexture& t = *f.device.texture;
    const UINT size = f.font.m_atlasWidth;
    // One flag per texel records whether it belongs to some glyph's cell, so that ink elsewhere
    // can be found afterwards.
    std::vector<bool> inGlyph((size_t)size * size, false);
    for (int c = 32; c < 127; ++c) {
        const float* g = f.Glyph((char)c);
        // Multiplying by the size gives a value that may lie just under the whole number. Adding
        // 0.5 before the cast rounds it back to the texel edge instead of losing one.
        const UINT left = (UINT)(g[0] * size + 0.5f), top = (UINT)(g[1] * size + 0.5f);
        const UINT right = (UINT)(g[2] * size + 0.5f), bottom = (UINT)(g[3] * size + 0.5f);
        // The format is A4R4G4B4, so alpha is the top four bits. A value of 0xF there means a
        // fully covered texel.
        int opaque = 0;
        for (UINT y = top; y < bottom; ++y)
            for (UINT x = left; x < right; ++x)
                opaque += (t.Texel(x, y) >> 12) == 0xF;
        // GDI may ink a glyph's overhang into the one-texel gap after its cell.
        for (UINT y = top; y <= bottom && y < size; ++y)
            for (UINT x = left; x <= right && x < size; ++x)
                inGlyph[(size_t)y * size + x] = true;
        if (c == ' ') {
            EXPECT_EQ(opaque, 0);
        } else if (c != '\'' && c != '`' && c != '.' && c != ',') {
            // Small marks such as the quote and the full stop are excluded, because at ten points
            // they may have no fully covered texel.
            EXPECT_GT(opaque, 0) << "glyph " << (char)c << " has no fully covered texel";
        }
    }
    int mixed = 0;
    for (UINT y = 0; y < size; ++y)
        for (UINT x = 0; x < size; ++x) {
            const WORD texel = t.Texel(x, y);
            // A texel is either zero or white with some alpha. 0x5FFF passes; 0x0FFF does not,
            // because uncovered texels must be cleared completely.
            ASSERT_TRUE(texel == 0 || ((texel & 0x0FFF) == 0x0FFF && (texel >> 12) > 0)) << x << "," << y;
            if (!inGlyph[(size_t)y * size + x]) {
                ASSERT_EQ(texel, 0) << "ink outside every glyph cell at " << x << "," << y;
            }
            // Partial coverage counts separately. Without any, the text would have lost its smooth
            // edges and be plain black and white.
            mixed += (texel >> 12) > 0 && (texel >> 12) < 0xF;
        }
    EXPECT_GT(mixed, 0) << "anti-aliased edges keep partial alpha";
}

TEST(ShellFontTest, SmallDeviceHalvesTheAtlasButDrawsAtFullSize)
{
    // The same font is made twice, once with room for its 1024-texel atlas and once on a device
    // limited to 512, so the drawn sizes can be compared.
    ReadyFont full(48);
    ReadyFont half(48, 512);
    EXPECT_EQ(half.font.m_atlasWidth, 512u);
    EXPECT_FLOAT_EQ(half.font.m_atlasScale, 0.5f);
    EXPECT_EQ(half.device.textureArgs[0], 512u);

    ASSERT_EQ(half.font.DrawString(0, 0, 0xFFFFFFFF, "M\nM"), S_OK);
    // Two triangles per glyph: the line feed makes no quad of its own.
    ASSERT_EQ(half.device.draws, std::vector<UINT>({4}));
    const std::vector<FontVertex>& v = half.device.drawnVertices[0];
    // Vertex 0 is the bottom left corner, 1 the top left and 2 the bottom right, so these
    // differences are the width and the height of the quad.
    const float drawnWidth = v[2].x - v[0].x, drawnHeight = v[0].y - v[1].y;
    // The scale is 0.5, so each texel covers two pixels on screen. That brings the half-size glyph
    // back to the size that was asked for.
    EXPECT_FLOAT_EQ(drawnWidth, 2 * half.AtlasWidth('M'));
    EXPECT_FLOAT_EQ(drawnHeight, 2 * half.AtlasHeight('M'));
    // Drawn at the 48-point size: within a few pixels of the full-size atlas' glyph.
    EXPECT_NEAR(drawnWidth, full.AtlasWidth('M'), 4.0f);
    EXPECT_NEAR(drawnHeight, full.AtlasHeight('M'), 4.0f);
    // The line feed advances by the atlas' (half) line height.
    EXPECT_FLOAT_EQ(v[7].y - v[1].y, half.AtlasHeight(' '));

    SIZE extent{};
    ASSERT_EQ(half.font.MeasureText("MM", &extent), S_OK);
    // Measuring does not undo the scale. Two glyphs at half size come out about as wide as one
    // glyph at full size.
    EXPECT_EQ(extent.cx, (LONG)(2 * half.AtlasWidth('M')));
    EXPECT_NEAR((float)extent.cx, full.AtlasWidth('M'), 4.0f) << "half of two full-size glyphs";
}

TEST(ShellFontTest, LineFeedReturnsToTheStartOneSpaceCellLower)
{
    ReadyFont f(10);
    ASSERT_EQ(f.font.DrawString(10, 20, 0xFF00FF00, "A\nB"), S_OK);
    ASSERT_EQ(f.device.draws, std::vector<UINT>({4}));
    const std::vector<FontVertex>& v = f.device.drawnVertices[0];
    const float line = f.AtlasHeight(' ');
    ASSERT_GT(line, 0.0f);
    // A: its top-left vertex is the second of its six.
    EXPECT_FLOAT_EQ(v[1].x, 9.5f);
    EXPECT_FLOAT_EQ(v[1].y, 19.5f);
    EXPECT_FLOAT_EQ(v[1].u, f.Glyph('A')[0]);
    EXPECT_FLOAT_EQ(v[1].v, f.Glyph('A')[1]);
    // B: back at x = 10, one space cell lower.
    EXPECT_FLOAT_EQ(v[7].x, 9.5f);
    // The second glyph occupies vertices 6 to 11, so 7 is its top left. The line height is that of
    // the space's cell, not of the tallest glyph on the line.
    EXPECT_FLOAT_EQ(v[7].y, 19.5f + line);
    EXPECT_FLOAT_EQ(v[7].u, f.Glyph('B')[0]);
    EXPECT_FLOAT_EQ(v[6].x, 9.5f);
    EXPECT_FLOAT_EQ(v[6].y, 19.5f + line + f.AtlasHeight('B'));
    EXPECT_FLOAT_EQ(v[8].x, 9.5f + f.AtlasWidth('B'));
    for (const FontVertex& vertex : v) {
        // All vertices share one depth and an rhw of 1, so the text is flat and only the depth
        // test setting decides whether the scene can hide it.
        EXPECT_FLOAT_EQ(vertex.z, 0.9f);
        EXPECT_FLOAT_EQ(vertex.rhw, 1.0f);
        EXPECT_EQ(vertex.color, 0xFF00FF00u);
    }
}

struct SkipCase {
    const char* name;
    std::string text;
    UINT triangles;        // drawn in total
    float advanceInSpaces;  // x of the final 'x' glyph, in widths of a space, after "x"
};

class ShellFontSkipTest : public ::testing::TestWithParam<SkipCase> {};

TEST_P(ShellFontSkipTest, SpacesAdvanceAndControlCharactersDoNot)
{
    ReadyFont f(10);
    const SkipCase& c = GetParam();
    ASSERT_EQ(f.font.DrawString(100, 50, 0xFFFFFFFF, c.text.c_str()), S_OK);
    UINT total = 0;
    for (UINT d : f.device.draws)
        total += d;
    EXPECT_EQ(total, c.triangles);
    // Four triangles are two visible glyphs, so this part applies to the texts with an 'x' at each
    // end. The others draw nothing and have no second glyph to place.
    if (c.triangles == 4) {
        // The second visible glyph starts after the first and the spaces between them.
        const FontVertex& second = f.device.drawnVertices.back()[7];
        // For "x  x" this is 99.5 plus one 'x' and two spaces. A tab or another control byte
        // between them adds nothing to the sum.
        EXPECT_FLOAT_EQ(second.x, 99.5f + f.AtlasWidth('x') + c.advanceInSpaces * f.AtlasWidth(' '));
        EXPECT_FLOAT_EQ(second.y, 49.5f);
    }
}

// The high bytes are negative where char is signed. They have to be rejected before they are used
// as an index into the glyph table.
INSTANTIATE_TEST_SUITE_P(
    Texts, ShellFontSkipTest,
    ::testing::Values(SkipCase{"Spaces", "   ", 0, 0}, SkipCase{"Empty", "", 0, 0},
                      SkipCase{"Controls", std::string("\t\r\x01\x1f\x7f", 5), 0, 0},
                      SkipCase{"HighBytes", "\x80\xa9\xff", 0, 0}, SkipCase{"SpaceBetween", "x  x", 4, 2},
                      SkipCase{"ControlsBetween", "x\t\r\x7f\x90x", 4, 0},
                      SkipCase{"MixedBetween", "x \t x", 4, 2}),
    [](const ::testing::TestParamInfo<SkipCase>& info) { return info.param.name; });

// The number of visible glyphs in a text and the triangle count expected of each draw, in order.
struct BatchCase {
    UINT visible;
    std::vector<UINT> draws;
};

class ShellFontBatchTest : public ::testing::TestWithParam<BatchCase> {};

TEST_P(ShellFontBatchTest, GlyphsAreDrawnInFullBuffersOfOneHundredTriangles)
{
    ReadyFont f(10);
    std::string text;
    for (UINT i = 0; i < GetParam().visible; ++i) {
        // The letters repeat after 26, so the text can be as long as needed without depending on
        // one glyph's width.
        text += (char)('A' + i % 26);
        if (i % 7 == 6)
            text += ' ';  // spaces take no room in the buffer
    }
    ASSERT_EQ(f.font.DrawString(0, 0, 0xFFFFFF00, text.c_str()), S_OK);
    // Fifty glyphs fill a buffer, so 125 glyphs give 100, 100 and 50 triangles. With exactly 50
    // the full buffer is drawn once, and no empty draw may follow it.
    EXPECT_EQ(f.device.draws, GetParam().draws);
    EXPECT_TRUE(f.device.buffer->GuardIntact()) << "vertices written past the buffer";
    EXPECT_FALSE(f.device.buffer->m_locked);
    // Discard lets the driver supply fresh memory while it still draws the previous batch. Locking
    // without it could make the caller wait.
    for (DWORD flags : f.device.buffer->m_lockFlags)
        EXPECT_EQ(flags, (DWORD)D3DLOCK_DISCARD);
    // Each draw used vertices written for it: glyphs left to right across the batches.
    float lastX = -1.0f;
    for (const std::vector<FontVertex>& batch : f.device.drawnVertices)
        for (size_t i = 1; i < batch.size(); i += 6) {
            EXPECT_GT(batch[i].x, lastX);
            lastX = batch[i].x;
            EXPECT_EQ(batch[i].color, 0xFFFFFF00u);
        }
}

INSTANTIATE_TEST_SUITE_P(Lengths, ShellFontBatchTest,
                         ::testing::Values(BatchCase{1, {2}}, BatchCase{49, {98}}, BatchCase{50, {100}},
                                           BatchCase{51, {100, 2}}, BatchCase{125, {100, 100, 50}},
                                           BatchCase{250, {100, 100, 100, 100, 100}}),
                         [](const ::testing::TestParamInfo<BatchCase>& info) {
                             return "Visible" + std::to_string(info.param.visible);
                         });

TEST(ShellFontTest, MeasureTextSumsAtlasWidthsAndCountsLines)
{
    ReadyFont f(10);
    // The line height is taken from the space glyph and checked to be positive below; with zero,
    // all the height checks would pass without showing anything.
    const LONG line = (LONG)f.AtlasHeight(' ');
    // The width is that of the widest line, so "A\nAB\n" measures "AB". The line count is one more
    // than the number of line feeds: the same text has three lines, and an empty one still has
    // one.
    struct {
        const char* text;
        float width;
        LONG lines;
    } cases[] = {
        {"", 0, 1},
        {"AB", f.AtlasWidth('A') + f.AtlasWidth('B'), 1},
        {"AB\nA", f.AtlasWidth('A') + f.AtlasWidth('B'), 2},
        {"A\nAB\n", f.AtlasWidth('A') + f.AtlasWidth('B'), 3},
        {"A\t\x7f\x80 ", f.AtlasWidth('A') + f.AtlasWidth(' '), 1},
    };
    for (const auto& c : cases) {
        // The extent starts at -1, so a width of 0 for the empty text has to be written and cannot
        // be left over.
        SIZE extent{-1, -1};
        ASSERT_EQ(f.font.MeasureText(c.text, &extent), S_OK);
        // The widths are summed as floats and cut to whole texels once at the end. Cutting each
        // glyph first could give a smaller total.
        EXPECT_EQ(extent.cx, (LONG)c.width) << c.text;
        EXPECT_EQ(extent.cy, (LONG)((float)c.lines * f.AtlasHeight(' '))) << c.text;
    }
    EXPECT_GT(line, 0);
    SIZE extent{};
    EXPECT_EQ(f.font.MeasureText(nullptr, &extent), E_FAIL);
    EXPECT_EQ(f.font.MeasureText("A", nullptr), E_FAIL);
}

TEST(ShellFontTest, StateBlocksRecordTheTextStatesAndRestoreTheCallers)
{
    // Both styles run through the same checks; they may differ in the depth test state alone.
    for (DWORD style : {0u, (DWORD)FontDepthTest}) {
        FontDevice device(4096);
        CShellFont font("Arial", 10, style);
        ASSERT_EQ(font.CreateGlyphTexture(&device.mock), S_OK);
        ASSERT_EQ(font.CreateDrawingState(), S_OK);
        // 8400 bytes are 50 glyphs of 6 vertices at 28 bytes each. A dynamic buffer cannot be
        // managed, so it lives in the default pool and has to be released before a device reset.
        const std::vector<UINT> buffer = {8400u, (UINT)(D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC), 0u,
                                          (UINT)D3DPOOL_DEFAULT};
        EXPECT_EQ(device.bufferArgs, buffer);
        ASSERT_EQ(device.recorded.size(), 2u);
        // Two blocks with the same states are needed: one is captured before drawing to keep the
        // caller's values, the other holds the values for text. If a state were missing from the
        // first, the text would leave it changed.
        EXPECT_EQ(device.recorded[0], device.recorded[1]);
        const std::vector<std::string>& states = device.recorded[0];
        auto has = [&](const std::string& entry) {
            return std::find(states.begin(), states.end(), entry) != states.end();
        };
        EXPECT_TRUE(has("Texture0=atlas"));
        EXPECT_TRUE(has("RS7=" + std::to_string(style ? 1 : 0)));  // D3DRS_ZENABLE
        EXPECT_TRUE(has("RS27=1"));                                 // D3DRS_ALPHABLENDENABLE
        EXPECT_TRUE(has("RS24=8"));                                 // D3DRS_ALPHAREF
        EXPECT_TRUE(has("TSS0.16=1"));                              // MAGFILTER POINT
        EXPECT_TRUE(has("TSS1.1=1"));                               // stage 1 COLOROP DISABLE
        EXPECT_EQ(font.m_restoreBlock, 1u);
        EXPECT_EQ(font.m_textBlock, 2u);

        device.log.clear();
        ASSERT_EQ(font.DrawString(0, 0, 0xFFFFFFFF, "Hi", DrawFiltered), S_OK);
        // The caller's states are captured before the text states are applied. The filter changes
        // come after that and are undone by the last Apply, as both filters are among the recorded
        // states.
        const std::vector<std::string> drawLog = {"Capture1", "Apply2", "TSS0.17=2", "TSS0.16=2", "Apply1"};
        EXPECT_EQ(device.log, drawLog);

        device.log.clear();
        ASSERT_EQ(font.DrawString(0, 0, 0xFFFFFFFF, "Hi"), S_OK);
        EXPECT_EQ(device.log, std::vector<std::string>({"Capture1", "Apply2", "Apply1"}));

        device.log.clear();
        EXPECT_EQ(font.ReleaseDrawingState(), S_OK);
        EXPECT_EQ(device.log, std::vector<std::string>({"Delete1", "Delete2"}));
        // The buffer was created with one reference, so zero means the font gave back exactly what
        // it took.
        EXPECT_EQ(device.buffer->m_references, 0u);
        EXPECT_EQ(font.m_quadBuffer, nullptr);
        // Clearing the tokens along with the pointer keeps a second release from deleting blocks
        // that are already gone.
        EXPECT_EQ(font.m_restoreBlock, 0u);
        EXPECT_EQ(font.ReleaseGlyphTexture(), S_OK);
        EXPECT_EQ(device.texture->m_references, 0u);
        EXPECT_EQ(font.m_device, nullptr);
        // The release also forgot the device, so a late draw fails at once and makes no use of
        // freed resources.
        EXPECT_EQ(font.DrawString(0, 0, 0, "late"), E_FAIL);
    }
}

TEST(ShellFontTest, FailuresAreReportedAndNothingIsDrawnWithoutADevice)
{
    // This font has never seen a device, so drawing has to fail before it touches one.
    CShellFont unattached("Arial", 10, 0);
    EXPECT_EQ(unattached.DrawString(0, 0, 0xFFFFFFFF, "text"), E_FAIL);

    FontDevice device(4096);
    // The expectation replaces the default behaviour and leaves the output pointer unset, so the
    // font must go by the returned error code.
    EXPECT_CALL(device.mock, CreateTexture(_, _, _, _, _, _, _)).WillOnce(::testing::Return(E_OUTOFMEMORY));
    CShellFont font("Arial", 10, 0);
    EXPECT_EQ(font.CreateGlyphTexture(&device.mock), E_OUTOFMEMORY);

    FontDevice second(4096);
    CShellFont other("Arial", 10, 0);
    ASSERT_EQ(other.CreateGlyphTexture(&second.mock), S_OK);
    EXPECT_CALL(second.mock, CreateVertexBuffer(_, _, _, _, _)).WillOnce(::testing::Return(D3DERR_OUTOFVIDEOMEMORY));
    // The atlas exists at this point but the buffer does not, which is the state the next draw has
    // to cope with.
    EXPECT_EQ(other.CreateDrawingState(), D3DERR_OUTOFVIDEOMEMORY);
    // Drawing without its buffer draws nothing.
    second.draws.clear();
    // The return value is not checked here. What counts is that a font without its buffer sends no
    // draw to the device.
    other.DrawString(0, 0, 0xFFFFFFFF, "text");
    EXPECT_TRUE(second.draws.empty());

    // A face name longer than the member is cut, never overrun.
    std::string longName(200, 'x');
    CShellFont longFace(longName.c_str(), 10, 0);
    // 79 characters and the terminator fill an array of 80, so the name stays a valid string after
    // the cut.
    EXPECT_EQ(std::strlen(longFace.m_faceName), 79u);
}

TEST(ShellFontTest, CharacterOneTwentySevenDrawsAndMeasuresNothing)
{
    ReadyFont f(10);
    // Index 95 is 127 - 32, the last entry the tests use. Character 127 has no glyph, so its
    // rectangle has to be zero and not uninitialised memory.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(f.font.m_glyphCoords[95][i], 0.0f);
    ASSERT_EQ(f.font.DrawString(5, 5, 0xFFFFFFFF, "\x7f\x7f"), S_OK);
    EXPECT_TRUE(f.device.draws.empty());
    SIZE extent{};
    ASSERT_EQ(f.font.MeasureText("\x7f", &extent), S_OK);
    EXPECT_EQ(extent.cx, 0);
}

TEST(ShellFontTest, GlyphsThatDoNotFitTheAtlasAreNotPlaced)
{
    // A tiny device texture: the scaled font still needs more rows than the atlas has.
    ReadyFont f(20, 16);
    ASSERT_EQ(f.font.m_atlasWidth, 16u);
    // Both counters are needed: the test means something only when some glyphs fit and others do
    // not.
    int placed = 0, unplaced = 0;
    for (int c = 32; c < 127; ++c) {
        const float* g = f.Glyph((char)c);
        // Four zeros mark a glyph that was not placed. A placed glyph at the top left corner still
        // has a right and a bottom edge above zero.
        if (g[0] == 0.0f && g[1] == 0.0f && g[2] == 0.0f && g[3] == 0.0f) {
            ++unplaced;
        } else {
            ++placed;
            EXPECT_LE(g[3], 1.0f) << c;
            EXPECT_LE(g[2], 1.0f) << c;
        }
    }
    EXPECT_GT(placed, 0);
    ASSERT_GT(unplaced, 0) << "the case did not overflow the atlas";
    // The layout has to stop before the last row. A glyph copied although it did not fit would
    // have written into the guard.
    EXPECT_EQ(f.device.texture->TouchedGuard(), 0);
    // '~' is laid out last, so it is one of those that did not fit: it draws nothing.
    ASSERT_EQ(f.font.DrawString(0, 0, 0xFFFFFFFF, "~~~"), S_OK);
    EXPECT_TRUE(f.device.draws.empty());
}

// ---- on the reference device -----------------------------------------------------------

class ShellFontReference : public RefDeviceTest {
protected:
    static constexpr UINT kWidth = 320;
    static constexpr UINT kHeight = 48;

    // The message names what a leftover reference would mean. Both tests below therefore end by
    // releasing the drawing state and then the atlas.
    ShellFontReference() : RefDeviceTest(RefDeviceSpec{kWidth, kHeight}, "the font kept a device resource") {}
};

void WritePng(const std::string& path, const std::vector<DWORD>& pixels, UINT width, UINT height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    // A DWORD of the form 0xAARRGGBB lies in little-endian memory as blue, green, red, alpha,
    // which is exactly this layout, so no channels need to be swapped.
    image.format = PNG_FORMAT_BGRA;
    // The pixels are copied before alpha is set to 255. The caller's data stays unchanged for the
    // comparison, and the picture does not come out transparent.
    std::vector<DWORD> opaque(pixels);
    for (DWORD& p : opaque)
        p |= 0xFF000000;
    EXPECT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, opaque.data(), (png_int_32)(width * 4), nullptr))
        << image.message;
}

// Where the same characters land when GDI draws them one by one with the font's own
// advances: the ink a reader should see.
std::vector<bool> GdiInk(const CShellFont& font, const char* text, int originX, int originY, UINT width,
                         UINT height)
{
    std::vector<bool> ink((size_t)width * height, false);
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = (LONG)width;
    // A negative height makes the rows run from top to bottom. Pixel (x, y) is then at y * width +
    // x, the same order the back buffer comparison uses.
    info.bmiHeader.biHeight = -(LONG)height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The point size is converted to pixels: 10 points at 96 dpi are 10 * 96 / 72, rounded to 13.
    // The minus sign asks for the character height rather than the cell height.
    HFONT gdiFont = CreateFontA(-MulDiv((int)font.m_pointSize, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0,
                                FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, font.m_faceName);
    SelectObject(dc, bitmap);
    SelectObject(dc, gdiFont);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkColor(dc, RGB(0, 0, 0));
    int x = originX;
    // Each character is measured and drawn alone, so no kerning between neighbours creeps in and
    // the advances match those of single glyphs.
    for (const char* p = text; *p; ++p) {
        SIZE extent{};
        GetTextExtentPoint32A(dc, p, 1, &extent);
        ExtTextOutA(dc, x, originY, ETO_OPAQUE, nullptr, p, 1, nullptr);
        x += extent.cx;
    }
    // GDI may batch its drawing. Without the flush, the bitmap's memory could be read before the
    // last characters are in it.
    GdiFlush();
    const DWORD* pixels = (const DWORD*)bits;
    // The atlas keeps four bits of coverage, so a grey value below 16 becomes zero there. Shifting
    // by four drops the same faint pixels here; 15 is no ink and 16 is.
    for (size_t i = 0; i < ink.size(); ++i)
        ink[i] = ((pixels[i] & 0xFF) >> 4) > 0;
    DeleteObject(gdiFont);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return ink;
}

TEST_F(ShellFontReference, YellowTextLandsWhereGdiPutsItsInk)
{
    CShellFont font("Arial", 10, FontBold);
    ASSERT_EQ(font.CreateGlyphTexture(m_device), S_OK);
    ASSERT_EQ(font.CreateDrawingState(), S_OK);
    const char* text = "Physics System: 12 Bodies";
    // Red and green are equal in the background, so blending yellow over it keeps them equal at
    // any coverage. Blue is there to be seen fading where the text covers it.
    const DWORD background = 0x00202060;

    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, background, 1.0f, 0);
    // The text is drawn between BeginScene and EndScene, which Direct3D needs around draw calls,
    // and the pixels are read after the scene has ended.
    m_device->BeginScene();
    ASSERT_EQ(font.DrawString(8, 10, 0xFFFFFF00, text), S_OK);
    m_device->EndScene();
    const std::vector<DWORD> pixels = Pixels();

    // The picture goes to the directory named in the environment, or to the current one, and is
    // written before the checks so that it is there when one fails.
    const char* dir = std::getenv("PV_BIN_DIR");
    const std::string path = std::string(dir ? dir : ".") + "/shell_font_capture.png";
    WritePng(path, pixels, kWidth, kHeight);

    const std::vector<bool> ink = GdiInk(font, text, 8, 10, kWidth, kHeight);
    int inked = 0, yellow = 0, missing = 0, stray = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const DWORD p = pixels[i];
        // Any difference from the cleared colour counts as changed, so even faint edges are
        // compared with the ink from GDI.
        const bool changed = p != background;
        if (ink[i]) {
            ++inked;
            if (!changed)
                ++missing;
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            // Yellow blended over the blue: red and green rise together, blue falls.
            if (r == g && r >= 0x80 && b < 0x60)
                ++yellow;
        } else if (changed) {
            ++stray;
        }
    }
    // An empty reference would let the missing-pixel check pass without testing anything.
    ASSERT_GT(inked, 200) << "reference text has too little ink";
    EXPECT_EQ(missing, 0) << "of " << inked << " inked pixels (capture " << path << ")";
    EXPECT_EQ(stray, 0) << "pixels changed outside the text (capture " << path << ")";
    // Edge pixels are blended too weakly to count as yellow, so a third of the ink is enough.
    EXPECT_GT(yellow, inked / 3) << "capture " << path;

    font.ReleaseDrawingState();
    font.ReleaseGlyphTexture();
}

TEST_F(ShellFontReference, CallersStatesComeBackAfterTheText)
{
    CShellFont font("Arial", 10, FontBold);
    ASSERT_EQ(font.CreateGlyphTexture(m_device), S_OK);
    ASSERT_EQ(font.CreateDrawingState(), S_OK);

    // The caller's states are set to values that mostly differ from what text needs, such as
    // blending off and wireframe on, so a state left behind by the text is noticed.
    m_device->SetRenderState(D3DRS_ZENABLE, TRUE);
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    m_device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    m_device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    m_device->SetTexture(0, nullptr);

    m_device->BeginScene();
    // The filtered draw is the harder case, since it changes filters after the text block has been
    // applied.
    ASSERT_EQ(font.DrawString(0, 0, 0xFFFFFFFF, "abc", DrawFiltered), S_OK);
    m_device->EndScene();

    DWORD value = 0;
    m_device->GetRenderState(D3DRS_ZENABLE, &value);
    EXPECT_EQ(value, (DWORD)TRUE);
    m_device->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
    EXPECT_EQ(value, (DWORD)FALSE);
    m_device->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, (DWORD)D3DCULL_CW);
    m_device->GetRenderState(D3DRS_FILLMODE, &value);
    EXPECT_EQ(value, (DWORD)D3DFILL_WIREFRAME);
    m_device->GetTextureStageState(0, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, (DWORD)D3DTOP_SELECTARG2);
    m_device->GetTextureStageState(0, D3DTSS_MINFILTER, &value);
    EXPECT_EQ(value, (DWORD)D3DTEXF_LINEAR);
    // A made-up pointer that is not null is used, so a null afterwards must have been written by
    // GetTexture and cannot be the starting value.
    IDirect3DBaseTexture8* bound = reinterpret_cast<IDirect3DBaseTexture8*>(1);
    m_device->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);
    if (bound)
        bound->Release();

    // A reset keeps the managed atlas; only the drawing state is rebuilt.
    font.ReleaseDrawingState();
    // The pointer is kept to show that the atlas remains the same object and was not created again
    // along with the drawing state.
    IDirect3DTexture8* atlas = font.m_glyphTexture;
    ASSERT_EQ(font.CreateDrawingState(), S_OK);
    EXPECT_EQ(font.m_glyphTexture, atlas);
    // Drawing has to work with the new blocks and the new buffer, which shows that the rebuilt
    // state is complete.
    EXPECT_EQ(font.DrawString(0, 0, 0xFFFFFFFF, "again"), S_OK);
    font.ReleaseDrawingState();
    font.ReleaseGlyphTexture();
}

}  // namespace
