/*
 * Collects the target file, version, description and optional password of a library export, checks
 * them and hands them with the chosen objects to the export manager. ExportObjectsToLibrary
 * decides whether encryption is offered, AskLibraryExport copies the dialog's fields to a record,
 * and WriteObjectsToLibrary passes that record to CExportLibMng, which calls back through Ask and
 * AskVersion while it works. The last library file and folder are kept in the application profile
 * under "Settings". The static hooks stand in for ShowModal, and the confirm steps then record
 * their message ids without showing boxes.
 */
#include "Dravonix/tree/gui/ExportLibDialogs.h"

#include <filesystem>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "Dravonix/projectui/gui/ProjectDialogs.h"
#include "Dravonix/tree/core/ExportLib.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/manager/PrjWindows.h"
#include "QeProjectCore/store/CustomOption.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcProgram.h"
#include "os/Profile.h"

std::function<int(CDlgExportObj&)> CDlgExportObj::s_modalHook;
std::function<int(CDlgPlcLibVer&)> CDlgPlcLibVer::s_modalHook;
// No by default: a scripted run that leaves it alone stops at the minor version question and the
// dialog is not accepted.
int CDlgPlcLibVer::s_minorAnswer = wxNO;

namespace {
constexpr int kIdPath = 421, kIdBrowse = 575, kIdVersion = 1317, kIdDescription = 1318, kIdEncrypt = 944,
              kIdCurrent = 709, kIdNext = 1300;
// The error text in EncryptionToggled spells this number out, so the two must change together.
constexpr std::size_t kMinPasswordLength = 4;

// Drops the bars that end a Windows-style filter list: "Lib|*.xml||" becomes "Lib|*.xml".
// wxWidgets expects plain pairs of description and pattern with no terminator. A filter of bars
// alone becomes empty, and CFileLibDialog then uses the default wildcard.
wxString TrimFilter(std::wstring filter)
{
    while (!filter.empty() && filter.back() == L'|')
        filter.pop_back();
    return filter;
}
} // namespace

CDlgExportObj::CDlgExportObj(wxWindow* parent, CPrjManager& manager, bool encryptionAllowed)
    : wxDialog(parent, 588, "Export PLC objects to library", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "exportObjects"),
      m_manager(manager)
{
    const int gap = FromDIP(8);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, gap, gap);
    grid->AddGrowableCol(1, 1);
    grid->Add(new wxStaticText(this, wxID_ANY, "&Library file"), 0, wxALIGN_CENTER_VERTICAL);
    auto* pathRow = new wxBoxSizer(wxHORIZONTAL);
    // The path of the last accepted export, empty when none was stored; Confirm writes it back.
    m_path = qe::Profile::Application().GetString(L"Settings", L"LastExpLib", L"");
    m_pathBox = new wxTextCtrl(this, kIdPath, m_path, wxDefaultPosition, wxSize(FromDIP(340), -1));
    pathRow->Add(m_pathBox, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(4));
    pathRow->Add(new wxButton(this, kIdBrowse, "...", wxDefaultPosition, wxSize(FromDIP(36), -1)), 0);
    grid->Add(pathRow, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "&Version"), 0, wxALIGN_CENTER_VERTICAL);
    m_versionBox = new wxTextCtrl(this, kIdVersion, m_version, wxDefaultPosition, wxSize(FromDIP(100), -1));
    grid->Add(m_versionBox, 0);
    grid->Add(new wxStaticText(this, wxID_ANY, "&Description"), 0, wxALIGN_TOP | wxTOP, FromDIP(4));
    m_descriptionBox =
        new wxTextCtrl(this, kIdDescription, "", wxDefaultPosition, wxSize(-1, FromDIP(80)), wxTE_MULTILINE);
    grid->Add(m_descriptionBox, 1, wxEXPAND);
    // Rows count from 0, so row 2 is the description: extra height goes to the multi-line box.
    grid->AddGrowableRow(2, 1);
    // Fills the label column, so that the check box lands under the input fields.
    grid->AddSpacer(0);
    m_encrypt = new wxCheckBox(this, kIdEncrypt, "Code &encryption");
    grid->Add(m_encrypt, 0);
    top->Add(grid, 1, wxEXPAND | wxALL, FromDIP(12));
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(12));
    SetSizerAndFit(top);
    // The fitted size becomes the minimum, so the resizable border cannot squeeze the controls out
    // of view.
    SetMinSize(GetSize());
    // A disabled box sends no click, so EncryptionToggled does not run and no password is asked
    // for.
    if (!encryptionAllowed) {
        m_encrypt->SetValue(false);
        m_encrypt->Disable();
    }
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Browse(); }, kIdBrowse);
    Bind(wxEVT_TEXT, [this](wxCommandEvent&) { PathChanged(); }, kIdPath);
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { EncryptionToggled(); }, kIdEncrypt);
    // The handler does not skip the event, so wxDialog's own OK handling stays out of it and the
    // dialog closes only where Confirm calls EndModal.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Confirm(); }, wxID_OK);
    // The remembered path was put in before wxEVT_TEXT was bound, so this first call is needed to
    // bring the version and description boxes in line with it.
    PathChanged();
    m_pathBox->SetFocus();
}

