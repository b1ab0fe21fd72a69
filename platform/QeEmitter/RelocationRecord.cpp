/*
 * Turns a relocation record into its text form and back. ToString leaves the block number out when
 * it is negative, and FromString reads that as -1. The parser works on locals and assigns the
 * members last, so a rejected text changes nothing.
 */
#include "QeEmitter/RelocationRecord.h"

#include <cwctype>

#include <fmt/printf.h>
#include <fmt/xchar.h>

std::wstring CRelocationRecord::ToString() const
{
    if (!IsValid())
        return {};
    std::wstring block = m_block >= 0 ? std::to_wstring(m_block) : std::wstring();
    return fmt::sprintf(L"%lc%ls:0x%X:%u", m_area, block, m_offset, m_size);
}

bool CRelocationRecord::FromString(const std::wstring& text)
{
    if (text.size() < 2 || !std::iswalpha(static_cast<wint_t>(text[0])))
        return false;
    std::size_t pos = 1;
    int block = -1;
    if (std::iswdigit(static_cast<wint_t>(text[pos]))) {
        std::size_t used = 0;
        // At most nine digits are taken, so the value fits an int; a tenth digit makes the ":0x"
        // check fail. In "K12:0x8:2" two are used and pos becomes 3.
        unsigned long value = std::stoul(text.substr(pos, 9), &used, 10);
        block = static_cast<int>(value);
        pos += used;
    }
    if (text.compare(pos, 3, L":0x") != 0)
        return false;
    pos += 3;
    std::size_t colon = text.find(L':', pos);
    if (colon == std::wstring::npos || colon == pos || colon + 1 >= text.size())
        return false;
    std::wstring offsetText = text.substr(pos, colon - pos);
    std::wstring sizeText = text.substr(colon + 1);
    if (offsetText.size() > 8 || sizeText.size() > 10 ||
        offsetText.find_first_not_of(L"0123456789abcdefABCDEF") != std::wstring::npos ||
        sizeText.find_first_not_of(L"0123456789") != std::wstring::npos)
        return false;
    // Ten decimal digits can exceed 32 bits, so the size is read wide first.
    unsigned long long size = std::stoull(sizeText);
    if (size > 0xFFFFFFFFull)
        return false;
    m_area = text[0];
    m_block = block;
    m_offset = static_cast<std::uint32_t>(std::stoul(offsetText, nullptr, 16));
    m_size = static_cast<std::uint32_t>(size);
    return true;
}
