/*
 * Renders the declaration text of a type object into m_text, which GetTypeAsCString hands out.
 * Each Visit overload replaces the whole text, so one visitor can serve several types in turn and
 * what is read is the text of the last one visited. Nested text comes from the visited object's
 * own formatting methods, not from visiting its parts.
 */
#include "QeTranslator/PlcEnum.h"
#include "QeTranslator/PlcInterface.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcSubrange.h"
#include "QeTranslator/PlcType.h"
#include "QeTranslator/PlcTypeDef.h"

namespace plc {

void CPlcTypeVisitor::Visit(CPlcType* type)
{
    m_text = type->GetTypeString();
}

// Members are cast unchecked, so the member list may hold nothing but CPlcVar objects. Passing
// false keeps each member's initial value in its line.
void CPlcTypeVisitor::Visit(CPlcStruct* type)
{
    std::wstring text = L"STRUCT\n";
    for (CPlcObject* o : type->GetMembers())
        text += L"    " + static_cast<CPlcVar*>(o)->GetAddressString(false) + L";\n";
    m_text = text + L"END_STRUCT";
}

void CPlcTypeVisitor::Visit(CPlcEnum* type)
{
    std::wstring text = L"(";
    for (std::size_t i = 0; i < type->GetElemCount(); ++i) {
        CPlcVar* e = type->GetElement(i);
        if (i)
            text += L", ";
        text += e->GetName();
        if (!e->GetInit().IsEmpty())
            text += L" := " + e->GetInit().GetInitString();
    }
    m_text = text + L")";
}

void CPlcTypeVisitor::Visit(CPlcSubrange* type)
{
    m_text = type->GetBaseType().GetTypeString() + L" (" + type->GetMin().GetInitString() + L".." +
             type->GetMax().GetInitString() + L")";
}

void CPlcTypeVisitor::Visit(CPlcTypeDef* type)
{
    m_text = type->GetDeclTypeString();
    if (!type->GetInit().IsEmpty())
        m_text += L" := " + type->GetInit().GetInitString();
}

void CPlcTypeVisitor::Visit(CPlcFunctionBlock* block)
{
    m_text = block->GetName();
}

void CPlcTypeVisitor::Visit(CPlcInterface* itf)
{
    m_text = itf->GetName();
}

} // namespace plc
