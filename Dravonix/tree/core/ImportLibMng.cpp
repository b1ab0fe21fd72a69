/*
 * Brings objects from a PLC library into the open project. LoadLibrary opens the library,
 * ImportObject queues its objects in m_objects, and ImportObjects passes the queue to ImportList,
 * which adds copies to the project. Where a name is taken, either the merge rules decide or the
 * ImportDialog hook is asked. A merge also writes a log with one line per queued object that is
 * not a variable group. Renames are repeated in m_folders, a copy of the library's folder document
 * that AfterImport receives. The queue points into m_library, so a library must be loaded first
 * and the queue emptied before the library goes.
 */
#include "Dravonix/tree/core/ImportLibMng.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>

#include <pugixml.hpp>

#include "Dravonix/tree/core/TreeResources.h"
#include "QeBase/EncDecode.h"
#include "QeBase/ProgramError.h"
#include "QeBase/ResourceString.h"
#include "QeBase/Utf8.h"
#include "QeProjectCore/manager/DataBlockAllocator.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/manager/PrjWindows.h"
#include "QeProjectCore/store/CustomOption.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeProjectCore/symbols/PrjSymbols.h"
#include "QeTranslator/IECTextVarManager.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"
#include "QeTranslator/graph/sfc/PlcSFCCode.h"

namespace {
constexpr const char* kSource = "ImportLibMng";

// Takes the library mark off an object and one level below it: a block's methods or a group's
// variables. Null is accepted, so callers may pass a fresh clone before they test it.
void ClearLibraryMarks(CPlcObject* object)
{
    if (!object)
        return;
    object->SetLibrary(false);
    if (auto* block = dynamic_cast<CPlcFunctionBlock*>(object))
        for (CPlcObject* method : block->GetMethods())
            method->SetLibrary(false);
    if (auto* group = dynamic_cast<CPlcVarGroup*>(object))
        for (CPlcObject* var : group->GetVarList())
            var->SetLibrary(false);
}

} // namespace

