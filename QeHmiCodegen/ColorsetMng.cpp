/*
 * Maps a colour to the target's code through one table and one switch shared by all managers, so a
 * change to either affects existing managers at once.
 */
#include "QeHmiCodegen/ColorsetMng.h"

CColorsetMng::TranslationTable CColorsetMng::m_translTable;
bool CColorsetMng::m_bTableEnabled = true;

std::uint32_t CColorsetMng::ConvertRGB(std::uint32_t) const
{
    return 0;
}

std::uint32_t CColorsetMng::GetPixelCode(std::uint32_t) const
{
    return 0;
}

std::unique_ptr<CColorsetMng> CColorsetMng::GetColorsetMng(const std::wstring& name)
{
    if (name.empty() || name == L"RGB")
        return std::make_unique<CColorsetMngRGB>();
    return nullptr;
}

void CColorsetMng::EnableTranslationTable(bool enabled)
{
    m_bTableEnabled = enabled;
}

bool CColorsetMng::IsTranslationTableEnabled()
{
    return m_bTableEnabled;
}

bool CColorsetMng::SetColorTranlationTable(const TranslationTable& table)
{
    m_translTable = table;
    return true;
}

// The table is consulted once and chains are not followed: with 1 to 2 and 2 to 3 in it, colour 1
// gives 2.
std::uint32_t CColorsetMngRGB::GetPixelCode(std::uint32_t colour) const
{
    if (m_bTableEnabled) {
        const auto found = m_translTable.find(colour);
        if (found != m_translTable.end())
            return found->second;
    }
    return colour;
}
