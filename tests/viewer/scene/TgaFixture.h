// Small TGA files for the heightmap tests, written by the tests themselves.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace tga {

enum Origin { BottomLeft, TopLeft };

struct Options {
    bool rle = false;
    Origin origin = BottomLeft;
};

inline void PutWord(std::vector<uint8_t>& out, unsigned value)
{
    out.push_back(uint8_t(value & 0xFF));
    out.push_back(uint8_t(value >> 8));
}

inline std::vector<uint8_t> Header(uint8_t imageType, unsigned width, unsigned height, uint8_t bits,
                                   uint8_t descriptor)
{
    std::vector<uint8_t> out = {0, 0, imageType, 0, 0, 0, 0, 0};
    PutWord(out, 0);
    PutWord(out, 0);
    PutWord(out, width);
    PutWord(out, height);
    out.push_back(bits);
    out.push_back(descriptor);
    return out;
}

// An 8-bit greyscale image; `stored` is the pixel bytes in the file's storage order.
inline std::vector<uint8_t> Grey(unsigned width, unsigned height, const std::vector<uint8_t>& stored,
                                 Options options = {})
{
    std::vector<uint8_t> out =
        Header(options.rle ? 11 : 3, width, height, 8, options.origin == TopLeft ? 0x20 : 0x00);
    if (!options.rle) {
        out.insert(out.end(), stored.begin(), stored.end());
        return out;
    }
    // Runs of equal bytes become run packets, the rest raw packets, never across a row.
    for (unsigned row = 0; row < height; ++row) {
        const uint8_t* p = stored.data() + size_t(row) * width;
        unsigned i = 0;
        while (i < width) {
            unsigned run = 1;
            while (i + run < width && run < 128 && p[i + run] == p[i])
                ++run;
            if (run > 1) {
                out.push_back(uint8_t(0x80 | (run - 1)));
                out.push_back(p[i]);
            } else {
                unsigned raw = 1;
                while (i + raw < width && raw < 128 && p[i + raw] != p[i + raw - 1])
                    ++raw;
                out.push_back(uint8_t(raw - 1));
                out.insert(out.end(), p + i, p + i + raw);
                run = raw;
            }
            i += run;
        }
    }
    return out;
}

// A 16-bit A1R5G5B5 true-colour image of 2 bytes per pixel.
inline std::vector<uint8_t> Colour16(unsigned width, unsigned height, const std::vector<uint16_t>& stored)
{
    std::vector<uint8_t> out = Header(2, width, height, 16, 0x01);
    for (uint16_t v : stored)
        PutWord(out, v);
    return out;
}

inline void Write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                std::streamsize(bytes.size()));
}

}  // namespace tga
