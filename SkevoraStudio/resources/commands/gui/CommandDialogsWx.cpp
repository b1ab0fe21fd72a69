/*
 * Shows the command dialogs with wxWidgets and hands the user's choices back to the commands. Most
 * dialogs work on a form or list object owned by the caller: control events pass text and
 * selections to it, and the controls are filled from it again, so the rules stay outside the
 * windows. Where input has to be checked on OK, a Validate override asks those rules and keeps the
 * dialog open after a message. CCommandDialogsWx builds a dialog for a call, runs it modally and
 * reports the outcome; forms and lists change while the dialog is open, so callers have to go by
 * the returned value. A static object at the end registers the set and puts the earlier one back.
 */
#include "SkevoraStudio/resources/commands/gui/CommandDialogsWx.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/html/htmlwin.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "Dravonix/debugwin/gui/SuperGridCtrl.h"
#include "QeLexicon/DictionaryMng.h"
#include "SkevoraStudio/resources/commands/core/CommandStrings.h"
#include "SkevoraStudio/resources/gui/DialogService.h"
#include "SkevoraStudio/resources/tree/gui/TreeDialogs.h"
#include "SkevoraStudio/shell/core/PageImages.h"
#include "os/gui/WxDC.h"
#include "SkevoraStudio/shell/core/DesignerStrings.h"
#include "SkevoraStudio/shell/core/PageBuilderAppBase.h"
#include "os/Profile.h"

