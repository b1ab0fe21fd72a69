/*
 * Shows the workspace choice and hands the user's entries to m_model, which accepts or refuses
 * them and holds the result. The list box mirrors m_model.Lines() in the same order, so a line
 * number goes straight to the model, and a change of the lines needs a FillList to keep the two in
 * step. The model's questions and errors come back through AskOkCancel and ShowError, which show
 * message boxes or forward to m_user. RunChooser copies the result out of the model after OK.
 */
#include "QeSimBridge/gui/DlgSimWorkspaces.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "QeBase/gui/FolderDialog.h"
#include "QeLexicon/DictionaryMng.h"
#include "QeSimBridge/SimBridgeStrings.h"

namespace {
using Mode = CSimWorkspacesModel::Mode;
constexpr int kIndent = 20;

// One chooser is shared by all dialogs of the process and created on first use. It is returned by
// reference so that SetFileChooser can swap it; an empty function stands for the toolkit's dialog.
CDlgSimWorkspaces::FileChooser& TheFileChooser()
{
    static CDlgSimWorkspaces::FileChooser chooser;
    return chooser;
}

std::optional<std::wstring> ChooseWorkspaceFile(wxWindow* parent, const std::wstring& folder)
{
    if (TheFileChooser())
        return TheFileChooser()(parent, folder);
    wxFileDialog dialog(parent, "Choose other workspace", wxString(folder), wxEmptyString,
                        wxString(SimWorkspaceFileFilter(SimBridgeString(IDS_SIM_WORKSPACE_FILTER))),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return dialog.GetPath().ToStdWstring();
}
} // namespace

CDlgSimWorkspaces::FileChooser CDlgSimWorkspaces::SetFileChooser(FileChooser chooser)
{
    // The previous chooser goes back to the caller, who can restore it later; passing nullptr
    // brings the toolkit's dialog back.
    return std::exchange(TheFileChooser(), std::move(chooser));
}

// The order of the members in the header matters here: m_model comes before m_mode, whose first
// value is asked of it. m_user is set only after m_model, so the model's constructor must not ask
// or report anything through the reference it is given.
CDlgSimWorkspaces::CDlgSimWorkspaces(std::vector<std::wstring>& workspaces, const std::wstring& projectFolder,
                                     wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Choose workspace", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "simWorkspaces"),
      m_model(workspaces, projectFolder, *this), m_mode(m_model.InitialMode())
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_create = new wxRadioButton(this, IDC_SIM_CREATE_WORKSPACE, "Create new workspace", wxDefaultPosition,
                                 wxDefaultSize, wxRB_GROUP);
    sizer->Add(m_create, 0, wxLEFT | wxRIGHT | wxTOP, 10);

    auto* fields = new wxFlexGridSizer(3, 6, 6);
    fields->AddGrowableCol(1);
    m_name = new wxTextCtrl(this, IDC_SIM_WORKSPACE_NAME, wxEmptyString, wxDefaultPosition, wxSize(260, -1));
    m_directory = new wxTextCtrl(this, IDC_SIM_WORKSPACE_DIRECTORY, wxString(projectFolder));
    m_browse = new wxButton(this, IDC_SIM_BROWSE_DIRECTORY, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    fields->Add(new wxStaticText(this, wxID_ANY, "Name:"), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(m_name, 1, wxEXPAND);
    // Fills the third cell of the name row; without it the "Directory:" label would land there and
    // shift the cells after it.
    fields->AddSpacer(0);
    fields->Add(new wxStaticText(this, wxID_ANY, "Directory:"), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(m_directory, 1, wxEXPAND);
    fields->Add(m_browse, 0, wxALIGN_CENTER_VERTICAL);
    // The controls of each choice stand indented under its radio button.
    auto indented = [&](wxSizer* inner, int proportion) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->AddSpacer(kIndent);
        row->Add(inner, 1, wxEXPAND);
        sizer->Add(row, proportion, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    };
    indented(fields, 0);

    m_open = new wxRadioButton(this, IDC_SIM_OPEN_WORKSPACE, "Open existing workspace");
    sizer->Add(m_open, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    auto* existing = new wxBoxSizer(wxHORIZONTAL);
    m_list = new wxListBox(this, IDC_SIM_WORKSPACES, wxDefaultPosition, wxSize(260, 120), 0, nullptr, wxLB_SINGLE);
    existing->Add(m_list, 1, wxEXPAND);
    auto* side = new wxBoxSizer(wxVERTICAL);
    m_delete = new wxButton(this, IDC_SIM_DELETE_WORKSPACE, "Delete");
    m_chooseOther = new wxButton(this, IDC_SIM_CHOOSE_OTHER, "Choose other...");
    side->Add(m_delete, 0, wxEXPAND);
    side->Add(m_chooseOther, 0, wxEXPAND | wxTOP, 6);
    existing->Add(side, 0, wxLEFT, 6);
    // Proportion 1 gives the extra height of a resized dialog to the list, while the fields above
    // keep theirs.
    indented(existing, 1);

    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(sizer);
    SetEscapeId(wxID_CANCEL);

    m_create->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { SetMode(Mode::Create); });
    m_open->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { SetMode(Mode::Open); });
    m_browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); });
    m_chooseOther->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnChooseOther(); });
    m_delete->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); });
    m_list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnOk(); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, wxID_OK);

    if (const CDictionaryMng* dictionary = CDictionaryMng::GetGlobal())
        dictionary->TranslateDlg(static_cast<wxObject*>(this));
    // The lines must be in place before SetMode runs, because in open mode it selects the first
    // one if nothing is selected yet.
    FillList(-1);
    (m_mode == Mode::Create ? m_create : m_open)->SetValue(true);
    SetMode(m_mode);
    CentreOnParent();
}

