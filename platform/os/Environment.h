#pragma once
// Process environment, temporary files and the current directory. Variables are set and read under one lock,
// since external commands started from worker threads read the environment while the UI sets it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qe {
// nullopt when the variable is not set.
std::optional<std::wstring> GetEnvVar(std::wstring_view name);
// Sets (and overwrites) a variable for this process and the programs it starts; false for an invalid name.
bool SetEnvVar(std::wstring_view name, std::wstring_view value);
bool UnsetEnvVar(std::wstring_view name);
// A copy of the whole environment ("NAME=value" entries) taken under the lock, for starting a program: the
// process's own table may be replaced by another thread's SetEnvVar while the program starts.
std::vector<std::string> EnvironmentBlock();
// Replaces every "%NAME%" of a set variable by its value (names compare exactly, as the environment does);
// references to unset variables and a lone '%' stay as they are.
std::wstring ExpandEnvironmentStrings(std::wstring_view text);

// The temporary folder ($TMPDIR when it is an existing folder, else /tmp), ending with a separator so that
// names can be appended directly.
std::wstring GetTempFolder();
// Creates a new empty file with a unique name "<prefix>XXXXXX.tmp" in the folder (the temporary folder when
// empty) and returns its full path; empty on failure. The file exists, so the name cannot be taken by others.
std::wstring CreateTempFile(std::wstring_view folder = L"", std::wstring_view prefix = L"qe");
// Creates a new empty folder with a unique name in the temporary folder; empty on failure.
std::wstring CreateTempFolder(std::wstring_view prefix = L"qe");

std::wstring GetCurrentFolder();
bool SetCurrentFolder(std::wstring_view folder);
} // namespace qe
