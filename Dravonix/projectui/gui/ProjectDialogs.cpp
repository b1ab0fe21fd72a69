/*
 * Implements the program options sheet and the dialogs for creating, saving and retargeting a
 * project, fetching sources from a target, entering a password and generating a source module.
 * Each DoModal builds its dialog on the stack from the object's members, checks the input when OK
 * is pressed and copies the results back into the members. Callers should use those results only
 * after kDlgOk. Some dialogs accept an m_run callback that drives the shown window in place of the
 * modal loop. The options sheet instead collects pages, some from registered factories, lets each
 * store its own values and saves the theme at the end.
 */
#include "Dravonix/projectui/gui/ProjectDialogs.h"

#include <algorithm>
#include <map>
#include <vector>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/filefn.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "Dravonix/projectui/core/ProjectDialogRules.h"
#include "Dravonix/projectui/core/PrsDefFile.h"
#include "Dravonix/projectui/gui/ProgramOptionsPages.h"
#include "Dravonix/graph/GraphicSettings.h"
#include "QeLexicon/DictionaryMng.h"
#include "os/Profile.h"
#include "QeProjectCore/comm/CommManager.h"
#include "QeTargets/DeviceMng.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeTranslator/PlcObject.h"


namespace {
// A static local is created on first use, so AddPageFactory can be called from static initialisers
// of other source files in whatever order they run.
std::vector<CPSOption::PageFactory>& PageFactories()
{
    static std::vector<CPSOption::PageFactory> factories;
    return factories;
}
} // namespace

// When set, it answers in place of the message box. It has to return the codes of wxMessageBox,
// since callers compare the answer with wxYES or wxOK.
std::function<int(const wxString& text, long style)> CPSOption::s_askHook;

int CPSOption::Ask(wxWindow* parent, const wxString& text, long style)
{
    if (s_askHook)
        return s_askHook(text, style);
    return wxMessageBox(text, "Program options", style, parent);
}

// settings may be null. The theme is then read from the profile here and written back there by
// TransferDataFromWindow.
CPSOption::CPSOption(wxWindow* parent, const wxString& caption, CGraphicSettings* settings, CToolsManager* tools,
                     const std::wstring& libraryLanguagePath)
    : m_settings(settings), m_tools(tools), m_libraryLanguagePath(libraryLanguagePath)
{
    Create(parent, wxID_ANY, caption, wxDefaultPosition, wxSize(560, 420), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER,
           "optionSheet");
    // "General" first, the pages of the editors and languages as their subsystems register them, the caller's
    // pages, "Merge" last.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_VALIDATE_RECURSIVELY);
    bool dark = false;
    if (m_settings) {
        dark = m_settings->m_darkTheme;
    } else {
        CGraphicSettings stored;
        stored.Load(qe::Profile::Application());
        dark = stored.m_darkTheme;
    }
    m_general = new CPPGeneralOption(GetBookCtrl(), dark);
    GetBookCtrl()->AddPage(m_general, "General");
    // Factories run in the order of registration. Each is handed just the book, so it adds its own
    // page to it.
    for (const PageFactory& factory : PageFactories())
        factory(GetBookCtrl());
    m_merge = new CPrjPPMerge(GetBookCtrl());
    GetBookCtrl()->AddPage(m_merge, "Merge");
    // Bound after the pages are in place, so only later page changes can mark the merge page as
    // visited. Skip lets the sheet's own handling of the event go on.
    GetBookCtrl()->Bind(wxEVT_BOOKCTRL_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
        if (GetBookCtrl()->GetPage(std::size_t(event.GetSelection())) == m_merge)
            m_merge->SetVisited();
        event.Skip();
    });
    CreateButtons(wxOK | wxCANCEL);
    LayoutDialog();
    SetMinSize(wxSize(480, 360));
    // Comes after the pages and buttons exist so that they can be translated as well. AddOwnerPage
    // does not repeat this step.
    if (const CDictionaryMng* dictionary = CDictionaryMng::GetGlobal())
        dictionary->TranslateDlg(static_cast<wxObject*>(this));
    CentreOnParent();
}

