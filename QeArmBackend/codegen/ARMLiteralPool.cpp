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
    m_records[value].waiting.push_back(load);
}

std::size_t CFwRefTable::PendingLoadCount() const
{
    std::size_t n = 0;
    for (const auto& [value, r] : m_records)
        n += r.waiting.size();
    return n;
}

std::size_t CFwRefTable::PendingLiteralCount() const
{
    return std::size_t(
        std::count_if(m_records.begin(), m_records.end(), [](const auto& e) { return !e.second.waiting.empty(); }));
}

bool CFwRefTable::OldestWaitingLoad(unsigned long& address) const
{
    bool any = false;
    for (const auto& [value, r] : m_records)
        for (const WaitingLoad& w : r.waiting)
            if (!any || w.address < address) {
                address = w.address;
                any = true;
            }
    return any;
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
    std::vector<std::uint32_t> values;
    for (const auto& [value, r] : m_records)
        if (!r.waiting.empty())
            values.push_back(value);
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
    m_records.clear();
    m_dbLinks.clear();
    m_functionLinks.clear();
}
