#pragma once
// The report list of the dialogs: a wxListCtrl in report mode with whole-row selection, colours given as
// COLORREF (background, text, and "both colours" for alternating rows) and item data.
#include <cstdint>

#include <wx/listctrl.h>

#include "os/Gdi.h"

class CListCtrlEx : public wxListCtrl {
public:
    CListCtrlEx(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxLC_REPORT);

    void SetBkColor(qe::COLORREF color);
    void SetTextColor(qe::COLORREF color);
    // Even rows (0, 2, ...) in the first colour, odd ones in the second.
    void SetBothColors(qe::COLORREF even, qe::COLORREF odd);
    qe::COLORREF GetRowColor(long item) const;

    long InsertItem(long index, const wxString& text, int image = -1);
    bool DeleteItem(long item);
    bool SetItemData(long item, std::uintptr_t data) { return wxListCtrl::SetItemPtrData(item, data); }
    std::uintptr_t GetItemData(long item) const { return wxListCtrl::GetItemData(item); }
    // The selected item, -1 when none.
    long GetSelectedItem() const { return GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); }

private:
    void Recolor(long from);
    qe::COLORREF m_background = qe::RGB(255, 255, 255);
    qe::COLORREF m_alternate = qe::RGB(255, 255, 255);
    qe::COLORREF m_text = qe::RGB(0, 0, 0);
};

wxColour ToWxColour(qe::COLORREF color);
