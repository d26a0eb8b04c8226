#include "HeightmapLoader.h"

#include <IL/il.h>
#include <IL/ilu.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

CHeightmapLoader g_HeightmapLoader;

static bool s_bDecoderReady = false;
static ILuint s_nDecoderImage = 0;

// DevIL keeps up to 32 errors; more than that means the stack is not draining.
#define HEIGHTMAP_MAX_DECODER_ERRORS 64

static void DrainDecoderErrors()
{
    for (int i = 0; i < HEIGHTMAP_MAX_DECODER_ERRORS && ilGetError() != IL_NO_ERROR; ++i) {
    }
}

static void Reject(const char* pszPath, const char* pszReason)
{
    fprintf(stderr, "Heightmap \"%s\": %s\n", pszPath, pszReason);
}

void CHeightmapLoader::InitDecoder()
{
    if (s_bDecoderReady)
        return;
    ilInit();
    iluInit();
    s_nDecoderImage = ilGenImage();
    s_bDecoderReady = true;
}

// The whole file in a malloc'd buffer, or NULL after saying why.
static void* ReadWholeFile(const char* pszPath, long* pSize)
{
    FILE* pFile = OpenFileForPath(pszPath, "rb");
    if (!pFile) {
        Reject(pszPath, "cannot open the file");
        return NULL;
    }
    void* pData = NULL;
    long nSize = -1;
    if (fseek(pFile, 0, SEEK_END) == 0)
        nSize = ftell(pFile);
    if (nSize <= 0 || (unsigned long)nSize > 0xFFFFFFFFul) {
        Reject(pszPath, nSize == 0 ? "the file is empty" : "cannot read the whole file");
    } else if (!(pData = malloc((size_t)nSize))) {
        Reject(pszPath, "not enough memory to read the file");
    } else if (fseek(pFile, 0, SEEK_SET) != 0 || fread(pData, 1, (size_t)nSize, pFile) != (size_t)nSize) {
        Reject(pszPath, "cannot read the whole file");
        free(pData);
        pData = NULL;
    }
    fclose(pFile);
    *pSize = nSize;
    return pData;
}

// The decoder allocates whatever the header claims before it reads a pixel, so a header of a
// few bytes could ask for gigabytes; sizes are checked against the file first.
#define HEIGHTMAP_MAX_PIXELS (4096L * 4096L)

static unsigned ReadWord(const BYTE* p)
{
    return (unsigned)p[0] | ((unsigned)p[1] << 8);
}

static bool CheckTgaHeader(const char* pszPath, const BYTE* pData, long nSize)
{
    if (nSize < 18) {
        Reject(pszPath, "the file is not a TGA image the decoder can read (shorter than a header)");
        return false;
    }
    const unsigned nIdLength = pData[0], nMapType = pData[1], nType = pData[2];
    const unsigned nMapLength = ReadWord(pData + 5), nMapBits = pData[7];
    const unsigned nWidth = ReadWord(pData + 12), nHeight = ReadWord(pData + 14), nBits = pData[16];
    const bool bRle = nType >= 9 && nType <= 11;
    const bool bKnownType = (nType >= 1 && nType <= 3) || bRle;
    const bool bKnownBits = nBits == 8 || nBits == 15 || nBits == 16 || nBits == 24 || nBits == 32;
    if (!bKnownType || !bKnownBits || nMapType > 1) {
        Reject(pszPath, "the file is not a TGA image the decoder can read");
        return false;
    }
    // The decoder sizes a colour map from these fields alone, without a map present it asks
    // for gigabytes; colour-mapped pixels are 8-bit indices into a map of known entries.
    const bool bMapped = nType == 1 || nType == 9;
    const bool bKnownMapBits = nMapBits == 15 || nMapBits == 16 || nMapBits == 24 || nMapBits == 32;
    if (bMapped && (nMapType != 1 || nMapLength == 0 || !bKnownMapBits || nBits != 8)) {
        Reject(pszPath, "the file is not a TGA image the decoder can read (a damaged colour map)");
        return false;
    }
    if (nWidth == 0 || nHeight == 0) {
        Reject(pszPath, "the image has no pixels");
        return false;
    }
    const long long nPixels = (long long)nWidth * nHeight;
    if (nPixels > HEIGHTMAP_MAX_PIXELS) {
        Reject(pszPath, "the image is larger than 4096 x 4096 pixels");
        return false;
    }
    const long long nMapBytes = nMapType ? (long long)nMapLength * ((nMapBits + 7) / 8) : 0;
    const long long nPixelBytes = (nBits + 7) / 8;
    const long long nPayload = (long long)nSize - 18 - nIdLength - nMapBytes;
    // A run packet is a count byte and one pixel, and gives at most 128 pixels.
    const long long nMost = bRle ? (nPayload / (1 + nPixelBytes) + 1) * 128 : nPayload / nPixelBytes;
    if (nPayload <= 0 || nMost < nPixels) {
        char szReason[128];
        snprintf(szReason, sizeof(szReason), "the image is truncated (the header claims %u x %u pixels)", nWidth,
                 nHeight);
        Reject(pszPath, szReason);
        return false;
    }
    return true;
}

