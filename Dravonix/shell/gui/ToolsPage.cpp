/*
 * Lets the user edit the list of external tools on an options page. All edits go to m_edited, a
 * copy taken from the manager when the page is made; the list box shows it row by row, so a row's
 * index is also the index of its record. Add, Modify and Delete change the copy and call Fill,
 * which rebuilds the box and loads the selected record into the text fields. Only Apply writes the
 * copy to the manager and the profile.
 */
#include "Dravonix/shell/gui/ToolsPage.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "Dravonix/shell/core/ShellStrings.h"

using tools::ToolRecord;

namespace {
// "Description|pattern||" filters of the string table as the file dialog's "Description|pattern".
wxString DialogFilter(const std::wstring& filter)
{
    // Trailing bars would leave empty entries in the dialog's list of description and pattern
    // pairs. "Programs|*.exe||" becomes "Programs|*.exe", and the caller can append its own pair
    // after one bar.
    wxString text(filter);
    while (text.EndsWith("|"))
        text.RemoveLast();
    return text;
}
} // namespace

CToolsPPOption::CToolsPPOption(wxWindow* parent, CToolsManager& manager)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "customToolsPage"),
      m_manager(manager), m_edited(manager.Tools())
{
    m_list = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(-1, 120), 0, nullptr, wxLB_SINGLE, wxDefaultValidator,
                           "toolsList");
    m_command = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "toolCommand");
    auto* browse = new wxButton(this, wxID_ANY, "...", wxDefaultPosition, wxSize(36, -1), 0, wxDefaultValidator,
                                "toolBrowse");
    m_args = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "toolArgs");
    m_menuName = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                "toolMenuName");
    auto* add = new wxButton(this, wxID_ANY, "&Add", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "toolAdd");
    auto* remove = new wxButton(this, wxID_ANY, "&Delete", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                "toolDelete");
    auto* modify = new wxButton(this, wxID_ANY, "&Modify", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                "toolModify");

    auto* grid = new wxFlexGridSizer(2, 6, 8);
    // The second column, with the text fields, takes the extra width; the labels keep theirs.
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(this, wxID_ANY, "&Command:"), 0, wxALIGN_CENTER_VERTICAL);
    auto* commandRow = new wxBoxSizer(wxHORIZONTAL);
    commandRow->Add(m_command, 1, wxRIGHT, 4);
    commandRow->Add(browse, 0);
    grid->Add(commandRow, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "A&rguments:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_args, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Menu &string:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_menuName, 1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(add, 0, wxRIGHT, 6);
    buttons->Add(remove, 0, wxRIGHT, 6);
    buttons->Add(modify, 0);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, wxID_ANY, "&Tools:"), 0, wxBOTTOM, 4);
    column->Add(m_list, 1, wxEXPAND | wxBOTTOM, 8);
    column->Add(grid, 0, wxEXPAND | wxBOTTOM, 8);
    column->Add(buttons, 0, wxALIGN_RIGHT);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(column, 1, wxEXPAND | wxALL, 10);
    SetSizer(outer);

    // The handlers capture this page, which is the parent of the controls, so the controls do not
    // outlive it.
    m_list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { OnSelect(); });
    add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); });
    remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); });
    modify->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnModify(); });
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        wxFileDialog dialog(this, "Command", "", "", DialogFilter(LoadTranslatedString(tools::kStrExeFilter)) +
                                                         "|All files (*)|*",
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (dialog.ShowModal() == wxID_OK)
            m_command->SetValue(dialog.GetPath());
    });
    // Selects the first tool; with an empty list nothing is selected and the fields stay blank.
    Fill(0);
}

void CToolsPPOption::Fill(int select)
{
    m_list->Clear();
    for (const ToolRecord& tool : m_edited)
        m_list->Append(wxString(tool.menuName));
    // Keeps the selection in range after a delete. With three tools and the last one (index 2)
    // deleted, two remain and index 1 is selected. When the only tool goes, the result is -1,
    // nothing is selected and the fields keep their text.
    if (select >= static_cast<int>(m_edited.size()))
        select = static_cast<int>(m_edited.size()) - 1;
    if (select >= 0) {
        m_list->SetSelection(select);
        // SetSelection sends no event, so the fields are loaded by a direct call.
        OnSelect();
    }
}

void CToolsPPOption::OnSelect()
{
    const int index = m_list->GetSelection();
    if (index < 0 || index >= static_cast<int>(m_edited.size()))
        return;
    const ToolRecord& tool = m_edited[static_cast<size_t>(index)];
    // The interface name has no field on the page. It is remembered here so that FieldsTool can
    // put it back into the record; otherwise Modify would lose it. A tool added afterwards takes
    // the same name along.
    m_interface = tool.interfaceName;
    // ChangeValue, unlike SetValue, sends no text event, so loading a record does not look like
    // typing.
    m_command->ChangeValue(wxString(tool.command));
    m_args->ChangeValue(wxString(tool.args));
    m_menuName->ChangeValue(wxString(tool.menuName));
}

ToolRecord CToolsPPOption::FieldsTool() const
{
    return tools::ToolOfFields(m_interface, m_command->GetValue().ToStdWstring(), m_args->GetValue().ToStdWstring(),
                               m_menuName->GetValue().ToStdWstring());
}

bool CToolsPPOption::Warn(unsigned error)
{
    // Zero means no error. True tells the caller that the user was warned and that it has to stop.
    if (error == 0)
        return false;
    const std::wstring text = LoadTranslatedString(error);
    if (m_warnHook)
        m_warnHook(text);
    else
        wxMessageBox(wxString(text), "Custom tools", wxOK | wxICON_WARNING, this);
    return true;
}

void CToolsPPOption::OnAdd()
{
    const ToolRecord tool = FieldsTool();
    if (Warn(tools::ToolFieldsError(tool)))
        return;
    if (m_edited.size() >= static_cast<size_t>(tools::kMaxTools))
        return; // the list is full: the tool is dropped
    m_edited.push_back(tool);
    // The new tool is at the end, so its index is the size less one; selecting it loads the stored
    // record back into the fields.
    Fill(static_cast<int>(m_edited.size()) - 1);
}

void CToolsPPOption::OnModify()
{
    // GetSelection gives -1 when nothing is selected, which the range test turns into no action.
    const int index = m_list->GetSelection();
    if (index < 0 || index >= static_cast<int>(m_edited.size()))
        return;
    m_edited[static_cast<size_t>(index)] = FieldsTool();
    Fill(index);
}

void CToolsPPOption::OnDelete()
{
    const int index = m_list->GetSelection();
    if (index < 0 || index >= static_cast<int>(m_edited.size()))
        return;
    m_edited.erase(m_edited.begin() + index);
    // The same index now names the tool that followed the deleted one, and Fill handles the case
    // of the last row.
    Fill(index);
}

void CToolsPPOption::Apply(qe::Profile& profile)
{
    // The manager is emptied first, or the edited tools would be added to its old ones. They are
    // added in list order, then saved, and the load at the end makes the manager hold what the
    // profile gives back.
    m_manager.Clear();
    for (const ToolRecord& tool : m_edited)
        m_manager.Add(tool);
    m_manager.Save(profile);
    m_manager.Load(profile);
}

void CToolsPPOption::Discard(qe::Profile& profile)
{
    m_manager.Load(profile);
}
