/*
 * Turns model objects into pseudo paths and back through the process's handle table.
 * MakeDocumentPath registers an object once per kind and remembers the handle in m_handles;
 * Resolve reads the number from the path and asks the process table for the object. Drop and
 * DropAll withdraw the handles. Drop must run before an object is freed, because m_handles is
 * keyed by address and a new object there would inherit the old number.
 */
#include "SkevoraStudio/shell/core/DocumentPaths.h"

#include <cwchar>
#include <cwctype>

#include "SkevoraStudio/shell/core/DocTemplates.h"
#include "os/NoCase.h"

namespace skevora {

CDocumentPaths::~CDocumentPaths()
{
    DropAll();
}

std::wstring CDocumentPaths::MakeDocumentPath(const std::wstring& folder, const void* object, int kind)
{
    const DocTemplateSpec* spec = SpecOfKind(kind);
    if (!spec)
        return {};
    std::wstring path = folder;
    if (!path.empty() && path.back() != L'/' && path.back() != L'\\')
        path += L'/';
    if (spec->fixedName)
        return path + spec->fixedName + spec->suffix;
    // Only numbered kinds get this far; fixed-name documents never need an object or a handle.
    if (!object)
        return {};
    // A repeated call finds the existing entry, so the same object and kind keep the same number.
    auto [it, added] = m_handles.try_emplace({object, kind}, 0);
    if (added)
        it->second =
            qe::HandleTable::Process().Register(const_cast<void*>(object), kHandleModule, spec->suffix);
    return path + std::to_wstring(static_cast<std::int32_t>(it->second)) + spec->suffix;
}

std::optional<std::int32_t> CDocumentPaths::NumberOfPath(const std::wstring& path, const std::wstring& suffix)
{
    // Requiring at least one character before the suffix also keeps end - 1 below from wrapping
    // around.
    if (path.size() <= suffix.size() ||
        !qe::EqualsNoCase(std::wstring_view(path).substr(path.size() - suffix.size()), suffix))
        return std::nullopt;
    const std::size_t end = path.size() - suffix.size();
    // For "proj/1234.$$PAG$$" end is 9 and slash 4, leaving the four characters "1234".
    const std::size_t slash = path.find_last_of(L"/\\", end - 1);
    const std::wstring number = path.substr(slash == std::wstring::npos ? 0 : slash + 1,
                                            slash == std::wstring::npos ? end : end - slash - 1);
    // Eleven characters are enough for the longest value, "-2147483648".
    if (number.empty() || number.size() > 11)
        return std::nullopt;
    wchar_t* stop = nullptr;
    const long long value = std::wcstoll(number.c_str(), &stop, 10);
    // The first-character test refuses the leading blanks and plus sign that wcstoll accepts.
    if (*stop != 0 || value < INT32_MIN || value > INT32_MAX || !(number[0] == L'-' || std::iswdigit(number[0])))
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

void* CDocumentPaths::Resolve(const std::wstring& path, int kind) const
{
    const DocTemplateSpec* spec = SpecOfKind(kind);
    if (!spec || spec->fixedName)
        return nullptr;
    const std::optional<std::int32_t> number = NumberOfPath(path, spec->suffix);
    if (!number)
        return nullptr;
    return qe::HandleTable::Process().Resolve(static_cast<qe::Handle32>(*number), kHandleModule, spec->suffix);
}

void CDocumentPaths::Drop(const void* object)
{
    // One object may have entries under several kinds, so the whole map is walked.
    for (auto it = m_handles.begin(); it != m_handles.end();) {
        if (it->first.first == object) {
            qe::HandleTable::Process().Unregister(it->second);
            it = m_handles.erase(it);
        } else {
            ++it;
        }
    }
}

void CDocumentPaths::DropAll()
{
    for (const auto& [key, handle] : m_handles)
        qe::HandleTable::Process().Unregister(handle);
    m_handles.clear();
}

} // namespace skevora
