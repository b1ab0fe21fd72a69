#pragma once
// One file of the simulated target's state folder: a few 32-bit fields and a block of bytes, with a check
// word. Written to a temporary name, flushed to disk and renamed, so that a target killed at any moment
// leaves either the old file or the new one.
#include <cstdint>
#include <filesystem>
#include <vector>

namespace qe::sim {

struct StateRecord {
    std::vector<std::uint32_t> fields;
    std::vector<std::uint8_t> bytes;
};

// At most this many bytes in one record: the largest area the target keeps.
constexpr std::uint64_t kMaxStateBytes = 64ull << 20;

bool WriteStateFile(const std::filesystem::path& file, const StateRecord& record);
// False for a missing, short, oversized or damaged file; `record` is then unchanged.
bool ReadStateFile(const std::filesystem::path& file, StateRecord& record);

} // namespace qe::sim
