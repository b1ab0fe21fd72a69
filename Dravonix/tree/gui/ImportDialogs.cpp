/*
 * Runs a library import with its windows: RunLibraryImport finds the file, creates the import
 * manager, has ConnectImportWindows attach the callbacks and starts the import. The manager then
 * calls back for questions, name clashes, address selection and the choice of objects. A clash
 * opens CDlgObjBrowserImport, which turns the user's choice into a new name, an overwrite or a
 * skip. The callbacks must be attached before Import, since the import reaches the user through
 * them.
 */
#include "Dravonix/tree/gui/ImportDialogs.h"

#include <memory>

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "Dravonix/tree/core/ImportLibMng.h"
#include "Dravonix/tree/gui/DlgObjBrowser.h"
#include "Dravonix/tree/gui/ExportLibDialogs.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/manager/PrjWindows.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeProjectCore/symbols/PrjSymbols.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcObject.h"

namespace {
constexpr int kIdQuestion = 1072, kIdRename = 723, kIdName = 799, kIdOverwrite = 729, kIdSkip = 733;

// Translates the import manager's message box flags to wxWidgets styles and the pressed button
// back to its answer ids. Unlisted button types give a plain OK box, and unlisted icons the
// information icon.
int AskBox(wxWindow* parent, const std::wstring& text, unsigned type)
{
    long style = 0;
    switch (type & prj::MB_TYPEMASK) {
    case prj::MB_YESNO:
        style = wxYES_NO;
        break;
    case prj::MB_OKCANCEL:
        style = wxOK | wxCANCEL;
        break;
    case prj::MB_YESNOCANCEL:
        style = wxYES_NO | wxCANCEL;
        break;
    default:
        style = wxOK;
    }
    switch (type & 0xF0) {
    case prj::MB_ICONERROR:
        style |= wxICON_ERROR;
        break;
    case prj::MB_ICONQUESTION:
        style |= wxICON_QUESTION;
        break;
    case prj::MB_ICONWARNING:
        style |= wxICON_WARNING;
        break;
    default:
        style |= wxICON_INFORMATION;
    }
    // The title is the application's display name, or empty while no application object exists.
    switch (wxMessageBox(text, wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(), style, parent)) {
    case wxYES:
        return prj::IDYES;
    case wxNO:
        return prj::IDNO;
    case wxCANCEL:
        return prj::IDCANCEL;
    default:
        return prj::IDOK;
    }
}
} // namespace

