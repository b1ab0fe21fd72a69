// The font inputs of control instances: a font coded in the generated code is passed by the address of its
// data; a font style, or any font while fonts live on the target, is passed by name and assigned at run time
// (never in a declaration's initialisation list).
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
