#pragma once
// Library import: objects of a library file copied into the open project. The file is read into a module of
// the import's own; the objects to import are collected in a list and then copied into the project through
// the project manager. A name clash is resolved by asking (the import object dialog, through ImportDialog) or
// by the merge rules of the profile ("Import merge"); a merge writes its log beside the project. Bodies of
// FBD, LD and SFC POUs from an older text library are converted to their XML form for an XML project.
// Everything a window does (dialogs, message boxes, the save, closing editors, the tree's rebuild) goes
// through the hooks below, so the import itself runs headless.
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "Dravonix/tree/core/ImportMergeRules.h"
#include "QeTranslator/PlcObjList.h"

class CDataBlockAllocator;
class CLocVar;
class CPlcModule;
class CPlcObject;
class CPlcVar;
class CPlcVarGroup;
class CPrjManager;

namespace pugi {
class xml_document;
}

namespace libimport {
namespace str {
inline constexpr unsigned kImportTitle = 1501, kCantLoad = 1921, kSaveFirst = 1699, kPerformed = 377,
                          kObjectExists = 1509, kRenameGroup = 355, kMergeGroup = 352, kSkipGroup = 354,
                          kEmptyName = 1942, kNameExists = 1545, kNameInGroup = 237, kRenameObject = 723,
                          kOverwriteObject = 729, kSkipObject = 733;
}
std::wstring Text(unsigned id);
// printf-like: "%s" and "%d" replaced by the arguments in order.
std::wstring Format(unsigned id, std::initializer_list<std::wstring> args);

// The answers of the import object dialog (IDOK, IDCANCEL and the Escape key's 3).
inline constexpr int kDlgOk = 1, kDlgCancel = 2, kDlgEscape = 3;

// The import object dialog's check of a rename: 0 when the name may be used, else the message to show
// (1942 not a valid name, 1545 a project object has it, 237 the project variable's group holds it).
unsigned CheckRename(CPrjManager& manager, CPlcObject* library, CPlcObject* project, const std::wstring& name);
// The question of the dialog (1509 filled with the type name and name of the library object).
std::wstring ClashQuestion(CPlcObject* library);

// "______" for no object, "<type> <name>: <address>( desc: <description> )" for a variable, else
// "<type> <name>( desc: <description> )".
std::wstring DescribeMergeObject(const CPlcObject* object);
// "<base>_merge_DDMMYYYY_HHMMSS.log".
std::wstring MergeLogName(const std::wstring& base, const std::tm& when);
// Results of ImportObjects beside the documented ones: a clash without the interactive flag stopped the
// plain import (objects added before it stay, and the project was reloaded for them).
inline constexpr int kStoppedAtClash = 11;
} // namespace libimport

// The merge log of one ImportObjects call.
class CImportMergeLog {
public:
    CImportMergeLog() = default;
    ~CImportMergeLog();
    CImportMergeLog(const CImportMergeLog&) = delete;
    CImportMergeLog& operator=(const CImportMergeLog&) = delete;

    // Creates "<base>_merge_<date>_<time>.log" and writes the header with the rules' actions; false when the
    // file cannot be created.
    bool Open(const std::wstring& base, const CImportMergeRules& rules, const std::tm& when);
    void WriteCell(const CPlcObject* object);
    void EndLine();
    void Close();
    const std::wstring& FileName() const { return m_name; }
    bool IsOpen() const { return m_file != nullptr; }

private:
    void Write(const std::wstring& text);
    std::wstring m_name;
    std::FILE* m_file = nullptr;
};

class CImportLibMng {
public:
    explicit CImportLibMng(CPrjManager* manager);
    virtual ~CImportLibMng();
    CImportLibMng(const CImportLibMng&) = delete;
    CImportLibMng& operator=(const CImportLibMng&) = delete;

    // LoadLibrary's answers.
    enum : int { LoadOk = 0, LoadMissing = 3, LoadRefused = 4, LoadFailed = 5 };
    // ImportObject's and ImportObjects' answers.
    enum : int {
        ImportDone = 0,
        ImportNoLibrary = 2,
        ImportNoLog = 2,
        ImportNotSaved = 7,
        ImportEmptyList = 8,
        ImportBadCall = 10,
        ImportNoObject = 10,
    };

