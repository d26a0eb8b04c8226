// CHeightmapLoader: reads a heightmap file whole and decodes it as a TGA image with DevIL.
#pragma once

#include <windows.h>

// All zero when nothing was loaded.
struct HeightmapImage {
    const BYTE* pPixels;  // the decoder's pixels of the current image, at least width x height bytes
    void* pFileData;      // the whole file; owned by the record until Free
    int nWidth;
    int nHeight;
};

class CHeightmapLoader {
public:
    // ilInit and iluInit, on the first call only.
    static void InitDecoder();
    // Leaves the record zero (and says why on stderr) when the file cannot be opened or
    // read whole, or does not decode cleanly. Rows come in the file's storage order.
    static void Load(const char* pszPath, HeightmapImage* pImage);
    static void Free(HeightmapImage* pImage);
};

extern CHeightmapLoader g_HeightmapLoader;