int CDlgExportObj::DoModal()
{
    CentreOnParent();
    return s_modalHook ? s_modalHook(*this) : ShowModal();
}

// The id is stored in either mode, which lets a hook read the refusal from LastMessage; the box
// appears only without a hook, as nobody would be there to close it.
void CDlgExportObj::Notice(unsigned id, const std::wstring& text, long style)
{
    m_lastMessage = id;
    if (!s_modalHook)
        wxMessageBox(text, GetTitle(), wxOK | style, this);
}

void CDlgExportObj::PathChanged()
{
    // Version and description belong to XML libraries only.
    const bool xml = libexport::IsXmlLibraryPath(m_pathBox->GetValue().ToStdWstring());
    // Disabling keeps the text: Confirm still reads both boxes, so the record carries a version
    // and description for other file types as well.
    m_versionBox->Enable(xml);
    m_descriptionBox->Enable(xml);
}

// Cancel leaves the typed path as it was. The overwrite prompt belongs to the file dialog, so a
// path typed by hand does not pass through it.
void CDlgExportObj::Browse()
{
    std::wstring defaultExt, filter;
    m_manager.GetWorkspace().GetDlgFilter(defaultExt, filter, dlgExportObjects);
    CFileLibDialog dialog(false, libexport::Text(libexport::str::kExportTitle), defaultExt,
                          wxFD_OVERWRITE_PROMPT, TrimFilter(filter), this);
    if (dialog.DoModal() != wxID_OK)
        return;
    m_pathBox->SetValue(dialog.GetPath()); // runs PathChanged
}

// Keeps the check box and m_password in step: it ends either ticked with a password of at least 4
// characters, or unticked with an empty one. "abc" brings the error and a new prompt, "abcd" is
// taken. SetValue on a check box sends no wxEVT_CHECKBOX, so unticking here does not run the
// handler again.
void CDlgExportObj::EncryptionToggled()
{
    if (!m_encrypt->GetValue()) {
        m_password.clear();
        return;
    }
    for (;;) {
        CDlgPwd dialog(this);
        dialog.m_mode = CDlgPwd::kModeConfirm;
        if (dialog.DoModal() != kDlgOk) {
            m_encrypt->SetValue(false);
            m_password.clear();
            return;
        }
        if (dialog.m_password.size() >= kMinPasswordLength) {
            m_password = dialog.m_password;
            return;
        }
        wxMessageBox("The password must be at least 4 characters long.", GetTitle(), wxOK | wxICON_ERROR, this);
    }
}