namespace libimport {
namespace {
const qe::ResourceStringEntry kStrings[] = {
    {str::kImportTitle, L"Import Objects"},
    {str::kCantLoad, L"Error: can't load file"},
    {str::kSaveFirst, L"This operation requires to save the project.\nContinue the operation ?"},
    {str::kPerformed, L"Import performed on %d objects. See %s for details."},
    {str::kObjectExists, L"PLC Object (%s) '%s' already exists.\n\nHow do you want to proceed?"},
    {str::kRenameGroup, L"Rename group as"},
    {str::kMergeGroup, L"Merge contents into the existing group"},
    {str::kSkipGroup, L"Do not import this group"},
    {str::kEmptyName, L"Empty object name"},
    {str::kNameExists, L"Object name already exist"},
    {str::kNameInGroup, L"Object name already exists in library"},
};
// The initializer registers the texts as a side effect; the value itself carries nothing. Text
// refers to the constant for the sake of that registration.
const bool kRegistered = [] {
    qe::RegisterResourceStrings(nullptr, kStrings, std::size(kStrings));
    return true;
}();

} // namespace

std::wstring Text(unsigned id)
{
    (void)kRegistered;
    return tree::TreeString(id);
}

// Replaces each %s or %d with the next argument, already text in both cases. With the arguments
// "3" and "a.log", kPerformed starts "Import performed on 3 objects. See a.log". A placeholder
// without an argument left disappears, and surplus arguments are ignored.
std::wstring Format(unsigned id, std::initializer_list<std::wstring> args)
{
    const std::wstring text = Text(id);
    std::wstring out;
    auto arg = args.begin();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'%' && i + 1 < text.size() && (text[i + 1] == L's' || text[i + 1] == L'd')) {
            if (arg != args.end())
                out += *arg++;
            // Skips the letter after the percent sign as well; otherwise the "s" or "d" would be
            // copied to the result.
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Returns 0 when the name can be used, otherwise the resource id of the text that says why not.
// The checks run from cheap to specific: the form of the name, the whole project, then, for two
// variables, the group that holds the project's variable.
unsigned CheckRename(CPrjManager& manager, CPlcObject* library, CPlcObject* project, const std::wstring& name)
{
    if (!CPlcObject::CheckName(name))
        return str::kEmptyName;
    if (manager.FindObj(name.c_str(), nullptr, nullptr, 0, false))
        return str::kNameExists;
    // The group check needs a global variable on both sides, since a variable with an owner has no
    // global group to search. Such a call is reported and the name refused.
    if (library && project && library->GetObjType() == PLCOBJ_VAR && project->GetObjType() == PLCOBJ_VAR) {
        if (library->GetOwner() || project->GetOwner()) {
            ProgramError("DlgObjBrowserImport.cpp", 113, L"a local variable in an import clash");
            return str::kNameExists;
        }
        const std::wstring& groupName = static_cast<CPlcVar*>(project)->GetGroupName();
        CPlcModule* main = manager.GetMainModule();
        CPlcVarGroup* group = main ? main->GetGlobalVars().GetGroup(groupName) : nullptr;
        if (!group) {
            ProgramError("DlgObjBrowserImport.cpp", 117, L"a project variable without a group");
            return str::kNameExists;
        }
        if (group->GetVarList().FindEl(name))
            return str::kNameInGroup;
    }
    return 0;
}

std::wstring ClashQuestion(CPlcObject* library)
{
    return library ? Format(str::kObjectExists, {library->TypeName(), library->GetName()}) : std::wstring();
}

// One cell of the merge log. Null gives the underscores that mark an empty cell; a variable also
// shows its location, the part an overlap may change.
std::wstring DescribeMergeObject(const CPlcObject* object)
{
    if (!object)
        return L"______";
    if (object->GetObjType() == PLCOBJ_VAR)
        return object->TypeName() + L" " + object->GetName() + L": " +
               static_cast<const CPlcVar*>(object)->GetLocation().ToString() + L"( desc: " +
               object->GetDescription() + L" )";
    return object->TypeName() + L" " + object->GetName() + L"( desc: " + object->GetDescription() + L" )";
}

std::wstring MergeLogName(const std::wstring& base, const std::tm& when)
{
    wchar_t stamp[64];
    // tm_mon counts from 0 and tm_year from 1900, so both are shifted: a tm_mon of 2 prints as 03.
    std::swprintf(stamp, std::size(stamp), L"_merge_%02d%02d%04d_%02d%02d%02d.log", when.tm_mday, when.tm_mon + 1,
                  when.tm_year + 1900, when.tm_hour, when.tm_min, when.tm_sec);
    return base + stamp;
}
} // namespace libimport

// ---- the merge log

CImportMergeLog::~CImportMergeLog()
{
    Close();
}

// Starts a new log and writes its head. A log still open is closed first, so the object can be
// reused. The name is stored before the file is opened and is therefore set even when false is
// returned.
bool CImportMergeLog::Open(const std::wstring& base, const CImportMergeRules& rules, const std::tm& when)
{
    Close();
    m_name = libimport::MergeLogName(base, when);
    // Binary mode puts the UTF-8 bytes on disk unchanged, and "w" empties a file that already has
    // this name.
    m_file = std::fopen(WideToUtf8String(m_name).c_str(), "wb");
    if (!m_file)
        return false;
    wchar_t head[128];
    std::swprintf(head, std::size(head), L"Executed merge on import (%02d-%02d-%04d %02d:%02d:%02d )\n", when.tm_mday,
                  when.tm_mon + 1, when.tm_year + 1900, when.tm_hour, when.tm_min, when.tm_sec);
    Write(head);
    Write(L"Actions:\n");
    Write(L"\tObjects with different types (same name): " + CImportMergeRules::ActionName(rules.diffTypeObjExists) +
          L"\n");
    Write(L"\tObject with same type (same name, not variables): " +
          CImportMergeRules::ActionName(rules.otherPlcObjExists) + L"\n");
    Write(L"\tVariables with the same name: " + CImportMergeRules::ActionName(rules.variableExists) + L"\n");
    Write(L"\tVariables overlapped: " + CImportMergeRules::ActionName(rules.variableOverlaps) + L"\n\n");
    // The column order must match the WriteCell calls in MergeObject: project and library at its
    // start, overlapped and imported in its finish step.
    Write(L"| Object in project | Object in library | Object overlapped | Object imported\n");
    return true;
}

// Does nothing without an open file, so the cell and line functions need no check of their own.
void CImportMergeLog::Write(const std::wstring& text)
{
    if (m_file) {
        const std::string bytes = WideToUtf8String(text);
        std::fwrite(bytes.data(), 1, bytes.size(), m_file);
    }
}

void CImportMergeLog::WriteCell(const CPlcObject* object)
{
    Write(L"|" + libimport::DescribeMergeObject(object));
}

void CImportMergeLog::EndLine()
{
    Write(L"|\n");
}

// May be called repeatedly: the pointer is cleared, so the second call in ImportObjects and the
// one in the destructor find nothing to close.
void CImportMergeLog::Close()
{
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
}

// ---- the import manager

CImportLibMng::CImportLibMng(CPrjManager* manager) : m_manager(manager) {}

CImportLibMng::~CImportLibMng()
{
    m_objects.RemoveAll();
}

// The Clock hook, when set, replaces the system time, which makes the log's name and head
// predictable. Otherwise it is local time, through the variant of localtime that fills the
// caller's buffer.
std::tm CImportLibMng::Now() const
{
    if (Clock)
        return Clock();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// Runs a complete import. With wholeLibrary everything is queued and imported here; otherwise the
// BrowseObjects hook gets this manager and picks the objects through it. What the hook achieves
// does not reach the result. After a failure the library and the queue stay until the next
// LoadLibrary or the destructor.
bool CImportLibMng::Import(const std::wstring& path, bool wholeLibrary)
{
    if (path.empty() || !m_manager)
        return false;
    if (LoadLibrary(path) != LoadOk)
        return false;
    if (wholeLibrary) {
        if (ImportWholeLibrary() != ImportDone)
            return false;
    } else if (BrowseObjects) {
        BrowseObjects(*this);
    }
    m_manager->GetWorkspace().RefreshWorkingDir();
    // The queue is emptied before the library is released, so that no pointer in it outlives the
    // module it points into. LoadLibrary keeps the same order.
    m_objects.RemoveAll();
    m_library.reset();
    return true;
}

// Queues every object of the loaded library and imports them in one go. ImportList works in queue
// order, so functions, programs and blocks come first, then the global groups, then type
// definitions, macros and interfaces.
int CImportLibMng::ImportWholeLibrary()
{
    if (!m_library)
        return ImportNoLibrary;
    CPlcModule& lib = *m_library;
    for (CPlcObjList* list : {&lib.GetFunctions(), &lib.GetPrograms(), &lib.GetFunctionBlocks()})
        for (CPlcObject* object : *list)
            ImportObject(object);
    // Groups are queued whole, not variable by variable, so they go through MergeVarGroup and not
    // through the merge rules.
    for (CPlcObject* group : lib.GetGlobalVars().GetVarGroups())
        ImportObject(group);
    for (CPlcObjList* list : {&lib.GetTypeDefs(), &lib.GetStructs(), &lib.GetEnums(), &lib.GetSubranges(),
                              &lib.GetMacros(), &lib.GetInterfaces()})
        for (CPlcObject* object : *list)
            ImportObject(object);
    if (m_objects.IsEmpty())
        return ImportEmptyList;
    CImportMergeRules rules;
    rules.Load();
    m_folders.reset();
    // Resetting from the library's tree makes a deep copy, so the names changed by
    // RenameInLibraryFolders never reach the library's own document. Without a tree m_folders
    // stays null and renames are not recorded.
    if (lib.HasFolderTree()) {
        m_folders = std::make_shared<pugi::xml_document>();
        m_folders->reset(lib.GetFolderTree());
    }
    // The flag has to be true here, because ImportObjects refuses rules without it. Disabled rules
    // are accepted and lead to the plain import with the dialog.
    return ImportObjects(&rules, true);
}

// Drops the previous library and its queue before looking at the new path, so after any failure no
// library is loaded.
int CImportLibMng::LoadLibrary(const std::wstring& path)
{
    if (path.empty())
        ProgramError(kSource, __LINE__, L"no library path");
    m_objects.RemoveAll();
    m_library.reset();
    std::error_code error;
    // The error_code overload does not throw; a path that cannot be examined counts as missing,
    // like a directory.
    if (path.empty() || !std::filesystem::is_regular_file(WideToUtf8String(path), error))
        return LoadMissing;
    CWorkspaceFileSystem& workspace = m_manager->GetWorkspace();
    const std::wstring ext = std::filesystem::path(path).extension().wstring();
    auto same = [](const std::wstring& a, const std::wstring& b) {
        // The sizes must be compared first: std::equal gets no end for the second string and would
        // read past a shorter one.
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
                   return std::towlower(x) == std::towlower(y);
               });
    };
    // The library extension is refused, whatever its case, unless IsPlcPrjFilePrj holds for the
    // workspace.
    if (!workspace.IsPlcPrjFilePrj() && same(ext, CCustomOption::GetPlcLibFileExt()))
        return LoadRefused;
    std::wstring text;
    m_library.reset(workspace.LoadLibraryObj(path, text, m_manager->GetErrorManager()));
    // Kept for ImportObject, which compares it with the workspace's extension to decide whether
    // graphic bodies need converting.
    m_libraryExt = ext;
    return m_library ? LoadOk : LoadFailed;
}