// Accepts a null library object and then starts with empty names. A variable group gets its own
// wording, with merging in place of overwriting.
CDlgObjBrowserImport::CDlgObjBrowserImport(wxWindow* parent, CPlcObject* library, CPlcObject* project,
                                           CPrjManager& manager, bool overwriteAllowed)
    : wxDialog(parent, 1368, "Import object", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "importObject"),
      m_library(library), m_project(project), m_manager(manager)
{
    m_name = library ? library->GetName() : std::wstring();
    const bool group = library && library->GetObjType() == PLCOBJ_VARGROUP;
    m_question = new wxStaticText(this, kIdQuestion, libimport::ClashQuestion(library));
    // wxRB_GROUP opens the group; the two radio buttons created after it join, so exactly one of
    // the three is chosen. Creating them in another order would split the group.
    m_rename = new wxRadioButton(this, kIdRename,
                                 group ? libimport::Text(libimport::str::kRenameGroup) : L"Rename object as ",
                                 wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    std::wstring proposal = m_name;
    // The proposal is a name the project manager reports as unique for this object type, so
    // accepting the dialog unchanged renames the object. m_name keeps the library's name until
    // Confirm.
    if (library)
        proposal = manager.GetUniqueNameForObject(library->GetObjType(), library->GetName());
    m_nameBox = new wxTextCtrl(this, kIdName, proposal, wxDefaultPosition, wxSize(FromDIP(220), -1));
    m_overwrite = new wxRadioButton(
        this, kIdOverwrite, group ? libimport::Text(libimport::str::kMergeGroup) : L"Overwrite existing object ");
    m_skipButton = new wxRadioButton(
        this, kIdSkip, group ? libimport::Text(libimport::str::kSkipGroup) : L"Do not import this object");
    // Overwriting can be barred by the caller; renaming is the choice set at the start, so the
    // dialog never opens on a disabled option.
    m_overwrite->Enable(overwriteAllowed);
    m_rename->SetValue(true);

    const int gap = FromDIP(8);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_question, 0, wxALL, FromDIP(12));
    auto* renameRow = new wxBoxSizer(wxHORIZONTAL);
    renameRow->Add(m_rename, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    renameRow->Add(m_nameBox, 1, wxEXPAND);
    top->Add(renameRow, 0, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(12));
    top->Add(m_overwrite, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(12));
    top->Add(m_skipButton, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(12));
    auto* buttons = new wxStdDialogButtonSizer;
    auto* ok = new wxButton(this, wxID_OK, "OK");
    ok->SetDefault();
    buttons->AddButton(ok);
    buttons->Realize();
    top->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(12));
    SetSizerAndFit(top);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Confirm(); }, wxID_OK);
    // Bound without an id: the radio buttons' command events all travel up to the dialog, and the
    // name box follows the rename choice whichever of them was clicked.
    Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_nameBox->Enable(m_rename->GetValue()); });
    // Escape and the close box: 3, the import skips the object.
    SetEscapeId(wxID_NONE);
    // wxEVT_CHAR_HOOK reaches the dialog before the focused control gets the key, so Escape works
    // from the name box too. Other keys are skipped on to their normal handling.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_ESCAPE) {
            m_result = libimport::kDlgEscape;
            if (IsModal())
                EndModal(libimport::kDlgEscape);
            else
                Hide();
            return;
        }
        e.Skip();
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        m_result = libimport::kDlgEscape;
        if (IsModal())
            EndModal(libimport::kDlgEscape);
    });
    m_nameBox->SetFocus();
    m_nameBox->SelectAll();
}

// Turns the chosen option into m_name, m_skip and m_result. Rename and overwrite both end with
// kDlgOk and differ only in the name; skipping ends with kDlgCancel.
void CDlgObjBrowserImport::Confirm()
{
    m_lastMessage = 0;
    if (m_rename->GetValue()) {
        const std::wstring name = m_nameBox->GetValue().ToStdWstring();
        // A non-zero result is the id of the refusal text. The dialog stays open with the focus on
        // the name, and m_name is not changed.
        const unsigned refused = libimport::CheckRename(m_manager, m_library, m_project, name);
        if (refused) {
            m_lastMessage = refused;
            if (!s_modalHook)
                wxMessageBox(libimport::Text(refused), GetTitle(), wxOK | wxICON_STOP, this);
            m_nameBox->SetFocus();
            return;
        }
        m_name = name;
        m_skip = false;
        m_result = libimport::kDlgOk;
    } else if (m_overwrite->GetValue()) {
        // Overwriting goes by the library object's own name, so text left in the name box has no
        // effect.
        m_name = m_library ? m_library->GetName() : m_name;
        m_skip = false;
        m_result = libimport::kDlgOk;
    } else {
        m_skip = true;
        m_result = libimport::kDlgCancel;
    }
    if (IsModal())
        EndModal(m_result);
}

// The hook's return value is ignored: a scripted run calls Confirm or sends events, and m_result
// holds the outcome. In a modal run EndModal passes the same value out through ShowModal.
int CDlgObjBrowserImport::DoModal()
{
    CentreOnParent();
    if (s_modalHook) {
        s_modalHook(*this);
        return m_result;
    }
    return ShowModal();
}

