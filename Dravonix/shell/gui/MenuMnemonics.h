#pragma once
// Menu captions whose mnemonics stay unique within one menu.
#include <cstddef>
#include <set>
#include <vector>

#include <wx/menu.h>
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

// The letter an item's caption marks (upper-cased), 0 when it marks none.
inline wxChar MarkedLetter(const wxString& label)
{
    const wxString text = label.BeforeFirst('\t');
    for (std::size_t i = 0; i + 1 < text.length(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] != '&')
            return wxChar(wxToupper(text[i + 1]));
        ++i;
    }
    return 0;
}

// Gives every item of the menu a mnemonic no other item of it has, and so every submenu: an item keeps its marked
// letter unless an item above it marks the same one; the others take the first free letter of their caption (an
// item whose letters are all taken marks none). Menus are built by several parts of the program, each with its
// own letters; this makes Alt and a letter reach one item. Answers the count of items left without a mnemonic.
inline int AssignMnemonics(wxMenu& menu)
{
    std::set<wxChar> used;
    std::vector<wxMenuItem*> pending;
    for (wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator())
            continue;
        const wxChar marked = MarkedLetter(item->GetItemLabel());
        if (!marked || !used.insert(marked).second)
            pending.push_back(item);
    }
    int without = 0;
    for (wxMenuItem* item : pending) {
        const wxString label = UniqueMnemonic(item->GetItemLabel(), used);
        if (label != item->GetItemLabel())
            item->SetItemLabel(label);
        without += MarkedLetter(label) ? 0 : 1;
    }
    for (wxMenuItem* item : menu.GetMenuItems())
        if (wxMenu* sub = item->GetSubMenu())
            without += AssignMnemonics(*sub);
    return without;
}

} // namespace menus
