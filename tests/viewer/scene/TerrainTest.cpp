/*
 * Tests how CTerrain turns a greyscale TGA into a grid of vertices and 16-bit indices, and that
 * grid into a mesh. Each test writes its images into a temporary directory. LoadHeightmap is
 * called directly to check the stores, limits and error messages, while CreateDeviceResources is
 * used for the whole path: load the configured map, try the fallback if that fails, then build the
 * mesh. The fallback path is static state shared by all terrains, so the fixture sets it before
 * each test and resets it afterwards. The vertex and index stores outlive the mesh, which is
 * released and rebuilt separately.
 */
#include "Terrain.h"

#include "RecordingDevice.h"
#include "TgaFixture.h"

#include <IL/il.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

using scene_test::RecordingDevice;

class TerrainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so the string must be writable and holds
        // the real directory name afterwards.
        std::string pattern = ::testing::TempDir() + "terrainXXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern + "/";
        // Points at a file that does not exist, so a failed load cannot quietly succeed with an
        // installed map.
        CTerrain::SetFallbackPath((m_dir + "no-fallback.tga").c_str());
    }
    void TearDown() override
    {
        // Null restores the default path, keeping one test's fallback out of the next.
        CTerrain::SetFallbackPath(nullptr);
        std::string command = "rm -rf '" + m_dir + "'";
        (void)system(command.c_str());
    }

    // Pixels are given in the order they are stored in the file. Reusing a name overwrites the
    // earlier image, which the loops below rely on.
    std::string WriteGrey(const std::string& name, unsigned width, unsigned height,
                          const std::vector<uint8_t>& stored, tga::Options options = {})
    {
        std::string path = m_dir + name;
        tga::Write(path, tga::Grey(width, height, stored, options));
        return path;
    }

    static std::vector<WORD> Indices(CTerrain& terrain)
    {
        // Only the first m_nIndexCount entries belong to the current map, so the copy stops there.
        return {terrain.GetIndices(), terrain.GetIndices() + terrain.m_nIndexCount};
    }
    static std::vector<float> Heights(CTerrain& terrain)
    {
        std::vector<float> out;
        for (int i = 0; i < terrain.m_nVertexCount; ++i)
            out.push_back(terrain.GetVertices()[i].y);
        return out;
    }

    std::string m_dir;
    RecordingDevice m_device;
};

TEST_F(TerrainTest, IndexListsOfSmallGrids)
{
    struct Case {
        unsigned width, height;
        std::vector<WORD> indices;
    };
    // Vertex k is row * width + column. A cell starting at k gives the triangles k, k+width+1, k+1
    // and k, k+width, k+width+1, and cells run along a row before the next begins. For the 3 x 2
    // grid the cell at k = 1 gives 1, 5, 2 and 1, 4, 5. This winding makes (second - first) x
    // (third - first) point up on flat ground.
    const Case cases[] = {
        {2, 2, {0, 3, 1, 0, 2, 3}},
        {3, 2, {0, 4, 1, 0, 3, 4, 1, 5, 2, 1, 4, 5}},
        {2, 3, {0, 3, 1, 0, 2, 3, 2, 5, 3, 2, 4, 5}},
    };
    for (const Case& c : cases) {
        CTerrain terrain;
        std::string path = WriteGrey("grid.tga", c.width, c.height, std::vector<uint8_t>(c.width * c.height, 0));
        ASSERT_TRUE(terrain.LoadHeightmap(path.c_str()));
        EXPECT_EQ(terrain.m_nVertexCount, int(c.width * c.height));
        EXPECT_EQ(Indices(terrain), c.indices) << c.width << " x " << c.height;
    }
}

TEST_F(TerrainTest, VerticesSpanTwoUnitsPerPixelWithHeightsOfPixelOver64)
{
    CTerrain terrain;
    ASSERT_TRUE(terrain.LoadHeightmap(WriteGrey("h.tga", 3, 2, {0, 64, 255, 128, 1, 32}).c_str()));
    // Dividing by 64 is exact in a float, for instance 255 / 64 = 3.984375, so the heights can be
    // compared with EXPECT_EQ.
    const float heights[] = {0.0f, 1.0f, 3.984375f, 2.0f, 0.015625f, 0.5f};
    for (int k = 0; k < 6; ++k) {
        const TerrainVertex& v = terrain.GetVertices()[k];
        // k % 3 is the column and k / 3 the row: pixel 5 lies at x = 4, z = 2.
        EXPECT_EQ(v.x, 2.0f * float(k % 3)) << k;
        EXPECT_EQ(v.z, 2.0f * float(k / 3)) << k;
        EXPECT_EQ(v.y, heights[k]) << k;
    }
}

