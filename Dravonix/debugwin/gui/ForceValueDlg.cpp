/*
 * Lets the user type values for one watch item and write them one after another. The item is fixed
 * by the index given at construction, and the edit starts with the value's text without its outer
 * quotes. Both the Set button and Return end in Set, which passes the text on unparsed and differs
 * only in whether it closes the dialog.
 */
#include "Dravonix/debugwin/gui/ForceValueDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "QeLexicon/DictionaryMng.h"
#include "QeProjectCore/watch/WatchManager.h"

namespace {
constexpr int kValueId = 423;
constexpr int kNameId = 935;
} // namespace

// Each end is tested on its own: 'abc' becomes abc, 12 stays as it is, and a lone quote becomes
// empty, since the second test looks again at what the first has left.
std::wstring ForceValueShown(const std::wstring& value)
{
    std::wstring shown = value;
    if (!shown.empty() && shown.front() == L'\'')
        shown.erase(0, 1);
    if (!shown.empty() && shown.back() == L'\'')
        shown.pop_back();
    return shown;
}

CDlgForceValue::CDlgForceValue(wxWindow* parent, CWatchManager* manager, const std::wstring& name,
                               const std::wstring& value, int itemIndex)
    : wxDialog(parent, wxID_ANY, "Force value", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "forceValue"),
      m_manager(manager), m_itemIndex(itemIndex)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, kNameId, wxString(name)), 0, wxLEFT | wxRIGHT | wxTOP, 10);
    m_value = new wxTextCtrl(this, kValueId, wxString(ForceValueShown(value)), wxDefaultPosition, wxSize(260, -1),
                             wxTE_PROCESS_ENTER);
    sizer->Add(m_value, 0, wxEXPAND | wxALL, 10);
    auto* buttons = new wxStdDialogButtonSizer;
    auto* set = new wxButton(this, wxID_OK, "&Set");
    set->SetDefault();
    buttons->AddButton(set);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "E&xit"));
    buttons->Realize();
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
    SetEscapeId(wxID_CANCEL);
    // The event is not skipped, so the standard OK handling that would close the dialog does not
    // run.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Set(false); }, wxID_OK);
    // Return in the edit writes and ends the dialog.
    m_value->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { Set(true); });
    if (const CDictionaryMng* dictionary = CDictionaryMng::GetGlobal())
        dictionary->TranslateDlg(static_cast<wxObject*>(this));
    m_value->SetFocus();
    // With the whole text selected, the first key typed replaces the old value.
    m_value->SelectAll();
    CentreOnParent();
}

void CDlgForceValue::Set(bool close)
{
    const std::wstring value = m_value->GetValue().ToStdWstring();
    // The watch manager tells the user itself why a value was not written.
    if (m_writer)
        m_writer(m_itemIndex, value);
    else if (m_manager)
        m_manager->ForceVarValue(m_itemIndex, value);
    if (close)
        EndModal(wxID_OK);
}