namespace skevora {
namespace {

// Takes the translated text from the application object if there is one and the built-in command
// text otherwise, so the dialogs also have texts without an application.
wxString Text(unsigned id)
{
    CPageBuilderAppBase* app = TheApp();
    return wxString(app ? app->LoadTranslatedString(id, CommandsModule()) : CommandText(id));
}

// Call it after the controls are created, since captions of controls added later would stay as
// written. Without a global dictionary the dialog keeps its literal captions.
void Translate(wxDialog& dialog)
{
    if (const CDictionaryMng* dictionary = CDictionaryMng::GetGlobal())
        dictionary->TranslateDlg(static_cast<wxObject*>(&dialog));
}

// A plain message box of a dialog (no icon), after which the dialog stays open.
void Plain(wxWindow* parent, const wxString& text)
{
    wxMessageBox(text, wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(), wxOK, parent);
}

// Takes the top-level window around the active one, so a dialog started from another dialog stands
// over that dialog and not over the main window. The result may be null, which wxWidgets accepts
// as no parent.
wxWindow* DialogParent()
{
    if (wxWindow* active = wxGetActiveWindow())
        return wxGetTopLevelParent(active);
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

// Builds the OK and Cancel row. The standard ids matter: wxDialog itself answers wxID_OK by
// calling Validate and closing if that returns true. An empty okText gives the stock label.
wxSizer* Buttons(wxDialog& dialog, const wxString& okText = wxString())
{
    auto* buttons = new wxStdDialogButtonSizer();
    auto* ok = new wxButton(&dialog, wxID_OK, okText);
    ok->SetDefault();
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(&dialog, wxID_CANCEL));
    // Realize arranges the buttons in the platform's order and has to follow the last AddButton.
    buttons->Realize();
    return buttons;
}

} // namespace

// Turns a filter that ends in extra bars into the form wxWidgets expects. For example, "Text
// (*.txt)|*.txt|All (*.*)|*.*||" becomes "Text (*.txt)|*.txt|All (*)|*".
wxString FileDialogFilter(const std::wstring& filter)
{
    std::wstring text = filter;
    // wxWidgets reads the filter as pairs of description and pattern, so a bar left at the end
    // would break the pairing.
    while (!text.empty() && text.back() == L'|')
        text.pop_back();
    // Outside Windows "*.*" matches just names with a dot, while "*" matches every name. The
    // search goes on from the replaced place, and each replacement shortens the text by two
    // characters, so the loop ends.
    for (size_t at = text.find(L"*.*"); at != std::wstring::npos; at = text.find(L"*.*", at))
        text.replace(at, 3, L"*");
    return wxString(text);
}

// ---- New project

CDlgNewProject::CDlgNewProject(wxWindow* parent, CNewProjectForm& form)
    : wxDialog(parent, wxID_ANY, Text(IDS_CMD_NEW_PROJECT_TITLE), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "newProject"),
      m_form(form)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* project = new wxStaticBoxSizer(wxVERTICAL, this, " Project ");
    auto* grid = new wxFlexGridSizer(3, wxSize(8, 6));
    grid->AddGrowableCol(1, 1);
    // The controls inside the frame are children of the static box itself, not of the dialog, as
    // wxWidgets recommends for static box sizers.
    wxWindow* box = project->GetStaticBox();
    grid->Add(new wxStaticText(box, wxID_ANY, "Name"), 0, wxALIGN_CENTER_VERTICAL);
    m_name = new wxTextCtrl(box, IDC_PRJ_NAME, wxEmptyString, wxDefaultPosition, wxSize(FromDIP(320), -1));
    grid->Add(m_name, 1, wxEXPAND);
    // The grid has three columns; this empty cell fills the place of the browse button in the name
    // row, so that Directory starts a new row.
    grid->AddSpacer(0);
    grid->Add(new wxStaticText(box, wxID_ANY, "Directory"), 0, wxALIGN_CENTER_VERTICAL);
    m_folder = new wxTextCtrl(box, IDC_PRJ_DIRECTORY);
    grid->Add(m_folder, 1, wxEXPAND);
    auto* browse = new wxButton(box, IDC_PRJ_BROWSE, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    grid->Add(browse, 0);
    project->Add(grid, 1, wxEXPAND | wxALL, 6);
    sizer->Add(project, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    auto* target = new wxStaticBoxSizer(wxVERTICAL, this, " Target selection ");
    m_targets = new wxChoice(target->GetStaticBox(), IDC_PRJ_TARGET);
    // The entries are appended in the form's order, so a position in the control can go to Select
    // unchanged.
    for (const std::wstring& entry : m_form.Entries())
        m_targets->Append(wxString(entry));
    if (m_form.Selected() >= 0)
        m_targets->SetSelection(m_form.Selected());
    target->Add(m_targets, 0, wxEXPAND | wxALL, 6);
    sizer->Add(target, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    sizer->Add(Buttons(*this), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(sizer);
    Translate(*this);
    Show();

    // The form works out the folder from the name, and the folder field shows the result.
    // ChangeValue sends no text event; with SetValue the handler below would hand the computed
    // folder back to the form as if the user had typed it.
    m_name->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        m_form.SetName(m_name->GetValue().ToStdWstring());
        m_folder->ChangeValue(wxString(m_form.FolderText()));
    });
    // A typed folder goes straight to the form, which bases the next change of the name on it:
    // after D:\Plant\Cell the name P2 gives D:\Plant\P2.
    m_folder->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { m_form.SetFolderText(m_folder->GetValue().ToStdWstring()); });
    m_targets->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { m_form.Select(m_targets->GetSelection()); });
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        wxDirDialog chooser(this, Text(IDS_CMD_BROWSE_TITLE), wxString(m_form.FolderText()),
                            wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
        if (chooser.ShowModal() != wxID_OK)
            return;
        // The form puts the project name behind the chosen directory, and may also ignore the
        // choice when it is the same directory as last time. The fields are therefore filled from
        // the form and not from the chooser.
        m_form.Browsed(chooser.GetPath().ToStdWstring());
        Show();
    });
    m_name->SetFocus();
    CentreOnParent();
}

// Copies name and folder from the form into the fields. ChangeValue keeps the text handlers quiet,
// so this can't feed back into the form.
void CDlgNewProject::Show()
{
    m_name->ChangeValue(wxString(m_form.Name()));
    m_folder->ChangeValue(wxString(m_form.FolderText()));
}

// Called by wxDialog when OK is pressed; false keeps the dialog open with the input as it is. The
// form counts as having targets when it offers at least one entry.
bool CDlgNewProject::Validate()
{
    const unsigned message = m_form.Validate(!m_form.Entries().empty(), true);
    if (message != kFormOk) {
        Plain(this, Text(message));
        return false;
    }
    return true;
}

// ---- Save as