// Only queues the object; the project stays unchanged until ImportObjects runs. The object remains
// the library's, so the library must stay loaded until then.
int CImportLibMng::ImportObject(CPlcObject* object)
{
    if (!m_library)
        return ImportNoLibrary;
    if (!object)
        return ImportNoObject;
    // The conversion works on the library's object itself, before any copy is made, so every later
    // clone has the converted body. An object without a graphic body passes through unchanged and
    // is queued as well.
    if (CWorkspaceFileSystem::ChooseSwitchLibrary(m_manager->GetWorkspace().GetExt(), m_libraryExt, true) == 2)
        ConvertGraphicSource(object);
    m_objects.AddTail(object);
    return ImportDone;
}

bool CImportLibMng::ProjectModified() const
{
    return m_manager->IsModified() || m_manager->IsModifiedPrjOnly() || (AnyDocumentModified && AnyDocumentModified());
}

// Imports the queue. Enabled rules mean a merge: the log is opened, the project saved if modified
// and the windows closed before anything is changed. Otherwise clashes go to the dialog, or stop
// the import if interactive is false. An early return leaves the queue filled, so the caller can
// try again.
int CImportLibMng::ImportObjects(const CImportMergeRules* rules, bool interactive)
{
    m_lastCount = 0;
    m_lastLog.clear();
    if (m_objects.IsEmpty())
        return ImportEmptyList;
    if (rules && !interactive) {
        ProgramError(kSource, __LINE__, L"merge rules without the interactive flag");
        return ImportBadCall;
    }
    const bool merging = rules && rules->IsEnabled();
    CImportMergeLog log;
    if (merging) {
        // The log comes first so that a merge which cannot be recorded stops while the project is
        // still untouched.
        if (!log.Open(m_manager->GetWorkspace().GetBaseName(), *rules, Now()))
            return ImportNoLog;
        if (ProjectModified()) {
            // Without an Ask hook the answer counts as No, so a modified project is never merged
            // without consent.
            const int answer = Ask ? Ask(libimport::Text(libimport::str::kSaveFirst), prj::MB_YESNO | prj::MB_ICONQUESTION)
                                   : prj::IDNO;
            // A declined or failed save stops before anything changes (a failed save must not close the
            // editors and merge over unsaved work).
            if (answer != prj::IDYES || !SaveProject || !SaveProject()) {
                // The file must be closed before it is removed. It holds only the head at this
                // point, and a failed removal is ignored.
                log.Close();
                std::error_code error;
                std::filesystem::remove(WideToUtf8String(log.FileName()), error);
                return ImportNotSaved;
            }
        }
        // A merge can delete and replace project objects, so the windows are closed while those
        // objects still exist.
        if (CloseAllWindows)
            CloseAllWindows();
    }
    int imported = 0;
    bool stopped = false;
    // Null rules and a null log select the plain path in ImportList, also when rules were passed
    // but are disabled.
    const int added = ImportList(merging ? rules : nullptr, merging ? &log : nullptr, interactive, imported, stopped);
    m_lastCount = added;
    if (merging) {
        m_lastLog = log.FileName();
        // Complete on disk before the notice names it.
        log.Close();
        if (imported > 0 && Ask)
            Ask(libimport::Format(libimport::str::kPerformed, {std::to_wstring(imported), log.FileName()}),
                prj::MB_OK | prj::MB_ICONINFORMATION);
    }
    // The folder document is passed on only if the project uses user folders. It stays owned by
    // m_folders; the hook gets a plain pointer.
    if (added > 0 && AfterImport)
        AfterImport(UsesUserFolders && UsesUserFolders() ? m_folders.get() : nullptr);
    // Only the queue is emptied. The library stays loaded, so a further selection can be queued
    // and imported from it.
    m_objects.RemoveAll();
    log.Close();
    return stopped ? libimport::kStoppedAtClash : ImportDone;
}

