// Custom archives (projects and libraries under a customised extension): entry 0 and the "ID" entry.
#include <cstdint>
#include <string>

#include "QeFuzz/FuzzSupport.h"
#include "QeProjectCore/store/CustomOption.h"
#include "os/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::wstring path = qe::WideFromPath(qefuzz::WriteFile("custom.ppjc", qefuzz::Bytes(data, size)));
    std::wstring text, entry;
    CCustomOption::LoadCustomFile(path, text, fileTypeUtf8, &entry);
    CCustomOption::LoadPwdCustomFile(path.c_str());
    return 0;
}
