#pragma once
// The main frame's services to the editors (CMainFrame::Services()): unique names, the PLCVar clipboard text,
// replacing a POU or definition after its editor stored a new version, notices of changed and renamed objects,
// the project tree's refreshes, the global variables documents, the declaration checks and the symbol at the
// focus. The decisions are the toolkit-free ones of Dravonix/shell/core/FrameServices.h; this class carries
// them out on the frame's windows and documents.
#include <functional>
#include <string>

#include "Dravonix/projectui/gui/AutomationServer.h"
#include "Dravonix/shell/core/FrameServices.h"

class CMainFrame;
class CPlcVarGroup;
class CSourceRef;

class CFrameServices : public CFrameServicesIntf {
public:
    explicit CFrameServices(CMainFrame& frame) : m_frame(frame) {}

    // ---- CFrameServicesIntf
    CPrjManager* GetPrjManager() override;
    std::wstring MakeUniqueName(const std::wstring& name, CPlcObject* scope) override;
    bool ReplacePOU(CPlcObject* oldPou, CPlcObject* newPou) override;
    std::wstring CopyVarToClipboard(CPlcVar* var, qe::DataObject* data) override;
    long OnPlcObjChanged(CPlcObject* object) override;
    bool RefreshGlobalVars() override;
    bool IsUserFolderProject() override;
    CWorkspaceStatus* GetWorkspaceStatus() override;
    bool IsDarkTheme() override;
    int GetLocalVarsPaneHeight() override;

    // ---- objects and documents
    bool ReplaceDefinition(CPlcObject* oldDefinition, CPlcObject* newDefinition);
    // False only without object.
    bool NotifyObjectChanged(CPlcObject* object);
    void NotifyObjectRenamed(CPlcObject* object);
    // The documents of the library objects (not operators, base types, methods); with a module only those of
    // that library. Always true.
    bool CloseLibraryEditors(const CPlcObject* module = nullptr);
    void RefreshTreeItem(CPlcVarGroup* group);

    // ---- global variables documents (the documents holding variables data of the list or a group)
    bool IsPLCVarsDocumentModified(const std::wstring& name);
    void ReloadPLCVarsDocuments(const std::wstring& name, bool keepClean);

    // ---- declarations
    bool IsIECDeclarationValid(const std::wstring& groupName);
    bool CheckIECDeclarations(std::wstring& name, bool wholeProject);
    bool RenameVarInIECDeclaration(CPlcVar* var, const std::wstring& newName);
    bool IsPlcPrjProject();
    int GetGroupsCount();

    // ---- focus and folders
    // The symbol the focused window names (null when it names none); its source reference (the caller's)
    // when its link resolves.
    CPlcObject* GetSymbolAtFocus(CSourceRef*& reference, std::wstring& expression);
    std::wstring GetStylesFolder();

private:
    CMainFrame& m_frame;
};

// The automation server's hooks for what the frame does for its members and extension functions: a quiet target
// change that reopens, project events, closing library documents, the global-variable documents and declarations.
// Each asks `frame` for the main frame when it is called (none: nothing done, false).
void AddFrameAutomationHooks(CAutomationServer::Hooks& hooks, std::function<CMainFrame*()> frame);
