#pragma once
// The bitmap file writer of the documentation output: a picture as a 32-bit uncompressed BMP ("BM" file header of
// 14 bytes, a 40-byte information header, the rows bottom-up, 4 bytes a pixel: blue, green, red, 0).
#include <filesystem>

#include "os/Gdi.h"

namespace skevora {

// Writes the picture (pixels 0x00RRGGBB) to the file, overwriting it through a temporary file beside it; false,
// with the file untouched, when it cannot be written or the picture is empty or too large for the format.
bool SaveBitmapAsBmpFile(const qe::PixelImage& image, const std::filesystem::path& file);

} // namespace skevora
