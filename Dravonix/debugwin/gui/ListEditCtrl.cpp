#include "Dravonix/debugwin/gui/ListEditCtrl.h"

#include <wx/dcclient.h>

CListEditCtrl::CListEditCtrl(wxWindow* parent, int id, int row, int column, const wxRect& cell,
                             const std::wstring& text, int selectionStart, EndHandler onEnd)
    : wxTextCtrl(parent, id, wxString(text), cell.GetPosition(), cell.GetSize(), wxTE_PROCESS_ENTER | wxBORDER_SIMPLE,
                 wxDefaultValidator, "listEdit"),
      m_row(row), m_column(column), m_onEnd(std::move(onEnd))
{
    SetFont(parent->GetFont());
    Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { Finish(true); });
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE)
            Finish(false);
        else
            event.Skip();
    });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        Finish(true);
    });
    Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
        event.Skip();
        Grow();
    });
    // The toolkit may select the whole text when the focus arrives: the selection is set again then.
    Bind(wxEVT_SET_FOCUS, [this, selectionStart](wxFocusEvent& event) {
        event.Skip();
        CallAfter([this, selectionStart] {
            if (!m_done)
                SetSelection(selectionStart, GetLastPosition());
        });
    });
    SetFocus();
    SetSelection(selectionStart, GetLastPosition());
}

void CListEditCtrl::Grow()
{
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    const int wanted = dc.GetTextExtent(GetValue()).GetWidth() + 16;
    const int room = GetParent()->GetClientSize().GetWidth() - GetPosition().x;
    const wxSize size = GetSize();
    if (wanted > size.GetWidth() && size.GetWidth() < room)
        SetSize(std::min(wanted, room), size.GetHeight());
}

void CListEditCtrl::Finish(bool keep)
{
    if (m_done)
        return;
    m_done = true;
    const std::wstring text = GetValue().ToStdWstring();
    EndHandler onEnd = std::move(m_onEnd);
    Hide();
    CallAfter([this] { Destroy(); });
    if (onEnd)
        onEnd(m_row, m_column, keep ? &text : nullptr);
}
