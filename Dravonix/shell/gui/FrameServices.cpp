/*
 * Gives editors, views and the automation server one place to ask the main frame about the project
 * and its open documents. CMainFrame::Services() creates the object on demand, and its methods
 * fetch the current CPrjManager at each call instead of keeping it. Work on names and declarations
 * goes to the frameservices functions; the methods here add what needs the frame: finding open
 * documents, refilling the tree and broadcasting messages. AddFrameAutomationHooks offers some of
 * this to automation, looking the frame up again for each call.
 */
#include "Dravonix/shell/gui/FrameServices.h"
#include "Dravonix/tree/core/FolderTree.h"
#include "Dravonix/tree/core/WorkspaceStatus.h"

#include <memory>

#include <wx/docview.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/wupdlock.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "Dravonix/decl/core/PLCVarsDocument.h"
#include "Dravonix/shell/core/ObjectDocPaths.h"
#include "Dravonix/shell/gui/DocumentBases.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "Dravonix/tree/gui/WorkspaceObj.h"
#include "QeBase/ProgramError.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/symbols/PrjSymbols.h"
#include "QeSyntax/SourceRef.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"
#include "os/Clipboard.h"

namespace {
// A list of its own, so a loop over it does not depend on the manager's list staying unchanged. It
// is empty without a document manager, and the documents are not owned.
std::vector<wxDocument*> Documents()
{
    std::vector<wxDocument*> documents;
    if (wxDocManager* manager = wxDocManager::GetDocumentManager())
        for (wxDocument* doc : manager->GetDocumentsVector())
            documents.push_back(doc);
    return documents;
}
} // namespace

// Created at the first call and then shared; the reference is valid as long as the frame keeps
// m_services.
CFrameServices& CMainFrame::Services()
{
    if (!m_services)
        m_services = std::make_shared<CFrameServices>(*this);
    return *m_services;
}

CPrjManager* CFrameServices::GetPrjManager()
{
    return m_frame.GetPrjManager();
}

std::wstring CFrameServices::MakeUniqueName(const std::wstring& name, CPlcObject* scope)
{
    // Without a project there is nothing to clash with, so the name comes back unchanged.
    CPrjManager* manager = GetPrjManager();
    return manager ? frameservices::MakeUniqueName(*manager, name, scope) : name;
}

bool CFrameServices::ReplacePOU(CPlcObject* oldPou, CPlcObject* newPou)
{
    if (!oldPou || !newPou || !oldPou->IsPOU() || !newPou->IsPOU())
        return false;
    CPrjManager* manager = GetPrjManager();
    if (!manager)
        return false;
    // The path of the new POU is read before the replacement; those of its methods are read
    // afterwards, in the loop.
    const std::wstring newPath = m_frame.GetObjectDocPath(newPou);
    if (!manager->ReplaceObject(oldPou, newPou))
        return false;
    // The documents of the old POU, and of a block's methods, now edit the new objects, under their paths.
    std::vector<std::pair<CPlcObject*, CPlcObject*>> moved{{oldPou, newPou}};
    // The old POU is still read after ReplaceObject, for its methods, so that call must leave it
    // alive.
    auto* oldBlock = dynamic_cast<CPlcFunctionBlock*>(oldPou);
    auto* newBlock = dynamic_cast<CPlcFunctionBlock*>(newPou);
    // Methods are paired by position: method 0 of the old block with method 0 of the new one, and
    // so on. With 3 methods against 4 the pairing would be unreliable, so only the POU itself is
    // moved.
    if (oldBlock && newBlock && oldBlock->GetMethods().GetCount() == newBlock->GetMethods().GetCount())
        for (std::size_t i = 0; i < oldBlock->GetMethods().GetCount(); ++i)
            moved.emplace_back(oldBlock->GetMethods()[i], newBlock->GetMethods()[i]);
    for (const auto& [from, to] : moved) {
        for (wxDocument* doc : Documents())
            if (auto* ro = dynamic_cast<CDocumentRO*>(doc); ro && ro->GetPLCObject() == from) {
                // The document stays open and changes its object; false keeps SetFilename from
                // notifying the views.
                ro->SetPLCObject(to);
                ro->SetFilename(wxString(from == oldPou ? newPath : m_frame.GetObjectDocPath(to)), false);
            }
        // The path remembered for the old object is dropped even if no document showed it.
        m_frame.DocPaths().Drop(from);
    }
    m_frame.FillProjectTree();
    return true;
}

