// TGA header and decoding: file bytes -> CHeightmapLoader::Load. Whatever the header claims,
// a record either stays zero or hands out width x height readable pixel bytes.
#include "fuzz_target.h"

#include "HeightmapLoader.h"

#include <string>
#include <unistd.h>

namespace {

const std::string& InputPath()
{
    static const std::string s_path = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir && *dir ? dir : "/tmp") + "/tga_fuzz_" + std::to_string(getpid()) + ".tga";
    }();
    return s_path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* pFile = std::fopen(InputPath().c_str(), "wb");
    FUZZ_CHECK(pFile != nullptr);
    if (size)
        std::fwrite(data, 1, size, pFile);
    std::fclose(pFile);

    HeightmapImage image;
    CHeightmapLoader::Load(InputPath().c_str(), &image);
    std::remove(InputPath().c_str());
    if (!image.pPixels) {
        FUZZ_CHECK(image.nWidth == 0 && image.nHeight == 0 && !image.pFileData);
        return 0;
    }
    FUZZ_CHECK(image.nWidth > 0 && image.nHeight > 0 && image.pFileData);
    // Every byte the terrain will read must be inside the decoder's buffer (the sanitizer sees it).
    unsigned nSum = 0;
    const size_t nBytes = size_t(image.nWidth) * size_t(image.nHeight);
    for (size_t i = 0; i < nBytes; ++i)
        nSum += image.pPixels[i];
    FUZZ_CHECK(nSum <= 255u * nBytes);
    CHeightmapLoader::Free(&image);
    FUZZ_CHECK(!image.pPixels && !image.pFileData && image.nWidth == 0 && image.nHeight == 0);
    return 0;
}
