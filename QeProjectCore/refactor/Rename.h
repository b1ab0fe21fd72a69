#pragma once
// The rename sequence over a PLC object: collect its occurrences, check the new name, replace them all,
// rename the object, mark the project modified.
#include <cstddef>
#include <optional>
#include <string>

class CPrjManager;
class CPlcObject;

namespace prj {

struct RenameResult {
    bool renamed = false;        // something changed
    std::size_t occurrences = 0; // occurrences replaced (the silent ones included)
    std::string error;           // why the rename was refused or stopped; empty on success
};

// externalRequired: the compiler option that makes a function block use a global only through an
// external declaration; without it, the open project's option. A failure while collecting or validating
// changes nothing.
RenameResult RenamePlcObject(CPrjManager& manager, CPlcObject& object, const std::wstring& newName,
                             std::optional<bool> externalRequired = std::nullopt);

} // namespace prj