CDlgSaveAs::CDlgSaveAs(wxWindow* parent, std::wstring folder)
    : wxDialog(parent, wxID_ANY, Text(IDS_CMD_SAVE_AS_TITLE), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "saveAs"),
      m_folder(std::move(folder))
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(3, wxSize(8, 6));
    grid->AddGrowableCol(1, 1);
    grid->Add(new wxStaticText(this, wxID_ANY, "Name"), 0, wxALIGN_CENTER_VERTICAL);
    m_nameEdit = new wxTextCtrl(this, IDC_PRJ_NAME, wxEmptyString, wxDefaultPosition, wxSize(FromDIP(320), -1));
    grid->Add(m_nameEdit, 1, wxEXPAND);
    grid->AddSpacer(0);
    grid->Add(new wxStaticText(this, wxID_ANY, "Directory"), 0, wxALIGN_CENTER_VERTICAL);
    // Starts with the folder the caller passed in; the name field starts empty.
    m_folderEdit = new wxTextCtrl(this, IDC_PRJ_DIRECTORY, wxString(m_folder));
    grid->Add(m_folderEdit, 1, wxEXPAND);
    auto* browse = new wxButton(this, IDC_PRJ_BROWSE, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    grid->Add(browse, 0);
    sizer->Add(grid, 1, wxEXPAND | wxALL, 10);
    sizer->Add(Buttons(*this), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
    Translate(*this);
    // The chosen directory goes into the field alone. The member is read from there in Validate,
    // so a path typed by hand and a browsed one take the same way.
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        wxDirDialog chooser(this, Text(IDS_CMD_BROWSE_TITLE), m_folderEdit->GetValue(),
                            wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
        if (chooser.ShowModal() == wxID_OK)
            m_folderEdit->ChangeValue(chooser.GetPath());
    });
    m_nameEdit->SetFocus();
    CentreOnParent();
}

// Copies both fields into the members that SaveAs reads after OK. A refused input also lands
// there, but the dialog stays open and the next OK overwrites it.
bool CDlgSaveAs::Validate()
{
    m_name = m_nameEdit->GetValue().ToStdWstring();
    m_folder = m_folderEdit->GetValue().ToStdWstring();
    // Zero means accepted here, so kFormOk has to stay zero; another value is the id of the
    // message to show.
    if (const unsigned message = ValidateSaveAs(m_name, m_folder)) {
        Plain(this, Text(message));
        return false;
    }
    return true;
}

// ---- Select target

CDlgPrjSelTarget::CDlgPrjSelTarget(wxWindow* parent, CSelectTargetForm& form)
    : wxDialog(parent, wxID_ANY, Text(IDS_CMD_SELECT_TARGET_TITLE), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "selectTarget"),
      m_form(form)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Available Targets"), 0, wxLEFT | wxRIGHT | wxTOP, 10);
    m_list = new wxListBox(this, IDC_TARGET_LIST, wxDefaultPosition, wxSize(FromDIP(320), FromDIP(180)));
    // List positions equal the form's entry indexes, so the selection can be passed on without a
    // lookup.
    for (const std::wstring& entry : m_form.Entries())
        m_list->Append(wxString(entry));
    if (m_form.Selected() >= 0)
        m_list->SetSelection(m_form.Selected());
    sizer->Add(m_list, 1, wxEXPAND | wxALL, 10);
    // The button reads Change but keeps the id wxID_OK, so it closes the dialog the standard way.
    sizer->Add(Buttons(*this, "Change"), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
    Translate(*this);
    // Buttons returns just the sizer, so the button is looked up by its id.
    m_change = static_cast<wxButton*>(FindWindow(wxID_OK));
    // Starts disabled because the preselected entry is the project's current target, which the
    // form refuses as a change. Without a preselection there is nothing to change to either.
    m_change->Disable();
    m_list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) {
        m_form.Select(m_list->GetSelection());
        UpdateChange();
    });
    // A double click closes the dialog without going through the button, so its disabled state
    // doesn't help here and the form has to be asked again.
    m_list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) {
        if (m_form.CanChange())
            EndModal(wxID_OK);
    });
    m_list->SetFocus();
    CentreOnParent();
}

// The form decides: the current target and a target without an id leave the button disabled.
void CDlgPrjSelTarget::UpdateChange()
{
    m_change->Enable(m_form.CanChange());
}

// ---- Password and archive

