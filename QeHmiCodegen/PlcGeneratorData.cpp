// The instance data of one control: names, values and the initialisation list. The per-kind input tables
// and the variable rule are not built yet (the rule answers false).
#include "QeHmiCodegen/PlcGeneratorData.h"

#include "QeHmiCodegen/PlcCodeGenerator.h"

CPlcGeneratorData::CPlcGeneratorData(const wchar_t* const* inputNames, std::int32_t count,
                                     CPlcCodeGenerator* generator, CPageCodeObj* control, CPageCodeWnd* page)
    : m_inputNames(inputNames), m_count(inputNames ? count : 0), m_generator(generator), m_control(control),
      m_page(page)
{}

std::wstring CPlcGeneratorData::GetFieldName(std::int32_t index) const
{
    if (!m_inputNames || index < 0 || index >= m_count || !m_inputNames[index])
        return {};
    return m_inputNames[index];
}

std::wstring CPlcGeneratorData::GetFieldValue(const std::wstring& name) const
{
    auto it = m_values.find(name);
    return it == m_values.end() ? std::wstring() : it->second;
}

void CPlcGeneratorData::SetValue(const std::wstring& name, const std::wstring& value)
{
    m_values[name] = value;
}

void CPlcGeneratorData::SetValue(const std::wstring& name, int value)
{
    m_values[name] = std::to_wstring(value);
}

void CPlcGeneratorData::SetValue(const std::wstring& name, unsigned value)
{
    m_values[name] = std::to_wstring(value);
}

bool CPlcGeneratorData::SetVariable(const std::wstring&, const std::wstring&, const std::wstring&, bool, int,
                                    const std::wstring&, const std::wstring&)
{
    return false;
}

std::wstring CPlcGeneratorData::GetInitList() const
{
    std::wstring list;
    for (std::int32_t i = 0; i < m_count; ++i) {
        const std::wstring name = GetFieldName(i);
        if (name.empty())
            continue;
        const std::wstring value = GetFieldValue(name);
        if (value.empty())
            continue;
        if (name.find_first_of(L"[]',.") != std::wstring::npos || value.find_first_of(L"[]',.") != std::wstring::npos)
            continue;
        if (m_generator && m_generator->IsDynamicFontVar(name, value))
            continue;
        list += list.empty() ? L" := (" : L", ";
        list += name + L":=" + value;
    }
    return list.empty() ? list : list + L")";
}
