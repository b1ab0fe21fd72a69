#pragma once
// The desktop form of clipboard and drag data: a DataObject as (MIME type, bytes) pairs and back.
//   CF_UNICODETEXT          "text/plain;charset=utf-8"  UTF-8, no terminator
//   registered format <n>   "application/x-qe-<n>"      block header + the block
//   "application/x-qe-origin"                           16 hex digits: the origin token of the process
// Block header (13 bytes): "QECB", the writer's origin token (8 bytes, little-endian), a kind byte
// (0 bytes, 1 handle). A handle means something only in the process that made it: on import, handle blocks
// under another token are left out, so a second instance pastes the XML or text form instead.
// Limits on import: at most 256 entries and 64 MiB per block; entries beyond them or with a broken header
// are left out. Toolkit-free; the GUI's bridge moves these pairs to and from the desktop.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "os/Clipboard.h"

namespace qe {
struct DesktopEntry {
    std::string mimeType;
    std::vector<std::uint8_t> bytes;
};

inline constexpr const char* kOriginMimeType = "application/x-qe-origin";
inline constexpr const char* kTextMimeType = "text/plain;charset=utf-8";
inline constexpr std::size_t kMaxDesktopBlock = 64u << 20;
inline constexpr std::size_t kMaxDesktopEntries = 256;

// A random 64-bit number fixed for the life of the process (never 0).
std::uint64_t ProcessOriginToken();
// The token as the origin entry carries it; 0 when the bytes are not 16 hex digits.
std::vector<std::uint8_t> OriginBytes(std::uint64_t token);
std::uint64_t OriginFromBytes(const std::vector<std::uint8_t>& bytes);

// Every format of the object that the desktop can carry, then the origin entry.
std::vector<DesktopEntry> ExportDataObject(const DataObject& data, std::uint64_t token);
// The blocks a process with token `ourToken` may take from the entries (text, byte blocks, and handle
// blocks written under `ourToken`). Types other than ours and text are ignored; so is the origin entry.
std::shared_ptr<DataObject> ImportDesktopEntries(const std::vector<DesktopEntry>& entries, std::uint64_t ourToken);
// The MIME type of a desktop text type we take as CF_UNICODETEXT ("UTF8_STRING", "text/plain", ...).
bool IsDesktopTextType(const std::string& mimeType);
// The format a MIME type "application/x-qe-<name>" names when this process registered <name>; 0 otherwise.
ClipFormat FormatOfMimeType(const std::string& mimeType);
} // namespace qe