// No type filter is set, so the object found may be of any type. Callers must check the type
// before they cast.
CPlcObject* CImportLibMng::FindInProject(const std::wstring& name) const
{
    CPrjSymbols symbols(m_manager);
    return symbols.Find(name);
}

// Finds the project group with the name stored in a variable, and creates it on request. Null for
// anything but a variable, without a main module, or when the group is absent and may not be
// created.
CPlcVarGroup* CImportLibMng::GroupFor(CPlcObject* object, bool create)
{
    if (!object || object->GetObjType() != PLCOBJ_VAR)
        return nullptr;
    const std::wstring& name = static_cast<CPlcVar*>(object)->GetGroupName();
    CPlcModule* main = m_manager->GetMainModule();
    if (!main)
        return nullptr;
    if (CPlcVarGroup* group = main->GetGlobalVars().GetGroup(name))
        return group;
    if (!create)
        return nullptr;
    CPlcVarGroup* created = nullptr;
    if (m_manager->NewVarGroup(name.c_str(), -2, &created, CPrjManager::ADDOBJ_SILENT) != CPrjManager::NEWOBJ_OK)
        return nullptr;
    // Creation can succeed without handing back the group; it is then looked up by name.
    return created ? created : main->GetGlobalVars().GetGroup(name);
}

// Adds a finished copy, for a variable together with its group. On false the caller still owns the
// copy and has to free it; on true the project has it.
bool CImportLibMng::AddToProject(CPlcObject* copy)
{
    CPlcVarGroup* group = nullptr;
    if (copy->GetObjType() == PLCOBJ_VAR) {
        group = GroupFor(copy, true);
        if (!group)
            return false;
    }
    return m_manager->AddObject(copy, group, CPrjManager::ADDOBJ_SILENT, -1);
}

// Imports the queue in order and returns how many objects were added. Variable groups go to
// MergeVarGroup, the others to MergeObject if there are rules, or else to the plain path with the
// dialog. A group counts by its variables: one accepted with 5 variables adds 5 to the total and
// nothing to imported, which only the rules path raises.
int CImportLibMng::ImportList(const CImportMergeRules* rules, CImportMergeLog* log, bool interactive, int& imported,
                              bool& stopped)
{
    CPlcModule* main = m_manager->GetMainModule();
    if (!main)
        return 0;
    // The groups of the variables first, so that every variable finds its group.
    for (CPlcObject* object : m_objects) {
        if (object->GetObjType() != PLCOBJ_VAR)
            continue;
        const std::wstring& name = static_cast<CPlcVar*>(object)->GetGroupName();
        CPlcObject* existing = FindInProject(name);
        // An object of another type with the group's name is not a group, so creation is still
        // tried in that case.
        if (!existing || existing->GetObjType() != PLCOBJ_VARGROUP)
            m_manager->NewVarGroup(name.c_str(), -2, nullptr, CPrjManager::ADDOBJ_SILENT);
    }
    int total = 0;
    for (CPlcObject* object : m_objects) {
        if (object->GetObjType() == PLCOBJ_VARGROUP) {
            // MergeVarGroup takes ownership of this copy whatever its result, so it must not be
            // deleted or used here afterwards.
            auto* copy = static_cast<CPlcVarGroup*>(object->CreateCopy());
            ClearLibraryMarks(copy);
            int count = 0;
            if (MergeVarGroup(copy, static_cast<CPlcVarGroup*>(object), interactive, count))
                total += count;
            continue;
        }
        if (rules) {
            // Taken beforehand because a rename in the dialog changes the library object itself,
            // while the folder document still lists it under the old name.
            const std::wstring before = object->GetName();
            CPlcObject* done = nullptr;
            if (MergeObject(object, *rules, *log, done)) {
                ++total;
                ++imported;
                // A null object means that the rules kept the project's own one, so there is no
                // new name for the folders.
                if (done)
                    RenameInLibraryFolders(before, done);
            }
            continue;
        }
        CPlcObject* project = FindInProject(object->GetName());
        // No creation is needed here, as the first loop has already dealt with the groups of all
        // queued variables.
        CPlcVarGroup* group = object->GetObjType() == PLCOBJ_VAR ? GroupFor(object, false) : nullptr;
        // A project group that merely shares the name does not count as a clash for an object that
        // is not a group.
        if (!project || project->GetObjType() == PLCOBJ_VARGROUP) {
            CPlcObject* copy = m_manager->CloneObject(object);
            ClearLibraryMarks(copy);
            if (copy && m_manager->AddObject(copy, group, CPrjManager::ADDOBJ_SILENT, -1))
                ++total;
            else
                delete copy;
            continue;
        }
        if (!interactive) {
            // A clash without the dialog stops the import; what was added stays and is reported.
            stopped = true;
            return total;
        }
        CPlcObject* result = nullptr;
        // False means cancelled or failed. This object is left out and the import goes on with the
        // next one.
        if (!CheckNameAndImport(project, object, group, result))
            continue;
        if (!result)
            continue;
        ++total;
        if (!CPlcObject::CompareStrings(result->GetName(), project->GetName())) {
            const std::wstring oldName = project->GetName();
            CPlcObject* copy = m_manager->CloneObject(result);
            ClearLibraryMarks(copy);
            if (!copy || !m_manager->AddObject(copy, group, CPrjManager::ADDOBJ_SILENT, -1)) {
                delete copy;
                ProgramError(kSource, __LINE__, L"a renamed object could not be added");
                stopped = true;
                // Takes back the count made before the copy was tried, so the total holds only
                // what really entered the project.
                return total - 1;
            }
            RenameInLibraryFolders(oldName, result);
        }
    }
    return total;
}