TEST_F(TerrainTest, DecodedImagesAreReadInTheDecodersRowOrder)
{
    const std::vector<uint8_t> stored = {10, 20, 30, 40, 50, 60};
    const std::vector<float> expected = {10 / 64.0f, 20 / 64.0f, 30 / 64.0f, 40 / 64.0f, 50 / 64.0f, 60 / 64.0f};
    struct Case {
        const char* name;
        tga::Options options;
    };
    // The same stored bytes must give the same heights in all four cases: the origin flag does not
    // reorder rows, and packing makes no difference.
    const Case cases[] = {{"uncompressed, bottom-left", {false, tga::BottomLeft}},
                          {"uncompressed, top-left", {false, tga::TopLeft}},
                          {"run-length, bottom-left", {true, tga::BottomLeft}},
                          {"run-length, top-left", {true, tga::TopLeft}}};
    for (const Case& c : cases) {
        CTerrain terrain;
        ASSERT_TRUE(terrain.LoadHeightmap(WriteGrey("order.tga", 3, 2, stored, c.options).c_str())) << c.name;
        EXPECT_EQ(Heights(terrain), expected) << c.name;
    }

    // Runs long enough to be packed.
    CTerrain terrain;
    std::vector<uint8_t> runs = {7, 7, 7, 7, 1, 2, 3, 3};
    ASSERT_TRUE(terrain.LoadHeightmap(WriteGrey("runs.tga", 4, 2, runs, {true}).c_str()));
    // Vertex 3 is the last pixel of the run of four, and vertex 7 closes the second row; a run
    // expanded too short or too long would shift them.
    EXPECT_EQ(terrain.GetVertices()[3].y, 7 / 64.0f);
    EXPECT_EQ(terrain.GetVertices()[7].y, 3 / 64.0f);

    // Another part of the process asking DevIL for flipped rows does not flip the terrain.
    ilEnable(IL_ORIGIN_SET);
    ilOriginFunc(IL_ORIGIN_UPPER_LEFT);
    ASSERT_TRUE(terrain.LoadHeightmap(WriteGrey("flip.tga", 3, 2, stored).c_str()));
    EXPECT_EQ(Heights(terrain), expected);
    // DevIL's settings are global to the process, so the flag is switched off again for later
    // tests.
    ilDisable(IL_ORIGIN_SET);
}

TEST_F(TerrainTest, SixteenBitImagesAreReadOneByteASampleWithinTheDecodedPixels)
{
    // Red, green, blue, white in A1R5G5B5; the decoder delivers B, G, R bytes.
    std::string path = m_dir + "c16.tga";
    tga::Write(path, tga::Colour16(2, 2, {0x8000 | (31 << 10), 0x8000 | (31 << 5), 0x8000 | 31, 0xFFFF}));
    CTerrain terrain;
    ASSERT_TRUE(terrain.LoadHeightmap(path.c_str()));
    EXPECT_EQ(terrain.m_nVertexCount, 4);
    EXPECT_EQ(terrain.m_nIndexCount, 6);
    // The terrain takes the first width * height bytes of the decoded data, not one per pixel. Red
    // decodes to 0, 0, 248 and green begins with 0, so the four samples are 0, 0, 248, 0. The
    // other eight of the twelve bytes are not used.
    EXPECT_EQ(Heights(terrain), (std::vector<float>{0.0f, 0.0f, 248 / 64.0f, 0.0f}));
}

