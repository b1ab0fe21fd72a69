/*
 * Checks the text of an entry box in two stages. OnChar filters single keys as they are typed;
 * Validate examines the whole text again, because pasted text never passes through OnChar.
 */
#include "os/gui/DigitsValidator.h"

#include <wx/msgdlg.h>
#include <wx/textentry.h>
#include <wx/translation.h>
#include <wx/utils.h>
#include <wx/window.h>

namespace qe {

wxBEGIN_EVENT_TABLE(CDigitsValidator, wxValidator)
    EVT_CHAR(CDigitsValidator::OnChar)
wxEND_EVENT_TABLE()

CDigitsValidator::CDigitsValidator(const CDigitsValidator& other) : wxValidator(), m_maximum(other.m_maximum)
{
    // The base was default-constructed, so its state has to be copied here. Clone relies on this
    // constructor, and wx attaches the clone to the window, not the validator it was given.
    Copy(other);
}

wxObject* CDigitsValidator::Clone() const
{
    return new CDigitsValidator(*this);
}

bool CDigitsValidator::DigitsOnly(const wxString& text)
{
    for (const wxUniChar c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool CDigitsValidator::AtMost(const wxString& digits, unsigned long long maximum)
{
    unsigned long long value = 0;
    for (const wxUniChar c : digits) {
        const unsigned digit = unsigned(c.GetValue() - '0');
        if (value > (maximum - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    return true;
}

bool CDigitsValidator::Validate(wxWindow* parent)
{
    wxWindow* window = GetWindow();
    auto* entry = dynamic_cast<wxTextEntry*>(window);
    // A disabled box, or a window that is no text entry, passes unchecked.
    if (!entry || !window->IsEnabled())
        return true;
    const wxString text = entry->GetValue();
    const bool digits = DigitsOnly(text);
    // The order matters: AtMost turns characters into digits without checking them.
    if (digits && AtMost(text, m_maximum))
        return true;
    window->SetFocus();
    const wxString message = digits ? wxString::Format(_("Value must be between %s and %s."), "0",
                                                       wxString::Format("%llu", m_maximum))
                                    : wxString::Format(_("'%s' should only contain digits."), text);
    wxMessageBox(message, _("Validation conflict"), wxOK | wxICON_EXCLAMATION, parent);
    return false;
}

void CDigitsValidator::OnChar(wxKeyEvent& event)
{
    // Lets the key through by default, so each early return below passes it on; only the last line
    // holds it back.
    event.Skip();
    const int key = event.GetUnicodeKey();
    // Arrows have no Unicode key, and Backspace (8) and Tab (9) lie below the space (32), so
    // editing and navigation keep working.
    if (key == WXK_NONE || key < WXK_SPACE || key == WXK_DELETE || event.AltDown() || event.ControlDown())
        return;
    if (key >= '0' && key <= '9')
        return;
    if (!wxValidator::IsSilent())
        wxBell();
    event.Skip(false);
}

} // namespace qe
