// Fuzz entry of the foreign-dialect library import: any bytes, read as UTF-8 text, split, rewritten block by
// block and read by the compiler core.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "QeBase/ProgramError.h"
#include "QeBase/Utf8.h"
#include "QeProjectCore/store/ExternalSourceCode.h"
#include "QeSyntax/MsgParser.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcResource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        qe::SetProgramErrorReporter([](const qe::ProgramErrorInfo&) {});
        return true;
    }();
    (void)quiet;
    const std::wstring text = qe::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
    CPlcModule target;
    CMsgParser messages;
    CPlcErrors errors;
    CPlcResource resource;
    CPPlcModule reader(&target, &resource, &messages, &errors);
    CExternalSourceCode importer;
    std::unique_ptr<CPlcModule> module(importer.Import(text, L"fuzz.pll", &reader));
    return 0;
}