// Inserts before "Merge" to keep that page last. With "General", two factory pages and "Merge" at
// index 3, the new page takes index 3 and "Merge" moves to 4. The visited check compares page
// pointers, so the shift does not disturb it. The page has to be a child of the book.
void CPSOption::AddOwnerPage(wxWindow* page, const wxString& caption, bool select)
{
    wxBookCtrlBase* book = GetBookCtrl();
    const int merge = book->FindPage(m_merge);
    book->InsertPage(merge < 0 ? book->GetPageCount() : std::size_t(merge), page, caption, select);
    LayoutDialog();
}

bool CPSOption::TransferDataFromWindow()
{
    // The base class runs the transfer of the pages. If one refuses, the sheet stays open and the
    // theme is not written.
    if (!wxPropertySheetDialog::TransferDataFromWindow())
        return false;
    // The theme last: a changed theme drops the stored colours (the graphic editor's page wrote them before).
    if (m_general->ThemeChanged()) {
        const bool dark = m_general->HeldTheme() == 1;
        // Settings passed in by the caller only get the new flag; nothing is saved to the profile
        // here in that case.
        if (m_settings) {
            m_settings->m_darkTheme = dark;
        } else {
            // Loaded afresh because the pages have just stored their values. Saving the copy read
            // in the constructor would bring the old ones back.
            CGraphicSettings stored;
            stored.Load(qe::Profile::Application());
            stored.m_darkTheme = dark;
            stored.Save(qe::Profile::Application());
        }
    }
    return true;
}

// Affects sheets constructed from now on; an open sheet does not gain the page.
void CPSOption::AddPageFactory(PageFactory factory)
{
    PageFactories().push_back(std::move(factory));
}

int CPSOption::GetPageCount() const
{
    return static_cast<int>(const_cast<CPSOption*>(this)->GetBookCtrl()->GetPageCount());
}

// ---- new project and save as

namespace {
// Trim changes the string in place, so it works on a copy. The first call strips the right end,
// the second the left.
wxString Trimmed(const wxString& text)
{
    wxString copy = text;
    return copy.Trim(true).Trim(false);
}

// A row of the form: the label, then the control.
void AddRow(wxWindow* parent, wxFlexGridSizer* grid, const wxString& label, wxWindow* control, wxWindow* extra = nullptr)
{
    // Each row must fill exactly two cells of the grid. An extra control therefore shares the
    // second cell with the main one through a horizontal sizer.
    grid->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    if (!extra) {
        grid->Add(control, 1, wxEXPAND);
        return;
    }
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(control, 1, wxEXPAND | wxRIGHT, 6);
    row->Add(extra, 0);
    grid->Add(row, 1, wxEXPAND);
}

// The form's rows above the OK and Cancel buttons, laid out and fitted.
void LayOutForm(wxDialog& dialog, wxFlexGridSizer* grid)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxEXPAND | wxALL, 12);
    // Creates the buttons with the ids wxID_OK and wxID_CANCEL, to which the dialogs bind their
    // checks. FindWindow(wxID_OK) finds nothing before this has run.
    top->Add(dialog.CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    dialog.SetSizerAndFit(top);
}

// The chosen path is set with SetValue, which sends a text event, unlike ChangeValue. The save-as
// dialog depends on that to refresh its full path after browsing.
wxButton* BrowseButton(wxWindow* parent, wxTextCtrl* target, const wxString& title)
{
    auto* button = new wxButton(parent, wxID_ANY, "&Browse...", wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "browse");
    button->Bind(wxEVT_BUTTON, [parent, target, title](wxCommandEvent&) {
        wxDirDialog dialog(parent, title, target->GetValue(), wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
        if (dialog.ShowModal() == wxID_OK)
            target->SetValue(dialog.GetPath());
    });
    return button;
}

// The dialog's texts in the user's language, when a dictionary is loaded (the import dialog stays as it is).
void Translate(wxWindow* dialog)
{
    if (const CDictionaryMng* dictionary = CDictionaryMng::GetGlobal())
        dictionary->TranslateDlg(static_cast<wxObject*>(dialog));
}

bool ValidName(const wxString& name)
{
    // An empty name is refused here without asking CheckName.
    return !name.empty() && CPlcObject::CheckName(name.ToStdWstring());
}
} // namespace

