#pragma once
#include <filesystem>

namespace qe {
// Folder of the running executable (plug-ins, resource modules and dictionaries live there).
std::filesystem::path GetProgramFolder();
// Full path of the running executable.
std::filesystem::path GetProgramPath();
} // namespace qe
