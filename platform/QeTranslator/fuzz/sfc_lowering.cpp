// libFuzzer entry of the SFC compiler: the input is an SFC body as UTF-8 (the chart and its code blocks),
// compiled in a program of a small module. A body either compiles (every label then points at an
// instruction or the end, every jump at a label of the POU) or ends in a message with no instructions;
// nothing crashes, loops or recurses without bound.
// Run with scripts/fuzz; CI replays the seeds and regressions as a plain test.
#include <cstddef>
#include <cstdint>
#include <set>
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
#include "QeTranslator/graph/lower/SfcLowering.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

const wchar_t* const g_module = LR"(
FUNCTION_BLOCK Tank
VAR_INPUT start : BOOL; END_VAR
VAR_OUTPUT full : BOOL; END_VAR
{CODE:IL}
	LD	start
	ST	full
END_FUNCTION_BLOCK
PROGRAM Main
VAR level, steps : INT; sensor, started, full, start, go : BOOL; x : STRING[20]; t1, t2 : Tank; END_VAR
{CODE:IL}
	LD	go
END_PROGRAM
)";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 18))
        return 0;
    std::wstring body = qe::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
    CPlcModule module(L"fuzz");
    CPlcResource resource;
    CPlcErrors errors;
    CPPlcModule reader(&module, &resource, nullptr, &errors);
    Check(reader.PreProcessModule(g_module, L"fuzz.plc"));
    auto* pou = static_cast<CPlcProgram*>(module.GetPrograms().FindElNoCase(L"Main"));
    pou->SetLanguage(TYSRC_SFC);
    pou->SetSourceText(body);
    int before = errors.NumErrors();
    bool ok = graph::CompileSfcBody(*pou, graph::SfcBuild{&module, {}, &errors});
    if (!ok) {
        Check(errors.NumErrors() > before);
        Check(pou->GetInstrList().IsEmpty());
        return 0;
    }
    const int count = static_cast<int>(pou->GetInstrList().GetCount());
    std::set<const CPlcObject*> labels;
    for (CPlcObject* o : pou->GetLabelList()) {
        int index = static_cast<CPlcLabel*>(o)->GetInstrIndex();
        Check(index >= 0 && index <= count);
        labels.insert(o);
    }
    for (CPlcObject* o : pou->GetInstrList()) {
        auto* instr = static_cast<CPlcInstr*>(o);
        if (instr->GetOpCode() == OPT_JMP)
            Check(instr->GetOperand(0) && labels.count(instr->GetOperand(0)->GetRefObj()));
        Check(instr->GetOpCode() != OPT_RET); // code bodies return to their own end
    }
    return 0;
}
