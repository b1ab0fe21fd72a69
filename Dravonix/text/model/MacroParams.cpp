/*
 * Keeps an editable copy of a macro's parameters between Load and Store. Rows are positions in
 * that copy; the cell methods and Delete resolve them through At and treat a null answer as a
 * refused row. The macro itself stays untouched until Store replaces its parameters and has it
 * processed again.
 */
#include "text/model/MacroParams.h"

#include <algorithm>

#include "QeTranslator/PlcMacro.h"
#include "QeTranslator/PlcVar.h"

namespace macroedit {

void CMacroParams::Load(const CPlcMacro& macro)
{
    m_params.Reset();
    m_params.CopyIn(macro.GetParameters());
}

CPlcVar* CMacroParams::At(int row) const
{
    // A negative row is stopped before the cast, which would turn it into a huge index.
    return row < 0 ? nullptr : dynamic_cast<CPlcVar*>(m_params[std::size_t(row)]);
}

bool CMacroParams::GetCell(int row, int column, std::wstring& text) const
{
    const CPlcVar* param = At(row);
    if (!param)
        return false;
    text = column == kColName ? param->GetName() : column == kColDescription ? param->GetDescription() : L"";
    return true;
}

CellEdit CMacroParams::SetCell(int row, int column, const std::wstring& text)
{
    CPlcVar* param = At(row);
    if (!param)
        return {false, false, {}};
    if (column == kColName) {
        if (text == param->GetName())
            return {};
        for (CPlcObject* other : m_params)
            if (other != param && other->GetName() == text)
                return {false, false, kDuplicateName};
        param->SetName(text);
        return {true, true, {}};
    }
    if (column == kColDescription) {
        std::wstring description = text;
        // Replaced before the comparison, so typing "a;b" over a stored "a b" counts as no change.
        std::replace(description.begin(), description.end(), L';', L' ');
        if (description == param->GetDescription())
            return {};
        param->SetDescription(description);
        return {true, true, {}};
    }
    return {};
}

CPlcVar* CMacroParams::Add(const CPlcVar* from, const std::wstring& uniqueName)
{
    CPlcVar* param = nullptr;
    if (from) {
        param = static_cast<CPlcVar*>(from->CreateCopy());
        // Taken as given: unlike SetCell, no search for a duplicate happens here, so the caller
        // must supply a free name.
        param->SetName(uniqueName);
    } else {
        param = new CPlcVar();
    }
    m_params.AddTail(param);
    return param;
}

bool CMacroParams::Delete(int row)
{
    CPlcVar* param = At(row);
    return param && m_params.Remove(param, true);
}

int CMacroParams::Find(const std::wstring& name) const
{
    if (name.empty())
        return -1;
    for (std::size_t i = 0; i < m_params.GetCount(); ++i)
        if (CPlcObject::CompareStrings(m_params[i]->GetName(), name))
            return int(i);
    return -1;
}

void CMacroParams::Store(CPlcMacro& macro, const std::wstring& body) const
{
    macro.SetSourceText(body);
    macro.GetParameters().Reset();
    macro.GetParameters().CopyIn(m_params);
    // Comes last so that the macro is processed with the new body and the new parameters together.
    macro.ProcessMacro();
}

} // namespace macroedit
