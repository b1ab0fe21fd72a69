#pragma once
// What the main frame does for the editors, without windows: unique variable names, the "PLCVar" text that
// goes on the clipboard under "ClpFormatXML", the checks of the IEC declaration texts, the external save
// functions. CFrameServicesIntf is the frame as the editors' data (Dravonix/decl/core) see it; the main frame
// implements it (shell/gui/FrameServices.cpp), tests implement it with fakes.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CPlcObject;
class CPlcObjList;
class CPlcVar;
class CPrjManager;
class CPrjSymbols;
class CSymbolTable;
namespace qe {
class DataObject;
}

// Frame messages the services send (numbers of the frame's message table).
inline constexpr unsigned WM_PLCOBJ_CHANGED = 0x41E;
inline constexpr unsigned WM_APP_VIEWCOMMAND = 0x800C;
inline constexpr unsigned WM_APP_OBJRENAMED = 0x8008, WM_APP_OBJCHANGED = 0x8009, WM_APP_DEFRENAMED = 0x800A,
                          WM_APP_DEFCHANGED = 0x800B;

class CFrameServicesIntf {
public:
    virtual ~CFrameServicesIntf() = default;
    virtual CPrjManager* GetPrjManager() = 0;
    // The name itself when no variable of that name exists (in the scope's local context when given), else the
    // first free variant ("X" -> "X1", "Pump7" -> "Pump8").
    virtual std::wstring MakeUniqueName(const std::wstring& name, CPlcObject* scope) = 0;
    // Puts the new POU in the old one's place (documents, project tree, model); false unless both are POUs and
    // the project took the new one. The old object is not deleted: its caller keeps it.
    virtual bool ReplacePOU(CPlcObject* oldPou, CPlcObject* newPou) = 0;
    // The PLCVar text of the variable (empty on failure); with data, also put there under "ClpFormatXML".
    virtual std::wstring CopyVarToClipboard(CPlcVar* var, qe::DataObject* data) = 0;
    // WM_PLCOBJ_CHANGED: the project tree refreshes the object's item. Answers 1, 0 without object.
    virtual long OnPlcObjChanged(CPlcObject* object) = 0;
    // The project tree's global variables refreshed; false when there is no project tree.
    virtual bool RefreshGlobalVars() = 0;
    // Whether the open project keeps its objects in user folders.
    virtual bool IsUserFolderProject() { return false; }
    // The editors' layout records of the open project (null without one).
    virtual class CWorkspaceStatus* GetWorkspaceStatus() { return nullptr; }
    // The frame's dark look.
    virtual bool IsDarkTheme() { return false; }
    // The local variables pane's height, -1 while it is closed.
    virtual int GetLocalVarsPaneHeight() { return -1; }
};

// A window that can name the symbol at its caret or selection (source, graphic and variables views, the
// declaration text view, the structure editor): GetSymbolAtFocus asks the focused window through it.
class ISymbolAtFocus {
public:
    virtual ~ISymbolAtFocus() = default;
    // The name and the object it is looked up in (null: the project); in live debug mode also the watch
    // expression. False when the window has nothing to offer.
    virtual bool GetSymbolAtCaret(std::wstring& name, CPlcObject*& scope, std::wstring& expression) = 0;
    // Whether the window looks symbols up at all (go to symbol is offered only then).
    virtual bool OffersSymbols() const { return true; }
};

namespace frameservices {
// Whether a query of the lookup (its filters and scope as set) finds the name; names with "*" are no patterns
// the editors make.
bool QueryFinds(CPrjSymbols& symbols, const std::wstring& name);
// The first object the query finds, or null. (CPrjSymbols::Find compares the upper-cased name exactly, which
// misses objects spelt otherwise in a project without letter case; queries compare under the case rule.)
CPlcObject* QueryFirst(CPrjSymbols& symbols, const std::wstring& name);
// MakeUniqueName over the project's symbols (kind "variable"; with a scope only its local context).
std::wstring MakeUniqueName(CPrjManager& manager, const std::wstring& name, CPlcObject* scope);
// MakeUniqueName's numbering with the question "is this name taken" given.
std::wstring MakeUniqueName(const std::wstring& name, const std::function<bool(const std::wstring&)>& taken);

// Text as an XML attribute value: & < > " escaped. The PLCVar formats insert names and descriptions this way.
std::wstring EscapeXmlAttribute(const std::wstring& text);

// Where a copied variable comes from: the target id, the code id of the last build, the symbol table file
// uploaded from the target.
struct PlcVarOrigin {
    std::wstring deviceId;
    std::uint32_t codeId = 0;
    std::wstring symTab;
};
// The PLCVar element of a variable. A variable outside the data blocks needs exactly one entry of the symbol
// table (by its path), else the answer is empty; so is the answer for a null variable.
std::wstring PlcVarText(const CPlcVar* var, const CSymbolTable* table, const PlcVarOrigin& origin);
// The same with the open project's symbol table and origin.
std::wstring PlcVarText(CPrjManager& manager, const CPlcVar* var);
// "<PLCVars>", the texts, "</PLCVars>".
std::wstring PlcVarsList(const std::vector<std::wstring>& texts);

// The POU's or group's IEC declaration has no errors (true for any other object and for null).
bool DeclarationValid(const CPlcObject* object);
// The group of that name, or with an empty name the project's global variables: their declaration is valid.
bool IsIECDeclarationValid(CPrjManager& manager, const std::wstring& groupName);

// What CheckIECDeclarations looks at in the frame.
struct DeclarationCheckScope {
    bool projectPaneSelected = false;  // the project pane is the selected docking pane
    bool userFolderXmlProject = false; // the project is an XML project with user folders
    bool rootSelected = false;         // the tree's root item is selected
    CPlcObject* selectedObject = nullptr;
    bool folderSelected = false;
    int folderId = -1;
};
// True unless some POU or group to check has declaration errors; its name goes to name then (false also for a
// selected folder of id -1 or without objects).
bool CheckIECDeclarations(CPrjManager& manager, const DeclarationCheckScope& scope, std::wstring& name,
                          bool wholeProject);
// The variable groups of the project.
int GetGroupsCount(CPrjManager& manager);
// Renames the variable inside the active declaration text that declares it (its POU's, or its group's).
// False for a null variable or when nothing was renamed.
bool RenameVarInIECDeclaration(CPrjManager& manager, CPlcVar* var, const std::wstring& newName);

// The registered external save functions, in order, until one answers true; false when none did.
bool CallSaveCallbacks(const std::vector<std::function<bool()>>& functions);

// What NotifyObjectChanged and NotifyObjectRenamed send: the message to broadcast (0: none) and whether the
// object's document closes.
struct ObjectNotice {
    unsigned message = 0;
    bool closeDocument = false;
};
ObjectNotice ChangedNotice(const CPlcObject& object, bool userFolderProject);
ObjectNotice RenamedNotice(const CPlcObject& object, bool userFolderProject);
} // namespace frameservices