CDlgPwd::CDlgPwd(wxWindow* parent, bool confirm, int minimumLength)
    : wxDialog(parent, wxID_ANY, Text(IDS_CMD_PASSWORD_TITLE), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "password"),
      m_confirm(confirm), m_minimumLength(minimumLength)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
    grid->AddGrowableCol(1, 1);
    grid->Add(new wxStaticText(this, wxID_ANY, "Password:"), 0, wxALIGN_CENTER_VERTICAL);
    m_passwordEdit = new wxTextCtrl(this, IDC_PWD_PASSWORD, wxEmptyString, wxDefaultPosition, wxSize(FromDIP(220), -1),
                                    wxTE_PASSWORD);
    grid->Add(m_passwordEdit, 1, wxEXPAND);
    auto* confirmLabel = new wxStaticText(this, wxID_ANY, "Confirm password:");
    grid->Add(confirmLabel, 0, wxALIGN_CENTER_VERTICAL);
    m_confirmEdit =
        new wxTextCtrl(this, IDC_PWD_CONFIRM, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
    grid->Add(m_confirmEdit, 1, wxEXPAND);
    // Without confirmation the second field stays visible but disabled, and ValidatePassword
    // leaves its text out of the check.
    confirmLabel->Enable(m_confirm);
    m_confirmEdit->Enable(m_confirm);
    sizer->Add(grid, 1, wxEXPAND | wxALL, 10);
    sizer->Add(Buttons(*this), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
    Translate(*this);
    m_passwordEdit->SetFocus();
    CentreOnParent();
}

// Checks the fields on OK and keeps the dialog open on a refusal. The rules work on local copies,
// which they also trim.
bool CDlgPwd::Validate()
{
    std::wstring password = m_passwordEdit->GetValue().ToStdWstring();
    std::wstring confirmation = m_confirmEdit->GetValue().ToStdWstring();
    const unsigned message = ValidatePassword(password, confirmation, m_confirm, m_minimumLength);
    // The trimmed texts go back into the fields before a message appears, so the user sees the
    // text that was checked: "  abcd " turns into "abcd".
    m_passwordEdit->ChangeValue(wxString(password));
    m_confirmEdit->ChangeValue(wxString(confirmation));
    // This message has a place for the minimum length and goes through sprintf; the other texts
    // are shown as they are.
    if (message == kMsgPasswordTooShort) {
        Plain(this, wxString(fmt::sprintf(Text(message).ToStdWstring(), m_minimumLength)));
        return false;
    }
    if (message != kFormOk) {
        Plain(this, Text(message));
        return false;
    }
    // Set on success alone, so a caller that reads it after wxID_OK gets the trimmed and accepted
    // password.
    m_password = password;
    return true;
}

CDlgRsm::CDlgRsm(wxWindow* parent, CRsmForm& form)
    : wxDialog(parent, wxID_ANY, Text(IDS_CMD_RSM_TITLE), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "generateRsm"),
      m_form(form)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // The archive name comes from the form and can't be edited here.
    auto* file = new wxTextCtrl(this, IDC_RSM_FILE, wxString(m_form.FileName()), wxDefaultPosition,
                                wxSize(FromDIP(340), -1), wxTE_READONLY);
    sizer->Add(file, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    m_protect = new wxCheckBox(this, IDC_RSM_PROTECT, "Protect with password");
    sizer->Add(m_protect, 0, wxALL, 10);
    sizer->Add(Buttons(*this), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
    Translate(*this);
    // The click has already changed the box when this runs, but the form has the last word. If the
    // password dialog is cancelled, Toggle returns false and SetValue clears the box again;
    // SetValue sends no event, so the handler isn't entered twice.
    m_protect->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        const bool checked = m_form.Toggle([this](std::wstring& password) {
            // Asks for the password twice and requires at least four characters. It is modal over
            // this dialog, so Toggle doesn't return before the user has answered.
            CDlgPwd dialog(this, true, 4);
            if (dialog.ShowModal() != wxID_OK)
                return false;
            password = dialog.m_password;
            return true;
        });
        m_protect->SetValue(checked);
    });
    FindWindow(wxID_OK)->SetFocus();
    CentreOnParent();
}

// ---- PLC libraries

