// Project > Crypt, Decrypt, Crypt all objects and Decrypt all objects: the toolkit-free commands of
// Dravonix/shell/core/PouEncryption.h over this frame, its project tree, the project manager's coder and the
// password dialog.
#include <wx/filename.h>
#include <wx/menu.h>

#include "Dravonix/projectui/gui/ProjectDialogs.h"
#include "Dravonix/shell/core/PouEncryption.h"
#include "Dravonix/shell/core/ShellStrings.h"
#include "Dravonix/shell/gui/DocumentBases.h"
#include "Dravonix/shell/gui/FrameServices.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "Dravonix/shell/gui/Resources.h"
#include "Dravonix/tree/gui/WorkspaceObj.h"
#include "QeProjectCore/manager/PrjEvents.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeShell/gui/FrameworkApp.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"

using namespace poucrypt;

// Carries the four crypt commands from the Project menu to the functions that do the work. A menu
// handler builds a host on the frame for one command, takes the objects from the tree selection or
// from CryptScope, and hands both to CryptOne or CryptAll. These reach the declaration check, the
// password dialog, the open editors, the project manager and the tree through the host's
// overrides. CanCrypt decides both whether a menu item is enabled and whether its handler goes on.
// The host holds only a reference to the frame, so it must not outlive the command.
class CFrameCryptHost : public CCryptHost {
public:
    explicit CFrameCryptHost(CMainFrame& frame) : f(frame) {}
    std::wstring Text(unsigned id) override { return LoadTranslatedString(id); }
    std::wstring NameOf(CPlcObject* object) override { return object ? object->GetName() : std::wstring(); }
    bool IsPou(CPlcObject* object) override { return object && object->IsPOU(); }
    // NameOf and IsPou accept null, but this test and IsLibraryObject dereference the pointer, so
    // the caller must pass an object.
    bool IsEncrypted(CPlcObject* pou) override { return pou->isEncoded(); }
    bool IsLibraryObject(CPlcObject* pou) override { return pou->IsLibrary(); }
    bool HasDeclarationErrors(CPlcObject* object) override
    {
        std::wstring faulty;
        // The check reports one faulty object by name. A failure reported for another object gives
        // false here, so true means that this very object was named.
        return !f.Services().CheckIECDeclarations(faulty, true) && faulty == object->GetName();
    }
    bool CheckDeclarations(std::wstring& faulty) override { return f.Services().CheckIECDeclarations(faulty, true); }
    std::optional<std::wstring> AskPassword(const std::wstring& caption, bool confirm) override
    {
        CDlgPwd dialog(&f);
        dialog.m_caption = caption;
        dialog.m_mode = confirm ? CDlgPwd::kModeConfirm : 0;
        dialog.m_run = f.m_passwordDialogHook;
        // A cancelled dialog gives nullopt, which keeps it apart from an empty password that was
        // confirmed with OK.
        if (dialog.DoModal() != kDlgOk)
            return std::nullopt;
        return dialog.m_password;
    }
    bool CloseEditor(CPlcObject* pou) override
    {
        // IsKnown is asked before the number is read. A POU without one gives an empty name, which
        // counts as nothing to close and lets the command go on.
        const std::wstring name = f.DocPaths().IsKnown(pou) ? f.DocPaths().NumberText(pou) : std::wstring();
        if (name.empty())
            return true;
        wxDocManager* manager = f.App().GetDocManager();
        for (wxDocument* doc : manager->GetDocumentsVector()) {
            // Documents are matched by file name without folder and extension, ignoring case: the
            // number text "12" matches a document whose file is called 12 with whatever extension.
            if (!wxFileName(doc->GetFilename()).GetName().IsSameAs(wxString(name), false))
                continue;
            // The editor's own save question; Cancel keeps it open and the POU as it is.
            if (doc->IsModified() && !doc->OnSaveModified())
                return false;
            // The child documents go first, while the POU document that knows them still exists.
            if (auto* pouDoc = dynamic_cast<CPOUDocument*>(doc))
                pouDoc->CloseChildDocuments(true);
            // With the flag cleared, closing does not put the save question again after the user
            // chose to discard the changes.
            doc->Modify(false);
            return manager->CloseDocument(doc, true);
        }
        return true;
    }
    int Encode(CPlcObject* pou, const std::wstring& password) override
    {
        // An object that is not a CPlcProgram gives 1 and never reaches the project manager;
        // Decode does the same.
        auto* program = dynamic_cast<CPlcProgram*>(pou);
        return program ? f.GetPrjManager()->EncodePOU(program, password) : 1;
    }
    int Decode(CPlcObject* pou, const std::wstring& password) override
    {
        auto* program = dynamic_cast<CPlcProgram*>(pou);
        return program ? f.GetPrjManager()->DecodePOU(program, password, false) : 1;
    }
    void Message(const std::wstring& text, unsigned icon) override { f.AskBox(text, icon); }
    void RefreshTreeItem(CPlcObject* pou) override
    {
        if (CWorkspaceObj* tree = f.GetProjectTree())
            tree->OnPrjEvent(prj::PRJEVT_OBJECT_UPDATED, pou);
    }
    void RedrawTree() override
    {
        if (CWorkspaceObj* tree = f.GetProjectTree())
            tree->Refresh();
    }
    void FocusTree() override
    {
        if (CWorkspaceObj* tree = f.GetProjectTree())
            tree->SetFocus();
    }
    void SetProjectModified() override { f.GetPrjManager()->SetModifiedFlag(true); }

private:
    CMainFrame& f;
};