// Unlike ReplacePOU it moves no open documents; it only drops the old path and refills the tree
// once the replacement has succeeded.
bool CFrameServices::ReplaceDefinition(CPlcObject* oldDefinition, CPlcObject* newDefinition)
{
    if (!oldDefinition || !newDefinition || !oldDefinition->IsDefinition() || !newDefinition->IsDefinition())
        return false;
    CPrjManager* manager = GetPrjManager();
    const bool replaced = manager && manager->ReplaceObject(oldDefinition, newDefinition);
    if (replaced) {
        m_frame.DocPaths().Drop(oldDefinition);
        m_frame.FillProjectTree();
    }
    return replaced;
}

std::wstring CFrameServices::CopyVarToClipboard(CPlcVar* var, qe::DataObject* data)
{
    CPrjManager* manager = GetPrjManager();
    if (!var || !manager)
        return {};
    const std::wstring text = frameservices::PlcVarText(*manager, var);
    // An empty text is not placed in the data object. With a null data object the caller still
    // gets the text as the return value.
    if (data && !text.empty())
        data->SetText(qe::RegisterClipboardFormat(L"ClpFormatXML"), text);
    return text;
}

long CFrameServices::OnPlcObjChanged(CPlcObject* object)
{
    // Only a null object answers 0; an object of a type the tree is not refilled for still answers
    // 1.
    if (!object) {
        ProgramError("MainFrm", __LINE__, L"no object");
        return 0;
    }
    // The project tree stand-in has no item refresh of its own: it is filled again.
    if (object->IsPOU() || object->IsDefinition() || object->GetObjType() == PLCOBJ_VARGROUP ||
        object->GetObjType() == PLCOBJ_VAR)
        m_frame.FillProjectTree();
    return 1;
}

bool CFrameServices::RefreshGlobalVars()
{
    // False tells the caller that there is no tree to refresh.
    if (!m_frame.GetProjectTree())
        return false;
    m_frame.FillProjectTree();
    return true;
}

CWorkspaceStatus* CFrameServices::GetWorkspaceStatus()
{
    return m_frame.m_workspaceStatus.get();
}

bool CFrameServices::IsDarkTheme()
{
    return m_frame.IsDark();
}

int CFrameServices::GetLocalVarsPaneHeight()
{
    return m_frame.GetLocalVarsPaneHeight();
}

bool CFrameServices::IsUserFolderProject()
{
    CPrjManager* manager = GetPrjManager();
    return manager && manager->GetWorkspace().IsUsingCustomWorkspace();
}

bool CFrameServices::NotifyObjectChanged(CPlcObject* object)
{
    if (!object)
        return false;
    // The notice decides by object and kind of project whether a message goes out, which one, and
    // whether the document closes. Message 0 means that none is sent.
    const frameservices::ObjectNotice notice = frameservices::ChangedNotice(*object, IsUserFolderProject());
    if (notice.message)
        m_frame.BroadcastMessage(notice.message, 0, reinterpret_cast<std::intptr_t>(object));
    // Closed after the broadcast, so the receivers are told while the document is still open.
    if (notice.closeDocument)
        m_frame.CloseObjectDocument(object);
    return true;
}

void CFrameServices::NotifyObjectRenamed(CPlcObject* object)
{
    if (!object) {
        ProgramError("MainFrm", __LINE__, L"no object");
        return;
    }
    // A rename changes the project, so it is marked modified before the views are told. Unlike
    // NotifyObjectChanged, this leaves the document open.
    if (CPrjManager* manager = GetPrjManager())
        manager->SetModifiedFlag(true);
    const frameservices::ObjectNotice notice = frameservices::RenamedNotice(*object, IsUserFolderProject());
    if (notice.message)
        m_frame.BroadcastMessage(notice.message, 0, reinterpret_cast<std::intptr_t>(object));
}

