#pragma once
// The files Kalvani reads: the simulator target description ".tgsx" and its workspace ".WKSX". Both come from
// other programs (the bridge rewrites "TargetFileName" with an XML layer of its own), so the readers take any
// document element name and UTF-8 or UTF-16, and refuse what does not describe a usable target.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kalvani {
// Largest file read; larger files are refused unread.
inline constexpr std::uintmax_t kMaxFileBytes = 16u * 1024 * 1024;

struct SimTask {
    std::wstring name;
    std::uint32_t id = 0;
    std::uint32_t period = 0;
    std::wstring type;
};

struct SimTargetDescription {
    std::wstring id;
    std::wstring descr;
    std::uint32_t data = 0, dataBit = 0, dataRet = 0, code = 0;
    std::vector<SimTask> tasks;
    std::vector<std::uint32_t> dataBlocks; // ids, as listed
    std::vector<std::wstring> functions;
};

// False with a message for: no "tgsx" root, no "memory", a size that is no number, a code size of 0.
bool ParseTargetDescription(std::string_view bytes, SimTargetDescription& out, std::wstring& error);
bool ReadTargetDescription(const std::filesystem::path& file, SimTargetDescription& out, std::wstring& error);

struct SimWorkspace {
    std::wstring targetFile; // as stored: absolute, or relative to the workspace's folder
    std::wstring plcProject;
    std::wstring hmiProject;
};

// Any document element with a "TargetFileName" child reads; false otherwise.
bool ParseWorkspace(std::string_view bytes, SimWorkspace& out);
bool ReadWorkspace(const std::filesystem::path& file, SimWorkspace& out);
// Written through a temporary file beside it and a rename; false when that fails (nothing is left behind).
bool WriteWorkspace(const std::filesystem::path& file, const SimWorkspace& workspace);
// The target file's full path, a relative name taken against the workspace's folder.
std::filesystem::path ResolveTargetFile(const std::filesystem::path& workspaceFile, const SimWorkspace& workspace);
} // namespace kalvani
