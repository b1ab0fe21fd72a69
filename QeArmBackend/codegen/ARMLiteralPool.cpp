/*
 * Keeps the books for the literals that a code block loads pc-relative. A load is entered with
 * AddWaitingLoad; whoever writes the pool walks PendingValues, fills each record through Get and
 * empties its waiting list, and then calls PoolWritten so that the counts match again. Later loads
 * ask InReach and, if the word is near enough, reuse it through PoolAddress. Link records are kept
 * apart from the literals but share the 32-bit value as their key.
 */
#include "QeArmBackend/codegen/ARMLiteralPool.h"

#include <algorithm>
#include <cstring>

#include "QeTranslator/PlcType.h"
#include "QeTranslator/PlcVar.h"

bool CFwRefTable::InReach(std::uint32_t value, unsigned long pc) const
{
    const auto it = m_records.find(value);
    if (it == m_records.end())
        throw CAddressNotFoundException();
    const Record& r = it->second;
    if (!r.written || !r.waiting.empty())
        return false;
    // Both addresses become signed first, so a pool word behind pc gives a negative distance. A
    // word at 0x1000 is in reach from pc 0x1FFF (-4095) but not from 0x2000 (-4096).
    const long distance = long(r.poolAddress) - long(pc);
    return distance > -4096 && distance < 4096;
}

std::uint32_t CFwRefTable::PoolAddress(std::uint32_t value) const
{
    const auto it = m_records.find(value);
    if (it == m_records.end())
        throw CAddressNotFoundException();
    return it->second.poolAddress;
}

void CFwRefTable::AddWaitingLoad(std::uint32_t value, const WaitingLoad& load)
{
    // The first load of a value creates its record here. The value joins m_pending only while its
    // list is empty, so it stands there once however many loads wait.
    std::vector<WaitingLoad>& waiting = m_records[value].waiting;
    if (waiting.empty())
        m_pending.push_back(value);
    waiting.push_back(load);
    m_oldest = m_pendingLoads == 0 ? load.address : std::min(m_oldest, load.address);
    ++m_pendingLoads;
}

std::size_t CFwRefTable::PendingLoadCount() const
{
    return m_pendingLoads;
}

std::size_t CFwRefTable::PendingLiteralCount() const
{
    return m_pending.size();
}

bool CFwRefTable::OldestWaitingLoad(unsigned long& address) const
{
    if (m_pendingLoads == 0)
        return false;
    address = m_oldest;
    return true;
}

void CFwRefTable::PoolWritten()
{
    // Normally nothing waits any more; a pool that stopped at a load out of reach leaves its later literals.
    std::vector<std::uint32_t> still;
    m_pendingLoads = 0;
    for (std::uint32_t value : m_pending) {
        const std::vector<WaitingLoad>& waiting = m_records[value].waiting;
        if (waiting.empty())
            continue;
        still.push_back(value);
        for (const WaitingLoad& w : waiting) {
            m_oldest = m_pendingLoads == 0 ? w.address : std::min(m_oldest, w.address);
            ++m_pendingLoads;
        }
    }
    m_pending.swap(still);
}

void CFwRefTable::AddDataBlockLink(std::uint32_t value, const CPlcVar& var)
{
    const int type = var.GetTypeClass();
    const auto size = std::uint8_t(type == TYVAR_BOOL ? 1 : CPlcType::NumBits(type) / 8);
    const auto it = m_dbLinks.find(value);
    if (it != m_dbLinks.end()) {
        it->second.size = std::max(it->second.size, size);
        return;
    }
    const CPlcRelocation& reloc = var.GetAddr().GetRelocation();
    DbLink link;
    // The detour through 16 bits keeps a high block number positive: 0xFFFF becomes 65535, not -1.
    link.number = std::int32_t(std::uint16_t(reloc.dataBlock));
    link.offset = std::int32_t(reloc.offset);
    link.identifier = std::uint8_t(reloc.type);
    link.size = size;
    m_dbLinks.emplace(value, link);
}

void CFwRefTable::AddFunctionLink(std::uint32_t value, const std::wstring& name)
{
    if (m_functionLinks.count(value) != 0)
        return;
    // Zeroed from the start, so the name stays terminated: the loop below never writes the last
    // character.
    FUNC_LINK_INFO link{};
    // The target looks the routine up by its 8-bit name; longer names are cut to 31 characters.
    for (std::size_t i = 0; i < name.size() && i < sizeof link.name - 1; ++i)
        link.name[i] = name[i] < 0x80 ? char(name[i]) : '?';
    m_functionLinks.emplace(value, link);
}

const CFwRefTable::DbLink* CFwRefTable::FindDataBlockLink(std::uint32_t value) const
{
    const auto it = m_dbLinks.find(value);
    return it != m_dbLinks.end() ? &it->second : nullptr;
}

const FUNC_LINK_INFO* CFwRefTable::FindFunctionLink(std::uint32_t value) const
{
    const auto it = m_functionLinks.find(value);
    return it != m_functionLinks.end() ? &it->second : nullptr;
}

std::vector<std::uint32_t> CFwRefTable::PendingValues() const
{
    std::vector<std::uint32_t> values = m_pending;
    // The keys are unsigned, so the comparison casts them: 0xFFFFFFFF counts as -1 and comes
    // before 0.
    std::sort(values.begin(), values.end(),
              [](std::uint32_t a, std::uint32_t b) { return std::int32_t(a) < std::int32_t(b); });
    return values;
}

CFwRefTable::Record& CFwRefTable::Get(std::uint32_t value)
{
    const auto it = m_records.find(value);
    if (it == m_records.end())
        throw CAddressNotFoundException();
    return it->second;
}

void CFwRefTable::Clear()
{
    m_pending.clear();
    // m_oldest needs no reset, because it is read only while this count is above zero.
    m_pendingLoads = 0;
    m_records.clear();
    m_dbLinks.clear();
    m_functionLinks.clear();
}
