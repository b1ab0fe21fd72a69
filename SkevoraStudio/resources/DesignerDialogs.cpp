/*
 * Builds three modal dialogs in code, without a resource file. Each constructor creates its
 * controls, fits the window to them, sends the texts through the dictionary and centres the result
 * on the parent. wxWidgets calls TransferDataToWindow when a dialog opens and
 * TransferDataFromWindow on OK, and these carry the values between members and controls. The
 * script dialog has no such step: its text is read straight from the control, so GetScript must be
 * called while the dialog object still exists.
 */
#include "SkevoraStudio/resources/DesignerDialogs.h"

#include <wx/checklst.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "QeLexicon/DictionaryMng.h"
#include "SkevoraStudio/shell/core/DesignerStrings.h"
#include "SkevoraStudio/shell/core/PageBuilderAppBase.h"

namespace skevora {
namespace {
// Shown to the user as a reminder only; adding a name here does not define a variable.
constexpr const wchar_t* kEnvironmentVariables =
    L"PRJTITLE, PRJPATH, PRJBASENAME, IMGNAME, TARGETDEFNAME, FIRMWAREFILENAME, APPLPATH, PRJRELEASE, PRJVERSION, "
    L"PRJAUTHOR, PRJFULLNAME, PRJCONN, LINKEDPLCPRJ, TARGETID";

// Runs while the wxDialog base is still being constructed, so it is a free function and uses
// nothing of the dialog. Without an application object the text comes from DesignerText.
wxString Title(unsigned id)
{
    CPageBuilderAppBase* app = TheApp();
    return wxString(app ? app->LoadTranslatedString(id) : DesignerText(id));
}
} // namespace

void TranslateDialog(wxDialog& dialog)
{
    if (const CDictionaryMng* dictionary = CDictionaryMng::GetGlobal())
        dictionary->TranslateDlg(static_cast<wxObject*>(&dialog));
}

// ---- Build/Download Events

CDlgBuildDown::CDlgBuildDown(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, Title(IDS_BUILD_EVENTS_TITLE), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "buildDownloadEvents")
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Environment Variables");
    // Controls inside a wxStaticBoxSizer get the static box as their parent, not the dialog.
    auto* names = new wxStaticText(group->GetStaticBox(), wxID_ANY, wxString(kEnvironmentVariables));
    // Must come before the sizer is fitted, or the long line of names would set the width of the
    // dialog.
    names->Wrap(FromDIP(420));
    group->Add(names, 0, wxEXPAND | wxALL, 6);
    sizer->Add(group, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);

    struct Row {
        int id;
        const char* label;
    };
    // The order of the rows is the order of m_edits: 0 post code generation, 1 post build, 2 pre
    // download, 3 post download. Both transfer methods list the fields of m_events in this same
    // order; change one and the commands land in the wrong fields.
    const Row rows[] = {{IDC_POST_CODEGEN, "Post code generation:"},
                        {IDC_POST_BUILD, "Post build:"},
                        {IDC_PRE_DOWNLOAD, "Pre download:"},
                        {IDC_POST_DOWNLOAD, "Post download:"}};
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
    grid->AddGrowableCol(1, 1);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        grid->Add(new wxStaticText(this, wxID_ANY, rows[i].label), 0, wxALIGN_CENTER_VERTICAL);
        m_edits[i] = new wxTextCtrl(this, rows[i].id, wxEmptyString, wxDefaultPosition, wxSize(FromDIP(320), -1));
        grid->Add(m_edits[i], 1, wxEXPAND);
    }
    sizer->Add(grid, 1, wxEXPAND | wxALL, 10);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
    SetEscapeId(wxID_CANCEL);
    TranslateDialog(*this);
    CentreOnParent();
}

bool CDlgBuildDown::TransferDataToWindow()
{
    const std::wstring* values[] = {&m_events.postCodeGen, &m_events.postBuild, &m_events.preDownload,
                                    &m_events.postDownload};
    for (std::size_t i = 0; i < std::size(values); ++i)
        m_edits[i]->ChangeValue(wxString(*values[i]));
    m_edits[0]->SetFocus();
    return true;
}

