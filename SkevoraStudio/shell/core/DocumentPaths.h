#pragma once
// Pseudo paths of the designer's documents: the page project's folder, the number of the model object and the
// suffix of its kind ("<folder>1234.$$PAG$$"); the three one-per-project documents take a fixed name instead of the
// number ("<folder>StringTable.$$STR$$"). Opening such a path picks the document template by the suffix, and a
// second opening of the same object finds the open document. Nothing is ever read from or written to these paths.
//
// The number is a handle of the process's handle table (module "SkevoraStudio", the kind's suffix as the handle's
// kind), printed as a signed 32-bit number: an address does not fit, and a number read back from a path is resolved
// and checked, so a made-up, stale, foreign or wrong-kind number names no object.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "os/HandleTable.h"

namespace skevora {

inline constexpr const wchar_t* kHandleModule = L"SkevoraStudio";

class CDocumentPaths {
public:
    CDocumentPaths() = default;
    ~CDocumentPaths();
    CDocumentPaths(const CDocumentPaths&) = delete;
    CDocumentPaths& operator=(const CDocumentPaths&) = delete;

    // The path of the object's document of that kind (enuDocType): empty for a kind outside 0 ... 10, or a null
    // object of a kind that needs one. The object is registered on first use.
    std::wstring MakeDocumentPath(const std::wstring& folder, const void* object, int kind);
    // The object the path names for that kind: null for a path of another suffix or without a number, a number
    // this table never gave, one dropped since, or one of another module or kind.
    void* Resolve(const std::wstring& path, int kind) const;
    // The number of a pseudo path: the file name between the last separator and the suffix.
    static std::optional<std::int32_t> NumberOfPath(const std::wstring& path, const std::wstring& suffix);
    // Forgets an object (removed from the project) or all of them (the project closed): their paths name nothing.
    void Drop(const void* object);
    void DropAll();
    std::size_t Count() const { return m_handles.size(); }

private:
    std::map<std::pair<const void*, int>, qe::Handle32> m_handles;
};

} // namespace skevora
