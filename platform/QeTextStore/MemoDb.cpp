/*
 * Converts between text and the bytes of a field in a record that the caller owns. SetField and
 * GetString look the field up through Field, then measure the room from its position to the end of
 * the record, which bounds what they write or read. Integer text goes through ParseInteger first,
 * so a refused number leaves the record as it was. The object itself holds only the table pointer
 * and its count.
 */
#include "QeTextStore/MemoDb.h"

#include <algorithm>
#include <cstring>
#include <cwctype>

#include "QeBase/ProgramError.h"

void CMemoDb::SetFieldTable(const MEMODB_REC* fields, int count)
{
    m_fields = fields;
    // A null table counts as empty, whatever count says.
    m_count = fields ? count : 0;
}

const MEMODB_REC* CMemoDb::Field(int field) const
{
    if (!m_fields || field < 0 || field >= m_count)
        return nullptr;
    return &m_fields[field];
}

MemoDbType CMemoDb::FieldType(int field) const
{
    const MEMODB_REC* f = Field(field);
    return f ? f->type : MEMODB_NONE;
}

std::wstring CMemoDb::FieldName(int field) const
{
    const MEMODB_REC* f = Field(field);
    return f && f->name ? std::wstring(f->name) : std::wstring();
}

// Reads sign, base and digits in that order, so "-16#10" gives -16. value is assigned only on
// success.
bool CMemoDb::ParseInteger(const std::wstring& text, std::int32_t& value)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    bool negative = false;
    if (i < n && (text[i] == L'+' || text[i] == L'-'))
        negative = text[i++] == L'-';
    unsigned base = 10;
    if (i + 1 < n && text[i] == L'0' && (text[i + 1] == L'x' || text[i + 1] == L'X')) {
        base = 16;
        i += 2;
    } else {
        // IEC 61131-3 style based literals: 16#FF, 8#17, 2#1010.
        std::size_t hash = text.find(L'#', i);
        // The text between the sign and '#' must be exactly 16, 8 or 2; "10#5" is refused.
        if (hash != std::wstring::npos) {
            std::wstring prefix = text.substr(i, hash - i);
            if (prefix == L"16")
                base = 16;
            else if (prefix == L"8")
                base = 8;
            else if (prefix == L"2")
                base = 2;
            else
                return false;
            i = hash + 1;
        }
    }
    // Refuses empty text, a lone sign and a bare prefix such as "0x" or "16#".
    if (i >= n)
        return false;
    std::uint64_t magnitude = 0;
    for (; i < n; ++i) {
        wchar_t c = text[i];
        unsigned digit;
        if (c >= L'0' && c <= L'9')
            digit = static_cast<unsigned>(c - L'0');
        else if (c >= L'a' && c <= L'f')
            digit = static_cast<unsigned>(c - L'a' + 10);
        else if (c >= L'A' && c <= L'F')
            digit = static_cast<unsigned>(c - L'A' + 10);
        else if (c == L'_' && base != 10)
            continue; // digit grouping of based literals
        else
            return false;
        // Letters are decoded for every base, so this check is what refuses 'A' in a decimal
        // number or '8' after "8#".
        if (digit >= base)
            return false;
        magnitude = magnitude * base + digit;
        // Checking after each digit keeps the magnitude within 32 bits, so the next multiplication
        // by at most 16 cannot overflow the 64-bit variable.
        if (magnitude > 0xFFFFFFFFull)
            return false;
    }
    if (negative) {
        // The negative side ends at -2147483648, whose magnitude 0x80000000 has no positive 32-bit
        // counterpart; hence the negation in 64 bits.
        if (magnitude > 0x80000000ull)
            return false;
        value = static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude));
    } else {
        // Values above 0x7FFFFFFF wrap to negative ones: "4294967295" and "0xFFFFFFFF" both give
        // -1.
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
    }
    return true;
}

int CMemoDb::SetField(void* record, std::size_t recordSize, int field, const std::wstring& text) const
{
    const MEMODB_REC* f = Field(field);
    if (!f || !record)
        return 0;
    // A position outside the record is an error in the field table, not in the text, so it is
    // reported as a program error. It also keeps the subtraction for room from wrapping around.
    if (f->position < 0 || static_cast<std::size_t>(f->position) >= recordSize) {
        ProgramError(__FILE__, __LINE__, L"field outside its record: " + FieldName(field));
        return 0;
    }
    auto* base = static_cast<unsigned char*>(record) + f->position;
    const std::size_t room = recordSize - static_cast<std::size_t>(f->position);
    switch (f->type) {
    case MEMODB_INTEGER: {
        std::int32_t value = 0;
        if (!ParseInteger(text, value))
            return 0;
        if (room == 1) {
            // Flag records hold one bool where the table declares an integer.
            *base = (static_cast<std::uint32_t>(value) & 0xFFu) != 0 ? 1 : 0;
        } else if (room < sizeof value) {
            std::uint32_t bits = static_cast<std::uint32_t>(value);
            // With two bytes of room, 0x12345678 is stored as 78 56 and the upper half is dropped.
            for (std::size_t b = 0; b < room; ++b)
                base[b] = static_cast<unsigned char>(bits >> (8 * b)); // low bytes first, as stored on x86
        } else {
            std::memcpy(base, &value, sizeof value);
        }
        return 1;
    }
    case MEMODB_STRING: {
        std::size_t capacity = f->length > 0 ? static_cast<std::size_t>(f->length) : 0;
        // The smaller of the declared length and what the record can hold. A declared length of 30
        // with 40 bytes left gives 10 characters of four bytes.
        capacity = std::min(capacity, room / sizeof(wchar_t));
        if (capacity == 0)
            return 0;
        // One place is kept for the terminator, so a capacity of 30 stores at most 29 characters;
        // the rest of the text is cut without an error.
        std::size_t count = std::min(text.size(), capacity - 1);
        std::wstring stored = text.substr(0, count);
        stored.resize(capacity, L'\0'); // pad so no bytes of an earlier value remain
        std::memcpy(base, stored.data(), capacity * sizeof(wchar_t));
        return 1;
    }
    default:
        return 0;
    }
}

std::wstring CMemoDb::GetString(const void* record, std::size_t recordSize, int field) const
{
    const MEMODB_REC* f = Field(field);
    // Unlike SetField, a position outside the record gives an empty string here without a report.
    if (!f || !record || f->position < 0 || static_cast<std::size_t>(f->position) >= recordSize)
        return {};
    const auto* base = static_cast<const unsigned char*>(record) + f->position;
    const std::size_t room = recordSize - static_cast<std::size_t>(f->position);
    switch (f->type) {
    case MEMODB_INTEGER: {
        if (room == 1)
            return *base ? L"1" : L"0";
        std::uint32_t bits = 0;
        for (std::size_t b = 0; b < std::min(room, sizeof bits); ++b)
            bits |= static_cast<std::uint32_t>(base[b]) << (8 * b);
        // Only a full four-byte value still has its sign. A -1 that was cut to two bytes reads
        // back as 65535.
        if (room >= sizeof bits)
            return std::to_wstring(static_cast<std::int32_t>(bits));
        return std::to_wstring(bits);
    }
    case MEMODB_STRING: {
        std::size_t capacity = std::min(static_cast<std::size_t>(std::max(f->length, 0)), room / sizeof(wchar_t));
        std::wstring text(capacity, L'\0');
        std::memcpy(text.data(), base, capacity * sizeof(wchar_t));
        text.resize(std::wcslen(text.c_str())); // a field without terminator ends at its size
        return text;
    }
    default:
        return {};
    }
}
