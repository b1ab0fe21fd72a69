/*
 * Turns the numeric initial values of REAL and LREAL variables into named constants of the module,
 * each with an address from the address generator. The name is the key, so values that give the
 * same name share one constant, within a variable and between variables.
 */
#include "QeEmitter/AllocRealInitValuePolicy.h"

#include "QeEmitter/AddressGen.h"
#include "QeTranslator/PPlcConst.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcVar.h"

bool CAllocRealInitValuePolicy::RequiresAlloc(const CPlcVar* var) const
{
    if (var == nullptr || !var->IsReal())
        return false;
    for (const CPlcInitValue& value : var->GetInit().GetValues())
        if (value.IsNumeric())
            return true;
    return false;
}

bool CAllocRealInitValuePolicy::CreateConstants(CPlcModule& module, const CPlcVar* var, CAddressGen& addressGen) const
{
    if (!RequiresAlloc(var))
        return true;
    const wchar_t* type = var->GetTypeClass() == TYVAR_LREAL ? L"LREAL" : L"REAL";
    for (const CPlcInitValue& value : var->GetInit().GetValues()) {
        if (!value.IsNumeric())
            continue;
        const std::wstring name = CPPlcConst::RealConstantName(value.Value, var->GetTypeClass() == TYVAR_LREAL);
        if (module.GetConstants().FindEl(name) != nullptr)
            continue;
        // The pointer owns the constant until the list takes it over. If no address can be had it
        // is freed here, while constants added by earlier rounds stay in the module.
        auto constant = std::make_unique<CPlcVar>(name, type);
        constant->SetAttribute(ATTVAR_CONSTANT);
        constant->GetInit().SetInitValue(0, value.Value);
        if (!addressGen.AllocateTargetVar(constant.get()))
            return false;
        module.GetConstants().AddTail(constant.release());
    }
    return true;
}