// Turns the dialog's answer into 0 for cancel or no dialog, 1 for overwrite and 2 for rename. The
// name alone separates the last two: for a project object "Pump", the answer "Pump" gives 1 and
// "Pump_2" gives 2. The project object must not be null. Nothing is changed here; name starts as
// the library's name and returns the user's.
int CImportLibMng::AskImportAction(CPlcObject* project, CPlcObject* library, bool overwriteAllowed, std::wstring& name)
{
    if (!ImportDialog)
        return 0;
    name = library ? library->GetName() : project->GetName();
    const int answer = ImportDialog(project, library, overwriteAllowed, name);
    if (answer != libimport::kDlgOk)
        return 0;
    return CPlcObject::CompareStrings(name, project->GetName()) ? 1 : 2;
}

// Carries out the dialog's answer, but in two different ways. An overwrite is finished here, and
// result is the copy now in the project. A rename only changes the library object, and result is
// that object; the caller still has to add it. Callers tell the cases apart by comparing result.
bool CImportLibMng::CheckNameAndImport(CPlcObject* project, CPlcObject* library, CPlcVarGroup* group,
                                       CPlcObject*& result)
{
    result = nullptr;
    if (!project || !library)
        return false;
    CPrjSymbols symbols(m_manager);
    symbols.SetFiltObjType(project->GetObjType());
    symbols.SetFiltSymLoc(1);
    std::unique_ptr<CPlcObjList> found(symbols.Query(L"", L"CheckNameAndImport"));
    // Overwriting is offered only when the query, filtered by the project object's type, finds
    // something.
    const bool overwriteAllowed = found && !found->IsEmpty();
    std::wstring name;
    switch (AskImportAction(project, library, overwriteAllowed, name)) {
    case 1: {
        // Cloned before the deletion, so that a failed clone leaves the project object in place.
        CPlcObject* copy = m_manager->CloneObject(library);
        ClearLibraryMarks(copy);
        if (!copy)
            return false;
        if (!m_manager->DelObject(project, true, false)) {
            delete copy;
            ProgramError(kSource, __LINE__, L"the project object could not be deleted");
            return false;
        }
        if (!m_manager->AddObject(copy, group, CPrjManager::ADDOBJ_SILENT, -1)) {
            delete copy;
            ProgramError(kSource, __LINE__, L"the library object could not be added");
            return false;
        }
        result = copy;
        return true;
    }
    case 2:
        library->SetName(name);
        result = library;
        return true;
    default:
        return false;
    }
}

// Appends the first free number, starting at 0: for "Pump" with "Pump_0" taken the result is
// "Pump_1". After 100000 taken names the result is empty, which the rename step in MergeObject
// treats as a failure.
std::wstring CImportLibMng::MakeUniqueName(const std::wstring& name) const
{
    if (!m_manager)
        return {};
    for (int n = 0; n < 100000; ++n) {
        std::wstring candidate = name + L"_" + std::to_wstring(n);
        if (!FindInProject(candidate))
            return candidate;
    }
    return {};
}

bool CImportLibMng::IsMappedVariable(const CPlcObject* object)
{
    return object && object->GetObjType() == PLCOBJ_VAR && static_cast<const CPlcVar*>(object)->LaysOnDataBlock();
}

// Decides whether a variable clash needs any action. The name is not compared, as the caller has
// found the pair by it, and neither is the group. A null on either side means different.
bool CImportLibMng::IsSameVariable(const CPlcVar* a, const CPlcVar* b)
{
    return a && b && a->GetType() == b->GetType() && a->GetDims() == b->GetDims() &&
           a->GetAttribute() == b->GetAttribute() && a->GetLocation() == b->GetLocation() &&
           a->GetDescription() == b->GetDescription();
}

