/*
 * Copies chosen project objects into a PLC library file, existing or new, and supplies the version
 * checks and message texts this needs. Objects are first collected with AddObject. Export then
 * checks the format, loads or creates a library module in memory, puts a copy of each object into
 * it, encodes and hides copies where asked, and saves at the end. The save is the last step, so a
 * refusal, a failed copy or a cancelled question returns before the library file is written.
 * Questions and results go through Show, which supplies the answers itself in silent mode.
 */
#include "Dravonix/tree/core/ExportLib.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <iterator>

#include <pugixml.hpp>

#include "Dravonix/tree/core/TreeResources.h"
#include "QeBase/NumericVersion.h"
#include "QeBase/ResourceString.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/manager/PrjWindows.h"
#include "QeProjectCore/store/CustomOption.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeProjectCore/symbols/PrjSymbols.h"
#include "QeSyntax/Parser.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcEnum.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcInterface.h"
#include "QeTranslator/PlcMacro.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcSubrange.h"
#include "QeTranslator/PlcTypeDef.h"
#include "QeTranslator/graph/PlcUtils.h"

namespace libexport {
namespace {
// Texts with %s must be fetched through Format with one argument per placeholder. Those fetched
// through Text, such as kReplaceQuestion and kSuccess, are shown as they stand and must hold no
// placeholder.
const qe::ResourceStringEntry kStrings[] = {
    {str::kNeedXmlForLD2, L"The XML library format (%s) is required to export LD schemes"},
    {str::kNeedXmlForExpressions,
     L"The XML library format (%s) is required to export SFC or FBD diagrams containing expressions"},
    {str::kNeedXmlForLineComments,
     L"The XML library format (%s) is required to export ST code with single line comments (//)"},
    {str::kCorrupted, L"File '%s'\nis corrupted or not valid."},
    {str::kReplaceQuestion, L"Existing library will be lost, replaced with the new one.\nContinue?"},
    {str::kOverwrite, L"PLC Object '%s' already exists.\nOverwrite ?"},
    {str::kCannotExport, L"Unable to export PLC object"},
    {str::kSuccess, L"Operation terminated with success"},
    {str::kSaveFailed, L"Operation failed: can't save library in %s format\n"},
    {str::kWrongVersion, L"Wrong version string, please insert it in the format 'x.y.z'."},
    {str::kMinorVersion, L"The specified version is minor than current one.\nAre you sure?"},
    {str::kExportTitle, L"Export PLC objects to library..."},
};
// The lambda runs once, while the statics of this translation unit are initialised. kStrings is
// defined above it, so the table is ready by then.
const bool kRegistered = [] {
    qe::RegisterResourceStrings(nullptr, kStrings, std::size(kStrings));
    return true;
}();

std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = wchar_t(std::towlower(c));
    return text;
}
} // namespace

std::wstring Text(unsigned id)
{
    (void)kRegistered;
    return tree::TreeString(id);
}

