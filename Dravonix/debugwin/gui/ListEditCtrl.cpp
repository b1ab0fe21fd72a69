/*
 * Runs one in-place cell edit from opening to a single report to its owner. Enter, Escape and
 * focus loss all lead to Finish, where m_session decides whether this is the first end and which
 * text, if any, goes to the handler. Text changes lead to Grow, which widens the control as
 * needed.
 */
#include "Dravonix/debugwin/gui/ListEditCtrl.h"

#include <wx/dcclient.h>

CListEditCtrl::CListEditCtrl(wxWindow* parent, int id, int row, int column, const wxRect& cell,
                             const std::wstring& text, int selectionStart, EndHandler onEnd)
    : wxTextCtrl(parent, id, wxString(text), cell.GetPosition(), cell.GetSize(), wxTE_PROCESS_ENTER | wxBORDER_SIMPLE,
                 wxDefaultValidator, "listEdit"),
      m_session(row, column, text), m_onEnd(std::move(onEnd))
{
    SetFont(parent->GetFont());
    Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { Finish(true); });
    // The char hook sees Escape before the surrounding windows do; not skipping it keeps a parent
    // dialog from closing along with the edit.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE) {
            m_session.Cancel();
            Finish(false);
        }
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
            if (!m_session.IsEnded())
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
    // The margin covers the toolkit entry's inner padding on both sides.
    const wxSize size = GetSize();
    const int width = listedit::GrownWidth(size.GetWidth(), dc.GetTextExtent(GetValue()).GetWidth(),
                                           GetPosition().x, GetParent()->GetClientSize().GetWidth(), 16);
    if (width != size.GetWidth())
        SetSize(width, size.GetHeight());
}

// Hiding a focused control can raise a focus loss and so call this again; the session then gives
// no value and the second call returns. Destroy waits for the event loop because the control's own
// event handler is still running. The text pointer given to the owner is valid during the call
// alone.
void CListEditCtrl::Finish(bool keep)
{
    if (!keep)
        m_session.Cancel();
    const std::optional<listedit::EndOfEdit> end = m_session.End(GetValue().ToStdWstring());
    if (!end)
        return;
    EndHandler onEnd = std::move(m_onEnd);
    Hide();
    CallAfter([this] { Destroy(); });
    if (onEnd)
        onEnd(end->item, end->column, end->text ? &*end->text : nullptr);
}