// Finds an address for a library variable that overlaps a project variable. True means that
// address may be used; false means the variable cannot be imported. Both must lie on data blocks.
// GetExternal keeps the library's address and accepts the overlap; AutoRealloc and Ask look for
// free space in the same block.
bool CImportLibMng::ResolveAddressOverlap(CPlcVar* project, CPlcVar* library, const CImportMergeRules& rules,
                                          CLocVar& address)
{
    if (!project || !library || !project->GetLocation().IsDataBlock() || !library->GetLocation().IsDataBlock())
        return false;
    if (rules.variableOverlaps == CImportMergeRules::GetExternal) {
        address = library->GetLocation();
        return true;
    }
    if (rules.variableOverlaps != CImportMergeRules::AutoRealloc && rules.variableOverlaps != CImportMergeRules::Ask)
        return false;
    CDataBlockAllocator allocator;
    if (!allocator.Init(m_manager))
        return false;
    const CLocVar& location = library->GetLocation();
    CPlcVar* block = allocator.GetIOTargetVar(location.GetKind(), location.GetDataBlock());
    // The steps depend on each other: the block must be selected before its holes are calculated,
    // and the holes must be known before free space is searched.
    if (!block || !allocator.SetDataBlock(block) || !allocator.RecalcHoles())
        return false;
    const int offset = allocator.FindFreeSpace(library);
    if (offset < 0)
        return false;
    address = location;
    // Only the index changes; kind and data block stay. A variable at index 10 of block 3, with
    // free space found at 24, moves to index 24 of block 3.
    address.SetIndex(offset);
    if (rules.variableOverlaps == CImportMergeRules::AutoRealloc)
        return true;
    // The hook starts from the free address just found and may change it. Without a hook the
    // overlap remains unresolved.
    return AskAddress && AskAddress(project, library, address, allocator);
}

// Returns true when the object may enter the project. It may move the object to a new address, so
// it is given the copy and not the library's object. The overlapped variable is reported only when
// the overlap was resolved, for the log's third cell.
bool CImportLibMng::CheckOverlap(CPlcObject* object, const CImportMergeRules& rules, CPlcObject*& overlapped)
{
    overlapped = nullptr;
    if (!IsMappedVariable(object))
        return true;
    auto* var = static_cast<CPlcVar*>(object);
    CPlcVar* other = m_manager->VarIsOverlapped(var);
    if (!other)
        return true;
    CLocVar address;
    if (!ResolveAddressOverlap(other, var, rules, address))
        return false;
    var->SetLocation(address);
    overlapped = other;
    return true;
}

// Imports one object by the rules and writes its log line. False means cancelled or failed. True
// with a null imported means that the project's object was kept. Each path ends the line exactly
// once: finish after four cells, fail and the kept cases after the first two.
bool CImportLibMng::MergeObject(CPlcObject* library, const CImportMergeRules& rules, CImportMergeLog& log,
                                CPlcObject*& imported)
{
    imported = nullptr;
    CPlcObject* project = FindInProject(library->GetName());
    log.WriteCell(project);
    log.WriteCell(library);
    auto finish = [&](CPlcObject* overlapped, CPlcObject* done) {
        log.WriteCell(overlapped);
        log.WriteCell(done);
        log.EndLine();
        imported = done;
        return true;
    };
    auto fail = [&] {
        log.EndLine();
        return false;
    };
    // A copy checked for overlaps before it enters the project; replaced: the project object it replaces,
    // deleted only once the copy is known to fit.
    auto addCopy = [&](const std::wstring& name, CPlcObject* replaced) {
        // The pointer owns the copy until the project has taken it, so every failure on the way
        // frees it.
        std::unique_ptr<CPlcObject> copy(m_manager->CloneObject(library));
        if (!copy)
            return fail();
        ClearLibraryMarks(copy.get());
        if (!name.empty())
            copy->SetName(name);
        CPlcObject* overlapped = nullptr;
        if (!CheckOverlap(copy.get(), rules, overlapped))
            return fail();
        if (replaced && !m_manager->DelObject(replaced, true, true)) {
            ProgramError(kSource, __LINE__, L"the project object could not be deleted");
            return fail();
        }
        if (!AddToProject(copy.get())) {
            ProgramError(kSource, __LINE__, L"the library object could not be added");
            return fail();
        }
        // AddToProject has already handed the copy to the project; release only prevents a second
        // owner from deleting it.
        return finish(overlapped, copy.release());
    };
    auto ask = [&]() {
        // The dialog's answer: an overwrite has replaced the project object already; a rename renamed the
        // library object, whose copy is added here once its address is known to fit.
        std::wstring name;
        CPrjSymbols symbols(m_manager);
        symbols.SetFiltObjType(project->GetObjType());
        symbols.SetFiltSymLoc(1);
        std::unique_ptr<CPlcObjList> found(symbols.Query(L"", L"CheckNameAndImport"));
        const int action = AskImportAction(project, library, found && !found->IsEmpty(), name);
        if (action == 0)
            return fail();
        // AskImportAction has only reported the choice. The replacement happens in addCopy, which
        // deletes the project object after the overlap check.
        if (action == 1)
            return addCopy(L"", project);
        library->SetName(name);
        return addCopy(L"", nullptr);
    };
    auto rename = [&]() {
        const std::wstring unique = MakeUniqueName(library->GetName());
        if (unique.empty())
            return fail();
        // The new name goes to the copy alone, so the library object keeps its own, unlike after a
        // rename in the dialog.
        return addCopy(unique, nullptr);
    };

    if (!project)
        return addCopy(L"", nullptr);
    // Different types are handled first, because the variable comparison below casts both objects
    // on the strength of one type check. An action other than AutoRename or Ask keeps the
    // project's object.
    if (project->GetObjType() != library->GetObjType()) {
        switch (rules.diffTypeObjExists) {
        case CImportMergeRules::AutoRename:
            return rename();
        case CImportMergeRules::Ask:
            return ask();
        default:
            log.EndLine();
            return true;
        }
    }
    if (project->GetObjType() == PLCOBJ_VAR) {
        // An equal variable is already there, so no rule is applied and no copy made.
        if (IsSameVariable(static_cast<CPlcVar*>(project), static_cast<CPlcVar*>(library))) {
            log.EndLine();
            return true;
        }
        switch (rules.variableExists) {
        case CImportMergeRules::GetExternal:
            return addCopy(L"", project);
        case CImportMergeRules::AutoRename:
            return rename();
        case CImportMergeRules::Ask:
            return ask();
        default:
            log.EndLine();
            return true;
        }
    }
    switch (rules.otherPlcObjExists) {
    case CImportMergeRules::GetExternal:
        return addCopy(L"", project);
    case CImportMergeRules::AutoRename:
        return rename();
    case CImportMergeRules::Ask:
        return ask();
    default:
        log.EndLine();
        return true;
    }
}

