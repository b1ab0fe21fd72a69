/*
 * Builds the window that settles an address clash between a project and a library variable and
 * carries the answer to the model. The constructor fills the widgets from the model; after that
 * the model holds the address, while the window holds the radio choice and the typed index. The
 * free range list writes a picked index into the model first and then shows it in the edit. OK
 * hands the choice and the edit's text to the model's Commit, and only an accepted answer ends the
 * dialog.
 */
#include "Dravonix/decl/gui/VarAddrOverlappedDialog.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "Dravonix/decl/gui/VarDialogs.h"
#include "QeLexicon/DictionaryMng.h"

namespace {
constexpr int kIdTake = 1152, kIdNewAddress = 1153, kIdDoNothing = 1154, kIdLetters = 1155, kIdDataBlock = 1156,
              kIdIndex = 1157, kIdDots = 1158;

// One frame: the variable's name, address, type, number of elements and description, values in bold.
wxSizer* VariableFrame(wxWindow* parent, const wxString& title, const vardlg::CVarAddrOverlappedModel::Side& side,
                       const wxFont& bold)
{
    auto* box = new wxStaticBoxSizer(wxVERTICAL, parent, title);
    auto* grid = new wxFlexGridSizer(2, parent->FromDIP(4), parent->FromDIP(10));
    grid->AddGrowableCol(1);
    // The table points at the strings of the side instead of copying them, so it is valid only as
    // long as the side passed in, here to the end of the function.
    const std::pair<const wchar_t*, const std::wstring*> rows[] = {
        {L"Name:", &side.name},           {L"Address:", &side.address},         {L"Type:", &side.type},
        {L"Elements:", &side.elements}, {L"Description:", &side.description},
    };
    for (const auto& [label, value] : rows) {
        // The texts are children of the static box, not of the dialog, as wxWidgets expects for
        // controls inside a wxStaticBoxSizer.
        grid->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        auto* shown = new wxStaticText(box->GetStaticBox(), wxID_ANY, *value);
        shown->SetFont(bold);
        grid->Add(shown, 1, wxEXPAND);
    }
    box->Add(grid, 1, wxEXPAND | wxALL, parent->FromDIP(6));
    return box;
}
} // namespace

