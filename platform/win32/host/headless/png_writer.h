#pragma once

#include <cstdint>
#include <string>

namespace win32::host {

// Writes 0xAARRGGBB pixels, top-down, as an 8-bit RGB PNG; false with `error` set on failure.
bool WritePng(const char* path, const uint32_t* pixels, int width, int height, std::string* error);

}  // namespace win32::host
