// Whole text files in every encoding: read, written back in the encoding found, read again to the same text.
#include <cstdint>
#include <string>

#include "QeBase/FileManager.h"
#include "QeFuzz/FuzzSupport.h"
#include "os/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::wstring path = qe::WideFromPath(qefuzz::WriteFile("in.txt", qefuzz::Bytes(data, size)));
    std::wstring text;
    int type = -1;
    QEFUZZ_CHECK(CFileManager::ReadFullFile(path, text, &type), "a regular file does not read");
    const std::wstring copy = qe::WideFromPath(qefuzz::ScratchFolder::Path() / "copy.txt");
    QEFUZZ_CHECK(CFileManager::WriteFullFile(copy, text, type), "text does not write");
    std::wstring back;
    int backType = -1;
    QEFUZZ_CHECK(CFileManager::ReadFullFile(copy, back, &backType), "written text does not read");
    QEFUZZ_CHECK(back == text, "written text reads back as another text");
    return 0;
}
