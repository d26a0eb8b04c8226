// Writes the viewer's icon 101 (the 32 x 32 image of its resource table) as a PNG with
// alpha, for desktop menus: make_icon_png OUT.png [16|32].
#include "ViewerIcon.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// A square icon of size by size pixels. The pointers refer to the icon tables and are not owned,
// and both must belong to the same size, since the strides are worked out from it.
struct IconSource {
    int size;
    const BYTE* andMask;
    const BYTE* xorImage;
};

// One RGBA row per icon row; the AND mask gives alpha, the XOR nibble the palette colour.
std::vector<png_byte> ToRgba(const IconSource& icon)
{
    // Rows are padded to whole 32-bit units. At size 16 the mask row takes 4 bytes and the colour
    // row 8; at size 32 they take 4 and 16.
    const int andStride = ((icon.size + 31) / 32) * 4;
    const int xorStride = ((icon.size * 4 + 31) / 32) * 4;
    std::vector<png_byte> rgba(size_t(icon.size) * icon.size * 4);
    for (int y = 0; y < icon.size; ++y)
        for (int x = 0; x < icon.size; ++x) {
            // The leftmost pixel is the highest bit: x = 10 reads byte 1 with mask 0x20. A set bit
            // means transparent.
            const bool transparent = icon.andMask[y * andStride + x / 8] & (0x80 >> (x % 8));
            const BYTE pair = icon.xorImage[y * xorStride + x / 2];
            // Two pixels share a byte, the even column in the high nibble: x = 5 reads the low
            // nibble of byte 2.
            const DWORD colour = g_viewerIconPalette[x % 2 == 0 ? pair >> 4 : pair & 15];
            png_byte* p = &rgba[(size_t(y) * icon.size + x) * 4];
            // Palette entries hold red in bits 16 to 23, green below it and blue lowest; the casts
            // drop the higher bits.
            p[0] = png_byte(colour >> 16);
            p[1] = png_byte(colour >> 8);
            p[2] = png_byte(colour);
            p[3] = transparent ? 0 : 255;
        }
    return rgba;
}

bool WritePng(const char* path, const IconSource& icon)
{
    png_image image;
    // libpng's simplified interface expects a cleared structure with the version set before the
    // write call.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(icon.size);
    image.height = png_uint_32(icon.size);
    image.format = PNG_FORMAT_RGBA;
    const std::vector<png_byte> rgba = ToRgba(icon);
    // A row stride of 0 tells libpng that the rows are packed without gaps, as ToRgba lays them
    // out. The last argument is null because RGBA needs no colour map.
    if (!png_image_write_to_file(&image, path, 0, rgba.data(), 0, nullptr)) {
        std::fprintf(stderr, "make_icon_png: cannot write %s: %s\n", path, image.message);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: make_icon_png OUT.png [16|32]\n");
        return 2;
    }
    IconSource icon{32, g_viewerIcon32And, g_viewerIcon32Xor};
    if (argc == 3) {
        if (std::strcmp(argv[2], "16") == 0)
            icon = {16, g_viewerIcon16And, g_viewerIcon16Xor};
        else if (std::strcmp(argv[2], "32") != 0) {
            std::fprintf(stderr, "make_icon_png: size must be 16 or 32, not %s\n", argv[2]);
            return 2;
        }
    }
    return WritePng(argv[1], icon) ? 0 : 1;
}