bool CDlgSimWorkspaces::AskOkCancel(const std::wstring& text)
{
    // m_user points to this dialog by default; without the comparison the call would come back
    // here endlessly.
    if (m_user != this)
        return m_user->AskOkCancel(text);
    // wxMessageBox answers with wxOK, not with the wxID_OK that ShowModal returns.
    return wxMessageBox(wxString(text), GetTitle(), wxOK | wxCANCEL | wxICON_QUESTION, this) == wxOK;
}

void CDlgSimWorkspaces::ShowError(const std::wstring& text)
{
    if (m_user != this) {
        m_user->ShowError(text);
        return;
    }
    wxMessageBox(wxString(text), GetTitle(), wxOK | wxICON_ERROR, this);
}

void CDlgSimWorkspaces::SetMode(Mode mode)
{
    m_mode = mode;
    const bool create = mode == Mode::Create;
    m_name->Enable(create);
    m_directory->Enable(create);
    m_browse->Enable(create);
    m_list->Enable(!create);
    m_delete->Enable(!create);
    m_chooseOther->Enable(!create);
    if (create) {
        m_name->SetFocus();
        return;
    }
    // An earlier selection survives a switch of modes. An empty list stays without one, and
    // OnDelete then does nothing.
    if (m_list->GetSelection() == wxNOT_FOUND && m_list->GetCount() > 0)
        m_list->SetSelection(0);
    m_list->SetFocus();
}

void CDlgSimWorkspaces::FillList(int select)
{
    m_list->Clear();
    for (const std::wstring& name : m_model.Lines())
        m_list->Append(wxString(name));
    // Clear has dropped the old selection, so -1 or a line past the end leaves nothing selected.
    if (select >= 0 && select < int(m_list->GetCount()))
        m_list->SetSelection(select);
}

void CDlgSimWorkspaces::OnBrowse()
{
    CFolderDialog dialog(this, L"Directory", m_directory->GetValue().ToStdWstring());
    // Cancelling the folder dialog leaves the typed directory as it was.
    if (auto folder = dialog.DoModal())
        m_directory->SetValue(wxString(*folder));
}

void CDlgSimWorkspaces::OnChooseOther()
{
    if (auto file = ChooseWorkspaceFile(this, m_model.ProjectFolder()))
        FillList(m_model.AddChosenFile(*file));
}

void CDlgSimWorkspaces::OnDelete()
{
    const int line = m_list->GetSelection();
    if (line == wxNOT_FOUND || !m_model.RemoveLine(line))
        return;
    FillList(std::min(line, int(m_model.Lines().size()) - 1));
}

void CDlgSimWorkspaces::OnOk()
{
    if (m_mode == Mode::Create) {
        // A refusal keeps the dialog open with the typed texts unchanged.
        if (m_model.AcceptCreate(m_name->GetValue().ToStdWstring(), m_directory->GetValue().ToStdWstring()))
            EndModal(wxID_OK);
        return;
    }
    const int line = m_list->GetSelection();
    // AcceptOpen answers only yes or no, so the line count taken beforehand is what shows whether
    // a refusal also removed a line. With 3 lines and a vanished file the count drops to 2 and the
    // list is refilled without a selection; if the count is unchanged, the list and its selection
    // stay.
    const std::size_t before = m_model.Lines().size();
    if (m_model.AcceptOpen(line == wxNOT_FOUND ? -1 : line)) {
        EndModal(wxID_OK);
        return;
    }
    if (m_model.Lines().size() != before) // a vanished workspace left the list
        FillList(-1);
}

bool CDlgSimWorkspaces::RunChooser(CSimWorkspaceChoice& choice)
{
    if (ShowModal() != wxID_OK)
        return false;
    // The mode comes from the model's accepted result, not from m_mode, which only follows the
    // radio buttons. On Cancel the caller's choice is left untouched.
    choice.create = GetMode() == Mode::Create;
    choice.relativeName = GetRelativeName();
    choice.fullPath = GetFullPath();
    return true;
}