// Fills m_name, m_projectPath, m_targetId, m_index and m_caseSensitive, and only on OK; after
// Cancel they keep the values they had before.
int CDlgNewProject::DoModal()
{
    wxDialog dialog(m_parent, wxID_ANY, "New project", wxDefaultPosition, wxDefaultSize,
                    wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "newProjectDialog");
    auto* grid = new wxFlexGridSizer(2, 8, 8);
    grid->AddGrowableCol(1, 1);
    auto* name = new wxTextCtrl(&dialog, wxID_ANY, m_name, wxDefaultPosition, wxSize(320, -1), 0,
                                wxDefaultValidator, "projectName");
    std::wstring initial = m_initialFolder;
    // "/work" is shown as "/work/". An empty folder stays empty, because adding the slash would
    // turn it into the root directory.
    if (!initial.empty() && initial.back() != L'/')
        initial += L'/';
    auto* folder = new wxTextCtrl(&dialog, wxID_ANY, initial, wxDefaultPosition, wxSize(360, -1), 0,
                                  wxDefaultValidator, "projectDirectory");
    auto* target = new wxChoice(&dialog, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                                wxDefaultValidator, "projectTarget");
    // The catalogue's order for new projects: ordered devices first, then by caption.
    const prjdlg::CTargetList targets = prjdlg::NewProjectTargets(m_catalogue, m_presetTargetId);
    // Row n of the list is entries[n], and the result is looked up by row after OK, so no entry
    // may be skipped here. A device without a caption appears under its id.
    for (const prjdlg::ORDERREC& entry : targets.entries)
        target->Append(entry.caption.empty() ? wxString(entry.id) : wxString(entry.caption));
    if (targets.selected >= 0)
        target->SetSelection(targets.selected);
    auto* caseSensitive = new wxCheckBox(&dialog, wxID_ANY, "&Case sensitive", wxDefaultPosition, wxDefaultSize, 0,
                                         wxDefaultValidator, "caseSensitive");
    caseSensitive->SetValue(m_caseSensitive);
    AddRow(&dialog, grid, "&Name:", name);
    AddRow(&dialog, grid, "&Directory:", folder, BrowseButton(&dialog, folder, "Project directory"));
    AddRow(&dialog, grid, "&Target:", target);
    // Fills the label cell so that the check box lands in the column of the controls.
    grid->AddSpacer(0);
    grid->Add(caseSensitive);
    LayOutForm(dialog, grid);
    // OK checks in the order the user meets the fields; a refusal says why and keeps the dialog open.
    auto error = [&] {
        // The texts go in untrimmed, and a missing catalogue counts as zero devices. A target
        // selection of -1 is passed on as it is.
        return prjdlg::NewProjectError(name->GetValue().ToStdWstring(), folder->GetValue().ToStdWstring(),
                                       m_catalogue ? m_catalogue->GetDeviceCount() : 0, target->GetSelection());
    };
    // The handler does not call Skip, so the default OK handling of wxDialog never runs and
    // EndModal is the only way to close with OK.
    dialog.Bind(
        wxEVT_BUTTON,
        [&](wxCommandEvent&) {
            const std::wstring message = error();
            if (message.empty())
                dialog.EndModal(wxID_OK);
            else
                wxMessageBox(message, dialog.GetTitle(), wxOK | wxICON_EXCLAMATION, &dialog);
        },
        wxID_OK);
    Translate(&dialog);
    dialog.CentreOnParent();
    name->SetFocus();
    if (dialog.ShowModal() != wxID_OK)
        return kDlgCancel;
    m_name = Trimmed(name->GetValue()).ToStdWstring();
    std::wstring base = Trimmed(folder->GetValue()).ToStdWstring();
    // The slash is added only if missing: "/work" and "/work/" with the name "Pump" both give
    // "/work/Pump".
    if (!base.empty() && base.back() != L'/')
        base += L'/';
    m_projectPath = base + m_name;
    // at() throws for an index outside the list, so this line counts on the OK check having
    // refused a missing target. The entry's device field is kept as the index because the row
    // number only reflects the sorted order of the list.
    const prjdlg::ORDERREC& chosen = targets.entries.at(static_cast<std::size_t>(target->GetSelection()));
    m_targetId = chosen.id;
    m_index = chosen.device;
    m_caseSensitive = caseSensitive->GetValue();
    return kDlgOk;
}

