/*
 * Keeps the areas in a vector, in the order they were added, and answers lookups by walking it.
 * Add is where an area enters: size, address space and overlap are checked before anything is
 * stored. AddClipped shortens its range first and then goes through Add. Since no two areas share
 * an address, Find may stop at its first hit.
 */
#include "simtarget/SimMemory.h"

namespace qe::sim {

bool SimMemory::Add(AreaKind kind, std::string name, std::uint32_t base, std::uint64_t size, std::string& error)
{
    // The size is held to the area limit first, so the sum with m_total cannot wrap.
    if (size == 0 || size > kMaxAreaSize || m_total + size > kMaxTotalSize) {
        error = name + ": size " + std::to_string(size) + " outside 1 to 64 MiB or memory past 512 MiB";
        return false;
    }
    std::uint64_t end = std::uint64_t(base) + size;
    if (end > 0x100000000ull) {
        error = name + ": runs past the 4 GiB address space";
        return false;
    }
    for (const SimArea& area : m_areas) {
        if (base < area.End() && area.base < end) {
            error = name + " overlaps " + area.name;
            return false;
        }
    }
    m_areas.push_back(SimArea{kind, std::move(name), base, std::vector<std::uint8_t>(size, 0)});
    m_total += size;
    return true;
}

std::uint64_t SimMemory::AddClipped(AreaKind kind, std::string name, std::uint32_t base, std::uint64_t size,
                                    std::string& error)
{
    std::uint64_t end = std::uint64_t(base) + size;
    for (const SimArea& area : m_areas) {
        if (base >= area.base && base < area.End())
            return 0;
        // With base 0x1000, size 0x1000 and an area at 0x1800, end drops to 0x1800 and 0x800 bytes
        // are added.
        if (area.base > base && area.base < end)
            end = area.base;
    }
    if (size == 0)
        return 0;
    return Add(kind, std::move(name), base, end - base, error) ? end - base : 0;
}

SimArea* SimMemory::Find(std::uint32_t address, std::uint64_t length)
{
    return const_cast<SimArea*>(static_cast<const SimMemory*>(this)->Find(address, length));
}

const SimArea* SimMemory::Find(std::uint32_t address, std::uint64_t length) const
{
    if (length == 0)
        return nullptr;
    for (const SimArea& area : m_areas)
        if (address >= area.base && std::uint64_t(address) + length <= area.End())
            return &area;
    return nullptr;
}

SimArea* SimMemory::Area(AreaKind kind)
{
    return const_cast<SimArea*>(static_cast<const SimMemory*>(this)->Area(kind));
}

const SimArea* SimMemory::Area(AreaKind kind) const
{
    for (const SimArea& area : m_areas)
        if (area.kind == kind)
            return &area;
    return nullptr;
}

std::uint64_t SimMemory::Top(std::uint32_t alignment) const
{
    std::uint64_t top = 0;
    for (const SimArea& area : m_areas)
        top = area.End() > top ? area.End() : top;
    // Rounds up: 0x1001 with alignment 0x1000 gives 0x2000, while 0x1000 stays. The alignment must
    // not be 0.
    return (top + alignment - 1) / alignment * alignment;
}

} // namespace qe::sim