CDlgPlcLibList::CDlgPlcLibList(wxWindow* parent, CPlcLibList& list)
    : wxDialog(parent, wxID_ANY, Text(IDS_CMD_LIBRARIES_TITLE), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "plcLibraries"),
      m_list(list)
{
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    // The list sorts its rows by name, so a row number need not match an index in m_list. Fill and
    // SelectedPaths are written with that in mind.
    m_view = new wxListCtrl(this, IDC_LIB_LIST, wxDefaultPosition, wxSize(FromDIP(390), FromDIP(200)),
                            wxLC_REPORT | wxLC_SORT_ASCENDING);
    m_view->AppendColumn(Text(IDS_CMD_LIB_NAME_COLUMN), wxLIST_FORMAT_LEFT, FromDIP(120));
    m_view->AppendColumn(Text(IDS_CMD_LIB_PATH_COLUMN), wxLIST_FORMAT_LEFT, FromDIP(250));
    sizer->Add(m_view, 1, wxEXPAND | wxALL, 10);
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* add = new wxButton(this, IDC_LIB_ADD, "&Add");
    m_remove = new wxButton(this, IDC_LIB_REMOVE, "&Remove");
    auto* removeAll = new wxButton(this, IDC_LIB_REMOVE_ALL, "R&emove all");
    auto* ok = new wxButton(this, wxID_OK);
    ok->SetDefault();
    for (wxButton* button : {add, m_remove, removeAll})
        column->Add(button, 0, wxEXPAND | wxBOTTOM, 6);
    column->AddStretchSpacer();
    column->Add(ok, 0, wxEXPAND | wxBOTTOM, 6);
    column->Add(new wxButton(this, wxID_CANCEL), 0, wxEXPAND);
    sizer->Add(column, 0, wxEXPAND | wxTOP | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
    Translate(*this);
    Fill();
    add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // The chooser opens in the folder kept in the application profile; without a stored value
        // the text is empty and the chooser picks its own start folder.
        const std::wstring folder = qe::Profile::Application().GetString(L"Settings", L"LastLibDir", L"");
        wxFileDialog chooser(this, wxFileSelectorPromptStr, wxString(folder), wxEmptyString,
                             FileDialogFilter(CommandText(IDS_CMD_LIB_FILTER)),
                             wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST);
        if (chooser.ShowModal() != wxID_OK)
            return;
        wxArrayString paths;
        chooser.GetPaths(paths);
        std::vector<std::wstring> files;
        for (const wxString& path : paths)
            files.push_back(path.ToStdWstring());
        // The list object decides what is taken over; the view is then rebuilt from it instead of
        // getting the new rows directly.
        m_list.Add(files);
        Fill();
    });
    m_remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // The paths are collected as copies before the list changes, because Fill deletes the rows
        // they come from.
        m_list.Remove(SelectedPaths());
        Fill();
    });
    removeAll->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_list.RemoveAll();
        Fill();
    });
    // Both events are needed: a click on an empty area just deselects, and Remove would otherwise
    // stay enabled with nothing selected.
    m_view->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { UpdateRemove(); });
    m_view->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { UpdateRemove(); });
    CentreOnParent();
}

// Rebuilds the view from the list. Names and Paths run in parallel, so index i has to mean the
// same library in both.
void CDlgPlcLibList::Fill()
{
    m_view->DeleteAllItems();
    for (size_t i = 0; i < m_list.Names().size(); ++i) {
        // Sorting may place the row elsewhere than at i, so the path is set at the returned
        // position; using i could put it beside another name.
        const long item = m_view->InsertItem(long(i), wxString(m_list.Names()[i]));
        m_view->SetItem(item, 1, wxString(m_list.Paths()[i]));
    }
    // Deleting the rows also dropped the selection, so the Remove button has to be brought up to
    // date.
    UpdateRemove();
}

void CDlgPlcLibList::UpdateRemove()
{
    m_remove->Enable(m_view->GetSelectedItemCount() > 0);
}

