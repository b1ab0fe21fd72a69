// The old text project file (".ppj") and the files it names (sources, targets, libraries), which may be
// anything: the input is the project file, and the files "a", "b" and "c" beside it take the rest of the
// input after lines "----".
#include <cstdint>
#include <string>

#include "QeFuzz/FuzzSupport.h"
#include "QeProjectCore/store/PrjFile.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeTranslator/PlcObject.h"
#include "os/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 64 * 1024)
        return 0;
    auto [project, rest] = qefuzz::Split(qefuzz::Bytes(data, size), "\n----\n");
    for (const char* name : {"a", "b", "c"}) {
        auto [file, next] = qefuzz::Split(rest, "\n----\n");
        qefuzz::WriteFile(name, file);
        rest = next;
    }
    const std::wstring path = qe::WideFromPath(qefuzz::WriteFile("fuzz.ppj", project));
    const bool caseSensitive = CPlcObject::GetCaseSensitivity();
    {
        CWorkspaceFileSystem workspace;
        workspace.Init(path);
        CPrjFile reader;
        reader.m_pWks = &workspace;
        reader.Load(path.c_str());
    }
    CPlcObject::SetCaseSensitivity(caseSensitive);
    return 0;
}
