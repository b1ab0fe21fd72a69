// libFuzzer entry for the Structured Text compiler: any bytes as the body of a program (one character
// per byte; the first byte chooses the wait extension) in a small module with variables of every kind,
// a structure, an enumeration, a block with an in-out and a function. Besides crashes and sanitizer
// reports it checks that an accepted body lowers to at most CStCompiler::MaxInstructions records whose
// jumps reach placed labels, whose operands are variables or constants and whose "(" are closed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/st/StCompiler.h"

namespace {
const wchar_t* const g_module = LR"(
TYPE
	Point : STRUCT
		x : INT;
		y : INT;
	END_STRUCT;
	Color : (Red, Green, Blue := 7);
END_TYPE
VAR_GLOBAL
	g : DINT;
END_VAR
VAR_GLOBAL CONSTANT
	LIMIT_HI : INT := 90;
END_VAR
FUNCTION_BLOCK Fb
VAR_INPUT
	i : INT;
END_VAR
VAR_OUTPUT
	q : BOOL;
END_VAR
VAR_IN_OUT
	io : DINT;
END_VAR
{CODE:ST}
io := io + i;
q := io > 10;
END_FUNCTION_BLOCK
FUNCTION F : DINT
VAR_INPUT
	a : DINT;
	b : DINT;
END_VAR
{CODE:ST}
F := a - b;
END_FUNCTION
PROGRAM MAIN
VAR
	a, b, c : INT;
	d, e : DINT;
	r : REAL;
	x, y : BOOL;
	s : STRING[16];
	arr : ARRAY[0..9] OF INT;
	m : ARRAY[0..2, 0..3] OF DINT;
	pt : Point;
	pts : ARRAY[0..3] OF Point;
	p : POINTER TO INT;
	col : Color;
	fb : Fb;
END_VAR
VAR CONSTANT
	K : INT := 3;
END_VAR
{CODE:ST}
;
END_PROGRAM
)";

bool Sound(CPlcProgram& pou)
{
    CPlcObjList& list = pou.GetInstrList();
    if (list.GetCount() > CStCompiler::MaxInstructions)
        return false;
    int open = 0;
    for (CPlcObject* object : list) {
        auto* instr = static_cast<CPlcInstr*>(object);
        int code = instr->GetOpCode();
        open += instr->IsDeferred() ? 1 : 0;
        if (code == OPT_CLOSE && --open < 0)
            return false;
        for (std::size_t k = 0; k < instr->GetNumOperands(); ++k) {
            const CPlcOprRef* opr = instr->GetOperand(k);
            if ((code == OPT_JMP || code == OPT_RET) && k == 0) {
                const CPlcLabel* label = opr->GetLabel();
                if (label == nullptr || label->GetInstrIndex() < 0 ||
                    label->GetInstrIndex() > static_cast<int>(list.GetCount()))
                    return false;
            } else if (code == OPT_FUNCALL && k == 0) {
                if (opr->GetRefObj() == nullptr || opr->GetRefObj()->GetObjType() != PLCOBJ_FUNCTION)
                    return false;
            } else if (opr->GetVar() == nullptr || opr->GetNumIndexes() > 3) {
                return false;
            }
        }
    }
    return open == 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 1 << 16)
        return 0;
    CPlcModule module;
    CPlcResource resource;
    CPlcErrors errors;
    CPPlcModule reader(&module, &resource, nullptr, &errors);
    if (!reader.PreProcessModule(g_module, L"fuzz.plc")) {
        std::fprintf(stderr, "%ls\n", errors.GetNextErrorString().c_str());
        std::abort();
    }
    auto* main = static_cast<CPlcProgram*>(module.GetPrograms().FindElNoCase(L"MAIN"));
    CStCompiler compiler(&errors, &module);
    compiler.SetWaitExtension((data[0] & 1) != 0);
    if (!compiler.CompileModule() || main == nullptr) {
        errors.GoTop();
        std::fprintf(stderr, "%ls\n", errors.GetNextErrorString().c_str());
        std::abort();
    }
    const std::wstring body(data + 1, data + size);
    if (compiler.CompileText(main, body) && !Sound(*main))
        std::abort();
    if (compiler.GetErrorCount() > 0 && main->GetInstrList().GetCount() != 0)
        std::abort(); // an erroneous body keeps no records
    return 0;
}
