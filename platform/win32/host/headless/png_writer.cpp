/*
 * Writes a packed 32-bit pixel buffer to disk as an RGB PNG through libpng, converting and passing
 * on one row at a time. Success is reported only after the file has also been closed.
 */
#include "png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

namespace win32::host {

bool WritePng(const char* path, const uint32_t* pixels, int width, int height, std::string* error)
{
    if (!path || !pixels || width <= 0 || height <= 0) {
        *error = "nothing to write";
        return false;
    }
    std::FILE* file = std::fopen(path, "wb");
    if (!file) {
        *error = "cannot open the file";
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Allocated before setjmp, so a libpng error, which jumps back there, does not skip the
    // vector's construction or destruction.
    std::vector<png_byte> row(size_t(width) * 3);
    // Volatile because it changes after setjmp and is read after a possible longjmp.
    volatile bool ok = false;
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            const uint32_t* source = pixels + size_t(y) * size_t(width);
            for (int x = 0; x < width; ++x) {
                // 0xFF336699 becomes the bytes 33, 66, 99; the alpha byte is dropped.
                row[size_t(x) * 3 + 0] = png_byte(source[x] >> 16);
                row[size_t(x) * 3 + 1] = png_byte(source[x] >> 8);
                row[size_t(x) * 3 + 2] = png_byte(source[x]);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // Buffered data may reach the disk only now, so a full disk can show up here.
    if (std::fclose(file) != 0)
        ok = false;
    if (!ok)
        *error = "libpng could not write the image";
    return ok;
}

}  // namespace win32::host
