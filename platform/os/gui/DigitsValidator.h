#pragma once
// The validator of a text box that takes digits only. A typed character other than a digit is refused with a bell,
// as the toolkit's digits filter does, but a key held with Alt or Ctrl is no text: it goes on to the dialog's
// mnemonics and the menus' shortcuts (the toolkit's filter ate Alt+letter while such a box had the keyboard). On
// OK a text holding anything but digits (pasted) is refused with the toolkit filter's message, and so is a number
// above the maximum given; the box then takes the keyboard. An empty text passes.
#include <limits>

#include <wx/validate.h>

class wxKeyEvent;

namespace qe {

class CDigitsValidator : public wxValidator {
public:
    explicit CDigitsValidator(unsigned long long maximum = std::numeric_limits<unsigned long long>::max())
        : m_maximum(maximum)
    {
    }
    CDigitsValidator(const CDigitsValidator& other);
    wxObject* Clone() const override;
    bool Validate(wxWindow* parent) override;
    bool TransferToWindow() override { return true; }
    bool TransferFromWindow() override { return true; }

    // Whether the text holds digits only (an empty one does).
    static bool DigitsOnly(const wxString& text);
    // Whether the text of digits reads a number of at most `maximum` (an empty one does).
    static bool AtMost(const wxString& digits, unsigned long long maximum);

private:
    void OnChar(wxKeyEvent& event);

    unsigned long long m_maximum;
    wxDECLARE_EVENT_TABLE();
};

} // namespace qe
