#pragma once
// The validator of a text box that takes digits only. A typed character other than a digit is refused with a bell,
// as the toolkit's digits filter does, but a key held with Alt or Ctrl is no text: it goes on to the dialog's
// mnemonics and the menus' shortcuts (the toolkit's filter ate Alt+letter while such a box had the keyboard). On
// OK a text holding anything but digits (pasted) is refused with the toolkit filter's message, and the box takes
// the keyboard. An empty text passes.
#include <wx/validate.h>

class wxKeyEvent;

namespace qe {

class CDigitsValidator : public wxValidator {
public:
    CDigitsValidator() = default;
    CDigitsValidator(const CDigitsValidator& other);
    wxObject* Clone() const override;
    bool Validate(wxWindow* parent) override;
    bool TransferToWindow() override { return true; }
    bool TransferFromWindow() override { return true; }

    // Whether the text holds digits only (an empty one does).
    static bool DigitsOnly(const wxString& text);

private:
    void OnChar(wxKeyEvent& event);
    wxDECLARE_EVENT_TABLE();
};

} // namespace qe