int CDlgSaveAsProject::DoModal()
{
    wxDialog dialog(m_parent, wxID_ANY, "Save project as..", wxDefaultPosition, wxDefaultSize,
                    wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "saveAsProjectDialog");
    auto* grid = new wxFlexGridSizer(2, 8, 8);
    grid->AddGrowableCol(1, 1);
    auto* name = new wxTextCtrl(&dialog, wxID_ANY, m_name, wxDefaultPosition, wxSize(320, -1), 0,
                                wxDefaultValidator, "projectName");
    auto* folder = new wxTextCtrl(&dialog, wxID_ANY, m_baseDirectory, wxDefaultPosition, wxSize(360, -1), 0,
                                  wxDefaultValidator, "baseDirectory");
    auto* format = new wxChoice(&dialog, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                                wxDefaultValidator, "fileFormat");
    // The filter's pairs: description, pattern ("*.plcprj").
    std::vector<std::wstring> extensions;
    // The third argument 0 switches off the escape character, so a backslash in the filter text
    // stays an ordinary character.
    const wxArrayString parts = wxSplit(wxString(m_fileTypes), '|', 0);
    // Steps through pairs and ignores a lone last part. "Project|*.plcprj|All|*.*||" yields one
    // format: the second pair has no usable extension and the empty parts at the end are skipped.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty())
            continue;
        // Only the first pattern of a pair counts: "*.plcprj;*.bak" gives "plcprj". "*.*" gives
        // "*", which cannot be put on a file name and is passed over.
        wxString extension = parts[i + 1].AfterFirst('.').BeforeFirst(';');
        if (extension.empty() || extension.Contains("*"))
            continue;
        // The choice and the extensions vector grow together, so the selected item indexes the
        // vector. The format matching m_extension is preselected without regard to case.
        format->Append(parts[i]);
        extensions.push_back(L"." + extension.ToStdWstring());
        if (wxString(extensions.back()).IsSameAs(wxString(m_extension), false))
            format->SetSelection(static_cast<int>(extensions.size()) - 1);
    }
    // Without a match the first format is used. If the filter offered none, the selection stays at
    // -1 and refresh keeps OK disabled.
    if (format->GetSelection() < 0 && !extensions.empty())
        format->SetSelection(0);
    auto* full = new wxTextCtrl(&dialog, wxID_ANY, "", wxDefaultPosition, wxSize(460, -1), wxTE_READONLY,
                                wxDefaultValidator, "fullPath");
    AddRow(&dialog, grid, "Project &name:", name);
    AddRow(&dialog, grid, "&Base directory:", folder, BrowseButton(&dialog, folder, "Base directory"));
    AddRow(&dialog, grid, "File &format:", format);
    AddRow(&dialog, grid, "Full path name:", full);
    LayOutForm(dialog, grid);
    // The project gets a folder of its own name: base "/work", name "Pump" and ".plcprj" give
    // "/work/Pump/Pump.plcprj". While a part is missing the result is empty, and so is the path
    // field.
    auto pathName = [&]() -> std::wstring {
        const int index = format->GetSelection();
        const std::wstring projectName = Trimmed(name->GetValue()).ToStdWstring();
        std::wstring base = Trimmed(folder->GetValue()).ToStdWstring();
        if (index < 0 || projectName.empty() || base.empty())
            return {};
        if (base.back() != L'/')
            base += L'/';
        return base + projectName + L'/' + projectName + extensions[static_cast<std::size_t>(index)];
    };
    // OK depends on the format alone; name and folder are checked when it is pressed, so the user
    // gets a message with the reason. A disabled OK also guarantees a valid index into extensions
    // afterwards.
    auto refresh = [&] {
        full->ChangeValue(pathName());
        if (wxWindow* ok = dialog.FindWindow(wxID_OK))
            ok->Enable(format->GetSelection() >= 0);
    };
    dialog.Bind(
        wxEVT_BUTTON,
        [&](wxCommandEvent&) {
            // SaveAsError goes first, and the name rule is applied only if it had no objection, so
            // one message appears at a time.
            std::wstring message = prjdlg::SaveAsError(name->GetValue().ToStdWstring(), folder->GetValue().ToStdWstring());
            if (message.empty() && !ValidName(Trimmed(name->GetValue())))
                message = L"Invalid project name";
            if (message.empty())
                dialog.EndModal(wxID_OK);
            else
                wxMessageBox(message, dialog.GetTitle(), wxOK | wxICON_EXCLAMATION, &dialog);
        },
        wxID_OK);
    name->Bind(wxEVT_TEXT, [&](wxCommandEvent&) { refresh(); });
    folder->Bind(wxEVT_TEXT, [&](wxCommandEvent&) { refresh(); });
    format->Bind(wxEVT_CHOICE, [&](wxCommandEvent&) { refresh(); });
    // Run once by hand, since no event has been sent yet. It must follow LayOutForm, which creates
    // the OK button.
    refresh();
    Translate(&dialog);
    dialog.CentreOnParent();
    name->SetFocus();
    name->SelectAll();
    if (dialog.ShowModal() != wxID_OK)
        return kDlgCancel;
    m_name = Trimmed(name->GetValue()).ToStdWstring();
    m_baseDirectory = Trimmed(folder->GetValue()).ToStdWstring();
    m_extension = extensions[static_cast<std::size_t>(format->GetSelection())];
    // The dialog is closed but not yet destroyed, so its controls can still be read and the result
    // equals the path last shown.
    m_pathName = pathName();
    return kDlgOk;
}

