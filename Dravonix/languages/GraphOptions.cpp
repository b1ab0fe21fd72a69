/*
 * Holds the state behind the graphic editors' options page: font face, font size, grid width and
 * colors. The constructor copies a settings record into working values, the setters change those
 * values and ignore or refuse bad input, and Store writes them to a record. Until Store is called,
 * no edit reaches the settings. One color table ties a message number and text to a settings
 * member, and its index is shared by the constructor, the color selection and Store.
 */
#include "Dravonix/languages/GraphOptions.h"

#include <algorithm>
#include <cwctype>

namespace graphopt {
namespace {
// The position in this table is also the index into m_colors, so reordering it changes which color
// a selected entry stands for.
const ColorEntry kEntries[kColorEntries] = {
    {1456, L"Network grid color", &CGraphicSettings::m_gridColor},
    {1457, L"Background network color", &CGraphicSettings::m_bkgndGridColor},
    {1459, L"Object color", &CGraphicSettings::m_objectColor},
    {1460, L"Text color", &CGraphicSettings::m_textColor},
    {1461, L"Selected text color", &CGraphicSettings::m_selTextColor},
    {1462, L"Error color", &CGraphicSettings::m_errorColor},
    {1463, L"Comment color", &CGraphicSettings::m_commentColor},
    {1464, L"Connection color", &CGraphicSettings::m_connectColor},
    {1465, L"Select connection color", &CGraphicSettings::m_selConnectionColor},
    {1466, L"Trigger color", &CGraphicSettings::m_triggerColor},
    {1467, L"Updatable object color", &CGraphicSettings::m_updatableObjColor},
    {1928, L"Block color", &CGraphicSettings::m_blockColor},
    {1929, L"Block I/O element colors", &CGraphicSettings::m_varColor},
    {1930, L"SFC action block", &CGraphicSettings::m_sfcBlockColor},
    {1931, L"SFC transition block", &CGraphicSettings::m_sfcTransColor},
    {1932, L"SFC selected transition", &CGraphicSettings::m_sfcSelTransColor},
    {201, L"Live debug value color", &CGraphicSettings::m_liveDebugValueColor},
};

std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return text;
}
} // namespace

const ColorEntry& ColorEntryAt(std::size_t index)
{
    // An index past the end gives the last entry instead of reading outside the table.
    return kEntries[std::min(index, kColorEntries - 1)];
}

const std::vector<int>& FontSizes()
{
    static const std::vector<int> sizes = {5, 6, 7, 8, 9, 10, 12, 14, 16, 18, 20, 22, 24, 26};
    return sizes;
}

std::vector<std::wstring> SortedFaces(std::vector<std::wstring> faces)
{
    faces.erase(std::remove(faces.begin(), faces.end(), std::wstring()), faces.end());
    // Case is ignored first, and exact spelling breaks ties, which puts identical names side by
    // side as std::unique needs. "arial", "Arial", "arial" sorts to "Arial", "arial", "arial" and
    // ends as "Arial", "arial".
    std::stable_sort(faces.begin(), faces.end(), [](const std::wstring& a, const std::wstring& b) {
        const std::wstring la = Lower(a), lb = Lower(b);
        return la != lb ? la < lb : a < b;
    });
    faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
    return faces;
}

CGraphOptionsState::CGraphOptionsState(const CGraphicSettings& settings, std::vector<std::wstring> faces)
    : m_faces(SortedFaces(std::move(faces))), m_faceName(settings.m_fontName), m_fontDim(settings.m_fontDim),
      m_gridWidth(settings.m_gridWidth)
{
    // A face the screen lacks shows entry 0 but keeps the record's name: confirming the page must not
    // replace or erase the stored face.
    const std::wstring wanted = Lower(settings.m_fontName);
    for (std::size_t i = 0; i < m_faces.size(); ++i)
        if (Lower(m_faces[i]) == wanted) {
            m_faceSelection = static_cast<int>(i);
            // The screen's spelling replaces the stored one, which may differ in case.
            m_faceName = m_faces[i];
            break;
        }
    const std::vector<int>& sizes = FontSizes();
    // The record holds tenths while the list holds whole sizes, and the division drops the
    // remainder. A stored 105 finds 10 and becomes 100; 115 gives 11, which is not listed, so 115
    // is kept.
    const auto found = std::find(sizes.begin(), sizes.end(), settings.m_fontDim / 10);
    if (found != sizes.end()) {
        m_sizeSelection = static_cast<int>(found - sizes.begin());
        m_fontDim = *found * 10;
    }
    for (std::size_t i = 0; i < kColorEntries; ++i)
        m_colors[i] = settings.*kEntries[i].member;
}

void CGraphOptionsState::ChooseFace(int index)
{
    // An index outside the list, such as -1 for no selection, leaves the former choice in place.
    if (index < 0 || index >= static_cast<int>(m_faces.size()))
        return;
    m_faceSelection = index;
    m_faceName = m_faces[static_cast<std::size_t>(index)];
}

void CGraphOptionsState::ChooseSize(int index)
{
    const std::vector<int>& sizes = FontSizes();
    if (index < 0 || index >= static_cast<int>(sizes.size()))
        return;
    m_sizeSelection = index;
    m_fontDim = sizes[static_cast<std::size_t>(index)] * 10;
}

bool CGraphOptionsState::SetGridWidthText(const std::wstring& text)
{
    // Digits only, so signs and blanks are refused too. Six digits reach at most 999999, which
    // keeps std::stoi from overflowing.
    if (text.empty() || text.size() > 6 || !std::all_of(text.begin(), text.end(), [](wchar_t c) {
            return c >= L'0' && c <= L'9';
        }))
        return false;
    const int width = std::stoi(text);
    // Catches zero however it is written, such as "000"; the former width stays.
    if (width < 1)
        return false;
    m_gridWidth = width;
    return true;
}

void CGraphOptionsState::SelectColor(int entry)
{
    // Anything out of range becomes -1, which makes PickColor do nothing.
    m_selectedColor = entry >= 0 && entry < static_cast<int>(kColorEntries) ? entry : -1;
}

void CGraphOptionsState::PickColor(std::uint32_t color)
{
    // Keeps the low 24 bits, so 0xFF102030 is stored as 0x102030.
    if (m_selectedColor >= 0)
        m_colors[m_selectedColor] = color & 0xFFFFFFu;
}

void CGraphOptionsState::Store(CGraphicSettings& record) const
{
    // Writes just the members this state edits; the record's other settings stay as they are.
    record.m_fontDim = m_fontDim;
    record.m_fontName = m_faceName;
    record.m_gridWidth = m_gridWidth;
    for (std::size_t i = 0; i < kColorEntries; ++i)
        record.*kEntries[i].member = m_colors[i];
}

} // namespace graphopt
