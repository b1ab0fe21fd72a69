// The initialisation code of a control instance, and the font inputs of control instances: a font coded in the
// generated code is passed by the address of its data; a font style, or any font while fonts live on the target, is
// passed by name and assigned at run time (never in a declaration's initialisation list).
#include "QeHmiCodegen/PlcCodeGenerator.h"
#include "QeHmiModel/FontStylesManager.h"

void CPlcCodeGenerator::SetFontProperty(CPlcGeneratorData& data, const std::wstring& field,
                                        const std::wstring& fontName) const
{
    if (fontName.empty())
        return;
    const bool isStyle = m_fontStyles && m_fontStyles->GetItem(fontName);
    data.SetValue(field, !m_fontsOnTarget && !isStyle ? L"?" + fontName : fontName);
}

bool CPlcCodeGenerator::IsDynamicFontVar(const std::wstring& field, const std::wstring& value) const
{
    if (field != L"pFont")
        return false;
    if (m_fontsOnTarget)
        return true;
    return !value.empty() && value[0] != L'?' && m_fontStyles && m_fontStyles->GetItem(value);
}

// One assignment per input with a value, in table order; in inline declaration mode the inputs the
// declaration's list holds already are left out (with bracketedNames the name decides too, as for the
// chart's indexed inputs).
bool CPlcCodeGenerator::GenerateObjectInitialization(std::wstring& out, const CPlcGeneratorData* data,
                                                     bool bracketedNames)
{
    if (!data)
        return false;
    // A value naming a generated "$" variable is assigned too: the compiler's initialisation lists take
    // identifiers only.
    const auto plain = [](const std::wstring& text) { return text.find_first_of(L"[]',.") == std::wstring::npos; };
    const auto plainValue = [](const std::wstring& text) { return text.find_first_of(L"[]',.$") == std::wstring::npos; };
    for (std::int32_t i = 0; i < data->GetFieldCount(); ++i) {
        const std::wstring& value = data->GetFieldValueAt(i);
        if (value.empty())
            continue;
        const std::wstring name = data->GetFieldName(i);
        if (name.empty())
            continue;
        if (m_inlineDeclaration && plainValue(value) && (!bracketedNames || plain(name)) && !IsDynamicFontVar(name, value))
            continue;
        out += Indent() + data->GetInstanceName() + L"." + name + L" := " + value + L";\n";
    }
    return true;
}