// The public fields are filled before the checks, so after a refusal they hold the refused input.
// Callers may use them only when DoModal returned wxID_OK.
void CDlgExportObj::Confirm()
{
    m_path = m_pathBox->GetValue().ToStdWstring();
    m_version = m_versionBox->GetValue().ToStdWstring();
    m_description = m_descriptionBox->GetValue().ToStdWstring();
    m_lastMessage = 0;
    // An empty path keeps the dialog open with LastMessage at 0.
    if (m_path.empty())
        return;
    const unsigned refusal =
        libexport::CheckExportRequest(m_path, m_version, m_manager.GetWorkspace().IsCustomFilePrj());
    // This refusal has its own branch because its text names the offending extension. The focus
    // goes to the version box only for the refusals below.
    if (refusal == libexport::kBadExtension) {
        Notice(refusal, L"Invalid extension " + libexport::ExtensionOf(m_path), wxICON_INFORMATION);
        return;
    }
    if (refusal) {
        Notice(refusal, libexport::Text(refusal), wxICON_ERROR);
        m_versionBox->SetFocus();
        return;
    }
    // Reached only after all checks, so a refused path is never proposed the next time.
    qe::Profile::Application().WriteString(L"Settings", L"LastExpLib", m_path);
    // Under a hook the dialog was not started by ShowModal, and EndModal is valid only for a modal
    // dialog.
    if (IsModal())
        EndModal(wxID_OK);
}

// An empty current version is shown and later compared as "1.0.0", while ProposedVersion receives
// the empty text itself and decides what to propose for it.
CDlgPlcLibVer::CDlgPlcLibVer(wxWindow* parent, const std::wstring& current)
    : wxDialog(parent, 1400, "Library Version", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "libraryVersion"),
      m_current(current.empty() ? L"1.0.0" : current), m_next(libexport::ProposedVersion(current))
{
    const int gap = FromDIP(8);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, gap, gap);
    grid->Add(new wxStaticText(this, wxID_ANY, "Current version"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxTextCtrl(this, kIdCurrent, m_current, wxDefaultPosition, wxSize(FromDIP(120), -1), wxTE_READONLY));
    grid->Add(new wxStaticText(this, wxID_ANY, "&New version"), 0, wxALIGN_CENTER_VERTICAL);
    m_nextBox = new wxTextCtrl(this, kIdNext, m_next, wxDefaultPosition, wxSize(FromDIP(120), -1));
    grid->Add(m_nextBox);
    top->Add(grid, 0, wxALL, FromDIP(12));
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(12));
    SetSizerAndFit(top);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Confirm(); }, wxID_OK);
    m_nextBox->SetFocus();
    m_nextBox->SelectAll();
}

int CDlgPlcLibVer::DoModal()
{
    CentreOnParent();
    return s_modalHook ? s_modalHook(*this) : ShowModal();
}

// Sorts the new version into three cases by CheckNewVersion: a wrong version is refused, a minor
// one needs a Yes, and any other result is accepted. m_next already holds the typed text when a
// case keeps the dialog open.
void CDlgPlcLibVer::Confirm()
{
    m_next = m_nextBox->GetValue().ToStdWstring();
    m_lastMessage = libexport::CheckNewVersion(m_current, m_next);
    if (m_lastMessage == libexport::str::kWrongVersion) {
        if (!s_modalHook)
            wxMessageBox(libexport::Text(m_lastMessage), GetTitle(), wxOK | wxICON_ERROR, this);
        return;
    }
    if (m_lastMessage == libexport::str::kMinorVersion) {
        const int answer = s_modalHook ? s_minorAnswer
                                       : wxMessageBox(libexport::Text(m_lastMessage), GetTitle(),
                                                      wxYES_NO | wxICON_QUESTION, this);
        // No returns to the open dialog with the typed version still in the box.
        if (answer != wxYES)
            return;
    }
    if (IsModal())
        EndModal(wxID_OK);
}

CFileLibDialog::CFileLibDialog(bool open, const wxString& title, const wxString& defaultExt, long flags,
                               const wxString& filter, wxWindow* parent)
    : wxFileDialog(parent, title, qe::Profile::Application().GetString(L"Settings", L"LastLibDir", L""), "",
                   filter.empty() ? wxString(wxFileSelectorDefaultWildcardStr) : filter,
                   flags | (open ? wxFD_OPEN | wxFD_FILE_MUST_EXIST : wxFD_SAVE))
{
    (void)defaultExt;
}