// Attaches the windows and the program's services to the import. The callbacks keep the parent and
// manager as plain pointers, so both must outlive the import object.
void ConnectImportWindows(CImportLibMng& import, wxWindow* parent, std::function<bool()> save,
                          std::function<bool()> anyModified, std::function<void()> closeAll,
                          std::function<void(void* folders)> afterImport, std::function<bool()> userFolders)
{
    CPrjManager* manager = import.GetManager();
    import.ImportDialog = [parent, manager](CPlcObject* project, CPlcObject* library, bool overwrite,
                                            std::wstring& name) {
        // The callback receives the project object first, the dialog takes the library object
        // first; both have the same type, so the compiler would not notice a swap.
        CDlgObjBrowserImport dialog(parent, library, project, *manager, overwrite);
        const int answer = dialog.DoModal();
        // The name is handed back for every answer, so the import has to look at the returned code
        // before it uses it.
        name = dialog.GetObjectName();
        return dialog.Skip() ? libimport::kDlgCancel : answer;
    };
    import.Ask = [parent](const std::wstring& text, unsigned type) { return AskBox(parent, text, type); };
    import.SaveProject = std::move(save);
    import.AnyDocumentModified = std::move(anyModified);
    import.CloseAllWindows = std::move(closeAll);
    import.AfterImport = [afterImport](pugi::xml_document* folders) {
        // An empty std::function throws when called, so a caller without this step is allowed for
        // here.
        if (afterImport)
            afterImport(folders);
    };
    import.UsesUserFolders = std::move(userFolders);
    import.AskAddress = [parent, manager](CPlcVar* project, CPlcVar* library, CLocVar& address,
                                          const CDataBlockAllocator& allocator) {
        // The "Select address" dialog belongs to the variable editors, which build on this library: the
        // program installs it (without it an overlap under "ask" is not imported).
        return g_selectAddressDialog && g_selectAddressDialog(parent, *manager, project, library, address, allocator);
    };
    import.BrowseObjects = [parent](CImportLibMng& mng) {
        // Built over the library, so the browser lists the library's objects while the manager
        // passed next to it is the project's. It is declared before the browser and therefore
        // outlives it.
        CPrjSymbols symbols(mng.GetLibrary());
        // The same mask is given as allowed and as checked, so each kind on offer starts ticked.
        CDlgObjBrowser browser(parent, mng.GetManager(), BROWSE_IMPORT, 0x30F, 0x30F, &symbols);
        browser.ImportObjects = [&mng](const std::vector<CPlcObject*>& objects) {
            // All selected objects are handed over first; one ImportObjects call with freshly
            // loaded merge rules then handles them together.
            for (CPlcObject* object : objects)
                mng.ImportObject(object);
            CImportMergeRules rules;
            rules.Load();
            mng.ImportObjects(&rules, true);
        };
        browser.DoModal();
    };
}

// Returns what Import reports. The service callbacks are moved on to the import object, which
// lives only for this call.
bool RunLibraryImport(wxWindow* parent, CPrjManager& manager, bool whole, std::function<bool()> save,
                      std::function<bool()> anyModified, std::function<void()> closeAll,
                      std::function<void(void* folders)> afterImport, std::function<bool()> userFolders)
{
    // A path from the hook skips the file dialog; an empty one falls back to it.
    std::wstring path = g_importPathHook ? g_importPathHook() : std::wstring();
    if (path.empty()) {
        std::wstring defaultExt, filter;
        manager.GetWorkspace().GetDlgFilter(defaultExt, filter, dlgImportObjects);
        // The closing bars must go, as wxWidgets wants description and pattern pairs without a
        // terminator.
        while (!filter.empty() && filter.back() == L'|')
            filter.pop_back();
        CFileLibDialog dialog(true, libimport::Text(libimport::str::kImportTitle), defaultExt, 0, filter, parent);
        // Cancel counts as success, so a false result is left to the import itself.
        if (dialog.DoModal() != wxID_OK)
            return true;
        path = dialog.GetPath().ToStdWstring();
    }
    CImportLibMng import(&manager);
    ConnectImportWindows(import, parent, std::move(save), std::move(anyModified), std::move(closeAll),
                         std::move(afterImport), std::move(userFolders));
    return import.Import(path, whole);
}