// Replaces each %s with the next argument in order. A placeholder without an argument left becomes
// nothing, and surplus arguments are ignored. Inserted text is not scanned again, so a path that
// itself contains %s comes out unchanged.
std::wstring Format(unsigned id, std::initializer_list<std::wstring> args)
{
    std::wstring text = Text(id), out;
    auto arg = args.begin();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'%' && i + 1 < text.size() && text[i + 1] == L's') {
            if (arg != args.end())
                out += *arg++;
            // Skips the 's'; the loop's own increment has accounted for the '%' only.
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool ValidVersion(const std::wstring& text)
{
    CNumericVersion version(3);
    return version.SetVersion(text) == 3;
}

// Returns -1, 0 or 1 by comparing parsed versions, not strings, so 1.10.0 ranks above 1.9.0. The
// results of SetVersion are ignored here, so callers that take typed input check it with
// ValidVersion first, as CheckNewVersion does.
int CompareVersions(const std::wstring& a, const std::wstring& b)
{
    CNumericVersion va(3), vb(3);
    va.SetVersion(a);
    vb.SetVersion(b);
    const auto order = va <=> vb;
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// Raises the third component (index 2) by one and leaves the others: 1.4.9 becomes 1.4.10. An
// empty current version counts as 1.0.0, so the proposal is then 1.0.1.
std::wstring ProposedVersion(const std::wstring& current)
{
    CNumericVersion version(3);
    version.SetVersion(current.empty() ? L"1.0.0" : current);
    version.SetComponent(2, version.GetComponent(2) + 1);
    return version.ToString();
}

// Returns 0 for an acceptable version, otherwise the id of the message to show. An equal version
// also gives kMinorVersion: with an empty current version, 1.0.0 is reported and 1.0.1 passes.
unsigned CheckNewVersion(const std::wstring& current, const std::wstring& next)
{
    if (!ValidVersion(next))
        return str::kWrongVersion;
    if (CompareVersions(next, current.empty() ? L"1.0.0" : current) <= 0)
        return str::kMinorVersion;
    return 0;
}

// The result includes the leading dot and covers the last extension only: lib.old.xml gives .xml.
// A name without an extension gives an empty string.
std::wstring ExtensionOf(const std::wstring& path)
{
    return std::filesystem::path(path).extension().wstring();
}

// Ignores case. Since ExtensionOf keeps the dot, the configured extension has to include it too in
// order to match.
bool IsXmlLibraryPath(const std::wstring& path)
{
    return Lower(ExtensionOf(path)) == Lower(CCustomOption::GetPlcLibFileExt());
}

// Returns 0 when the request is acceptable. The extension is checked first and only for custom
// projects, so a request wrong in both respects reports kBadExtension.
unsigned CheckExportRequest(const std::wstring& path, const std::wstring& version, bool customProject)
{
    if (customProject && Lower(ExtensionOf(path)) != Lower(CCustomOption::GetCustomLibExt()))
        return kBadExtension;
    if (!ValidVersion(version))
        return str::kWrongVersion;
    return 0;
}
} // namespace libexport

using namespace libexport;

CExportLibMng::CExportLibMng() = default;
CExportLibMng::~CExportLibMng() = default;

// Passwords and hidden flags are keyed by object name, and Export looks them up by the name the
// object has then, so a rename in between loses them. An empty password stores nothing, which lets
// Export fall back to the record's common password. The object is held by pointer and must live
// until the export ends.
void CExportLibMng::AddObject(CPlcObject* object, const std::wstring& password, bool hidden)
{
    if (!object)
        return;
    m_objects.AddTail(object);
    if (!password.empty())
        m_passwords[object->GetName()] = password;
    if (hidden)
        m_hidden[object->GetName()] = true;
}

// Records the message id even when nothing is displayed, so a silent caller can still learn the
// outcome. Silent mode takes precedence over the Ask callback, and both silent mode and a missing
// callback give the affirmative answer. The overwrite question is therefore answered with Yes and
// the replace question with OK.
int CExportLibMng::Show(unsigned id, const std::wstring& text, unsigned type)
{
    m_lastMessage = id;
    if (m_silent)
        return (type & prj::MB_TYPEMASK) == prj::MB_OKCANCEL ? prj::IDOK : prj::IDYES;
    if (Ask)
        return Ask(text, type);
    switch (type & prj::MB_TYPEMASK) {
    case prj::MB_YESNO:
    case prj::MB_YESNOCANCEL: return prj::IDYES;
    default: return prj::IDOK;
    }
}

bool CExportLibMng::ContainsLineComments(const CPlcObject* object)
{
    if (!object || !object->IsKindOf(PLCOBJ_PROGRAM | PLCOBJ_FUNCTIONBLOCK | PLCOBJ_FUNCTION))
        return false;
    const auto* pou = static_cast<const CPlcProgram*>(object);
    if (pou->GetLanguage() != TYSRC_ST)
        return false;
    // Only the two block comment forms are registered as comments, so a // inside a block comment
    // is not taken for a line comment, while one outside remains visible as a token.
    CParser parser;
    parser.SetCharSettings(L'\'', L'\\', L'"');
    parser.ClearComments();
    parser.AddComm(L"(*", L"*)");
    parser.AddComm(L"/*", L"*/");
    parser.SetSeps(L"\n\r \t");
    parser.ClearTokSeps();
    for (const wchar_t* sep : {L"\n", L",", L";", L":", L":=", L"[", L"]", L"{", L"}", L".."})
        parser.AddTokSep(sep);
    // Source that cannot be parsed counts as containing line comments, so CheckFormat refuses the
    // non-XML format for it.
    if (!parser.Parse(pou->GetSourceText()))
        return true;
    for (const CParserToken& token : parser.GetTokens())
        if (token.text.starts_with(L"//"))
            return true;
    return false;
}

// Applies only when the workspace answers IsPlcPrjFilePrj and the target is not an XML library. It
// stops at the first object that needs XML, so the user sees one message even if several objects
// would be refused. It uses m_manager unchecked; Export tests the pointer before calling.
bool CExportLibMng::CheckFormat(const std::wstring& path)
{
    if (!m_manager->GetWorkspace().IsPlcPrjFilePrj() || IsXmlLibraryPath(path))
        return true;
    const std::wstring xmlExt = CCustomOption::GetPlcLibFileExt();
    for (CPlcObject* object : m_objects) {
        if (!object->IsKindOf(PLCOBJ_PROGRAM | PLCOBJ_FUNCTIONBLOCK | PLCOBJ_FUNCTION))
            continue;
        const auto* pou = static_cast<const CPlcProgram*>(object);
        unsigned refusal = 0;
        if (pou->GetLanguage() == TYSRC_LD2)
            refusal = str::kNeedXmlForLD2;
        else if ((pou->GetLanguage() == TYSRC_FBD && utils::CPlcUtils::ContainsExpressions(pou, 1)) ||
                 (pou->GetLanguage() == TYSRC_SFC && utils::CPlcUtils::ContainsExpressions(pou, 0)))
            refusal = str::kNeedXmlForExpressions;
        else if (ContainsLineComments(pou))
            refusal = str::kNeedXmlForLineComments;
        if (refusal) {
            Show(refusal, Format(refusal, {xmlExt}), prj::MB_OK | prj::MB_ICONERROR);
            return false;
        }
    }
    return true;
}

// True means the module has taken over the copy. On false the caller still owns it and must delete
// it.
bool CExportLibMng::AddToLibraryModule(CPlcObject* copy, CPlcModule& module)
{
    if (!copy)
        return false;
    switch (copy->GetObjType()) {
    case PLCOBJ_VAR: {
        // A variable that belongs to a POU is refused; only global variables can enter the library
        // on their own.
        if (copy->GetOwner() && copy->GetOwner()->IsPOU())
            return false;
        auto* var = static_cast<CPlcVar*>(copy);
        var->SetOwner(nullptr);
        CPlcGlobalVars& globals = module.GetGlobalVars();
        // A variable without group name goes to the default group (CPlcGlobalVars::AddVar), never to a group
        // named "".
        if (var->GetGroupName().empty())
            return globals.AddVar(var);
        CPlcVarGroup* group = globals.GetGroup(var->GetGroupName());
        if (!group) {
            group = new CPlcVarGroup(var->GetGroupName());
            // A group the module does not accept still belongs to this function, hence the delete
            // before returning.
            if (globals.AddGroup(group) != CPlcGlobalVars::GroupAccepted) {
                delete group;
                return false;
            }
        }
        return group->AddVar(var);
    }
    case PLCOBJ_PROGRAM:
    case PLCOBJ_FUNCTIONBLOCK:
    case PLCOBJ_FUNCTION:
    case PLCOBJ_MACRO:
    case PLCOBJ_ENUM:
    case PLCOBJ_STRUCT:
    case PLCOBJ_SUBRANGE:
    case PLCOBJ_TYPEDEF:
    case PLCOBJ_INTERFACE: {
        CPlcObjList* list = module.GetList(copy->GetObjType());
        // Names must be unique within the list of their type. When the library is new or replaced,
        // Export does no lookup of its own, so a second function of the same name in the export
        // list is refused here and ends the export.
        if (!list || list->FindEl(copy->GetName()))
            return false;
        list->AddTail(copy);
        return true;
    }
    case PLCOBJ_VARGROUP: return module.GetGlobalVars().AddGroup(static_cast<CPlcVarGroup*>(copy)) == 0;
    default: return false;
    }
}

namespace {
// Assigns through the concrete class so that the members of the derived type are copied as well.
// The casts are valid only because the caller has compared the object types beforehand.
template <class T> bool AssignAs(CPlcObject* to, const CPlcObject* from)
{
    *static_cast<T*>(to) = *static_cast<const T*>(from);
    return true;
}
} // namespace

bool CExportLibMng::CopyIntoLibraryObject(CPlcObject* libraryObject, const CPlcObject* projectObject)
{
    if (!libraryObject || !projectObject || libraryObject->GetObjType() != projectObject->GetObjType())
        return false;
    // The library object stays where it is in the library: its owner and, for a variable, its group.
    CPlcObject* owner = libraryObject->GetOwner();
    std::wstring group;
    if (libraryObject->GetObjType() == PLCOBJ_VAR)
        group = static_cast<CPlcVar*>(libraryObject)->GetGroupName();
    bool copied = false;
    switch (projectObject->GetObjType()) {
    case PLCOBJ_VAR: copied = AssignAs<CPlcVar>(libraryObject, projectObject); break;
    case PLCOBJ_PROGRAM: copied = AssignAs<CPlcProgram>(libraryObject, projectObject); break;
    case PLCOBJ_FUNCTIONBLOCK: copied = AssignAs<CPlcFunctionBlock>(libraryObject, projectObject); break;
    case PLCOBJ_FUNCTION: copied = AssignAs<CPlcFunction>(libraryObject, projectObject); break;
    case PLCOBJ_MACRO: copied = AssignAs<CPlcMacro>(libraryObject, projectObject); break;
    case PLCOBJ_ENUM: copied = AssignAs<CPlcEnum>(libraryObject, projectObject); break;
    case PLCOBJ_STRUCT: copied = AssignAs<CPlcStruct>(libraryObject, projectObject); break;
    case PLCOBJ_SUBRANGE: copied = AssignAs<CPlcSubrange>(libraryObject, projectObject); break;
    case PLCOBJ_TYPEDEF: copied = AssignAs<CPlcTypeDef>(libraryObject, projectObject); break;
    // Interfaces and groups take their contents too (prototypes, variables), not the name alone.
    case PLCOBJ_INTERFACE: copied = AssignAs<CPlcInterface>(libraryObject, projectObject); break;
    case PLCOBJ_VARGROUP: copied = AssignAs<CPlcVarGroup>(libraryObject, projectObject); break;
    default: return false;
    }
    // Must follow the assignment, which may have brought over the project's owner and group.
    libraryObject->SetOwner(owner);
    if (libraryObject->GetObjType() == PLCOBJ_VAR)
        static_cast<CPlcVar*>(libraryObject)->SetGroupName(group);
    return copied;
}

// Uses a workspace of its own, initialised with the library path, so the project's workspace is
// not pointed at the library. The module to write is reached through symbols, which Export built
// on it.
bool CExportLibMng::SaveLibraryFile(const std::wstring& path, CPrjSymbols& symbols)
{
    CWorkspaceFileSystem workspace;
    workspace.Init(path);
    return workspace.SaveLibrary(m_manager, &symbols);
}

bool CExportLibMng::Export(LIBEXPORTREC record)
{
    m_lastMessage = 0;
    if (!m_manager || m_objects.GetCount() == 0)
        return false;
    if (!CheckFormat(record.path))
        return false;

    std::unique_ptr<CPlcModule> module;
    const bool existed = std::filesystem::exists(std::filesystem::path(record.path));
    bool requestedGreater = false;
    std::wstring libraryVersion;
    if (existed) {
        // Read into a copy of the project's workspace: pictures the library carries stay out of the project.
        CWorkspaceFileSystem reader(m_manager->GetWorkspace());
        // An existing file is loaded even when it is to be replaced, because its name and version
        // are carried over. A file that cannot be read therefore stops a replacement too.
        CPlcErrors errors;
        std::wstring text;
        module.reset(reader.LoadLibraryObj(record.path, text, &errors));
        if (!module) {
            Show(str::kCorrupted, Format(str::kCorrupted, {record.path}), prj::MB_OK | prj::MB_ICONERROR);
            return false;
        }
        libraryVersion = module->GetLibraryVersion();
        // With library version 1.4.0, a request for 1.5.0 is greater and is kept, while 1.4.0 or
        // 1.3.0 falls back to the library's own version.
        requestedGreater = CompareVersions(record.version, libraryVersion) > 0;
        if (!requestedGreater)
            record.version = libraryVersion;
        if (record.replace) {
            module = std::make_unique<CPlcModule>(module->GetName());
            module->SetDescription(record.description);
            module->SetLibraryVersion(libraryVersion);
        }
    } else {
        module = std::make_unique<CPlcModule>(std::filesystem::path(record.path).stem().wstring());
        module->SetLibraryVersion(record.version);
        module->SetDescription(record.description);
    }
    module->SetLibrary(true);

    // For an existing XML library a greater requested version is stored without asking. Otherwise
    // silent mode keeps the library's version, while interactive mode needs one from AskVersion; a
    // missing callback or a declined question ends the export.
    if (existed && IsXmlLibraryPath(record.path)) {
        if (m_silent) {
            if (requestedGreater)
                module->SetLibraryVersion(record.version);
        } else {
            if (record.replace && Show(str::kReplaceQuestion, Text(str::kReplaceQuestion),
                                       prj::MB_OKCANCEL | prj::MB_ICONQUESTION) != prj::IDOK)
                return false;
            if (requestedGreater) {
                module->SetLibraryVersion(record.version);
            } else {
                std::wstring next;
                if (!AskVersion || !AskVersion(libraryVersion, next))
                    return false;
                module->SetLibraryVersion(next);
            }
        }
    }
    // The folder tree is taken from the record only in replace mode; when objects are merged, the
    // library keeps the tree it was loaded with.
    if (record.replace && record.folders)
        module->GetFolderTree().reset(*record.folders);

    // Works on the module by pointer. The module is declared earlier and so is destroyed later.
    CPrjSymbols symbols(module.get());
    for (CPlcObject* object : m_objects) {
        // Names the object being handled while messages are shown. It is cleared only after the
        // whole loop, so after a cancel or failure it still points to the object that stopped the
        // export.
        m_current = object;
        CPlcObject* libraryCopy = nullptr;
        bool failed = false;
        CPlcObject* found = nullptr;
        // Only a merge can meet objects already in the library, so a new or replaced library
        // raises no overwrite question.
        if (existed && !record.replace) {
            symbols.ResetFilters();
            found = symbols.Find(object->GetName());
        }
        if (found) {
            const int answer = Show(str::kOverwrite, Format(str::kOverwrite, {object->GetName()}),
                                    prj::MB_YESNOCANCEL | prj::MB_ICONQUESTION);
            if (answer == prj::IDCANCEL)
                return false;
            // No skips this object entirely: the library's version is neither overwritten, encoded
            // nor hidden. Cancel gives up the whole export, including objects already handled.
            if (answer == prj::IDNO)
                continue;
            failed = !CopyIntoLibraryObject(found, object);
            libraryCopy = found;
        } else {
            std::unique_ptr<CPlcObject> copy(object->CreateCopy());
            libraryCopy = copy.get();
            failed = !AddToLibraryModule(copy.get(), *module);
            // Ownership passes to the module only after a successful add. If it failed, the
            // unique_ptr deletes the copy and libraryCopy must not be used, which the return below
            // ensures.
            if (!failed)
                copy.release();
        }
        if (failed) {
            Show(str::kCannotExport, Text(str::kCannotExport), prj::MB_OK | prj::MB_ICONERROR);
            return false;
        }
        // An object already encoded in the project is not encoded a second time.
        if (libraryCopy->IsKindOf(PLCOBJ_PROGRAM | PLCOBJ_FUNCTIONBLOCK | PLCOBJ_FUNCTION) &&
            !object->isEncoded()) {
            auto* pou = static_cast<CPlcProgram*>(libraryCopy);
            if (pou->GetLanguage() != TYSRC_EMBEDDED) {
                const auto own = m_passwords.find(object->GetName());
                // The object's own password takes precedence over the record's common one. If both
                // are empty, the copy stays unencoded.
                const std::wstring& password = own != m_passwords.end() ? own->second : record.password;
                if (!password.empty() && m_manager->EncodePOU(pou, password) != encdecOk) {
                    Show(str::kCannotExport, Text(str::kCannotExport), prj::MB_OK | prj::MB_ICONERROR);
                    return false;
                }
            }
        }
        // The flag is only ever set here; an object not listed as hidden keeps whatever state its
        // copy has.
        if (m_hidden.count(object->GetName()))
            libraryCopy->SetHidden(true);
    }
    m_current = nullptr;

    if (!SaveLibraryFile(record.path, symbols)) {
        Show(str::kSaveFailed, Format(str::kSaveFailed, {ExtensionOf(record.path)}), prj::MB_OK | prj::MB_ICONERROR);
        return false;
    }
    Show(str::kSuccess, Text(str::kSuccess), prj::MB_OK | prj::MB_ICONINFORMATION);
    return true;
}
