/*
 * Shows a communication string as four editable fields and turns them back into a string.
 * EditCommString parses the string into a CommStringModel, runs the dialog on it and formats what
 * the controls then hold; SetModel and GetModel carry the model in and out of the controls. The
 * caller's string changes only when the result is Accepted.
 */
#include "QeTargets/gui/CommStringDialog.h"

#include <wx/wx.h>

namespace qe::targets {
namespace {
wxArrayString ToArray(const std::vector<std::wstring>& items)
{
    wxArrayString a;
    for (const auto& i : items)
        a.Add(wxString(i));
    return a;
}
} // namespace

CCommStringDialog::CCommStringDialog(wxWindow* parent, const CommStringModel& model)
    : wxDialog(parent, wxID_ANY, "Communication Settings", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
    grid->AddGrowableCol(1);
    auto row = [&](const char* label, wxWindow* control) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(control, 1, wxEXPAND);
    };
    m_protocol =
        new wxComboBox(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, ToArray(CommStringModel::Protocols()));
    m_protocolParams = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(320, -1));
    m_transport =
        new wxComboBox(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, ToArray(CommStringModel::Transports()));
    m_transportParams = new wxTextCtrl(this, wxID_ANY);
    m_hint = new wxStaticText(this, wxID_ANY, "");
    m_error = new wxStaticText(this, wxID_ANY, "");
    m_error->SetForegroundColour(*wxRED);
    row("&Protocol:", m_protocol);
    row("P&arameters:", m_protocolParams);
    row("&Transport:", m_transport);
    row("Pa&rameters:", m_transportParams);
    // Fills the label column, so that the hint lands under the transport parameters.
    grid->AddSpacer(0);
    grid->Add(m_hint);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxEXPAND | wxALL, 10);
    top->Add(m_error, 0, wxLEFT | wxRIGHT, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    // Both events are bound, so the hint follows typed text as well as a pick from the list.
    m_transport->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { UpdateHint(); });
    m_transport->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { UpdateHint(); });
    // Comes last, because SetModel writes to the controls and the hint created above.
    SetModel(model);
}

void CCommStringDialog::SetModel(const CommStringModel& model)
{
    m_protocol->SetValue(model.protocol);
    m_protocolParams->SetValue(model.protocolParams);
    m_transport->SetValue(model.transport);
    m_transportParams->SetValue(model.transportParams);
    UpdateHint();
}

CommStringModel CCommStringDialog::GetModel() const
{
    return {m_protocol->GetValue().ToStdWstring(), m_protocolParams->GetValue().ToStdWstring(),
            m_transport->GetValue().ToStdWstring(), m_transportParams->GetValue().ToStdWstring()};
}

void CCommStringDialog::UpdateHint()
{
    m_hint->SetLabel(CommStringModel::TransportParamsHint(m_transport->GetValue().ToStdWstring()));
}

bool CCommStringDialog::TransferDataFromWindow()
{
    // wxDialog calls this on OK and stays open when it returns false, which leaves the user's
    // entries in place to correct.
    std::wstring error;
    if (!GetModel().Format(m_result, &error)) {
        m_error->SetLabel(error);
        // The new text has another size, so the sizers must place it again.
        Layout();
        return false;
    }
    return true;
}

EditResult EditCommString(wxWindow* parent, std::wstring& commString)
{
    CommStringModel model;
    if (!wxTheApp || !model.Load(commString))
        return EditResult::Failed;
    CCommStringDialog dialog(parent, model);
    if (dialog.ShowModal() != wxID_OK)
        return EditResult::Cancelled;
    // Formats the controls again instead of taking GetCommString(): when ShowModal is answered by
    // a wx modal hook, TransferDataFromWindow does not run and m_result stays empty.
    std::wstring accepted;
    if (!dialog.GetModel().Format(accepted))
        return EditResult::Failed;
    commString = accepted;
    return EditResult::Accepted;
}
} // namespace qe::targets
