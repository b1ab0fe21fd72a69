/*
 * Holds the parts shared by the controls with a selection order: parsing that order, taking over
 * the page's colours, and choosing the sample text of an enumeration. The colour follower works in
 * two calls around a change of the page: Remember stores the old model colours, then Follow
 * compares them with the new ones.
 */
#include "QeScreenWidgets/PageObjSelectable.h"

#include <cwchar>

#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiModel/PageEnum.h"
#include "os/NoCase.h"

namespace skevora {

bool CPageObjSelectable::SetPropertyValue(const std::wstring& name, const std::wstring& value)
{
    if (!qe::EqualsNoCase(name, L"Selection order"))
        return CPageObj::SetPropertyValue(name, value);
    wchar_t* end = nullptr;
    // Base 0 accepts prefixes: "0x10" is 16 and "010" is 8. An empty text passes as 0, while
    // blanks alone are refused. Numbers too large for long long are clamped and then fail the
    // range check.
    const long long order = std::wcstoll(value.c_str(), &end, 0);
    if (!end || *end != L'\0' || order < INT32_MIN || order > INT32_MAX)
        return false;
    if (m_view)
        m_view->SetSelectionOrder(this, int(order));
    // The property reads decimal text: the number goes on as such.
    return CPageObj::SetPropertyValue(name, std::to_wstring(order));
}

void CPageColourFollower::Remember(CPageObj* parent)
{
    // Cleared first, so that colours of an earlier parent cannot be used when this one is no page
    // frame.
    m_known = false;
    if (!parent || parent->GetType() != PAGEOBJ_TYPE_FRAME)
        return;
    const auto* page = dynamic_cast<const CPageCodeWnd*>(parent->GetCodeObjData());
    if (!page)
        return;
    m_background = page->m_backColour;
    m_text = page->m_colour;
    m_known = true;
}

bool CPageColourFollower::Follow(CPageObj* parent, std::uint32_t modelBackground, std::uint32_t modelText,
                                 COLORREF& background, COLORREF& text)
{
    if (!m_known || !parent || parent->GetType() != PAGEOBJ_TYPE_FRAME)
        return false;
    const auto* page = dynamic_cast<const CPageCodeWnd*>(parent->GetCodeObjData());
    auto* colours = dynamic_cast<CPageColours*>(parent);
    if (!page || !colours)
        return false;
    bool changed = false;
    // Model colours are compared with model colours; only the result comes from the frame. If the
    // page goes from white to grey, a white control turns grey and a red one stays red.
    if (page->m_backColour != m_background && modelBackground == m_background) {
        background = colours->GetBkgndColor();
        changed = true;
    }
    if (page->m_colour != m_text && modelText == m_text) {
        text = colours->GetTextColor();
        changed = true;
    }
    return changed;
}

std::optional<std::wstring> EnumSampleText(CPageObjIntf& view, const CPageEnum& enumeration)
{
    const int language = view.GetCurrLanguage();
    std::optional<std::pair<std::int32_t, std::wstring>> chosen;
    for (std::size_t i = 0; i < enumeration.GetElemsNum(); ++i) {
        std::int32_t value = 0;
        std::wstring text;
        if (!enumeration.GetElem(i, language, value, text))
            continue;
        // Value 0 ends the search at once. Without it the strict comparison keeps the first of
        // equals: 5, 2, 2 gives the first 2.
        if (value == 0) {
            chosen = {value, text};
            break;
        }
        if (!chosen || value < chosen->first)
            chosen = {value, text};
    }
    // If the chosen element has an empty text there is no sample, even when other elements have
    // one.
    if (!chosen || chosen->second.empty())
        return std::nullopt;
    const std::wstring resource = view.SearchResString(chosen->second.c_str());
    return resource.empty() ? chosen->second : resource;
}

} // namespace skevora
