/*
 * Supplies the shared state changes and notifications of the grid documents, plus number
 * conversion. Derived documents change their data first, then raise the flag and send hints
 * through the optional listeners.
 */
#include "SkevoraStudio/resources/editors/core/GridDocument.h"

#include <algorithm>
#include <cwctype>

#include "QeScreenHub/PageManager.h"
#include "SkevoraStudio/shell/core/MainFrame.h"

namespace skevora {

bool CGridDocument::SaveModified()
{
    SetModifiedFlag(false);
    return true;
}

void CGridDocument::SetModifiedFlag(bool modified)
{
    // Stored before the title is rebuilt, because GetTitle reads the flag for its mark. Clearing
    // it sends nothing to the frame.
    m_modified = modified;
    TitleChanged();
    if (modified)
        m_host.SendToFrame(WM_HMI_SET_MODIFIED, 0, 1);
}

void CGridDocument::UpdateAllViews(EditorHint hint, int row)
{
    if (onUpdate)
        onUpdate(hint, row);
}

void CGridDocument::TitleChanged()
{
    if (onTitle)
        onTitle(GetTitle());
}

CPageManager* CGridDocument::OpenProject() const
{
    CPageManager* manager = m_host.PageManager();
    return manager && manager->IsOpen() ? manager : nullptr;
}

std::wstring DecimalText(long long value)
{
    return std::to_wstring(value);
}

long long LeadingInteger(const std::wstring& text)
{
    std::size_t at = 0;
    while (at < text.size() && std::iswspace(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == L'-' || text[at] == L'+'))
        negative = text[at++] == L'-';
    long long value = 0;
    for (; at < text.size() && text[at] >= L'0' && text[at] <= L'9'; ++at) {
        value = value * 10 + (text[at] - L'0');
        // Clamping at each digit prevents overflow on long input: "3000000000" gives 2147483647,
        // and "-3000000000" gives -2147483648.
        if (value > 0x7FFFFFFFLL)
            value = 0x7FFFFFFFLL + 1; // clamps to the 32-bit range the model's values take
    }
    return negative ? -value : std::min(value, 0x7FFFFFFFLL);
}

} // namespace skevora
