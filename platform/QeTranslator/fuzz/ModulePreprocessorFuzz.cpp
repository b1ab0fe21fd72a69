// libFuzzer entry for the module preprocessor: any bytes as the text of a library module (one character
// per byte; the first byte chooses the case rule, the wait extension, the external check and the
// object-oriented support) built together with a small main module. Besides crashes and sanitizer reports
// it checks that a failed pass leaves its messages in the list, that the timers are never negative and
// that the progress texts come once each, in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/preproc/PlcModulePreprocessor.h"

namespace {
const wchar_t* const g_main = LR"(
VAR_GLOBAL
	g : DINT;
END_VAR
TYPE
	Point : STRUCT
		x : INT;
	END_STRUCT;
END_TYPE
PROGRAM Main
VAR
	p : Point;
END_VAR
{CODE:ST}
g := g + 1;
p.x := 2;
END_PROGRAM
)";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 1 << 16)
        return 0;
    const std::uint8_t flags = data[0];
    const bool saved = CPlcObject::GetCaseSensitivity();
    CPlcObject::SetCaseSensitivity(true);
    CPlcModule main(L"main"), library(L"lib");
    library.SetLibrary(true);
    CPlcResource resource;
    CPlcErrors errors;
    CPPlcModule mainReader(&main, &resource, nullptr, &errors);
    if (!mainReader.PreProcessModule(g_main, L"main"))
        std::abort();
    CPPlcModule libReader(&library, nullptr, nullptr, &errors);
    if (!libReader.PreProcessModule(std::wstring(data + 1, data + size), L"lib")) {
        CPlcObject::SetCaseSensitivity(saved);
        return 0;
    }
    main.AddForcedAllocation(&library);
    CPlcObject::SetCaseSensitivity((flags & 1) != 0);
    CPlcModulePreprocessorEnv env;
    env.waitExtension = (flags & 2) != 0;
    env.externalCheck = (flags & 4) != 0;
    env.objectOriented = (flags & 8) != 0;
    env.textProject = L"1";
    env.textLibraries = L"2";
    env.textAuxiliary = L"3";
    env.textDone = L"4";
    std::wstring shown;
    env.progress = [&](const std::wstring& text) { shown += text; };
    CPlcModulePreprocessor pre(&main, &errors, env);
    const bool ok = pre.Execute();
    CPlcObject::SetCaseSensitivity(saved);
    if (!ok && errors.NumErrors() == 0)
        std::abort(); // a failure nobody is told about
    if (shown != L"1234")
        std::abort();
    for (double t : pre.GetTimers())
        if (t < 0)
            std::abort();
    return 0;
}