// Adds a group to the project, asking about clashes until AddGroup accepts it. Takes ownership of
// first. Example: of 5 variables 2 clash; one is overwritten, which makes count 1, and one is
// cancelled. The next pass finds 3 left, they are accepted, and count ends at 4.
bool CImportLibMng::MergeVarGroup(CPlcVarGroup* first, CPlcVarGroup* library, bool interactive, int& count)
{
    count = 0;
    std::unique_ptr<CPlcVarGroup> copy(first);
    if (!copy) {
        ProgramError(kSource, __LINE__, L"no group copy");
        return false;
    }
    CPlcModule* main = m_manager->GetMainModule();
    if (!main)
        return false;
    CPlcGlobalVars& globals = main->GetGlobalVars();
    // Every pass either ends or takes at least one variable out of the copy or renames the group, so the
    // bound only guards against a model that keeps refusing.
    for (std::size_t pass = 0; pass < 10000; ++pass) {
        // Read before AddGroup, because an accepted group belongs to the project and must be
        // released here, not freed.
        const std::size_t size = copy->GetCount();
        const int result = globals.AddGroup(copy.get());
        if (result == CPlcGlobalVars::GroupAccepted) {
            copy.release();
            count += int(size);
            return true;
        }
        // Without the dialog any refusal ends the import of this group.
        if (!interactive)
            return false;
        if (result == CPlcGlobalVars::GroupNameExists) {
            CPlcVarGroup* existing = globals.GetGroup(copy->GetName());
            std::wstring name;
            switch (AskImportAction(existing ? static_cast<CPlcObject*>(existing) : copy.get(), copy.get(), true,
                                    name)) {
            case 0:
                return false;
            case 2: {
                const std::wstring old = library ? library->GetName() : copy->GetName();
                copy->SetName(name);
                RenameInLibraryFolders(old, copy.get());
                // Renamed, so the next pass offers the group again under its new name; its
                // variables may still clash then.
                continue;
            }
            default:
                break;
            }
            if (!existing) {
                ProgramError(kSource, __LINE__, L"the project group is missing");
                return false;
            }
            CPlcVarIECDeclaration& declaration = existing->GetIECDeclaration();
            try {
                for (CPlcObject* object : copy->GetVarList()) {
                    // For a group the overwrite answer means merging: variables the project group
                    // already has stay as they are. With A and B in the project and B and C in the
                    // library, only C is added and count becomes 1.
                    if (existing->GetVarList().FindEl(object->GetName()))
                        continue;
                    // The existing group needs a variable of its own, since the group copy keeps
                    // its variables and goes away on return.
                    auto* var = static_cast<CPlcVar*>(object->CreateCopy());
                    var->SetLibrary(false);
                    var->SetGroupName(existing->GetName());
                    if (!existing->AddVar(var)) {
                        delete var;
                        ProgramError(kSource, __LINE__, L"a variable could not be added to the group");
                        return false;
                    }
                    ++count;
                    // A group with an active declaration text keeps its variables there too, so
                    // the text must gain each one added.
                    if (declaration.GetIECDeclarationActive())
                        declaration.SetIECDeclarationString(
                            plc::CIECTextVarManager::AddVar(declaration.GetIECDeclarationString(), *var));
                }
            } catch (const std::exception&) {
                ProgramError(kSource, __LINE__, L"the group's declaration text could not be updated");
                return false;
            }
            return true;
        }
        if (result != CPlcGlobalVars::GroupVarsClash)
            return false;
        // A separate list, because RemoveVar changes the group while the loop is running.
        std::vector<CPlcObject*> clashing(copy->GetClashingVars().begin(), copy->GetClashingVars().end());
        // A clash without named variables could not be resolved and would only repeat the same
        // pass.
        if (clashing.empty())
            return false;
        for (CPlcObject* object : clashing) {
            auto* v = static_cast<CPlcVar*>(object);
            CPlcObject* existing = m_manager->FindObj(v->GetName().c_str(), nullptr, nullptr, PLCOBJ_VAR, false);
            CPlcVarGroup* group =
                existing ? globals.GetGroup(static_cast<CPlcVar*>(existing)->GetGroupName()) : nullptr;
            if (!existing || !group) {
                ProgramError(kSource, __LINE__, L"the clashing project variable or its group is missing");
                return false;
            }
            CPlcObject* answer = nullptr;
            // Kept as a copy because the declaration text is updated after the variable has left
            // the group.
            const std::wstring name = v->GetName();
            if (!CheckNameAndImport(existing, v, group, answer)) {
                // Cancelled: only this variable is dropped, and the rest of the group can still be
                // imported.
                copy->RemoveVar(v, true);
                continue;
            }
            if (answer == v)
                continue; // renamed: it goes on under its new name
            // Overwritten: the project holds a copy of it now, so it leaves the group copy (counted).
            ++count;
            CPlcVarIECDeclaration& declaration = copy->GetIECDeclaration();
            copy->RemoveVar(v, true);
            if (declaration.GetIECDeclarationActive()) {
                try {
                    declaration.SetIECDeclarationString(
                        plc::CIECTextVarManager::DeleteVar(declaration.GetIECDeclarationString(), name));
                } catch (const std::exception&) {
                    ProgramError(kSource, __LINE__, L"the group's declaration text could not be updated");
                    return false;
                }
            }
        }
        // Every variable was overwritten or dropped, so there is no group left to add. This still
        // counts as success.
        if (copy->GetCount() == 0)
            return true;
    }
    return false;
}

