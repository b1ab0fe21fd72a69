/*
 * Translates between PLC objects and the pseudo paths their editors are opened by. Going out, Path
 * joins the project path, a number from the process-wide handle table and the editor's suffix;
 * coming back, NumberOfPath reads the number and Resolve asks the table for the object. m_handles
 * and m_kinds describe the same registrations from both sides and must change together, while
 * modules have a map of their own. An object must be dropped here before its address can be
 * reused, or a newcomer at that address would inherit the old number and kind.
 */
#include "Dravonix/shell/core/ObjectDocPaths.h"

#include <cwchar>

#include "QeTranslator/PlcMacro.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcProgram.h"

namespace {
constexpr std::wstring_view kModule = L"Dravonix";
constexpr std::wstring_view kModuleKind = L"PlcModule";

// The object type is part of the kind, so a handle is registered and later resolved under the type
// the object had at registration.
std::wstring KindOf(const CPlcObject& object)
{
    return L"PlcObject:" + std::to_wstring(static_cast<std::uint32_t>(object.GetObjType()));
}

const wchar_t* PouSuffix(int language)
{
    // Indexed by the language number. Languages 3 and 6 share the ".$$ST$$" suffix, so the suffix
    // alone does not tell them apart.
    static const wchar_t* const kSuffixes[] = {L".$$IL$$", L".$$FBD$$", L".$$LD$$", L".$$ST$$",
                                               L".$$SFC$$", L".$$LD2$$", L".$$ST$$"};
    return language >= 0 && language <= 6 ? kSuffixes[language] : nullptr;
}
} // namespace

CObjectDocPaths::~CObjectDocPaths()
{
    DropAll();
}

std::wstring CObjectDocPaths::SuffixOf(const CPlcObject& object)
{
    switch (object.GetObjType()) {
    case PLCOBJ_PROGRAM:
    case PLCOBJ_FUNCTIONBLOCK:
    case PLCOBJ_FUNCTION:
    case PLCOBJ_METHOD: {
        // A failed cast and a language outside 0 to 6 both give an empty suffix, which Path turns
        // into an empty path.
        const auto* pou = dynamic_cast<const CPlcProgram*>(&object);
        const wchar_t* suffix = pou ? PouSuffix(pou->GetLanguage()) : nullptr;
        return suffix ? suffix : L"";
    }
    case PLCOBJ_MACRO: {
        const auto* macro = dynamic_cast<const CPlcMacro*>(&object);
        if (macro && macro->GetLanguage() == 0)
            return L".$$MACIL$$";
        if (macro && macro->GetLanguage() == 3)
            return L".$$MACST$$";
        return L"";
    }
    case PLCOBJ_ENUM:
        return L".$$ENUM$$";
    case PLCOBJ_STRUCT:
        return L".$$STRUCT$$";
    case PLCOBJ_SUBRANGE:
        return L".$$SUBRANGE$$";
    case PLCOBJ_TYPEDEF:
        return L".$$TYPEDEF$$";
    case PLCOBJ_METHODPROTO:
        return L".$$MTHDPROT$$";
    case PLCOBJ_VARGROUP:
        return L".$$VARS$$";
    default:
        return L"";
    }
}

std::wstring CObjectDocPaths::NumberText(CPlcObject* object)
{
    if (!object)
        return L"";
    // An object is registered once and keeps its number until it is dropped, so repeated calls
    // give the same path and find the document that is already open.
    auto found = m_handles.find(object);
    if (found == m_handles.end()) {
        const std::wstring kind = KindOf(*object);
        const qe::Handle32 handle = qe::HandleTable::Process().Register(object, kModule, kind);
        found = m_handles.emplace(object, Entry{handle, kind}).first;
        m_kinds[handle] = kind;
    }
    // Printed as signed: the handle 0xFFFFFFFF would read "-1". NumberOfPath accepts the minus
    // sign, and Resolve casts the value back to the same 32 bits.
    return std::to_wstring(static_cast<std::int32_t>(found->second.handle));
}