bool CDlgBuildDown::TransferDataFromWindow()
{
    // Pointers into m_events itself, so the loop writes the commands back. Cancel never gets here,
    // which is how the caller's values stay as they were.
    std::wstring* values[] = {&m_events.postCodeGen, &m_events.postBuild, &m_events.preDownload,
                              &m_events.postDownload};
    for (std::size_t i = 0; i < std::size(values); ++i)
        *values[i] = m_edits[i]->GetValue().ToStdWstring();
    return true;
}

// ---- Fix script errors

CDlgFixScript::CDlgFixScript(wxWindow* parent, const std::wstring& errors, const std::wstring& script)
    : wxDialog(parent, wxID_ANY, Title(IDS_FIX_SCRIPT_TITLE), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "fixScript")
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Long lines are not wrapped, so each line of the error text stays one line on screen.
    auto* errorText = new wxTextCtrl(this, IDC_SCRIPT_ERRORS, wxString(errors), wxDefaultPosition,
                                     wxSize(FromDIP(560), FromDIP(110)),
                                     wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP | wxVSCROLL);
    m_script = new wxTextCtrl(this, IDC_SCRIPT_TEXT, wxString(script), wxDefaultPosition,
                              wxSize(FromDIP(560), FromDIP(280)), wxTE_MULTILINE | wxTE_DONTWRAP | wxHSCROLL);
    m_script->SetFont(wxFont(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE)));
    sizer->Add(new wxStaticText(this, wxID_ANY, "Errors:"), 0, wxLEFT | wxRIGHT | wxTOP, 10);
    sizer->Add(errorText, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Script:"), 0, wxLEFT | wxRIGHT | wxTOP, 10);
    // Proportion 1 gives the script all the extra height when the dialog is enlarged; the errors
    // keep theirs.
    sizer->Add(m_script, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(sizer);
    SetEscapeId(wxID_CANCEL);
    TranslateDialog(*this);
    m_script->SetFocus();
    CentreOnParent();
}

std::wstring CDlgFixScript::GetScript() const
{
    // The text control's own line ends ("\n" here); the frame makes "\r\n" plain where another toolkit gives it.
    return m_script->GetValue().ToStdWstring();
}

// ---- HMI Project profiles

CDlgHMIPrjProfiles::CDlgHMIPrjProfiles(wxWindow* parent, const std::vector<ProfileChoice>& rows)
    : wxDialog(parent, wxID_ANY, Title(IDS_PROFILES_TITLE), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "hmiProjectProfiles"),
      m_rows(rows)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Choose active project profiles:"), 0, wxLEFT | wxRIGHT | wxTOP, 10);
    m_list = new wxCheckListBox(this, IDC_PROFILES_LIST, wxDefaultPosition, wxSize(FromDIP(320), FromDIP(160)));
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        m_list->Append(wxString(m_rows[i].caption));
        // A locked row starts checked even when its own checked flag is false.
        m_list->Check(static_cast<unsigned>(i), m_rows[i].checked || m_rows[i].locked);
    }
    sizer->Add(m_list, 1, wxEXPAND | wxALL, 10);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
    SetEscapeId(wxID_CANCEL);
    // The current and the default profile stay enabled: unchecking one checks it again at once.
    m_list->Bind(wxEVT_CHECKLISTBOX, [this](wxCommandEvent& event) {
        // The row is tested against both ends before it is used as an index. Calling Check from
        // code sends no new event, so the handler doesn't call itself.
        const int row = event.GetInt();
        if (row >= 0 && static_cast<std::size_t>(row) < m_rows.size() && m_rows[std::size_t(row)].locked &&
            !m_list->IsChecked(static_cast<unsigned>(row)))
            m_list->Check(static_cast<unsigned>(row), true);
    });
    TranslateDialog(*this);
    m_list->SetFocus();
    // An empty list has no row 0 to select.
    if (!m_rows.empty())
        m_list->SetSelection(0);
    CentreOnParent();
}

bool CDlgHMIPrjProfiles::TransferDataFromWindow()
{
    // Locked is applied once more here, so the result for such a row doesn't depend on the state
    // of the control. m_rows is the dialog's own copy; the caller's vector doesn't change.
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i].checked = m_rows[i].locked || m_list->IsChecked(static_cast<unsigned>(i));
    return true;
}

} // namespace skevora
