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

CDigitsValidator::CDigitsValidator(const CDigitsValidator& other) : wxValidator()
{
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

bool CDigitsValidator::Validate(wxWindow* parent)
{
    wxWindow* window = GetWindow();
    auto* entry = dynamic_cast<wxTextEntry*>(window);
    if (!entry || !window->IsEnabled())
        return true;
    const wxString text = entry->GetValue();
    if (DigitsOnly(text))
        return true;
    window->SetFocus();
    wxMessageBox(wxString::Format(_("'%s' should only contain digits."), text), _("Validation conflict"),
                 wxOK | wxICON_EXCLAMATION, parent);
    return false;
}

void CDigitsValidator::OnChar(wxKeyEvent& event)
{
    event.Skip();
    const int key = event.GetUnicodeKey();
    if (key == WXK_NONE || key < WXK_SPACE || key == WXK_DELETE || event.AltDown() || event.ControlDown())
        return;
    if (key >= '0' && key <= '9')
        return;
    if (!wxValidator::IsSilent())
        wxBell();
    event.Skip(false);
}

} // namespace qe
