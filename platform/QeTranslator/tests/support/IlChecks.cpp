#include "IlChecks.h"

#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"

std::vector<std::string> CheckCompiledForm(CPlcProgram& pou)
{
    std::vector<std::string> problems;
    std::string name(pou.GetName().begin(), pou.GetName().end());
    int open = 0;
    CPlcObjList& list = pou.GetInstrList();
    for (std::size_t i = 0; i < list.GetCount(); ++i) {
        const auto* instr = static_cast<const CPlcInstr*>(list[i]);
        auto problem = [&](const std::string& text) {
            problems.push_back(name + " #" + std::to_string(i) + ": " + text);
        };
        int code = instr->GetOpCode();
        if (instr->IsDeferred())
            ++open;
        if (code == OPT_CLOSE && --open < 0)
            problem("')' without '('");
        for (std::size_t k = 0; k < instr->GetNumOperands(); ++k) {
            const CPlcOprRef* opr = instr->GetOperand(k);
            CPlcObject* object = opr->GetRefObj();
            if ((code == OPT_JMP || code == OPT_RET) && k == 0) {
                if (opr->GetLabel() == nullptr || opr->GetLabel()->GetInstrIndex() < 0 ||
                    opr->GetLabel()->GetInstrIndex() > static_cast<int>(list.GetCount()))
                    problem("jump without a placed label");
                continue;
            }
            if (code == OPT_FUNCALL && k == 0) {
                if (object == nullptr || object->GetObjType() != PLCOBJ_FUNCTION)
                    problem("call without a function");
                continue;
            }
            if (opr->GetVar() == nullptr) {
                problem("operand is no variable or constant");
                continue;
            }
            if (opr->GetNumIndexes() > 3)
                problem("more than three subscripts");
            for (std::size_t x = 0; x < opr->GetNumIndexes(); ++x)
                if (opr->GetIndex(x)->GetRefVar() == nullptr)
                    problem("subscript is no variable or constant");
            if (const CPlcOprRef* pointer = opr->GetPointerOpr())
                if (pointer->GetVar() == nullptr || pointer->GetPointerOpr() != nullptr)
                    problem("pointer operand is no variable");
        }
        if (code == OPT_CAL && (instr->GetNumOperands() != 1 || instr->GetOperand(0)->GetVar() == nullptr))
            problem("CAL without an instance");
    }
    if (open != 0)
        problems.push_back(name + ": " + std::to_string(open) + " '(' left open");
    return problems;
}

std::vector<std::string> CheckCompiledForms(CPlcModule& module)
{
    std::vector<std::string> all;
    for (CPlcObjList* list : {&module.GetPrograms(), &module.GetFunctionBlocks(), &module.GetFunctions()})
        for (CPlcObject* object : *list) {
            std::vector<std::string> some = CheckCompiledForm(*static_cast<CPlcProgram*>(object));
            all.insert(all.end(), some.begin(), some.end());
        }
    return all;
}
