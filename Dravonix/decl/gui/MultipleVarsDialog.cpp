/*
 * Collects the settings for a numbered series of variables and checks them before the dialog may
 * close. The controls are the source: Read copies them into the model, and the model builds the
 * example line, checks the input and later supplies the names. Edits to the prefix, suffix or
 * counter refresh the example at once, while OK reads everything again and stays open after an
 * error. The caller takes the names from the model after the dialog has ended with OK.
 */
#include "Dravonix/decl/gui/MultipleVarsDialog.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "Dravonix/decl/core/PLCVarsDocument.h"
#include "os/gui/DigitsValidator.h"

namespace {
// Turns empty text, text that is no number and values beyond 32 bits into -1. The explicit range
// test matters where long has 64 bits: 3000000000 parses there but would not fit the int.
int ToInt(const wxTextCtrl* edit)
{
    long value = 0;
    if (!edit->GetValue().ToLong(&value) || value > INT32_MAX || value < INT32_MIN)
        return -1; // refused by the counter checks
    return int(value);
}
} // namespace

CDlgCreateMultipleVars::CDlgCreateMultipleVars(wxWindow* parent, CPLCVarsDocument* data)
    : wxDialog(parent, wxID_ANY, DeclString(1372)), m_data(data)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto row = [](wxWindow* box, wxSizer* sizer, const wxString& label, wxWindow* control) {
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        line->Add(new wxStaticText(box, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
        line->Add(control, 1, wxEXPAND);
        sizer->Add(line, 0, wxEXPAND | wxALL, 3);
    };
    auto* names = new wxStaticBoxSizer(wxVERTICAL, this, "Name");
    m_prefix = new wxTextCtrl(names->GetStaticBox(), 800, "");
    m_suffix = new wxTextCtrl(names->GetStaticBox(), 812, "");
    row(names->GetStaticBox(), names, "&Prefix:", m_prefix);
    row(names->GetStaticBox(), names, "&Suffix:", m_suffix);
    top->Add(names, 0, wxEXPAND | wxALL, 6);
    auto* type = new wxStaticBoxSizer(wxVERTICAL, this, "Type");
    m_type = new wxTextCtrl(type->GetStaticBox(), 1095, "");
    row(type->GetStaticBox(), type, "&Type:", m_type);
    m_attribute = new wxChoice(type->GetStaticBox(), 599);
    m_attribute->Append("---");
    // Runs parallel to the entries of m_attribute, so each Append needs its push_back. For a
    // document without a POU the values are 0, 2, 1, and choosing RETAIN at index 2 yields 1.
    m_attributeValues.push_back(0);
    if (m_data) {
        m_attribute->Append("CONSTANT");
        m_attributeValues.push_back(2);
        // RETAIN is offered just for a list that belongs to no POU; variables of a POU get
        // CONSTANT as the one extra choice.
        if (!m_data->GetPOU()) {
            m_attribute->Append("RETAIN");
            m_attributeValues.push_back(1);
        }
    } else {
        m_attribute->Disable();
    }
    m_attribute->SetSelection(0);
    row(type->GetStaticBox(), type, "&Attribute:", m_attribute);
    top->Add(type, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
    auto* counter = new wxStaticBoxSizer(wxVERTICAL, this, "Counter");
    // Each text control keeps its own clone of the validator, so a local object is enough.
    const qe::CDigitsValidator digits;
    m_from = new wxTextCtrl(counter->GetStaticBox(), 1099, "1", wxDefaultPosition, wxDefaultSize, 0, digits);
    m_to = new wxTextCtrl(counter->GetStaticBox(), 1100, "10", wxDefaultPosition, wxDefaultSize, 0, digits);
    m_step = new wxTextCtrl(counter->GetStaticBox(), 1101, "1", wxDefaultPosition, wxDefaultSize, 0, digits);
    row(counter->GetStaticBox(), counter, "&From:", m_from);
    row(counter->GetStaticBox(), counter, "T&o:", m_to);
    row(counter->GetStaticBox(), counter, "St&ep:", m_step);
    m_example = new wxStaticText(counter->GetStaticBox(), 1102, "", wxDefaultPosition, wxSize(260, -1),
                                 wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    row(counter->GetStaticBox(), counter, "Example:", m_example);
    top->Add(counter, 0, wxEXPAND | wxALL, 6);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 6);
    SetSizerAndFit(top);
    // The type field is left out: typing there does not refresh the example, and its text reaches
    // the model at the next Read.
    for (wxTextCtrl* edit : {m_prefix, m_suffix, m_from, m_to, m_step})
        edit->Bind(wxEVT_TEXT, &CDlgCreateMultipleVars::OnChange, this);
    Bind(wxEVT_BUTTON, &CDlgCreateMultipleVars::OnOk, this, wxID_OK);
    // No text event has been handled yet, so the model and the example are filled once by hand
    // from the initial 1, 10 and 1.
    Read();
    m_example->SetLabel(m_model.ExampleLine());
    m_prefix->SetFocus();
}

void CDlgCreateMultipleVars::Read()
{
    m_model.prefix = m_prefix->GetValue().ToStdWstring();
    m_model.suffix = m_suffix->GetValue().ToStdWstring();
    m_model.typeName = m_type->GetValue().Strip(wxString::both).ToStdWstring();
    m_model.from = ToInt(m_from);
    m_model.to = ToInt(m_to);
    m_model.step = ToInt(m_step);
    const int selection = m_attribute->GetSelection();
    // With nothing selected GetSelection gives -1, which falls back to 0, the value of "---".
    m_model.attribute = selection >= 0 && selection < int(m_attributeValues.size()) ? m_attributeValues[selection] : 0;
}

void CDlgCreateMultipleVars::OnChange(wxCommandEvent& event)
{
    event.Skip();
    if (!m_example)
        return;
    Read();
    m_example->SetLabel(m_model.ExampleLine());
}

void CDlgCreateMultipleVars::OnOk(wxCommandEvent&)
{
    // Type and attribute changes do not trigger OnChange, so the model may be out of date until
    // this call.
    Read();
    std::wstring bad;
    // Zero means the input is accepted; otherwise the result selects the message, and bad names
    // the offending variable for kNameExists. Without data there is nothing to compare with, and
    // the callback accepts every name.
    const unsigned message = m_model.CheckOk(
        [this](const std::wstring& name) { return !m_data || m_data->ValidateName(name, false); }, bad);
    if (message) {
        // kTooMany has its text built here with the limit in it; other results are looked up as
        // string ids.
        std::wstring text = message == CMultipleVarsModel::kTooMany
                                ? L"Too many variables: at most " + std::to_wstring(CMultipleVarsModel::kMaxNames) +
                                      L" are created at once."
                                : DeclString(message);
        if (message == CMultipleVarsModel::kNameExists)
            text += L": " + bad;
        wxMessageBox(text, wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(), wxOK | wxICON_ERROR, this);
        // Leaving without EndModal keeps the dialog open with the input as typed.
        return;
    }
    EndModal(wxID_OK);
}