int CDlgPrjSelTarget::DoModal()
{
    // Reset before anything is shown, so a cancelled dialog leaves -1 and not the index of an
    // earlier run.
    m_index = -1;
    wxDialog dialog(m_parent, wxID_ANY, "Select target", wxDefaultPosition, wxDefaultSize,
                    wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "selectTargetDialog");
    auto* list = new wxListBox(&dialog, wxID_ANY, wxDefaultPosition, wxSize(380, 240), 0, nullptr, wxLB_SINGLE,
                               wxDefaultValidator, "targets");
    // captions and devices run in parallel: the row number selects the device's index in the
    // catalogue.
    const prjdlg::CSelTargetList devices = prjdlg::SelectTargetList(m_catalogue, m_presetTargetId);
    for (const std::wstring& caption : devices.captions)
        list->Append(caption);
    if (devices.selected >= 0)
        list->SetSelection(devices.selected);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(&dialog, wxID_ANY, "&Available Targets:"), 0, wxLEFT | wxRIGHT | wxTOP, 12);
    top->Add(list, 1, wxEXPAND | wxALL, 12);
    auto* buttons = new wxStdDialogButtonSizer;
    auto* change = new wxButton(&dialog, wxID_OK, "&Change");
    buttons->AddButton(change);
    buttons->AddButton(new wxButton(&dialog, wxID_CANCEL));
    buttons->Realize();
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    dialog.SetSizerAndFit(top);
    // The catalogue is touched only when a row is selected; otherwise the id is empty.
    auto selectedId = [&]() -> std::wstring {
        const int row = list->GetSelection();
        return row == wxNOT_FOUND ? std::wstring() : m_catalogue->GetDeviceID(devices.devices[std::size_t(row)]);
    };
    // "Change" only for another device than the current one.
    auto refresh = [&] { change->Enable(prjdlg::CanChangeTo(selectedId(), m_presetTargetId)); };
    // Preselecting the row above sent no event, so the button starts disabled and the first
    // selection event decides about it.
    change->Disable();
    list->Bind(wxEVT_LISTBOX, [&](wxCommandEvent&) { refresh(); });
    // A double click follows the same rule as the button and does nothing while "Change" is
    // disabled.
    list->Bind(wxEVT_LISTBOX_DCLICK, [&](wxCommandEvent&) {
        if (change->IsEnabled())
            dialog.EndModal(wxID_OK);
    });
    Translate(&dialog);
    dialog.CentreOnParent();
    list->SetFocus();
    if (dialog.ShowModal() != wxID_OK || list->GetSelection() == wxNOT_FOUND)
        return kDlgCancel;
    m_index = devices.devices[std::size_t(list->GetSelection())];
    m_targetId = m_catalogue->GetDeviceID(m_index);
    return kDlgOk;
}