// True when the bound image decoded cleanly and holds at least one byte per pixel.
static bool CheckDecodedImage(const char* pszPath, ILboolean bLoaded)
{
    ILenum nError = ilGetError();
    if (!bLoaded) {
        Reject(pszPath, "the file is not a TGA image the decoder can read");
        return false;
    }
    // A truncated file decodes "successfully" with a read error left behind.
    if (nError != IL_NO_ERROR) {
        char szReason[96];
        snprintf(szReason, sizeof(szReason), "the image is truncated or damaged (decoder error 0x%04X)",
                 (unsigned)nError);
        Reject(pszPath, szReason);
        return false;
    }
    long long nWidth = ilGetInteger(IL_IMAGE_WIDTH);
    long long nHeight = ilGetInteger(IL_IMAGE_HEIGHT);
    long long nBytes = ilGetInteger(IL_IMAGE_SIZE_OF_DATA);
    if (nWidth <= 0 || nHeight <= 0) {
        Reject(pszPath, "the image has no pixels");
        return false;
    }
    if (ilGetInteger(IL_IMAGE_BYTES_PER_PIXEL) < 1 || nBytes < nWidth * nHeight || !ilGetData()) {
        Reject(pszPath, "the decoder delivered fewer bytes than the image has pixels");
        return false;
    }
    return true;
}

void CHeightmapLoader::Load(const char* pszPath, HeightmapImage* pImage)
{
    InitDecoder();
    memset(pImage, 0, sizeof(*pImage));
    if (!pszPath)
        pszPath = "";

    long nSize = 0;
    void* pData = ReadWholeFile(pszPath, &nSize);
    if (!pData)
        return;

    if (!CheckTgaHeader(pszPath, (const BYTE*)pData, nSize)) {
        free(pData);
        return;
    }

    ilBindImage(s_nDecoderImage);
    // Rows stay in the file's storage order, whatever else in the process asked of DevIL.
    ilDisable(IL_ORIGIN_SET);
    DrainDecoderErrors();
    ILboolean bLoaded = ilLoadL(IL_TGA, pData, (ILuint)nSize);
    if (!CheckDecodedImage(pszPath, bLoaded)) {
        DrainDecoderErrors();
        free(pData);
        return;
    }
    pImage->pFileData = pData;
    pImage->pPixels = ilGetData();
    pImage->nWidth = ilGetInteger(IL_IMAGE_WIDTH);
    pImage->nHeight = ilGetInteger(IL_IMAGE_HEIGHT);
}

void CHeightmapLoader::Free(HeightmapImage* pImage)
{
    free(pImage->pFileData);
    memset(pImage, 0, sizeof(*pImage));
}