// A null module stands for all libraries. The answer is true even without a project, as there is
// nothing to close then.
bool CFrameServices::CloseLibraryEditors(const CPlcObject* module)
{
    CPrjManager* manager = GetPrjManager();
    if (!manager)
        return true;
    wxBusyCursor wait;
    // Holds back repainting while many documents close; it ends on return, as does the busy
    // cursor.
    wxWindowUpdateLocker freeze(&m_frame);
    CPrjSymbols symbols(manager);
    // Filters are cleared first so that only the library filter set next applies to the query.
    symbols.ResetFilters();
    symbols.SetFiltSymLoc(SYMLOC_LIBRARY);
    std::unique_ptr<CPlcObjList> objects(symbols.Query(L"*", L"query CloseAllLibraryEditors"));
    // Operators, base types and methods are passed over; objects of other libraries are too when a
    // module is given.
    for (CPlcObject* object : *objects)
        if (!object->IsKindOf(PLCOBJ_OPERATOR | PLCOBJ_BASETYPE | PLCOBJ_METHOD) &&
            (!module || object->GetModuleName() == module->GetName()))
            m_frame.CloseObjectDocument(object);
    return true;
}

// The group serves only as a null check: the whole tree is filled again, not one item.
void CFrameServices::RefreshTreeItem(CPlcVarGroup* group)
{
    if (group)
        m_frame.FillProjectTree();
}

bool CFrameServices::IsPLCVarsDocumentModified(const std::wstring& name)
{
    for (wxDocument* doc : Documents()) {
        auto* holder = dynamic_cast<CVarsDataHolder*>(doc);
        if (!holder || !holder->IsGlobalVarsDocument() || !holder->GetVarsData())
            continue;
        const CPlcObject* object = holder->GetVarsData()->GetGroup();
        // An empty name asks about all documents, so the search goes on until a modified one turns
        // up.
        if (name.empty()) {
            if (doc->IsModified())
                return true;
        } else if (!object || object->CompareName(name)) {
            return doc->IsModified();
        }
    }
    return false;
}

// An empty name reloads every global variable document. One without a group is reloaded whatever
// the name, from the main module's global variables.
void CFrameServices::ReloadPLCVarsDocuments(const std::wstring& name, bool keepClean)
{
    CPrjManager* manager = GetPrjManager();
    CPlcModule* module = manager ? manager->GetMainModule() : nullptr;
    for (wxDocument* doc : Documents()) {
        auto* holder = dynamic_cast<CVarsDataHolder*>(doc);
        CPLCVarsDocument* data = holder && holder->IsGlobalVarsDocument() ? holder->GetVarsData() : nullptr;
        if (!data)
            continue;
        CPlcVarGroup* group = data->GetGroup();
        if (!name.empty() && group && !group->CompareName(name))
            continue;
        if (group)
            data->LoadFromGroup(group, keepClean);
        else if (module)
            data->LoadFromList(&module->GetGlobalVars(), keepClean);
        // Sent after loading, so that the views read the new rows.
        data->NotifyViews(HINT_ROWS_CHANGED, nullptr);
        // Unless keepClean is set, the reloaded content counts as a change still to be saved.
        if (!keepClean)
            doc->Modify(true);
    }
}

bool CFrameServices::IsIECDeclarationValid(const std::wstring& groupName)
{
    CPrjManager* manager = GetPrjManager();
    // Without a project there is no declaration that could be wrong, so the answer is true.
    return !manager || frameservices::IsIECDeclarationValid(*manager, groupName);
}

bool CFrameServices::CheckIECDeclarations(std::wstring& name, bool wholeProject)
{
    CPrjManager* manager = GetPrjManager();
    if (!manager)
        return true;
    // Gathers what the user has selected, so that the check itself needs no window.
    frameservices::DeclarationCheckScope scope;
    scope.projectPaneSelected = m_frame.IsProjectPaneSelected();
    scope.userFolderXmlProject = IsUserFolderProject() && IsPlcPrjProject();
    // The selection of the tree: its root (the whole project), an object, or a folder of the user-folder tree.
    if (CWorkspaceObj* tree = m_frame.GetProjectTree()) {
        scope.rootSelected = tree->Tree().IsRootSelected();
        scope.selectedObject = tree->Tree().GetSelectedObject();
        scope.folderId = tree->Tree().GetSelectedFolderId();
        // A selected object takes precedence: the folder counts only if no object is selected.
        scope.folderSelected = !scope.selectedObject && tree->Tree().GetSelectedItemType() == folders::kFolderItem;
    }
    return frameservices::CheckIECDeclarations(*manager, scope, name, wholeProject);
}

