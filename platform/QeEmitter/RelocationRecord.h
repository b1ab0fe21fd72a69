#pragma once
// Where an address lies relative to a relocatable area: the target moves the area at download and the
// address moves with it. Text form: area letter, optional data block number, offset and size,
// e.g. "D:0x120:4" or "K12:0x8:2".
#include <cstdint>
#include <string>

class CRelocationRecord {
public:
    CRelocationRecord() = default;
    CRelocationRecord(wchar_t area, std::uint32_t offset, std::uint32_t size, int block = -1)
        : m_area(area), m_block(block), m_offset(offset), m_size(size)
    {}

    bool IsValid() const { return m_area != 0; }
    // 'C' code, 'D' data, 'B' bit data, 'R' retained data, 'X' auxiliary data, or a data block area.
    wchar_t GetArea() const { return m_area; }
    // The data block number, -1 for a plain area.
    int GetBlock() const { return m_block; }
    std::uint32_t GetOffset() const { return m_offset; }
    std::uint32_t GetSize() const { return m_size; }

    std::wstring ToString() const;
    // False (and the record unchanged) for a text that ToString cannot have made.
    bool FromString(const std::wstring& text);

    bool operator==(const CRelocationRecord&) const = default;

private:
    wchar_t m_area = 0;
    int m_block = -1;
    std::uint32_t m_offset = 0;
    std::uint32_t m_size = 0;
};
