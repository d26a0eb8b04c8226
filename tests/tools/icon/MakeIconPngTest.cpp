// The icon renderer run as a program: the PNG it writes must carry the icon's own colours
// and its transparent corners, and bad arguments must fail without writing anything.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Rows are packed without padding, four bytes a pixel in the order red, green, blue, alpha. At
// does no range check: in a picture 32 wide, (5, 5) starts at byte (5 * 32 + 5) * 4 = 660.
struct Rgba {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    uint32_t At(int x, int y) const  // 0xRRGGBBAA
    {
        const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }
};

// Setting the format between the two libpng calls makes libpng convert whatever the file holds to
// 8-bit RGBA. The size is stored before the pixels are decoded, so *out is only meaningful when
// this returns true.
bool ReadRgba(const std::string& path, Rgba* out)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    out->width = int(image.width);
    out->height = int(image.height);
    out->pixels.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, out->pixels.data(), 0, nullptr) != 0;
}

// Needs PV_BIN_DIR in the environment, since a null pointer must not reach std::string.
std::string Tool() { return std::string(std::getenv("PV_BIN_DIR")) + "/make_icon_png"; }

// Deletes any leftover file, so one found after the run was written by that run.
std::string TempPng(const char* name)
{
    std::string path = (std::filesystem::temp_directory_path() / name).string();
    std::filesystem::remove(path);
    return path;
}

// The shell splits the arguments at spaces, so a path must not contain any. The answer is the raw
// status of std::system, which the tests only compare with 0.
int RunTool(const std::string& arguments)
{
    return std::system((Tool() + " " + arguments + " 2>/dev/null").c_str());
}

struct Expected {
    const char* size;
    int side;
    int x, y;
    uint32_t rgba;
    const char* what;
};

TEST(MakeIconPng, WritesTheIconsPixels)
{
    const Expected cases[] = {
        {"32", 32, 0, 0, 0x00000000, "transparent corner"},
        {"32", 32, 3, 0, 0x000000FF, "black outline"},
        {"32", 32, 5, 5, 0x000080FF, "navy sky"},
        {"32", 32, 20, 10, 0xFF0000FF, "red ball"},
        {"32", 32, 18, 9, 0xFFFFFFFF, "ball highlight"},
        {"32", 32, 7, 14, 0xFFFF00FF, "yellow box"},
        {"32", 32, 10, 27, 0x008000FF, "green ground"},
        {"32", 32, 31, 31, 0x00000000, "transparent corner"},
        {"16", 16, 0, 0, 0x00000000, "transparent corner"},
        {"16", 16, 9, 5, 0xFFFFFFFF, "ball highlight"},
        {"16", 16, 2, 6, 0xFFFF00FF, "yellow box"},
        {"16", 16, 5, 14, 0x008000FF, "green ground"},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(std::string(c.size) + " " + c.what);
        const std::string path = TempPng("pv_icon_test.png");
        ASSERT_EQ(RunTool(path + " " + c.size), 0);
        Rgba icon;
        ASSERT_TRUE(ReadRgba(path, &icon));
        // The size checks are fatal because At would read outside the pixels of a smaller picture.
        ASSERT_EQ(icon.width, c.side);
        ASSERT_EQ(icon.height, c.side);
        EXPECT_EQ(icon.At(c.x, c.y), c.rgba) << "at " << c.x << "," << c.y;
    }
}

TEST(MakeIconPng, RejectsBadArgumentsWithoutWriting)
{
    const std::string path = TempPng("pv_icon_bad.png");
    // In turn: no arguments at all, a size other than the 16 and 32 used above, and one argument
    // too many.
    for (const std::string& arguments : {std::string(), path + " 24", path + " 32 extra"}) {
        SCOPED_TRACE(arguments);
        EXPECT_NE(RunTool(arguments), 0);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    EXPECT_NE(RunTool("/nonexistent-folder/icon.png"), 0);
}

}  // namespace
