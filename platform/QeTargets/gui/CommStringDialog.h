#pragma once
// The link settings dialog: protocol and transport, each with its parameters. OK is refused (with the
// parser's reason shown) while the parts make no valid communication string.
#include <string>

#include <wx/dialog.h>

#include "QeTargets/CommStringModel.h"

class wxChoice;
class wxComboBox;
class wxStaticText;
class wxTextCtrl;

namespace qe::targets {
class CCommStringDialog : public wxDialog {
public:
    CCommStringDialog(wxWindow* parent, const CommStringModel& model);

    // The model as the controls show it now.
    CommStringModel GetModel() const;
    // Shows the model (tests set it this way from a dialog expectation).
    void SetModel(const CommStringModel& model);
    // The accepted string (after OK).
    const std::wstring& GetCommString() const { return m_result; }

    bool TransferDataFromWindow() override;

private:
    void UpdateHint();
    wxComboBox* m_protocol;
    wxTextCtrl* m_protocolParams;
    wxComboBox* m_transport;
    wxTextCtrl* m_transportParams;
    wxStaticText* m_hint;
    wxStaticText* m_error;
    std::wstring m_result;
};

enum class EditResult { Accepted, Cancelled, Failed };
// Shows the dialog over `commString` (empty: the default) and writes the accepted string back.
// Failed when the string cannot be shown (does not parse) or no GUI is running.
EditResult EditCommString(wxWindow* parent, std::wstring& commString);
} // namespace qe::targets
