// Writes the viewer's terrain: a 64 x 64 uncompressed 8-bit greyscale TGA of smooth
// rolling hills that rise toward the edges, with a low, gentle start area in the
// corner of columns and rows 0-6 where the demonstration world is placed.
//
// Row r of the file's pixel data is grid row r (world z = 2 r); column c is world
// x = 2 c; a pixel value p is a height of p / 64.
//
// usage: make_heightmap OUTPUT.tga
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSize = 64;
constexpr double kPi = 3.14159265358979323846;

double SmoothStep(double edge0, double edge1, double x)
{
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// Pixel value at grid column c, row r.
double Height(int c, int r)
{
    const double u = c / double(kSize - 1);
    const double v = r / double(kSize - 1);

    // Rolling hills over a base level.
    double hills = 70.0 + 22.0 * std::sin(u * 2.0 * kPi * 1.5 + 0.4) * std::cos(v * 2.0 * kPi * 1.2)
                 + 12.0 * std::sin((u + v) * 2.0 * kPi * 2.0);
    // Rise toward the edges of the map.
    const double edge = std::max(std::fabs(2.0 * u - 1.0), std::fabs(2.0 * v - 1.0));
    hills += 120.0 * SmoothStep(0.55, 1.0, edge);

    // The start area: a gentle, low slope around cells (3, 3), blended into the hills.
    const double low = 28.0 + 1.5 * c + 1.0 * r;
    const double d = std::hypot(c - 3.0, r - 3.0);
    const double blend = SmoothStep(7.0, 16.0, d);
    return std::clamp(low + (hills - low) * blend, 0.0, 255.0);
}

bool WriteTga(const char* path, const std::vector<uint8_t>& pixels)
{
    uint8_t header[18] = {};
    header[2] = 3;  // uncompressed greyscale
    header[12] = kSize & 0xFF;
    header[13] = kSize >> 8;
    header[14] = kSize & 0xFF;
    header[15] = kSize >> 8;
    header[16] = 8;  // bits per pixel
    header[17] = 0;  // bottom-left origin, no alpha bits
    FILE* f = std::fopen(path, "wb");
    if (!f) {
        std::perror(path);
        return false;
    }
    const bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header
                 && std::fwrite(pixels.data(), 1, pixels.size(), f) == pixels.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.tga\n", argv[0]);
        return 2;
    }
    std::vector<uint8_t> pixels(kSize * kSize);
    for (int r = 0; r < kSize; ++r)
        for (int c = 0; c < kSize; ++c)
            pixels[r * kSize + c] = uint8_t(std::lround(Height(c, r)));
    return WriteTga(argv[1], pixels) ? 0 : 1;
}