int CDlgTargetSource::DoModal()
{
    // The map sorts the rows by plug-in name, not by the description on display. Without a
    // communication manager the list is simply empty.
    std::map<std::wstring, std::wstring> extensions;
    if (m_comm)
        m_comm->GetListOfExtensionsForSourcecodeDownload(extensions);
    wxDialog dialog(m_parent, wxID_ANY, "Import project from target", wxDefaultPosition, wxDefaultSize,
                    wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "targetSourceDialog");
    auto* list = new wxListCtrl(&dialog, 1067, wxDefaultPosition, wxSize(320, 160),
                                wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES, wxDefaultValidator, "targets");
    // One column, the description; each row's data indexes the plug-ins' names.
    list->InsertColumn(0, "Description", wxLIST_FORMAT_LEFT, 300);
    std::vector<std::wstring> names;
    // The row shows the description, or the name if there is none. The item data holds the
    // position in names, which selectedName uses to get back to the plug-in.
    for (const auto& [name, description] : extensions) {
        const long row = list->InsertItem(list->GetItemCount(), description.empty() ? name : description);
        list->SetItemData(row, long(names.size()));
        names.push_back(name);
    }
    // The column fills the list, so no empty header stands beside it.
    list->Bind(wxEVT_SIZE, [list](wxSizeEvent& event) {
        // Never narrower than 50 pixels, even while the list has little or no client area.
        list->SetColumnWidth(0, std::max(50, list->GetClientSize().x));
        event.Skip();
    });
    auto* configure = new wxButton(&dialog, 1064, "C&onfigure Connection", wxDefaultPosition, wxDefaultSize, 0,
                                   wxDefaultValidator, "configure");
    auto* configured = new wxStaticText(&dialog, 1091, "Connection configured", wxDefaultPosition, wxDefaultSize, 0,
                                        "configured");
    auto* verify = new wxButton(&dialog, 1066, "&Verify Connection", wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "verify");
    auto* verified = new wxStaticText(&dialog, 1093, "Connection verified", wxDefaultPosition, wxDefaultSize, 0,
                                      "verified");
    // This field stays hidden and holds the connection string of the selected device. An empty
    // text means that nothing is configured, and the buttons take their state from it.
    auto* connection = new wxTextCtrl(&dialog, 798, "", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                      "connection");
    connection->Hide();
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(&dialog, wxID_ANY, "&Select target device:"), 0, wxLEFT | wxRIGHT | wxTOP, 12);
    top->Add(list, 1, wxEXPAND | wxALL, 12);
    auto* steps = new wxFlexGridSizer(2, 8, 12);
    steps->Add(configure, 0, wxEXPAND);
    steps->Add(configured, 0, wxALIGN_CENTER_VERTICAL);
    steps->Add(verify, 0, wxEXPAND);
    steps->Add(verified, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(steps, 0, wxLEFT | wxRIGHT | wxBOTTOM, 12);
    top->Add(connection);
    auto* buttons = new wxStdDialogButtonSizer;
    auto* upload = new wxButton(&dialog, wxID_OK, "&Upload Sources");
    buttons->AddButton(upload);
    buttons->AddButton(new wxButton(&dialog, wxID_CANCEL));
    buttons->Realize();
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    // Room for both status texts before they show.
    dialog.SetSizerAndFit(top);
    configured->Hide();
    verified->Hide();

    auto message = [&](const wxString& text, long style) {
        if (m_message)
            m_message(text, style);
        else
            wxMessageBox(text, dialog.GetTitle(), style, &dialog);
    };
    // Without a selected row the index becomes names.size(), which fails the range check below and
    // gives an empty name.
    auto selectedName = [&]() -> std::wstring {
        const long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
        const std::size_t index = row < 0 ? names.size() : std::size_t(list->GetItemData(row));
        return index < names.size() ? names[index] : std::wstring();
    };
    auto hasConnection = [&] { return !connection->GetValue().empty() && !selectedName().empty(); };
    configure->Disable();
    verify->Disable();
    upload->Disable();
    // A row chosen: a new connection is needed.
    list->Bind(wxEVT_LIST_ITEM_SELECTED, [&](wxListEvent&) {
        // ChangeValue sends no text event, so the buttons are set here by hand. A connection
        // belongs to one device and does not carry over to another row.
        connection->ChangeValue("");
        configure->Enable();
        verify->Disable();
        upload->Disable();
        configured->Hide();
        verified->Hide();
    });
    connection->Bind(wxEVT_TEXT, [&](wxCommandEvent&) {
        upload->Enable(hasConnection());
        verify->Enable(hasConnection());
    });
    configure->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) {
        {
            // The inner block ends the link's lifetime before the focus returns to the list. If
            // the profile has no UseLastPort entry, 1 applies and the last port is used.
            CDeviceMng link(qe::Profile::Application().GetInt(L"Settings", L"UseLastPort", 1) != 0);
            if (link.IsReady()) {
                // Cleared first, so a text found after Config comes from this run. If the user
                // cancels there or the text stays empty, the earlier connection and button states
                // remain.
                link.SetConfString(L"");
                link.SetMsgOn(true);
                if (link.Config(true) && !link.GetConfString().empty()) {
                    connection->ChangeValue(link.GetConfString());
                    const bool ready = hasConnection();
                    verify->Enable(ready);
                    upload->Enable(ready);
                    configured->Show(ready);
                    // A failed test may have left "Connection not available" in this label. A new
                    // configuration has not been tested yet, so the text is reset and hidden.
                    verified->SetLabel("Connection verified");
                    verified->Hide();
                    dialog.Layout();
                }
            } else {
                message("The device link is not available.", wxOK | wxICON_EXCLAMATION);
            }
        }
        list->SetFocus();
    });
    verify->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) {
        bool connected = false;
        // Without a communication manager the test counts as failed. The busy cursor lasts only as
        // long as this block, so it is gone before the message appears.
        if (m_comm) {
            wxBusyCursor busy;
            connected = m_comm->ConnectAndTestTarget(connection->GetValue().ToStdWstring(), selectedName(),
                                                     m_projectTargetId, nullptr, true);
        }
        // Uploading needs no test beforehand, as configuring already enables the button. A failed
        // test disables it until a later test succeeds or the connection is configured again.
        upload->Enable(connected);
        verified->SetLabel(connected ? "Connection verified" : "Connection not available");
        verified->Show();
        dialog.Layout();
        if (connected) {
            message("The connection with the target is available.", wxOK | wxICON_INFORMATION);
            // The test leaves the connection open, so it is closed here. m_comm cannot be null,
            // because connected becomes true only through it.
            m_comm->Disconnect();
        } else {
            message("No connection available for uploading sources.", wxOK | wxICON_EXCLAMATION);
        }
        list->SetFocus();
    });
    dialog.CentreOnParent();
    list->SetFocus();
    int answer = kDlgCancel;
    // The callback works on the visible dialog and returns a kDlg code. Its OK counts only while
    // "Upload Sources" is enabled, the same condition that holds for a user.
    if (m_run) {
        dialog.Show();
        answer = m_run(dialog);
        dialog.Hide();
        if (answer == kDlgOk && !upload->IsEnabled())
            answer = kDlgCancel;
    } else {
        answer = dialog.ShowModal() == wxID_OK ? kDlgOk : kDlgCancel;
    }
    if (answer != kDlgOk || selectedName().empty())
        return kDlgCancel;
    // m_extension receives the plug-in's name, the key of the map, and not the description shown
    // in the list.
    m_extension = selectedName();
    m_connection = connection->GetValue().ToStdWstring();
    return kDlgOk;
}