// Identifies the selected libraries by the path in column 1, since row numbers are those of the
// sorted view. The search starts at -1, before the first row, and ends when GetNextItem returns
// -1; without a selection the result is empty.
std::vector<std::wstring> CDlgPlcLibList::SelectedPaths() const
{
    std::vector<std::wstring> paths;
    for (long item = m_view->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item >= 0;
         item = m_view->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        paths.push_back(m_view->GetItemText(item, 1).ToStdWstring());
    return paths;
}

// ---- Parameters management

namespace {
// The tree grid window with the device rules in its slots; a combo cell opens the in-list combo.
class CDeviceParamGridWnd : public CDeviceParamGridOn<CSuperGridCtrl> {
public:
    CDeviceParamGridWnd(CDeviceGridRules& rules, wxWindow* parent)
        : CDeviceParamGridOn<CSuperGridCtrl>(rules, parent, wxID_ANY)
    {}
    // The base class handles the click first, and the rules may leave a request for a combo box
    // while it does so. The request is taken afterwards; a negative row means there is none.
    void OnCellClick(int row, int column) override
    {
        CDeviceParamGridOn<CSuperGridCtrl>::OnCellClick(row, column);
        const ComboRequest combo = m_rules.TakeComboRequest();
        if (combo.row < 0 || combo.choices.empty())
            return;
        wxRect cell = CellRect(combo.row, combo.column);
        // The box stands over the cell, its list up to 11 rows tall.
        auto* box = new CComboInListView(*this, combo.row, combo.column, combo.choices, cell);
        // The box isn't kept in a variable of the grid, because it destroys itself in Finish. A
        // current value that is not among the choices leaves the box without a selection, and
        // closing it then stores nothing.
        const int selected = box->FindString(wxString(combo.current));
        if (selected != wxNOT_FOUND)
            box->SetSelection(selected);
    }
};
} // namespace

CComboInListView::CComboInListView(CSuperGridCtrl& grid, int row, int column, const std::vector<std::wstring>& choices,
                                   const wxRect& cell)
    : m_grid(grid), m_row(row), m_column(column)
{
    wxArrayString items;
    for (const std::wstring& choice : choices)
        items.Add(wxString(choice));
    // The box is a child of the window that draws the rows, so the cell's position can be used
    // directly. It is as wide as the cell and read-only, which limits the value to the given
    // choices.
    Create(grid.RowsWindow(), IDC_DEV_COMBO, wxEmptyString, cell.GetPosition(), wxSize(cell.width, -1), items,
           wxCB_READONLY | wxCB_DROPDOWN, wxDefaultValidator, "inListCombo");
    SetFont(grid.RowsWindow()->GetFont());
    // The hook sees the keys before the dialog does; otherwise Escape would close the whole dialog
    // instead of ending the edit. Other keys are skipped on, so that the arrows still move the
    // selection.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE)
            Finish(true);
        else if (event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER)
            Finish(false);
        else
            event.Skip();
    });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        // The drop-down list of its own takes the focus while it is open.
        if (!m_done && !wxWindow::FindFocus())
            return;
        // Focus that moved to another window takes over the selection, just as Enter does. The
        // m_done test is needed because Finish moves the focus itself and so raises this event
        // again.
        if (!m_done && wxWindow::FindFocus() != this)
            Finish(false);
    });
    SetFocus();
}

// Ends the edit exactly once, whether Enter, Escape or the loss of focus comes first.
void CComboInListView::Finish(bool cancelled)
{
    if (m_done)
        return;
    // Set before the focus moves below, because that move calls the focus handler, which would
    // otherwise come back here.
    m_done = true;
    const int selected = GetSelection();
    if (selected != wxNOT_FOUND) {
        const std::wstring text = GetString(unsigned(selected)).ToStdWstring();
        // Escape ends the edit with no text: the grid stores nothing.
        m_grid.EndEdit(m_row, m_column, cancelled ? nullptr : &text);
    }
    m_grid.RowsWindow()->SetFocus();
    // Finish runs inside one of the box's own event handlers, so destroying it at once would free
    // the object while its code is still running. CallAfter puts this off until the handler has
    // returned.
    CallAfter([this] { Destroy(); });
}

