#pragma once
// Field access to fixed-layout records: each record type describes its fields (name, type, size, byte
// offset) in a MEMODB_REC table; CMemoDb converts between those fields and their text form.
#include <cstddef>
#include <cstdint>
#include <string>

enum MemoDbType {
    MEMODB_NONE = 0,    // not a field (index out of range)
    MEMODB_INTEGER = 1, // 32-bit signed integer
    MEMODB_STRING = 3,  // fixed-length array of wide characters, zero-terminated
};

// Positions are byte offsets in the record structure: take them with offsetof. String fields are arrays
// of wchar_t, which has four bytes here, so offsets computed for two-byte characters do not apply.
struct MEMODB_REC {
    const wchar_t* name;
    MemoDbType type;
    int length;   // string: buffer size in wide characters including the terminator; integer: 0
    int position; // byte offset of the field inside the record
};

class CMemoDb {
public:
    CMemoDb() = default;
    CMemoDb(const MEMODB_REC* fields, int count) { SetFieldTable(fields, count); }

    // The table is not copied; it must outlive this object (callers use static tables).
    void SetFieldTable(const MEMODB_REC* fields, int count);
    int GetFieldCount() const { return m_count; }

    // Converts text into the field of a record of recordSize bytes. Integers accept an optional sign,
    // decimal digits, "0x"/"16#" hexadecimal, "8#" octal and "2#" binary, and values up to 0xFFFFFFFF
    // (stored as their 32-bit two's complement). Strings longer than the field are cut to fit.
    // An integer field that has fewer than four bytes left in the record keeps only the bytes that fit;
    // a one-byte slot is a flag and stores 1 when the low eight bits of the number are not zero.
    // Returns 1 when stored, 0 when the field does not exist, lies outside the record or the text is
    // not a number.
    int SetField(void* record, std::size_t recordSize, int field, const std::wstring& text) const;
    MemoDbType FieldType(int field) const;
    // The field of a record as text (integers in decimal); empty for an unknown field.
    std::wstring GetString(const void* record, std::size_t recordSize, int field) const;
    std::wstring FieldName(int field) const;

    // Number parsing used for integer fields; false when text is not a number in 32 bits.
    static bool ParseInteger(const std::wstring& text, std::int32_t& value);

private:
    const MEMODB_REC* Field(int field) const;

    const MEMODB_REC* m_fields = nullptr;
    int m_count = 0;
};