CDlgVarAddrOverlapped::CDlgVarAddrOverlapped(wxWindow* parent, CPlcVar* project, CPlcVar* library,
                                             const CLocVar& proposal, CPrjManager* manager,
                                             const CDataBlockAllocator* allocator)
    : wxDialog(parent, 1377, "Select address", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "selectAddress"),
      m_model(project, library, proposal, manager, allocator)
{
    wxFont bold = GetFont();
    bold.MakeBold();
    const int gap = FromDIP(10);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* frames = new wxBoxSizer(wxHORIZONTAL);
    frames->Add(VariableFrame(this, "Project variable", m_model.ProjectSide(), bold), 1, wxEXPAND | wxRIGHT, gap);
    frames->Add(VariableFrame(this, "Library variable", m_model.LibrarySide(), bold), 1, wxEXPAND);
    top->Add(frames, 0, wxEXPAND | wxALL, gap);

    // wxRB_GROUP opens the group and the next two buttons join it because they lack the style.
    // Another radio button created in between would become part of the same choice.
    m_take = new wxRadioButton(this, kIdTake, "&Take the variable from library", wxDefaultPosition, wxDefaultSize,
                               wxRB_GROUP);
    m_newAddress = new wxRadioButton(this, kIdNewAddress, "&New address");
    m_doNothing = new wxRadioButton(this, kIdDoNothing, "&Do nothing");
    // The import always hides "Do nothing": keeping the project variable's address would overlap it again.
    m_doNothing->Hide();
    top->Add(m_take, 0, wxLEFT | wxRIGHT, gap);
    top->Add(m_newAddress, 0, wxLEFT | wxRIGHT | wxTOP, gap);

    auto* address = new wxBoxSizer(wxHORIZONTAL);
    const long readOnly = wxTE_READONLY | wxTE_CENTRE;
    m_letters = new wxTextCtrl(this, kIdLetters, m_model.TypeLetters(), wxDefaultPosition, wxSize(FromDIP(44), -1),
                               readOnly);
    m_dataBlock = new wxTextCtrl(this, kIdDataBlock, m_model.DataBlockText(), wxDefaultPosition,
                                 wxSize(FromDIP(70), -1), readOnly);
    // Of the three address fields only the index can be typed; letters and data block show what
    // the model gives.
    m_index = new wxTextCtrl(this, kIdIndex, m_model.IndexText(), wxDefaultPosition, wxSize(FromDIP(80), -1));
    m_dots = new wxButton(this, kIdDots, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    m_dots->SetToolTip("Free indexes of the data block");
    address->Add(new wxStaticText(this, wxID_ANY, "Type"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(4));
    address->Add(m_letters, 0, wxRIGHT, gap);
    address->Add(new wxStaticText(this, wxID_ANY, "DB"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(4));
    address->Add(m_dataBlock, 0, wxRIGHT, gap);
    address->Add(new wxStaticText(this, wxID_ANY, "&Index"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(4));
    address->Add(m_index, 0, wxRIGHT, FromDIP(4));
    address->Add(m_dots, 0);
    top->Add(address, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(28));
    // A sizer gives no room to a hidden window, so this entry leaves no gap while the button is
    // hidden.
    top->Add(m_doNothing, 0, wxLEFT | wxRIGHT | wxTOP, gap);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, gap);
    SetSizerAndFit(top);

    // SetValue on a radio button sends no event, which is why UpdateEnabling is called by hand
    // after the bindings.
    m_newAddress->SetValue(true);
    Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { UpdateEnabling(); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChooseFreeIndex(); }, kIdDots);
    // The handler does not skip the event, so the standard closing on OK does not run and Confirm
    // alone decides. Cancel keeps its standard handling.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Confirm(); }, wxID_OK);
    UpdateEnabling();
    // Translation comes after the controls are created, since it is handed the whole dialog.
    if (const CDictionaryMng* dictionary = CDictionaryMng::GetGlobal())
        dictionary->TranslateDlg(static_cast<wxObject*>(this));
    m_index->SetFocus();
    m_index->SelectAll();
}

void CDlgVarAddrOverlapped::UpdateEnabling()
{
    const bool moving = m_newAddress->GetValue();
    m_index->Enable(moving);
    m_dots->Enable(moving);
}

void CDlgVarAddrOverlapped::ChooseFreeIndex()
{
    CDlgMappedVarHoles holes(this, m_model.BlockDescription(), m_model.FreeRanges());
    // A negative index means no range was picked, and the old index then stays.
    if (holes.ShowModal() == wxID_OK && holes.GetIndex() >= 0) {
        m_model.SetIndex(holes.GetIndex());
        // The text is read back from the model, so the edit and the model agree after a pick.
        m_index->ChangeValue(m_model.IndexText());
    }
}

void CDlgVarAddrOverlapped::Confirm()
{
    m_lastMessage.clear();
    // New address is the fallback: it is chosen when neither of the other two buttons is set.
    const auto choice = m_take->GetValue()        ? vardlg::CVarAddrOverlappedModel::TakeFromLibrary
                        : m_doNothing->GetValue() ? vardlg::CVarAddrOverlappedModel::DoNothing
                                                  : vardlg::CVarAddrOverlappedModel::NewAddress;
    // The index text is passed with each choice, even when the edit is disabled.
    const vardlg::Check check = m_model.Commit(choice, m_index->GetValue().ToStdWstring());
    if (!check.ok) {
        m_lastMessage = check.message;
        if (!s_modalHook)
            wxMessageBox(check.message, "Warning", wxOK | wxICON_WARNING, this);
        m_index->SetFocus();
        m_index->SelectAll();
        return;
    }
    // The result is stored before the modal test because under the hook no modal loop runs, and
    // DoModal then has only this member to return.
    m_result = wxID_OK;
    if (IsModal())
        EndModal(wxID_OK);
}

int CDlgVarAddrOverlapped::DoModal()
{
    CentreOnParent();
    if (s_modalHook) {
        // The hook's own return value is dropped. If no Confirm succeeds inside it, m_result keeps
        // its initial wxID_CANCEL.
        s_modalHook(*this);
        return m_result;
    }
    return ShowModal();
}