CDlgParManage::CDlgParManage(wxWindow* parent, CParManage& dialog)
    : wxDialog(parent, wxID_ANY, Text(IDS_CMD_PARAMETERS_TITLE), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "parametersManagement"),
      m_dialog(dialog)
{
    // The order counts: the grid is built on the rules of m_dialog, handed over with UseGrid, and
    // already in place when Open runs. The columns are asked for after that.
    auto* grid = new CDeviceParamGridWnd(m_dialog.Rules(), this);
    m_grid = grid;
    m_dialog.UseGrid(*grid);
    m_dialog.Open();
    // The widths are given in device-independent pixels and scaled to the screen here.
    for (const auto& [title, width] : m_dialog.Columns())
        m_grid->AddColumn({title, FromDIP(width), false});
    m_grid->SetMinSize(wxSize(FromDIP(586), FromDIP(171)));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_grid, 1, wxEXPAND | wxALL, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* add = new wxButton(this, IDC_DEV_ADD, "Add Device");
    auto* remove = new wxButton(this, IDC_DEV_REMOVE, "Remove Device");
    buttons->Add(add, 0, wxRIGHT, 6);
    buttons->Add(remove, 0);
    buttons->AddStretchSpacer();
    // There is no OK button: adding, removing and cell edits take effect while the window is open,
    // so closing it has nothing to accept or discard.
    buttons->Add(new wxButton(this, wxID_CANCEL, "Close"), 0);
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
    SetEscapeId(wxID_CANCEL);
    Translate(*this);
    // The question comes before the file chooser; if ConfirmAdd refuses, no file is asked for.
    add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (!m_dialog.ConfirmAdd())
            return;
        wxFileDialog chooser(this, wxFileSelectorPromptStr, wxEmptyString, wxEmptyString,
                             FileDialogFilter(CommandText(IDS_CMD_PARAMETER_FILTER)), wxFD_OPEN);
        chooser.SetFilterIndex(0);
        if (chooser.ShowModal() != wxID_OK)
            return;
        m_dialog.AddDeviceFile(chooser.GetPath().ToStdWstring());
    });
    remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_dialog.RemoveSelected(); });
    m_grid->SetFocus();
    CentreOnParent();
}

// ---- the set the plug-in installs

bool CCommandDialogsWx::NewProject(CNewProjectForm& form)
{
    CDlgNewProject dialog(DialogParent(), form);
    return dialog.ShowModal() == wxID_OK;
}

// Folder and name are written after OK alone; a cancelled dialog leaves the caller's strings as
// they were. The folder also serves as the starting value.
bool CCommandDialogsWx::SaveAs(std::wstring& folder, std::wstring& name)
{
    CDlgSaveAs dialog(DialogParent(), folder);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    folder = dialog.m_folder;
    name = dialog.m_name;
    return true;
}

// True says that the button or a double click closed the dialog; the new target itself is read
// from the form with Change.
bool CCommandDialogsWx::SelectTarget(CSelectTargetForm& form)
{
    CDlgPrjSelTarget dialog(DialogParent(), form);
    return dialog.ShowModal() == wxID_OK;
}

bool CCommandDialogsWx::Rsm(CRsmForm& form)
{
    CDlgRsm dialog(DialogParent(), form);
    return dialog.ShowModal() == wxID_OK;
}

// Returns nothing, since the changes were made in the passed object while the window was open.
void CCommandDialogsWx::ParametersManagement(CParManage& dialog)
{
    CDlgParManage window(DialogParent(), dialog);
    window.ShowModal();
}

// Add and Remove act on the caller's list at once, so after false the list may still differ from
// what was passed in.
bool CCommandDialogsWx::PlcLibraries(CPlcLibList& list)
{
    CDlgPlcLibList dialog(DialogParent(), list);
    return dialog.ShowModal() == wxID_OK;
}

// Shows the finished page in a simple HTML window and returns when the user closes it. Like Text,
// it uses the application's translation and falls back on the built-in title.
void CCommandDialogsWx::ShowDocumentation(const std::wstring& htmlPath)
{
    CPageBuilderAppBase* app = TheApp();
    const wxString title(app ? app->LoadTranslatedString(IDS_DOCUMENTATION_TITLE)
                             : DesignerText(IDS_DOCUMENTATION_TITLE));
    wxDialog dialog(DialogParent(), wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
                    wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "documentation");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* page = new wxHtmlWindow(&dialog, wxID_ANY, wxDefaultPosition, dialog.FromDIP(wxSize(640, 480)));
    page->LoadFile(wxFileName(wxString(htmlPath)));
    sizer->Add(page, 1, wxEXPAND | wxALL, 6);
    sizer->Add(dialog.CreateStdDialogButtonSizer(wxOK), 0, wxEXPAND | wxALL, 6);
    dialog.SetSizerAndFit(sizer);
    Translate(dialog);
    dialog.CentreOnParent();
    dialog.ShowModal();
}

