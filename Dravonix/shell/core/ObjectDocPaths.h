#pragma once
// Pseudo document paths of the objects' editors: the project path, the object's number and the suffix of its
// editor's template (".$$ST$$", ".$$STRUCT$$" ...). Opening such a path through the document templates picks
// the editor by the suffix, and a second opening of the same object finds the open document.
//
// The number is a handle of the process's handle table (module "Dravonix", kind per object kind), printed as
// a signed 32-bit number: an address would not fit, and a number read back from a path (or the command line)
// is resolved and checked, so a made-up or stale number names no object. Handles are dropped when an object
// is deleted or replaced and when the project closes.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "os/HandleTable.h"

class CPlcModule;
class CPlcObject;

class CObjectDocPaths {
public:
    CObjectDocPaths() = default;
    ~CObjectDocPaths();
    CObjectDocPaths(const CObjectDocPaths&) = delete;
    CObjectDocPaths& operator=(const CObjectDocPaths&) = delete;

    // The suffix of the object's editor by its kind and language; empty when it has none (a variable, an
    // interface, a language above 6, a macro language other than 0 and 3).
    static std::wstring SuffixOf(const CPlcObject& object);
    // "%s%d%s": the project path, the object's number, the suffix (empty: SuffixOf). Empty for a null object
    // or an object without a suffix.
    std::wstring Path(const std::wstring& projectPath, CPlcObject* object, const std::wstring& suffix = {});
    // The object's number as text (registers the object on first use).
    std::wstring NumberText(CPlcObject* object);
    // The live object a pseudo path names; null for a path without a number, a number this table never
    // gave, or one dropped since.
    CPlcObject* Resolve(const std::wstring& path) const;
    // The number of a pseudo path: the file name between the last separator and the suffix.
    static std::optional<std::int32_t> NumberOfPath(const std::wstring& path);
    // The global variables of a module (its ".$$VARS$$" document) are named by the module's own number.
    std::wstring ModulePath(const std::wstring& projectPath, CPlcModule* module, const std::wstring& suffix);
    // The live module a pseudo path names (null as Resolve).
    CPlcModule* ResolveModule(const std::wstring& path) const;
    bool IsKnown(const CPlcObject* object) const { return m_handles.count(object) != 0; }
    void Drop(const CPlcObject* object);
    void DropAll();
    std::size_t Count() const { return m_handles.size(); }

private:
    struct Entry {
        qe::Handle32 handle;
        std::wstring kind;
    };
    std::map<const CPlcObject*, Entry> m_handles;
    std::map<const CPlcModule*, qe::Handle32> m_modules;
    std::map<qe::Handle32, std::wstring> m_kinds;
};