bool CFrameServices::RenameVarInIECDeclaration(CPlcVar* var, const std::wstring& newName)
{
    CPrjManager* manager = GetPrjManager();
    return manager && frameservices::RenameVarInIECDeclaration(*manager, var, newName);
}

bool CFrameServices::IsPlcPrjProject()
{
    CPrjManager* manager = GetPrjManager();
    return manager && manager->GetWorkspace().IsPlcPrjFilePrj();
}

int CFrameServices::GetGroupsCount()
{
    CPrjManager* manager = GetPrjManager();
    return manager ? frameservices::GetGroupsCount(*manager) : 0;
}

// The caller owns the reference and deletes it. It is set to null first, so deleting it is right
// on every return path.
CPlcObject* CFrameServices::GetSymbolAtFocus(CSourceRef*& reference, std::wstring& expression)
{
    reference = nullptr;
    CPrjManager* manager = GetPrjManager();
    if (!manager)
        return nullptr;
    std::wstring name;
    CPlcObject* scope = nullptr;
    bool answered = false;
    // Starts at the focused window and climbs through its parents, since the focus may sit in a
    // control inside the editor. A source that answers false does not end the climb.
    for (wxWindow* window = wxWindow::FindFocus(); window && !answered; window = window->GetParent())
        if (auto* source = dynamic_cast<ISymbolAtFocus*>(window))
            answered = source->GetSymbolAtCaret(name, scope, expression);
    if (!answered || name.empty())
        return nullptr;
    CPlcObject* symbol = manager->FindSymbol(name.c_str(), scope);
    // Stays null when the name at the caret is no known symbol.
    if (symbol)
        reference = manager->ResolvePLCLink(symbol->GetObjectSID().c_str());
    return symbol;
}

std::wstring CFrameServices::GetStylesFolder()
{
    // For a program in /opt/app the result is "/opt/app/Styles/". Without an application object
    // only "/Styles/" remains.
    std::wstring folder =
        wxTheApp ? wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath().ToStdWstring() : std::wstring();
    return folder + L"/Styles/";
}

// The hooks keep a copy of the function, not a frame pointer, so they may be set before a frame
// exists. With no frame the queries answer false and the other hooks do nothing.
void AddFrameAutomationHooks(CAutomationServer::Hooks& hooks, std::function<CMainFrame*()> frame)
{
    hooks.changeTarget = [frame](const std::wstring& id) {
        CMainFrame* f = frame();
        return f && f->ChangeTarget(id, true, true);
    };
    hooks.sendPrjEvent = [frame](unsigned code, CPlcObject* object) {
        if (CMainFrame* f = frame())
            f->OnPrjEvent(code, reinterpret_cast<std::intptr_t>(object));
    };
    hooks.closeLibraryDocuments = [frame](CPlcObject* module) {
        if (CMainFrame* f = frame())
            f->Services().CloseLibraryEditors(module);
    };
    hooks.isGlobalVarsModified = [frame](const std::wstring& group) {
        CMainFrame* f = frame();
        return f && f->Services().IsPLCVarsDocumentModified(group);
    };
    hooks.isGlobalVarsDeclarationValid = [frame](const std::wstring& group) {
        CMainFrame* f = frame();
        // No frame answers false here, whereas a frame without a project answers true.
        return f && f->Services().IsIECDeclarationValid(group);
    };
    // keepClean is false, so the reloaded documents are marked modified, unlike in a refactoring.
    hooks.reloadGlobalVars = [frame](const std::wstring& group) {
        if (CMainFrame* f = frame())
            f->Services().ReloadPLCVarsDocuments(group, false);
    };
    hooks.refreshGlobalVarsItem = [frame] {
        if (CMainFrame* f = frame())
            f->Services().RefreshGlobalVars();
    };
}
