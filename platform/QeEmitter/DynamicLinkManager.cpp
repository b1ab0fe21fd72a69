/*
 * Collects the places in generated code that hold addresses and turns them into a sorted text
 * listing. The three Add methods fill separate lists that keep the order of the calls.
 * FormatRelocationTable merges them into rows, and PrintRelocationTableLst saves that text as
 * UTF-8.
 */
#include "QeEmitter/DynamicLinkManager.h"

#include <algorithm>
#include <tuple>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeBase/FileManager.h"

void CDynamicLinkManager::AddDBLink(DB_LINK_INFO* link)
{
    if (link != nullptr)
        m_dbLinks.emplace_back(link);
}

void CDynamicLinkManager::AddFunctionLink(FUNC_LINK_INFO* link)
{
    if (link != nullptr)
        m_functionLinks.emplace_back(link);
}

void CDynamicLinkManager::AddMemoLink(wchar_t area, std::uint32_t codeOffs, std::uint16_t index)
{
    // The braces zero the record first, so a member not set below holds 0.
    _REC_LINK_MEMO rec{};
    rec.codeOffs = codeOffs;
    rec.area = std::uint16_t(area);
    rec.index = index;
    m_memoLinks.push_back(rec);
}

void CDynamicLinkManager::ClearLinks()
{
    m_dbLinks.clear();
    m_functionLinks.clear();
    m_memoLinks.clear();
}

std::wstring CDynamicLinkManager::FormatRelocationTable() const
{
    // (position, kind order, text) so that the listing reads in code order.
    std::vector<std::tuple<std::int64_t, int, std::wstring>> rows;
    for (const auto& l : m_dbLinks)
        rows.emplace_back(l->position, 0,
                          fmt::sprintf(L"%08X  DATABLOCK  kind %u number %d offset %d size %u\n", unsigned(l->position),
                                       unsigned(l->identifier), int(l->number), int(l->offset), unsigned(l->size)));
    for (const auto& l : m_functionLinks) {
        std::wstring name;
        // Stops at the array's end as well as at the NUL, so a name filling all 32 bytes is not
        // overrun. The cast keeps bytes from 0x80 up from turning negative.
        for (std::size_t i = 0; i < sizeof(l->name) && l->name[i] != 0; ++i)
            name += wchar_t(static_cast<unsigned char>(l->name[i]));
        rows.emplace_back(
            l->position, 1,
            fmt::sprintf(L"%08X  FUNCTION   %ls = %08X\n", unsigned(l->position), name, unsigned(l->value)));
    }
    for (const auto& l : m_memoLinks)
        rows.emplace_back(
            l.codeOffs, 2,
            fmt::sprintf(L"%08X  AREA       %lc index %u\n", unsigned(l.codeOffs), wchar_t(l.area), unsigned(l.index)));
    // Compares position and kind only: at one position a data block precedes a function and that
    // an area. Equal keys keep the order in which they were added.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
    });
    std::wstring text = fmt::sprintf(L"RELOCATION TABLE: %d LINKS\n", int(rows.size()));
    for (const auto& row : rows)
        text += std::get<2>(row);
    return text;
}

bool CDynamicLinkManager::PrintRelocationTableLst(const std::wstring& path) const
{
    return CFileManager::WriteFullFile(path, FormatRelocationTable(), CFileManager::typeUtf8);
}