TEST_F(TerrainTest, UnusableFilesAreRejectedWithOneLineNamingTheFile)
{
    std::vector<uint8_t> truncated = tga::Grey(3, 2, {10, 20, 30, 40, 50, 60});
    truncated.resize(truncated.size() - 3);
    std::vector<uint8_t> truncatedRle = tga::Grey(3, 2, {7, 7, 7, 1, 2, 3}, {true});
    truncatedRle.resize(truncatedRle.size() - 2);
    std::vector<uint8_t> headerOnly = tga::Grey(3, 2, {1, 2, 3, 4, 5, 6});
    // A TGA header has 18 bytes, so ten are too few to describe an image; that is reported
    // differently from missing pixels.
    headerOnly.resize(10);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    // The two oversized images exceed different stores. 100 x 100 has 10000 vertices, fewer than
    // the 10924 of an accepted 5462 x 2 map, but needs 6 * 99 * 99 = 58806 indices. 1 x 12000
    // needs no indices at all and fails on its vertices.
    const Case cases[] = {
        {"truncated.tga", truncated, "truncated"},
        {"truncated-rle.tga", truncatedRle, "truncated"},
        {"header-only.tga", headerOnly, "not a TGA image"},
        {"not-an-image.tga", {'h', 'e', 'l', 'l', 'o', '\n'}, "not a TGA image"},
        {"empty.tga", {}, "empty"},
        {"100x100.tga", tga::Grey(100, 100, std::vector<uint8_t>(100 * 100, 9)), "does not fit"},
        {"1x12000.tga", tga::Grey(1, 12000, std::vector<uint8_t>(12000, 9)), "does not fit"},
    };

    // A good map first: a rejection must leave its stores and counts alone.
    CTerrain terrain;
    ASSERT_TRUE(terrain.LoadHeightmap(WriteGrey("good.tga", 2, 2, {64, 64, 64, 64}).c_str()));
    for (const Case& c : cases) {
        std::string path = m_dir + c.name;
        tga::Write(path, c.bytes);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(terrain.LoadHeightmap(path.c_str())) << c.name;
        std::string err = ::testing::internal::GetCapturedStderr();
        // Exactly one newline means one message per rejected file, neither silence nor a second
        // report from another stage.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.name << ": " << err;
        EXPECT_NE(err.find(path), std::string::npos) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        EXPECT_EQ(terrain.m_nVertexCount, 4) << c.name;
        EXPECT_EQ(terrain.m_nIndexCount, 6) << c.name;
        // The good map's pixels of 64 give height 1. Finding them unchanged shows that a rejected
        // file is turned down before any of its pixels reach the stores.
        EXPECT_EQ(Heights(terrain), (std::vector<float>(4, 1.0f))) << c.name;
    }
}

TEST_F(TerrainTest, TheLargestGridsThatFitTheStoresAreAccepted)
{
    struct Case {
        unsigned width, height;
    };
    // 74 x 74 fills 31974 indices; two rows of 5462 pixels fill 32766.
    for (Case c : {Case{74, 74}, Case{5462, 2}, Case{2, 5462}}) {
        CTerrain terrain;
        std::string path = WriteGrey("big.tga", c.width, c.height, std::vector<uint8_t>(c.width * c.height, 3));
        ASSERT_TRUE(terrain.LoadHeightmap(path.c_str())) << c.width << " x " << c.height;
        EXPECT_EQ(terrain.m_nIndexCount, int(6 * (c.width - 1) * (c.height - 1)));
        // The last triangle ends at the far corner of the last cell, which is the last vertex: 74
        // * 74 - 1 = 5475.
        EXPECT_EQ(terrain.GetIndices()[terrain.m_nIndexCount - 1], WORD(c.width * c.height - 1));
    }
    CTerrain terrain;
    ::testing::internal::CaptureStderr();
    // One column more than the accepted 5462 raises the index count from 32766 to 32772, and the
    // load is refused.
    EXPECT_FALSE(terrain.LoadHeightmap(WriteGrey("over.tga", 5463, 2, std::vector<uint8_t>(5463 * 2)).c_str()));
    ::testing::internal::GetCapturedStderr();
}