int CDlgPwd::DoModal()
{
    // Only this mode has the second field. Otherwise again stays null, and the code below tests it
    // before each use.
    const bool confirmMode = m_mode == kModeConfirm;
    wxDialog dialog(m_parent, wxID_ANY, m_caption.empty() ? wxString("Get password") : wxString(m_caption).Upper(),
                    wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "passwordDialog");
    auto* grid = new wxFlexGridSizer(2, 8, 8);
    grid->AddGrowableCol(1, 1);
    auto* password = new wxTextCtrl(&dialog, wxID_ANY, "", wxDefaultPosition, wxSize(240, -1), wxTE_PASSWORD,
                                    wxDefaultValidator, "password");
    AddRow(&dialog, grid, "Pass&word:", password);
    wxTextCtrl* again = nullptr;
    if (confirmMode) {
        again = new wxTextCtrl(&dialog, wxID_ANY, "", wxDefaultPosition, wxSize(240, -1), wxTE_PASSWORD,
                               wxDefaultValidator, "passwordAgain");
        AddRow(&dialog, grid, "&Confirm password:", again);
    }
    LayOutForm(dialog, grid);
    // OK trims both texts and checks them; a refusal keeps the dialog open with its message.
    auto error = [&] {
        // The trimmed text is written back into the field, so the password stored after OK is
        // exactly the one that was checked. " abcd " is tested and returned as "abcd".
        password->ChangeValue(prjdlg::Trim(password->GetValue().ToStdWstring()));
        if (again)
            again->ChangeValue(prjdlg::Trim(again->GetValue().ToStdWstring()));
        // Without the second field an empty text takes its place, and confirmMode tells
        // PasswordError which case applies.
        return prjdlg::PasswordError(password->GetValue().ToStdWstring(),
                                     again ? again->GetValue().ToStdWstring() : std::wstring(), confirmMode,
                                     m_minLength);
    };
    dialog.Bind(
        wxEVT_BUTTON,
        [&](wxCommandEvent&) {
            const std::wstring message = error();
            if (message.empty())
                dialog.EndModal(wxID_OK);
            else
                wxMessageBox(message, dialog.GetTitle(), wxOK | wxICON_EXCLAMATION, &dialog);
        },
        wxID_OK);
    Translate(&dialog);
    dialog.CentreOnParent();
    password->SetFocus();
    int answer = kDlgCancel;
    if (m_run) {
        dialog.Show();
        answer = m_run(dialog);
        dialog.Hide();
        // A hook's OK goes through the same checks.
        if (answer == kDlgOk && !error().empty())
            answer = kDlgCancel;
    } else {
        answer = dialog.ShowModal() == wxID_OK ? kDlgOk : kDlgCancel;
    }
    // A cancelled dialog or a callback's OK that failed the checks ends here and leaves m_password
    // as it was.
    if (answer != kDlgOk)
        return kDlgCancel;
    m_password = password->GetValue().ToStdWstring();
    return kDlgOk;
}

