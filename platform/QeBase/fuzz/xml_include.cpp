// The XML loader with preprocessing: up to four files ("a.xml" ... "d.xml", separated in the input by a
// line "----"), loaded from "a.xml"; they may include each other, themselves, devices or missing files.
#include <cstdint>
#include <string>

#include "QeBase/XmlHelpers.h"
#include "QeFuzz/FuzzSupport.h"
#include "os/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 64 * 1024)
        return 0;
    std::string_view rest = qefuzz::Bytes(data, size);
    std::filesystem::path first;
    for (char name = 'a'; name <= 'd'; ++name) {
        auto [file, next] = qefuzz::Split(rest, "\n----\n");
        std::filesystem::path p = qefuzz::WriteFile(std::string(1, name) + ".xml", file);
        if (name == 'a')
            first = p;
        rest = next;
    }
    CXmlDocument document;
    LoadXMLFileWithPreProcess(document, qe::WideFromPath(first), {L"A"});
    return 0;
}
