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

// Most records a description may list; more are refused.
inline constexpr std::size_t kMaxTasks = 256;
inline constexpr std::size_t kMaxDataBlocks = 4096;
inline constexpr std::size_t kMaxFunctions = 4096;

struct SimTask {
    std::wstring name; // at most 30 characters of Windows-1252
    std::uint16_t id = 0;
    std::uint32_t period = 0;
    std::wstring type;               // "io", "cyclic", "background", "init", "boot" or another word
    bool programmablePeriod = false; // "programmableTaskTime"
};

struct SimDataBlock {
    bool img = false;
    std::uint8_t kind = 0; // 0 memory, 1 input, 2 output, 100 handle
    std::uint16_t id = 0;
    std::uint32_t elems = 0;
    std::int16_t dataSize = 0;
    std::uint8_t access = 0; // 1 r, 2 w, 3 rw
    std::uint8_t flags = 0;  // 0x1 reset on restart, 0x2 retained, 0x4 code block
};

struct SimTargetDescription {
    std::wstring id;
    std::wstring descr;
    std::uint32_t data = 0, dataBit = 0, dataRet = 0, code = 0;
    std::vector<SimTask> tasks;
    std::vector<SimDataBlock> dataBlocks; // as listed
    std::vector<std::wstring> functions;  // names as stored, at most 31 characters of Windows-1252
};

// False with a message for: no "tgsx" root, no "memory", a size that is no number, a code size of 0, and a
// task, data block or function that cannot be simulated as written (a field that is no number or out of
// range, an unknown kind or access, a name too long, an id given twice, more records than the limits).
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
// Where a simulator process serves its target: "<runtime>/kalvani-<pid>.sock"; a path too long for a socket
// address (107 bytes) is shortened with a hash of it into "/tmp/qe-<uid>/" (made private when missing), so
// that clients connect by the plain path. Empty when no private folder can be had.
std::filesystem::path SimSocketPath(const std::filesystem::path& runtime, int pid);

// The target file's full path, a relative name taken against the workspace's folder.
std::filesystem::path ResolveTargetFile(const std::filesystem::path& workspaceFile, const SimWorkspace& workspace);
} // namespace kalvani
