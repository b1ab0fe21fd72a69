/*
 * Keeps the row colours of a report list in step with its contents: the setters store colours and
 * repaint every row, while inserting and deleting repaint from the changed row down.
 */
#include "QeBase/gui/ListCtrlEx.h"

wxColour ToWxColour(qe::COLORREF c)
{
    return wxColour(qe::GetRValue(c), qe::GetGValue(c), qe::GetBValue(c));
}

// wxWidgets allows one view mode at a time, so the others are masked out before report mode is
// set.
CListCtrlEx::CListCtrlEx(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxListCtrl(parent, id, pos, size, (style & ~(wxLC_ICON | wxLC_SMALL_ICON | wxLC_LIST)) | wxLC_REPORT)
{}

void CListCtrlEx::SetBkColor(qe::COLORREF color)
{
    m_background = m_alternate = color;
    SetBackgroundColour(ToWxColour(color));
    Recolor(0);
}

void CListCtrlEx::SetTextColor(qe::COLORREF color)
{
    m_text = color;
    SetForegroundColour(ToWxColour(color));
    Recolor(0);
}

void CListCtrlEx::SetBothColors(qe::COLORREF even, qe::COLORREF odd)
{
    m_background = even;
    m_alternate = odd;
    SetBackgroundColour(ToWxColour(even));
    Recolor(0);
}

qe::COLORREF CListCtrlEx::GetRowColor(long item) const
{
    return item % 2 == 0 ? m_background : m_alternate;
}

long CListCtrlEx::InsertItem(long index, const wxString& text, int image)
{
    const long item = wxListCtrl::InsertItem(index, text, image);
    // Rows below moved down by one, so their parity changed.
    if (item >= 0)
        Recolor(item);
    return item;
}

bool CListCtrlEx::DeleteItem(long item)
{
    const bool ok = wxListCtrl::DeleteItem(item);
    // After row 2 goes, old row 3 is row 2 and needs the even colour.
    if (ok)
        Recolor(item);
    return ok;
}

void CListCtrlEx::Recolor(long from)
{
    for (long i = std::max(0L, from); i < GetItemCount(); ++i) {
        SetItemBackgroundColour(i, ToWxColour(GetRowColor(i)));
        SetItemTextColour(i, ToWxColour(m_text));
    }
}
