// The configuration file of the firmware header generator, then a header written with what it set.
#include <cstdint>
#include <string>

#include "QeFuzz/FuzzSupport.h"
#include "QeProjectCore/build/FwHeaderGenerator.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcStruct.h"
#include "os/Utf8.h"

// Writes the input to a scratch file and has one generator load it, so the settings it took are in
// force when the same object writes the header. A file that fails to load ends the run before the
// module is built.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const std::wstring config = qe::WideFromPath(qefuzz::WriteFile("fw.xml", qefuzz::Bytes(data, size)));
    CFwHeaderGenerator generator;
    if (!generator.LoadConfigFile(config))
        return 0;
    CPlcModule module(L"fw");
    // The module holds a structure with one member and a function with a return type, so the
    // generator meets both kinds of object.
    auto* record = new CPlcStruct(L"Pair");
    record->AddMember(new CPlcVar(L"a", L"INT"));
    module.AddObject(record);
    auto* function = new CPlcFunction(L"Scale", TYSRC_EMBEDDED);
    function->SetReturnType(L"REAL");
    module.AddObject(function);
    generator.GenerateHeaders(module, qe::WideFromPath(qefuzz::WriteFile("fw.h", "")));
    return 0;
}