std::wstring CObjectDocPaths::Path(const std::wstring& projectPath, CPlcObject* object, const std::wstring& suffix)
{
    if (!object)
        return L"";
    const std::wstring tail = suffix.empty() ? SuffixOf(*object) : suffix;
    // Tested before NumberText, so an object without an editor is not registered just for being
    // asked.
    if (tail.empty())
        return L"";
    return projectPath + NumberText(object) + tail;
}

std::optional<std::int32_t> CObjectDocPaths::NumberOfPath(const std::wstring& path)
{
    const std::size_t slash = path.find_last_of(L"/\\");
    const std::size_t start = slash == std::wstring::npos ? 0 : slash + 1;
    // The search starts after the last separator, so a folder name containing ".$$" does no harm:
    // "C:/a.$$b/42.$$ST$$" gives 42.
    const std::size_t suffix = path.find(L".$$", start);
    if (suffix == std::wstring::npos || suffix == start)
        return std::nullopt;
    const std::wstring digits = path.substr(start, suffix - start);
    std::size_t i = digits[0] == L'-' ? 1 : 0;
    // A lone "-" is no number. Eleven characters are the length of "-2147483648", the longest
    // valid text, and this limit also keeps wcstoll from overflowing before the range check below.
    if (i == digits.size() || digits.size() > 11)
        return std::nullopt;
    for (; i < digits.size(); ++i)
        if (digits[i] < L'0' || digits[i] > L'9')
            return std::nullopt;
    const long long value = std::wcstoll(digits.c_str(), nullptr, 10);
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

CPlcObject* CObjectDocPaths::Resolve(const std::wstring& path) const
{
    const std::optional<std::int32_t> number = NumberOfPath(path);
    if (!number)
        return nullptr;
    const auto handle = static_cast<qe::Handle32>(*number);
    // Only numbers given out by this object and not yet dropped are found here. The numbers of
    // modules are kept elsewhere, so a module path gives null.
    const auto kind = m_kinds.find(handle);
    if (kind == m_kinds.end())
        return nullptr;
    return qe::HandleTable::Process().ResolveAs<CPlcObject>(handle, kModule, kind->second);
}

std::wstring CObjectDocPaths::ModulePath(const std::wstring& projectPath, CPlcModule* module,
                                         const std::wstring& suffix)
{
    if (!module || suffix.empty())
        return L"";
    auto found = m_modules.find(module);
    if (found == m_modules.end())
        found = m_modules.emplace(module, qe::HandleTable::Process().Register(module, kModule, kModuleKind)).first;
    return projectPath + std::to_wstring(static_cast<std::int32_t>(found->second)) + suffix;
}

// m_modules is keyed by module, so the handle is searched for one by one, and the table then
// confirms that it still stands for a module.
CPlcModule* CObjectDocPaths::ResolveModule(const std::wstring& path) const
{
    const std::optional<std::int32_t> number = NumberOfPath(path);
    if (!number)
        return nullptr;
    for (const auto& [module, handle] : m_modules)
        if (handle == static_cast<qe::Handle32>(*number))
            return qe::HandleTable::Process().ResolveAs<CPlcModule>(handle, kModule, kModuleKind);
    return nullptr;
}

void CObjectDocPaths::Drop(const CPlcObject* object)
{
    const auto found = m_handles.find(object);
    if (found == m_handles.end())
        return;
    qe::HandleTable::Process().Unregister(found->second.handle);
    // m_handles goes last because found, which supplies the handle for the other two steps, points
    // into it.
    m_kinds.erase(found->second.handle);
    m_handles.erase(found);
}

void CObjectDocPaths::DropAll()
{
    // The handle table outlives this object, so the handles must be given back before the maps are
    // cleared; afterwards their numbers would be lost.
    for (const auto& [object, entry] : m_handles)
        qe::HandleTable::Process().Unregister(entry.handle);
    for (const auto& [module, handle] : m_modules)
        qe::HandleTable::Process().Unregister(handle);
    m_handles.clear();
    m_kinds.clear();
    m_modules.clear();
}