int CDlgRsm::DoModal()
{
    wxDialog dialog(m_parent, wxID_ANY, "Generate redistributable source module", wxDefaultPosition, wxDefaultSize,
                    wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "rsmDialog");
    auto* grid = new wxFlexGridSizer(2, 8, 8);
    grid->AddGrowableCol(1, 1);
    auto* name = new wxTextCtrl(&dialog, wxID_ANY, m_moduleName, wxDefaultPosition, wxSize(360, -1), wxTE_READONLY,
                                wxDefaultValidator, "moduleName");
    auto* protect = new wxCheckBox(&dialog, wxID_ANY, "&Protect with password", wxDefaultPosition, wxDefaultSize, 0,
                                   wxDefaultValidator, "protect");
    AddRow(&dialog, grid, "File name:", name);
    grid->AddSpacer(0);
    grid->Add(protect);
    LayOutForm(dialog, grid);
    // Checking the box asks for the password twice (at least 4 characters); Cancel there unchecks it.
    protect->Bind(wxEVT_CHECKBOX, [&](wxCommandEvent&) {
        // Unticking asks nothing and keeps the typed password for now; it is dropped after OK at
        // the end of DoModal.
        if (!protect->GetValue())
            return;
        // A nested dialog with its own callback, so a driven run can answer the password question
        // as well. Resetting the box with SetValue sends no event and does not start this handler
        // again.
        CDlgPwd password(&dialog);
        password.m_mode = CDlgPwd::kModeConfirm;
        password.m_minLength = 4;
        password.m_run = m_passwordRun;
        if (password.DoModal() == kDlgOk)
            m_password = password.m_password;
        else
            protect->SetValue(false);
    });
    Translate(&dialog);
    dialog.CentreOnParent();
    protect->SetFocus();
    int answer = kDlgCancel;
    if (m_run) {
        dialog.Show();
        answer = m_run(dialog);
        dialog.Hide();
    } else {
        answer = dialog.ShowModal() == wxID_OK ? kDlgOk : kDlgCancel;
    }
    // An unchecked box writes the module without a password, also after a password was typed.
    if (answer == kDlgOk && !protect->GetValue())
        m_password.clear();
    // m_password is settled only together with kDlgOk: it is empty for an unticked box and
    // otherwise holds the confirmed password. After Cancel it may still contain text typed in
    // between.
    return answer;
}
