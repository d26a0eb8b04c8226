// The committed terrain heightmap decodes as the viewer expects it.
#include <IL/il.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A file that can't be opened gives an empty vector, not an error, so SetUp checks for emptiness
// before decoding.
std::vector<unsigned char> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string SourceDir()
{
    // Without the variable the path is taken relative to the working directory, so the test must
    // then run from the source root.
    const char* dir = std::getenv("PV_SOURCE_DIR");
    return dir ? dir : ".";
}

class HeightmapFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ilInit();
        bytes = ReadFile(SourceDir() + "/viewer/Data/Terrain/Heightmap.tga");
        ASSERT_FALSE(bytes.empty());
        image = ilGenImage();
        // DevIL works on the bound image: the load below and the queries in the tests all refer to
        // this one.
        ilBindImage(image);
        ASSERT_TRUE(ilLoadL(IL_TGA, bytes.data(), ILuint(bytes.size())));
    }
    void TearDown() override { ilDeleteImage(image); }

    std::vector<unsigned char> bytes;
    ILuint image = 0;
};

TEST_F(HeightmapFile, IsA64By64GreyscaleImageOfOneBytePerPixel)
{
    EXPECT_EQ(ilGetInteger(IL_IMAGE_WIDTH), 64);
    EXPECT_EQ(ilGetInteger(IL_IMAGE_HEIGHT), 64);
    EXPECT_EQ(ilGetInteger(IL_IMAGE_BYTES_PER_PIXEL), 1);
    EXPECT_EQ(ilGetInteger(IL_IMAGE_FORMAT), IL_LUMINANCE);
    // Uncompressed: an 18-byte header followed by the pixels, nothing else needed.
    EXPECT_EQ(bytes[2], 3);
    // That makes at least 18 + 4096 = 4114 bytes.
    EXPECT_GE(bytes.size(), 18u + 64u * 64u);
}

TEST_F(HeightmapFile, StartAreaIsLowAndTheEdgesRise)
{
    const ILubyte* p = ilGetData();
    ASSERT_NE(p, nullptr);
    int startMax = 0;
    for (int row = 0; row <= 6; ++row)
        for (int col = 0; col <= 6; ++col)
            startMax = std::max(startMax, int(p[row * 64 + col]));
    // A grey level adds 1/64 to the height, so 96 / 64 gives the 1.5 of the message.
    EXPECT_LT(startMax, 96) << "the demonstration world starts above ground only below height 1.5";

    // Away from the start corner the map rises toward its border.
    long centre = 0, border = 0;
    // Both sums take the same 16 columns, from row 32 and from the last row, 63, so they compare
    // without being averaged.
    for (int i = 24; i < 40; ++i) {
        centre += p[32 * 64 + i];
        border += p[63 * 64 + i];
    }
    EXPECT_GT(border, centre);
}

}  // namespace