// Stores the folder of the chosen file with a closing slash: "/work/libs/a.xml" gives
// "/work/libs/". Cancel leaves the stored folder alone.
int CFileLibDialog::DoModal()
{
    const int answer = ShowModal();
    if (answer == wxID_OK)
        qe::Profile::Application().WriteString(
            L"Settings", L"LastLibDir", std::filesystem::path(GetPath().ToStdWstring()).parent_path().wstring() + L"/");
    return answer;
}

// The record is written only after OK; on Cancel the caller's values stay as they were.
bool AskLibraryExport(wxWindow* parent, CPrjManager& manager, bool encryptable, LIBEXPORTREC& record)
{
    CDlgExportObj dialog(parent, manager, encryptable);
    if (dialog.DoModal() != wxID_OK)
        return false;
    record.path = dialog.m_path;
    record.password = dialog.m_password;
    record.version = dialog.m_version;
    record.description = dialog.m_description;
    return true;
}

// The record is taken by value because it is moved on into Export. Both callbacks capture nothing
// but the parent and end with the local manager, so the parent window has to last for the duration
// of this call.
bool WriteObjectsToLibrary(wxWindow* parent, CPrjManager& manager, const std::vector<CPlcObject*>& objects,
                           LIBEXPORTREC record)
{
    if (objects.empty())
        return false;
    CExportLibMng export_;
    export_.m_manager = &manager;
    for (CPlcObject* object : objects)
        export_.AddObject(object);
    // Translates the manager's message box flags to wxWidgets styles and the pressed button back
    // to its answer ids; an unlisted button type gives a plain OK box.
    export_.Ask = [parent](const std::wstring& text, unsigned type) {
        long style = wxOK;
        switch (type & prj::MB_TYPEMASK) {
        case prj::MB_OKCANCEL: style = wxOK | wxCANCEL; break;
        case prj::MB_YESNO: style = wxYES_NO; break;
        case prj::MB_YESNOCANCEL: style = wxYES_NO | wxCANCEL; break;
        default: break;
        }
        const unsigned icon = type & 0xF0;
        style |= icon == prj::MB_ICONERROR      ? wxICON_ERROR
                 : icon == prj::MB_ICONQUESTION ? wxICON_QUESTION
                                                : wxICON_INFORMATION;
        // A scripted run (the export dialog's hook) answers with the first button instead of the user.
        if (CDlgExportObj::s_modalHook)
            return (type & prj::MB_TYPEMASK) == prj::MB_YESNO || (type & prj::MB_TYPEMASK) == prj::MB_YESNOCANCEL
                       ? prj::IDYES
                       : prj::IDOK;
        const int answer = wxMessageBox(text, "Export to library", style, parent);
        return answer == wxYES ? prj::IDYES : answer == wxNO ? prj::IDNO : answer == wxCANCEL ? prj::IDCANCEL : prj::IDOK;
    };
    // False tells the manager that the version dialog was cancelled; next is then left unchanged.
    export_.AskVersion = [parent](const std::wstring& current, std::wstring& next) {
        CDlgPlcLibVer version(parent, current);
        if (version.DoModal() != wxID_OK)
            return false;
        next = version.m_next;
        return true;
    };
    return export_.Export(std::move(record));
}

bool ExportObjectsToLibrary(wxWindow* parent, CPrjManager& manager, const std::vector<CPlcObject*>& objects)
{
    if (objects.empty())
        return false;
    // Code encryption is offered for one POU that is not protected yet, or for a list with any such POU.
    bool encryptable = false;
    // One match is enough: an encoded POU plus a non-POU object gives false, and adding one POU
    // that is not encoded gives true.
    for (CPlcObject* object : objects)
        encryptable = encryptable || (object->IsPOU() && !object->isEncoded());
    LIBEXPORTREC record;
    // The && stops after a cancelled dialog, so nothing is written without an accepted record.
    return AskLibraryExport(parent, manager, encryptable, record) &&
           WriteObjectsToLibrary(parent, manager, objects, std::move(record));
}