    // ---- what the windows provide (none needed in a headless run: questions then answer skip or No)
    // The import object dialog over a clash: returns IDOK (name: the name to use), IDCANCEL (do not import)
    // or 3 (Escape).
    std::function<int(CPlcObject* project, CPlcObject* library, bool overwriteAllowed, std::wstring& name)>
        ImportDialog;
    // A message box (text, MB_* flags) answering ID*.
    std::function<int(const std::wstring& text, unsigned type)> Ask;
    // Saves the open project; false when the save failed.
    std::function<bool()> SaveProject;
    // Whether an open editor holds unsaved changes.
    std::function<bool()> AnyDocumentModified;
    // Closes every editor before a merge replaces objects.
    std::function<void()> CloseAllWindows;
    // The "Select address" question for an overlapping library variable: address holds the proposal (the
    // first free place of the block) and receives the answer; allocator is set on the variable's block with
    // its free ranges; false for Cancel.
    std::function<bool(CPlcVar* project, CPlcVar* library, CLocVar& address, const CDataBlockAllocator& allocator)>
        AskAddress;
    // After objects were added: reload the global-variable editors, hand the library's folder document to
    // the user-folder tree (null when none), rebuild the project tree.
    std::function<void(pugi::xml_document* folders)> AfterImport;
    // Opens the object browser in its import mode over the loaded library (chosen-objects import).
    std::function<void(CImportLibMng&)> BrowseObjects;
    // Whether the project keeps a user-folder tree.
    std::function<bool()> UsesUserFolders;
    // The local time the merge log is named after (tests freeze it).
    std::function<std::tm()> Clock;

    // ---- the import
    bool Import(const std::wstring& path, bool wholeLibrary);
    int LoadLibrary(const std::wstring& path);
    // The whole loaded library: every object in the import's order (groups, not ungrouped variables), the
    // merge rules of the profile, the library's folder document taken over; ImportObjects' answer.
    int ImportWholeLibrary();
    int ImportObject(CPlcObject* object);
    int ImportObjects(const CImportMergeRules* rules, bool interactive);

    CPlcModule* GetLibrary() const { return m_library.get(); }
    CPrjManager* GetManager() const { return m_manager; }
    // Of the last ImportObjects: the objects added, and the merge log's file name (empty without one).
    int LastImportedCount() const { return m_lastCount; }
    const std::wstring& LastLogName() const { return m_lastLog; }
    pugi::xml_document* GetFolderDocument() const { return m_folders.get(); }

    // ---- steps, public for the tests
    // Converts an FBD, LD or SFC body of a text library into its XML form in place; false when nothing changed.
    static bool ConvertGraphicSource(CPlcObject* object);
    static bool IsSameVariable(const CPlcVar* a, const CPlcVar* b);
    // The first "<name>_<n>" (n from 0) the project does not hold; empty without a manager.
    std::wstring MakeUniqueName(const std::wstring& name) const;
    bool RenameInLibraryFolders(const std::wstring& oldName, CPlcObject* object);

private:
    int ImportList(const CImportMergeRules* rules, CImportMergeLog* log, bool interactive, int& imported,
                   bool& stopped);
    bool MergeObject(CPlcObject* library, const CImportMergeRules& rules, CImportMergeLog& log,
                     CPlcObject*& imported);
    bool MergeVarGroup(CPlcVarGroup* copy, CPlcVarGroup* library, bool interactive, int& count);
    bool CheckNameAndImport(CPlcObject* project, CPlcObject* library, CPlcVarGroup* group, CPlcObject*& result);
    int AskImportAction(CPlcObject* project, CPlcObject* library, bool overwriteAllowed, std::wstring& name);
    bool ResolveAddressOverlap(CPlcVar* project, CPlcVar* library, const CImportMergeRules& rules,
                               CLocVar& address);
    // The overlap check of a merge on the object in hand (replaced: the project variable it replaces, left
    // out of the search). False when the overlap is not resolved.
    bool CheckOverlap(CPlcObject* object, const CImportMergeRules& rules, CPlcObject*& overlapped);
    // Adds a copy: a variable into the project group of its group name (created when missing).
    bool AddToProject(CPlcObject* copy);
    CPlcVarGroup* GroupFor(CPlcObject* object, bool create);
    CPlcObject* FindInProject(const std::wstring& name) const;
    static bool IsMappedVariable(const CPlcObject* object);
    bool ProjectModified() const;
    std::tm Now() const;

    CPrjManager* m_manager;
    std::unique_ptr<CPlcModule> m_library;
    CPlcObjList m_objects{true, L""};
    std::shared_ptr<pugi::xml_document> m_folders;
    std::wstring m_libraryExt;
    int m_lastCount = 0;
    std::wstring m_lastLog;
};