bool CMainFrame::CanCrypt(int command)
{
    if (!m_prj || !m_prj->IsOpen() || m_prj->IsReadOnly() || !m_tree)
        return false;
    CPlcObject* object = m_tree->Tree().GetSelectedObject();
    // Neither the selection nor the number of objects in scope matters for these two, so they stay
    // enabled even when CryptScope would return nothing.
    if (command == kCmdCryptAll || command == kCmdDecryptAll)
        return true;
    if (!object || !object->IsPOU())
        return false;
    // An encoded POU cannot be crypted again and a library POU cannot be crypted at all, yet an
    // encoded library POU still passes for kCmdDecrypt.
    return command == kCmdCrypt ? !object->isEncoded() && !object->IsLibrary() : object->isEncoded();
}

// Collects the objects for the two "all" commands: those of the selected folder in a user folder
// project, otherwise the main module's programs, function blocks and functions. The pointers are
// borrowed from the project, so the list is built right before its use and not kept.
std::vector<CPlcObject*> CMainFrame::CryptScope()
{
    std::vector<CPlcObject*> scope;
    const bool folder = Services().IsUserFolderProject() && !m_tree->Tree().IsRootSelected();
    if (folder) {
        const int id = m_tree->Tree().GetSelectedFolderId();
        // No folder is selected, so the scope stays empty instead of widening to the whole
        // project.
        if (id == -1)
            return scope;
        // The folder's list is taken as it stands, whatever kind its objects are.
        if (CPlcObjList* list = m_prj->GetObjListFromGroupWksDOM(id))
            for (CPlcObject* object : *list)
                scope.push_back(object);
        return scope;
    }
    if (CPlcModule* module = m_prj->GetMainModule())
        for (CPlcObjList* list : {&module->GetPrograms(), &module->GetFunctionBlocks(), &module->GetFunctions()})
            for (CPlcObject* object : *list)
                scope.push_back(object);
    return scope;
}

void CMainFrame::AppendCryptCommands(wxMenu* project)
{
    project->AppendSeparator();
    project->Append(kCmdCrypt, "Cr&ypt", "Protect the selected POU's code with a password");
    project->Append(kCmdDecrypt, "&Decrypt", "Remove the password protection of the selected POU");
    project->Append(kCmdCryptAll, "Crypt all ob&jects", "Protect every POU with a password");
    project->Append(kCmdDecryptAll, "Decrypt a&ll objects", "Remove the password protection of every POU");
}

void CMainFrame::BindCryptCommands()
{
    for (int id : {kCmdCrypt, kCmdDecrypt, kCmdCryptAll, kCmdDecryptAll}) {
        Bind(wxEVT_UPDATE_UI, [this, id](wxUpdateUIEvent& e) { e.Enable(CanCrypt(id)); }, id);
        Bind(
            wxEVT_MENU,
            [this, id](wxCommandEvent&) {
                // The enabled state may be older than the present selection, so the same test runs
                // again before anything is changed.
                if (!CanCrypt(id))
                    return;
                CFrameCryptHost host(*this);
                const bool crypt = id == kCmdCrypt || id == kCmdCryptAll;
                // CanCrypt has just made sure that the selected object exists and is a POU, which
                // CryptOne's host calls rely on.
                if (id == kCmdCrypt || id == kCmdDecrypt)
                    CryptOne(host, m_tree->Tree().GetSelectedObject(), crypt);
                else
                    CryptAll(host, CryptScope(), crypt);
            },
            id);
    }
}