TEST_F(TerrainTest, BuildMakesALitMeshOfTheGrid)
{
    CTerrain terrain;
    terrain.m_strHeightmapPath.Assign(WriteGrey("flat.tga", 3, 3, std::vector<uint8_t>(9, 128)).c_str());
    ASSERT_EQ(terrain.CreateDeviceResources(&m_device), S_OK);
    ASSERT_NE(terrain.m_pMesh, nullptr);
    EXPECT_EQ(terrain.m_pMesh->GetFVF(), DWORD(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
    // A 3 x 3 image has 2 x 2 cells with two triangles each, hence 8 faces and the 24 indices
    // compared below.
    EXPECT_EQ(terrain.m_pMesh->GetNumFaces(), 8u);
    EXPECT_EQ(terrain.m_pMesh->GetNumVertices(), 9u);

    BYTE* data = nullptr;
    ASSERT_EQ(terrain.m_pMesh->LockVertexBuffer(D3DLOCK_READONLY, &data), S_OK);
    UINT stride = D3DXGetFVFVertexSize(terrain.m_pMesh->GetFVF());
    for (int k = 0; k < 9; ++k) {
        // The format lays out three position floats, three normal floats and then the texture
        // coordinates, so v[4] is the y part of the normal.
        const float* v = reinterpret_cast<const float*>(data + k * stride);
        EXPECT_EQ(v[0], terrain.GetVertices()[k].x);
        EXPECT_EQ(v[1], 2.0f);
        EXPECT_EQ(v[2], terrain.GetVertices()[k].z);
        // A flat map faces straight up.
        EXPECT_NEAR(v[4], 1.0f, 1e-5f) << k;
    }
    terrain.m_pMesh->UnlockVertexBuffer();

    WORD* indices = nullptr;
    ASSERT_EQ(terrain.m_pMesh->LockIndexBuffer(D3DLOCK_READONLY, reinterpret_cast<BYTE**>(&indices)), S_OK);
    // The mesh keeps the triangle order of the stores; an optimisation step that reordered faces
    // would break this.
    EXPECT_EQ(std::vector<WORD>(indices, indices + 24), Indices(terrain));
    terrain.m_pMesh->UnlockIndexBuffer();

    m_device.Forget();
    // Rendering must also work with no scene matrix set.
    g_pSceneMatrix = nullptr;
    terrain.Render(&m_device);
    EXPECT_EQ(m_device.draws.size(), 2u) << "drawn like any scene object";
}

TEST_F(TerrainTest, AOnePixelWideOrHighImageGivesVerticesButNoMesh)
{
    struct Case {
        unsigned width, height;
    };
    for (Case c : {Case{1, 5}, Case{5, 1}, Case{1, 1}}) {
        CTerrain terrain;
        terrain.m_strHeightmapPath.Assign(
            WriteGrey("thin.tga", c.width, c.height, std::vector<uint8_t>(c.width * c.height, 7)).c_str());
        // The image itself loads, but with one pixel across, (width - 1) * (height - 1) is 0 and
        // there is nothing to build a mesh from. The result is D3DERR_INVALIDCALL, not the E_FAIL
        // of an unreadable map, and the fallback is reserved for loads that fail.
        EXPECT_EQ(terrain.CreateDeviceResources(&m_device), D3DERR_INVALIDCALL);
        EXPECT_EQ(terrain.m_nVertexCount, int(c.width * c.height));
        EXPECT_EQ(terrain.m_nIndexCount, 0);
        EXPECT_EQ(terrain.m_pMesh, nullptr);
        EXPECT_STREQ(terrain.m_strHeightmapPath.GetText(), (m_dir + "thin.tga").c_str()) << "no fallback";
        m_device.Forget();
        terrain.Render(&m_device);
        EXPECT_TRUE(m_device.calls.empty());
    }
}

TEST_F(TerrainTest, AMissingMapIsFollowedByOneFallbackAttemptThatSticks)
{
    const std::string missing = m_dir + "missing.tga";
    const std::string fallback = WriteGrey("fallback.tga", 2, 2, {0, 0, 0, 0});
    CTerrain::SetFallbackPath(fallback.c_str());

    CTerrain terrain;
    terrain.m_strHeightmapPath.Assign(missing.c_str());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(terrain.CreateDeviceResources(&m_device), S_OK);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(missing + "\": cannot open"), std::string::npos) << err;
    // The fallback's path replaces the configured one in the object, and this is what makes the
    // switch last.
    EXPECT_STREQ(terrain.m_strHeightmapPath.GetText(), fallback.c_str());
    EXPECT_NE(terrain.m_pMesh, nullptr);

    // Once the configured map exists again, a rebuild still reads the fallback.
    WriteGrey("missing.tga", 3, 3, std::vector<uint8_t>(9, 0));
    terrain.ReleaseDeviceResources(&m_device);
    EXPECT_EQ(terrain.CreateDeviceResources(&m_device), S_OK);
    // Four vertices are the 2 x 2 fallback; the configured 3 x 3 map would give nine.
    EXPECT_EQ(terrain.m_nVertexCount, 4);
}

TEST_F(TerrainTest, WithBothMapsMissingTheBuildFailsOnceEachAndKeepsTheCounts)
{
    const std::string missing = m_dir + "missing.tga";
    const std::string fallback = m_dir + "also-missing.tga";
    CTerrain::SetFallbackPath(fallback.c_str());

    CTerrain terrain;
    terrain.m_strHeightmapPath.Assign(missing.c_str());
    ::testing::internal::CaptureStderr();
    // Both loads fail, so no mesh is attempted and the counts keep their initial zeros.
    EXPECT_EQ(terrain.CreateDeviceResources(&m_device), E_FAIL);
    std::string err = ::testing::internal::GetCapturedStderr();
    auto occurrences = [&err](const std::string& what) {
        size_t n = 0;
        for (size_t at = err.find(what); at != std::string::npos; at = err.find(what, at + 1))
            ++n;
        return n;
    };
    // The quotes make the search match a whole path as printed. One occurrence each shows that
    // neither file is tried twice.
    EXPECT_EQ(occurrences("\"" + missing + "\""), 1u) << err;
    EXPECT_EQ(occurrences("\"" + fallback + "\""), 1u) << err;
    EXPECT_EQ(terrain.m_nVertexCount, 0);
    EXPECT_EQ(terrain.m_nIndexCount, 0);
    EXPECT_EQ(terrain.m_pMesh, nullptr);
    EXPECT_STREQ(terrain.m_strHeightmapPath.GetText(), fallback.c_str());
}

TEST_F(TerrainTest, TheDefaultFallbackIsTheInstalledDataDirectory)
{
    CTerrain::SetFallbackPath(nullptr);
    std::string fallback = CTerrain::GetFallbackPath();
    const std::string tail = "/Data/Terrain/Heightmap.tga";
    // This must hold before the comparison below, whose unsigned subtraction would wrap for a
    // shorter path.
    ASSERT_GT(fallback.size(), tail.size());
    EXPECT_EQ(fallback.compare(fallback.size() - tail.size(), tail.size(), tail), 0) << fallback;
    EXPECT_EQ(fallback[0], '/') << "an absolute path";
}

TEST_F(TerrainTest, RebuildingAfterReleaseGivesTheSameStoresAndCounts)
{
    CTerrain terrain;
    terrain.m_strHeightmapPath.Assign(WriteGrey("map.tga", 4, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}).c_str());
    ASSERT_EQ(terrain.CreateDeviceResources(&m_device), S_OK);
    const std::vector<float> heights = Heights(terrain);
    const std::vector<WORD> indices = Indices(terrain);

    const int live = fake::g_liveBuffers;
    EXPECT_EQ(terrain.ReleaseDeviceResources(&m_device), S_OK);
    EXPECT_EQ(terrain.m_pMesh, nullptr);
    // Releasing frees the mesh's buffers only; vertices and indices stay readable with no device
    // resources.
    EXPECT_LT(fake::g_liveBuffers, live);
    EXPECT_EQ(terrain.m_nVertexCount, 12) << "the stores stay for the dynamics library";
    EXPECT_EQ(Indices(terrain), indices);

    ASSERT_EQ(terrain.CreateDeviceResources(&m_device), S_OK);
    EXPECT_EQ(Heights(terrain), heights);
    EXPECT_EQ(Indices(terrain), indices);
    EXPECT_EQ(fake::g_liveBuffers, live);

    // A build over a held mesh replaces it instead of leaking it.
    ASSERT_EQ(terrain.CreateDeviceResources(&m_device), S_OK);
    EXPECT_EQ(fake::g_liveBuffers, live);
}

}  // namespace
