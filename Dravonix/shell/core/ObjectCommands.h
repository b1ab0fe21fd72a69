#pragma once
// The main frame's Project menu commands on the PLC object selected in the project tree (delete, duplicate,
// copy and paste, new variable group, rename group, delete a method implementation), the rules that enable the
// object-creation commands, and the texts of the library and symbol commands. Toolkit-free: the frame's part
// (boxes, the new-name dialog, the tree, the documents) comes through ObjectCommandHost.
#include <cstdint>
#include <string>
#include <vector>

class CPlcObject;
class CPrjManager;

class CPrjManager;

namespace objcmd {

// Strings of the commands.
inline constexpr unsigned kStrDeleteObject = 1470;  // "Delete the selected PLC Object ?\n\nType  - %s\nName - %s"
inline constexpr unsigned kStrDeleteGroup = 286;    // "This will delete all child elements. Continue?"
inline constexpr unsigned kStrCopyError = 1683;     // "Error creating a copy with name '%s'"
inline constexpr unsigned kStrGroupExists = 1682;   // "Variables group already exist"
inline constexpr unsigned kStrLoadLibraries = 1520; // "Error on load library files"
inline constexpr unsigned kStrLibrariesRefreshed = 277;
inline constexpr unsigned kStrNoOccurrences = 328;
inline constexpr unsigned kStrRefactored = 325;
inline constexpr unsigned kStrSaveBeforeRefactoring = 322;
inline constexpr unsigned kStrError = 1491;
inline constexpr unsigned kStrSaveFirst = 1926;       // "You need to save current project, continue?"
inline constexpr unsigned kStrCantLoadFile = 1921;
inline constexpr unsigned kStrImportCaption = 1501;
inline constexpr unsigned kStrGenerated = 184;        // "Generated %d libraries in %s"
inline constexpr unsigned kStrBadHeaderConfig = 200;
inline constexpr unsigned kStrSaveToContinue = 1699;
inline constexpr unsigned kStrNoXsl = 196;            // "Can not load xsl file: %s"

// Box types (the platform's values).
inline constexpr unsigned kMbOk = 0x0, kMbOkCancel = 0x1, kMbYesNo = 0x4, kMbIconError = 0x10,
                          kMbIconQuestion = 0x20, kMbIconWarning = 0x30, kMbIconInfo = 0x40;
inline constexpr int kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7;

class ObjectCommandHost {
public:
    virtual ~ObjectCommandHost() = default;
    virtual int Box(const std::wstring& text, unsigned type) = 0;
    // The new-name dialog (662) on the object: false after Cancel; the dialog renames the object.
    virtual bool AskNewName(CPlcObject& object) = 0;
    // Closes the editor of the object's document (no question); the tree's SFC code deletion (true when the
    // object was an action or transition of an SFC POU and is gone).
    virtual void CloseDocumentOf(CPlcObject& object) = 0;
    virtual bool DeleteSfcCode(CPlcObject& object) = 0;
    // A duplicated SFC action or transition inserted beside its source (false: refused).
    virtual bool DuplicateSfcCode(CPlcObject& source, CPlcObject& clone) = 0;
    virtual void RedrawTree() = 0;
    virtual void RefreshItem(CPlcObject& object) = 0;
    // The function block current in the tree (for a pasted method), null when none.
    virtual CPlcObject* CurrentFunctionBlock() = 0;
    // The tree's add action for a pasted object (1 adds it).
    virtual int AddActionFor(CPlcObject& object) = 0;
    virtual void FocusTree() = 0;
};

class CObjectCommands {
public:
    CObjectCommands(CPrjManager& manager, ObjectCommandHost& host) : m_prj(manager), m_host(host) {}

    // Delete object: the question (none for an empty variable group), then the SFC code or the object.
    bool DeleteObject(CPlcObject* object);
    // Duplicate: a clone under a new name; the source's own name does nothing. False on any failure.
    bool DuplicateObject(CPlcObject* object);
    // Copy object: variables, programs, blocks, functions and methods fill the copy slot; other kinds leave it.
    bool CopyObject(CPlcObject* object);
    // Paste object: a copy of the slot under a new name.
    bool PasteObject();
    // New global variables group: the first free name; false (and string 1682) when the manager refused it.
    bool NewGlobalGroup();
    // Delete method implementation: the question, the method's editor closed, the method deleted. Nothing for
    // what IsProjectMethodImplementation refuses.
    bool DeleteMethodImplementation(CPlcObject* block, CPlcObject* method);

private:
    CPrjManager& m_prj;
    ObjectCommandHost& m_host;
};

// What the enabling rules read of the project and the tree.
struct CreationState {
    bool open = false, readOnly = false, debug = false, building = false, downloading = false;
    bool userFolders = false;
    int selectedItemKind = 0; // 29 folder, 1 the root of a user-folder project
    bool selectionLocked = false;
    int groupCount = 0;
    bool selectedIsGroup = false, groupHasDeclarationErrors = false;
    bool objectOriented = false;              // the project's "Use object oriented features" option
    bool selectedIsProjectInterface = false;  // the selected object is an interface of the project (no library's)
    bool selectedIsFunctionBlock = false;     // the selected item stands for a function block of the project
};
// The project's part of the state (open, read-only, debug, build, transfer, user folders); the selection's part
// is the caller's. A closed or missing project gives the default state.
CreationState ProjectCreationState(CPrjManager* project);
bool CanCreateObject(const CreationState& state);
bool CanCreateVariable(const CreationState& state);
// "Add method prototype" on the selected interface: unlike the other new objects it needs no folder selected.
bool CanAddMethodPrototype(const CreationState& state);
// "New interface": a new object like the others, on a target with the object-oriented extensions.
bool CanCreateInterface(const CreationState& state);
// "New method" of the selected function block: no folder needs to be selected; an unlocked selection, the
// object-oriented extensions and a writable project.
bool CanCreateMethod(const CreationState& state);
// Whether "Delete method implementation" may delete the method of the block: a method of a project's block. A
// library's block and its methods are read-only in the project.
bool IsProjectMethodImplementation(const CPlcObject* block, const CPlcObject* method);

// ---- library and symbol commands
// The refresh failure text: string 1520, ":", "\n", then each name and "\n".
std::wstring RefreshFailureText(const std::vector<std::wstring>& failed);
// Whether the path names an XML library (its extension is the XML library extension, without letter case).
bool IsXmlLibraryPath(const std::wstring& path, const std::wstring& xmlExtension);
// The library name of an export path: the file name without the text from its last ".".
std::wstring LibraryNameOfPath(const std::wstring& path);
// The refactoring's answer: 1 "No occurrences found for name %s", 2 "Successfully refactored %ld
// occurrences"; other results show nothing (empty). The icon is the information icon.
std::wstring RefactoringMessage(int result, const std::wstring& name, long count);

} // namespace objcmd
