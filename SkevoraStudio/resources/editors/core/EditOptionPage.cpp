/*
 * Loads the editor font settings from the application profile, lets the user choose by list index,
 * and writes them back on Ok. Open comes first, since it fills the font list that the indexes
 * refer to.
 */
#include "SkevoraStudio/resources/editors/core/EditOptionPage.h"

#include "os/NoCase.h"
#include "os/Profile.h"

namespace skevora {

const std::vector<int>& CEditOptionPage::Sizes()
{
    static const std::vector<int> sizes{8, 10, 12, 14, 16};
    return sizes;
}

void CEditOptionPage::Open(std::vector<std::wstring> fonts)
{
    m_fonts = std::move(fonts);
    qe::Profile& profile = qe::Profile::Application();
    const std::wstring face = profile.GetString(L"Settings", L"TxtFontName", L"Courier");
    // Tenths to whole points: 100 gives 10, and 110 gives 11, which matches no entry and leaves
    // the index at 0.
    m_size = int(profile.GetInt(L"Settings", L"TxtFontDim", 100) / 10);
    m_sizeIndex = 0;
    for (std::size_t i = 0; i < Sizes().size(); ++i)
        if (Sizes()[i] == m_size)
            m_sizeIndex = int(i);
    m_fontIndex = m_fonts.empty() ? -1 : 0;
    for (std::size_t i = 0; i < m_fonts.size(); ++i)
        if (qe::EqualsNoCase(m_fonts[i], face)) {
            m_fontIndex = int(i);
            break;
        }
}

void CEditOptionPage::ChooseFont(int index)
{
    if (index >= 0 && index < int(m_fonts.size()))
        m_fontIndex = index;
}

void CEditOptionPage::ChooseSize(int index)
{
    // An index out of range leaves both the entry and the size as they were.
    if (index >= 0 && index < int(Sizes().size())) {
        m_sizeIndex = index;
        m_size = Sizes()[std::size_t(index)];
    }
}

bool CEditOptionPage::Ok()
{
    qe::Profile& profile = qe::Profile::Application();
    bool written = true;
    if (m_fontIndex >= 0)
        written = profile.WriteString(L"Settings", L"TxtFontName", m_fonts[std::size_t(m_fontIndex)]);
    // The size is written first in this expression, so a failed font write does not skip it.
    return profile.WriteInt(L"Settings", L"TxtFontDim", m_size * 10) && written;
}

} // namespace skevora