// The file must exist, and path is left untouched on Cancel.
bool CCommandDialogsWx::OpenFile(const std::wstring& filter, const std::wstring&, std::wstring& path)
{
    wxFileDialog chooser(DialogParent(), wxFileSelectorPromptStr, wxEmptyString, wxEmptyString,
                         FileDialogFilter(filter), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (chooser.ShowModal() != wxID_OK)
        return false;
    path = chooser.GetPath().ToStdWstring();
    return true;
}

// The chooser itself asks before an existing file is chosen, so a returned path may name a file
// the user has agreed to replace.
bool CCommandDialogsWx::SaveFile(const std::wstring& filter, const std::wstring& proposed, std::wstring& path)
{
    wxFileDialog chooser(DialogParent(), wxFileSelectorPromptStr, wxEmptyString, wxString(proposed),
                         FileDialogFilter(filter), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (chooser.ShowModal() != wxID_OK)
        return false;
    path = chooser.GetPath().ToStdWstring();
    return true;
}

bool CCommandDialogsWx::NewPage(CPageManager& manager, bool message, std::wstring& name, int& messageId, bool& popup)
{
    return RunNewPage(DialogParent(), manager, message, name, messageId, popup);
}

// Both strings are set after OK alone, so a caller can't end up with one new and one old font
// name.
bool CCommandDialogsWx::ReplaceFont(CPageManager& manager, std::wstring& find, std::wstring& replacement)
{
    CDlgReplaceFont dialog(DialogParent(), manager);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    find = dialog.m_find;
    replacement = dialog.m_replacement;
    return true;
}

// The way the dialog was closed doesn't matter: the result says whether templates were modified
// while it was open.
bool CCommandDialogsWx::TemplateList(CPageManager& manager)
{
    CDlgTemplatesList dialog(DialogParent(), manager);
    dialog.ShowModal();
    return dialog.Modified();
}

// The argument chosen works both ways: it names the language to select at first and receives the
// new one. It keeps its value on Cancel and when the dialog ends without a name.
bool CCommandDialogsWx::ChooseLanguage(const std::vector<std::wstring>& languages, std::wstring& chosen)
{
    std::unordered_map<std::wstring, std::int32_t> entries;
    // Maps each name to its place in the given list. With a name that occurs twice emplace keeps
    // the first place.
    for (std::size_t i = 0; i < languages.size(); ++i)
        entries.emplace(languages[i], std::int32_t(i));
    CLangListDlg dialog(DialogParent(), entries, L"Change Language");
    // The current language selected at first.
    if (auto* list = dynamic_cast<wxListBox*>(dialog.FindWindow(IDC_LANGUAGE_LIST)))
        list->SetStringSelection(wxString(chosen));
    if (dialog.ShowModal() != wxID_OK || dialog.m_name.empty())
        return false;
    chosen = dialog.m_name;
    return true;
}

// Gives an empty renderer when there is no application or no page manager, so the caller has to
// test it before calling it.
PageRenderer CCommandDialogsWx::DocumentationRenderer()
{
    CPageBuilderAppBase* app = TheApp();
    CPageManager* manager = app ? app->GetPageManager() : nullptr;
    if (!manager)
        return {};
    // The page widgets draw through the toolkit's context for their texts; the rest is the pixels' own.
    return MakePageImageRenderer(*manager, [](qe::PixelImage& image) -> std::unique_ptr<qe::CDC> {
        return std::make_unique<qe::CWxDC>(&image);
    });
}

namespace {
// Installed while the plug-in is loaded.
struct Installer {
    // The order of the members matters: the dialogs have to be constructed before the next line
    // registers their address.
    CCommandDialogsWx dialogs;
    ICommandDialogs* before = SetCommandDialogs(&dialogs);
    // The destructor body runs before the members are destroyed, so the earlier set is back in
    // place while this one still exists.
    ~Installer() { SetCommandDialogs(before); }
} g_installer;
} // namespace

} // namespace skevora
