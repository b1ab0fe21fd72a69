// The library import's reading of a library file: any bytes as a text (".pll") or XML (".plclib") library, the
// first byte choosing, loaded as the import loads it, then every POU's graphic body converted as for an XML
// project. The conversion either changes nothing or leaves a body that starts as XML.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "Dravonix/tree/core/ImportLibMng.h"
#include "QeBase/ProgramError.h"
#include "QeBase/Utf8.h"
#include "QeFuzz/FuzzSupport.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        qe::SetProgramErrorReporter([](const qe::ProgramErrorInfo&) {});
        return true;
    }();
    (void)quiet;
    if (size < 1 || size > 256 * 1024)
        return 0;
    const bool xml = data[0] & 1;
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("qe-fuzz-import-" + std::to_string(getpid()) + (xml ? ".plclib" : ".pll"));
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    }
    CWorkspaceFileSystem workspace;
    CPlcErrors errors;
    std::wstring text;
    std::unique_ptr<CPlcModule> library(workspace.LoadLibraryObj(file.wstring(), text, &errors));
    std::filesystem::remove(file);
    if (!library)
        return 0;
    for (CPlcObjList* list : {&library->GetPrograms(), &library->GetFunctionBlocks(), &library->GetFunctions()})
        for (CPlcObject* object : *list) {
            auto* pou = static_cast<CPlcProgram*>(object);
            const std::wstring before = pou->GetSourceText();
            if (CImportLibMng::ConvertGraphicSource(pou) && !pou->isEncoded())
                QEFUZZ_CHECK(pou->GetSourceText().rfind(L"<", 0) == 0, "a converted body that is no XML");
            else if (!pou->isEncoded())
                QEFUZZ_CHECK(pou->GetSourceText() == before, "a failed conversion changed the body");
        }
    return 0;
}
