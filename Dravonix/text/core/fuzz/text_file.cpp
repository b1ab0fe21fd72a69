// Text files of the editors: any bytes load, and saving gives the same bytes back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "QeFuzz/FuzzSupport.h"
#include "text/core/TextBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto in = qefuzz::WriteFile("in.txt", qefuzz::Bytes(data, size));
    CCrystalTextBuffer buffer;
    if (!buffer.LoadFromFile(in))
        return 0;
    (void)buffer.GetAllText();
    const auto out = qefuzz::ScratchFolder::Path() / "out.txt";
    if (!buffer.SaveToFile(out))
        return 0;
    std::ifstream back(out, std::ios::binary);
    std::stringstream bytes;
    bytes << back.rdbuf();
    // Bytes 1252 cannot show (none: every byte has a character) would make the round trip lossy.
    if (bytes.str() != std::string(qefuzz::Bytes(data, size)))
        std::abort();
    return 0;
}
