#pragma once
// Menu captions whose mnemonics stay unique within one menu.
#include <cstddef>
#include <set>

#include <wx/string.h>

namespace menus {

// The caption with a mnemonic no other item of the menu has (recorded in `used`, upper-cased): the marked letter
// when it is still free, else the first free letter of the caption (none when every letter is taken). "&&" stands
// for an ampersand and marks nothing; an accelerator after a tab is kept as it is.
inline wxString UniqueMnemonic(const wxString& label, std::set<wxChar>& used)
{
    wxString text = label.BeforeFirst('\t');
    const wxString accel = label.Contains('\t') ? "\t" + label.AfterFirst('\t') : wxString();
    int marked = wxNOT_FOUND;
    for (std::size_t i = 0; i + 1 < text.length(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] != '&') {
            marked = int(i);
            break;
        }
        ++i;
    }
    if (marked != wxNOT_FOUND && used.insert(wxChar(wxToupper(text[std::size_t(marked + 1)]))).second)
        return text + accel;
    if (marked != wxNOT_FOUND)
        text.erase(std::size_t(marked), 1);
    for (std::size_t i = 0; i < text.length(); ++i)
        if (wxIsalpha(text[i]) && (i == 0 || text[i - 1] != '&') && used.insert(wxChar(wxToupper(text[i]))).second) {
            text.insert(i, "&");
            break;
        }
    return text + accel;
}

} // namespace menus