// Gives an object's entry in the folder document its new name, so that the folders still find it
// after the import. If there is no entry under the old name, one is added to the first folder.
// False when no folders are in use or the object's kind has no element.
bool CImportLibMng::RenameInLibraryFolders(const std::wstring& oldName, CPlcObject* object)
{
    if (!m_folders || !object || !(UsesUserFolders && UsesUserFolders()))
        return false;
    pugi::xml_node folder = m_folders->document_element().child("folder");
    if (!folder) {
        ProgramError(kSource, __LINE__, L"the library's folder document has no folder");
        return false;
    }
    const char* element = object->IsPOU() ? "Pou"
                          : object->IsDefinition() ? "Definition"
                          : object->GetObjType() == PLCOBJ_VARGROUP ? "GlobalVars"
                                                                    : nullptr;
    if (!element) {
        ProgramError(kSource, __LINE__, L"an object the folders cannot name");
        return false;
    }
    // The name is passed as an XPath variable and not put into the expression, so quotes in it
    // cannot break the query.
    pugi::xpath_variable_set vars;
    vars.add("name", pugi::xpath_type_string);
    vars.set("name", WideToUtf8String(oldName).c_str());
    pugi::xml_node node = m_folders->select_node((std::string("//") + element + "[@name=$name]").c_str(), &vars).node();
    if (!node)
        node = folder.append_child(element);
    const std::string name = WideToUtf8String(object->GetName());
    // An entry that was found has the attribute, as the query matched on it; one just appended
    // does not.
    if (pugi::xml_attribute attribute = node.attribute("name"))
        attribute.set_value(name.c_str());
    else
        node.append_attribute("name").set_value(name.c_str());
    return true;
}

// Rewrites an FBD, LD or SFC body as XML, in the object itself. True only when the body was
// replaced. The new text is stored at the very end, so every failure before that leaves the old
// body intact.
bool CImportLibMng::ConvertGraphicSource(CPlcObject* object)
{
    if (!object || !object->IsKindOf(PLCOBJ_PROGRAM | PLCOBJ_FUNCTIONBLOCK | PLCOBJ_FUNCTION))
        return false;
    auto* pou = dynamic_cast<CPlcProgram*>(object);
    if (!pou)
        return false;
    const int language = pou->GetLanguage();
    if (language != TYSRC_FBD && language != TYSRC_LD && language != TYSRC_SFC)
        return false;
    const bool encoded = pou->isEncoded();
    std::wstring text = encoded ? pou->GetEncodedText() : pou->GetSourceText();
    std::wstring password;
    CEncDecode coder;
    if (encoded) {
        const std::wstring key = CCustomOption::GetLibPrivateKey();
        if (!key.empty())
            coder.SetPrivateKey(key);
        std::wstring plain;
        // Decoding also yields the password, which is needed below to protect the converted body
        // in the same way. The same coder is used for both directions, so a key set here applies
        // to both.
        if (coder.DecodeStringAndPassword(text, plain, password) != encdecOk) {
            ProgramError(kSource, __LINE__, L"a protected body could not be decoded");
            return false;
        }
        text = plain;
    }
    std::wstring xml, error;
    if (language == TYSRC_SFC) {
        int position = 0;
        std::unique_ptr<CPlcSFCParsingResult> parsed(CPlcSFCCode::Deserialize(text, pou, nullptr, &position, &error));
        if (!parsed) {
            ProgramError(kSource, __LINE__, L"an SFC body could not be read: " + error);
            return false;
        }
        xml = CPlcSFCCode::SerializeSFC(*parsed, true);
    } else {
        std::unique_ptr<CPlcFBDCode> code(language == TYSRC_FBD ? CPlcFBDCode::DeserializeFBD(text, &error)
                                                                : CPlcFBDCode::DeserializeLD(text, &error));
        if (!code) {
            ProgramError(kSource, __LINE__, L"a graphic body could not be read: " + error);
            return false;
        }
        xml = code->Serialize(true, language == TYSRC_LD);
    }
    // The body keeps the document element's XML (no declaration).
    pugi::xml_document document;
    const std::string bytes = WideToUtf8String(xml);
    if (!document.load_buffer(bytes.data(), bytes.size()))
        ProgramError(kSource, __LINE__, L"the converted body is not well-formed XML");
    if (xml.compare(0, 5, L"<?xml") == 0) {
        const std::size_t end = xml.find(L"?>");
        if (end != std::wstring::npos) {
            xml.erase(0, end + 2);
            // Removes the line breaks after the declaration too. If nothing else follows, the
            // search finds no position and the text becomes empty.
            xml.erase(0, xml.find_first_not_of(L"\r\n"));
        }
    }
    // A protected body must go back protected; storing it as source text would expose what the
    // password covers.
    if (encoded) {
        std::wstring sealed;
        if (coder.EncodeString(xml, password, sealed) != encdecOk) {
            ProgramError(kSource, __LINE__, L"a converted body could not be encoded");
            return false;
        }
        pou->SetEncodedText(sealed);
    } else {
        pou->SetSourceText(xml);
    }
    return true;
}
