// libFuzzer entry of the FBD, LD and LD2 compilers: the first byte chooses the language (0 FBD, 1 LD,
// 2 LD2; others wrap), the rest is the body as UTF-8, compiled in a POU of a small module. A body either
// compiles (every instruction then points at an element, every label at an instruction or the end) or
// ends in a message; nothing crashes, loops or recurses without bound.
// Run with scripts/fuzz; CI replays the seeds and regressions as a plain test.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "QeBase/Utf8.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/graph/lower/GraphEmitter.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

const wchar_t* const g_module = LR"(
FUNCTION Twice : INT
VAR_INPUT v : INT; END_VAR
{CODE:IL}
	LD	v
	ADD	v
	ST	Twice
END_FUNCTION
FUNCTION_BLOCK Acc
VAR_INPUT in : INT; END_VAR
VAR_IN_OUT io : INT; END_VAR
VAR_OUTPUT q : INT; END_VAR
{CODE:IL}
	LD	q
	ADD	in
	ST	q
END_FUNCTION_BLOCK
PROGRAM Main
VAR a, b, sum : INT; x, y, z : BOOL; T1 : Acc; END_VAR
{CODE:IL}
	LD	a
END_PROGRAM
)";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1u << 18))
        return 0;
    const int languages[] = {TYSRC_FBD, TYSRC_LD, TYSRC_LD2};
    int language = languages[data[0] % 3];
    std::wstring body = qe::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    CPlcModule module(L"fuzz");
    CPlcResource resource;
    CPlcErrors errors;
    CPPlcModule reader(&module, &resource, nullptr, &errors);
    Check(reader.PreProcessModule(g_module, L"fuzz.plc"));
    auto* pou = static_cast<CPlcProgram*>(module.GetPrograms().FindElNoCase(L"Main"));
    pou->SetLanguage(language);
    pou->SetSourceText(body);
    int before = errors.NumErrors();
    bool ok = language == TYSRC_LD2 ? graphlower::CompileLd2Body(pou, &module, {}, &errors)
                                    : graphlower::CompileFbdBody(pou, &module, {}, &errors, language == TYSRC_LD);
    if (!ok) {
        Check(errors.NumErrors() > before);
        Check(pou->GetInstrList().IsEmpty());
        return 0;
    }
    for (CPlcObject* o : pou->GetInstrList())
        Check(static_cast<CPlcInstr*>(o)->GetSourceRef().IsCodeRefMode());
    const int count = static_cast<int>(pou->GetInstrList().GetCount());
    for (CPlcObject* o : pou->GetLabelList()) {
        int index = static_cast<CPlcLabel*>(o)->GetInstrIndex();
        Check(index >= 0 && index <= count);
    }
    return 0;
}
