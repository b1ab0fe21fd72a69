// libFuzzer entry for the plug-in function declarations of a target image: any bytes as the declaration
// text (one character per byte) of one plug-in function. Besides crashes and sanitizer reports it checks
// that every record made from it becomes a function with as many parameters as the record has.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "QeEmitter/CodeGenUtils.h"
#include "QeEmitter/ImgFile.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcProgram.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CImgFile image;
    IMGPLUGIN plugin;
    plugin.name = L"Fuzz";
    plugin.functions.push_back(IMGPLUGINFUNC{L"F", std::wstring(data, data + size)});
    image.AddPluginRec(plugin);
    codegen::CFunctionTable table;
    const int added = codegen::CCodeGenUtils::EmbeddedFunctionsAddPluginRecords(table, image);
    if (added < 0 || added > 1 || table.GetCount() != std::size_t(added))
        std::abort();
    CPlcObjList functions;
    codegen::CCodeGenUtils::CreateFunctions(table, functions);
    for (std::size_t i = 0; i < functions.GetCount(); ++i)
        if (static_cast<CPlcFunction*>(functions[i])->GetParameters().GetCount() != table.GetRecords()[i].paramCount)
            std::abort();
    return 0;
}
