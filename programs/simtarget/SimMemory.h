#pragma once
// The simulated target's memory: named areas of bytes at target addresses. An access must lie inside one
// area; areas never overlap.
#include <cstdint>
#include <string>
#include <vector>

namespace qe::sim {

enum class AreaKind {
    Code,
    Code2,
    Data,
    Bit,
    Retained,
    Debug,
    Trace,
    DataBlock,
    Source,
    TaskControl,
    DataBlockTable,
    FunctionTable,
    TaskTable,
    TargetInfo,
    Dynamic,
    DynamicFirst,
    DynamicSecond,
    Runtime,
    SysInfo,
    RemoteLog,
    SymbolsBuffer,
    Symbols,
    BreakpointRoutine,
};

struct SimArea {
    AreaKind kind;
    std::string name;
    std::uint32_t base;
    std::vector<std::uint8_t> bytes;

    std::uint64_t End() const { return std::uint64_t(base) + bytes.size(); }
};

class SimMemory {
public:
    // Largest area and whole memory, so that a hostile image cannot make the target take all memory.
    static constexpr std::uint64_t kMaxAreaSize = 64ull << 20;
    static constexpr std::uint64_t kMaxTotalSize = 512ull << 20;

    // False with a reason when the area is empty, too large, runs past 4 GiB or overlaps another area.
    bool Add(AreaKind kind, std::string name, std::uint32_t base, std::uint64_t size, std::string& error);
    // Adds the part of [base, base + size) in front of the first area it would overlap: images place the
    // debug and trace areas at the end of the code area, and data blocks inside the data areas. Nothing is
    // added (and 0 answered) when base already lies in an area; errors as Add.
    std::uint64_t AddClipped(AreaKind kind, std::string name, std::uint32_t base, std::uint64_t size,
                             std::string& error);
    // The area holding all of [address, address + length); null for none (length 0 included).
    SimArea* Find(std::uint32_t address, std::uint64_t length);
    const SimArea* Find(std::uint32_t address, std::uint64_t length) const;
    SimArea* Area(AreaKind kind);
    const SimArea* Area(AreaKind kind) const;
    // The first address above every area, aligned to `alignment`.
    std::uint64_t Top(std::uint32_t alignment) const;
    const std::vector<SimArea>& Areas() const { return m_areas; }
    // The areas' bytes may change, never their places.
    std::vector<SimArea>& Areas() { return m_areas; }

private:
    std::vector<SimArea> m_areas;
    std::uint64_t m_total = 0;
};

} // namespace qe::sim
