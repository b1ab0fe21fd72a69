// Pseudo document paths as they come back from the command line, the recent files or another program: the
// number between the last separator and the suffix. Checks that a number names an object only when this
// process's table gave it and the object is still registered.
#include <cstdint>
#include <string>

#include "Dravonix/shell/core/ObjectDocPaths.h"
#include "QeFuzz/FuzzSupport.h"
#include "QeTranslator/PlcProgram.h"
#include "os/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0;
    const std::wstring path = qe::WideFromUtf8(qefuzz::Bytes(data, size));
    static CPlcProgram live(L"Main", 3);
    CObjectDocPaths paths;
    const std::wstring own = paths.Path(L"/p/", &live);
    CPlcObject* found = paths.Resolve(path);
    if (found && found != &live)
        __builtin_trap();
    if (found && CObjectDocPaths::NumberOfPath(path) != CObjectDocPaths::NumberOfPath(own))
        __builtin_trap();
    paths.DropAll();
    if (paths.Resolve(path))
        __builtin_trap();
    return 0;
}
