// The XML layer: load, save, load again. A document that loads saves to bytes that load, and saving those
// gives the same bytes.
#include <cstdint>

#include "QeBase/XmlDocument.h"
#include "QeFuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 256 * 1024)
        return 0;
    CXmlDocument first;
    if (!first.LoadBytes(data, size) || !first.DocumentElement())
        return 0;
    for (bool formatted : {true, false}) {
        const std::string saved = first.SaveToBytes(formatted);
        CXmlDocument second;
        QEFUZZ_CHECK(second.LoadBytes(saved.data(), saved.size()), "saved document does not load");
        QEFUZZ_CHECK(second.SaveToBytes(formatted) == saved, "saved document saves to other bytes");
    }
    return 0;
}
