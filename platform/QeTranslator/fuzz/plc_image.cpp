// Block pictures (PNG, BMP, GIF, JPEG, ICO with PNG or DIB entries), as icons and as further pictures.
#include <cstdint>
#include <vector>

#include "QeFuzz/FuzzSupport.h"
#include "QeTranslator/PlcImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> bytes(data, data + size);
    for (bool icon : {false, true}) {
        CPlcImage image(icon);
        if (image.LoadFromMemory(bytes, L"fuzz") == CPlcImage::LoadOk) {
            QEFUZZ_CHECK(std::size_t(image.GetWidth()) * std::size_t(image.GetHeight()) <= CPlcImage::MaxPixels,
                         "picture beyond the pixel limit");
            QEFUZZ_CHECK(image.GetPixels().size() == std::size_t(image.GetWidth()) * std::size_t(image.GetHeight()),
                         "pixels do not match the size");
        }
    }
    return 0;
}
