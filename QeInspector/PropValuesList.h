#pragma once
// Value lists of the property grid's drop-down properties.
//
// CPropValuesList is the container of (value, name) records that the HMI designer fills and hands to page
// objects, which write it as a values-list text; ParseValuesList reads such a text back into the entries the
// grid's drop-down lists show. The text is one entry after the other, each "%d,%s|" (value, comma, text, bar).
#include <cstdint>
#include <string>
#include <vector>

#include "QeHmiModel/PropProtocol.h"

namespace skevora {

class CPropValuesList {
public:
    // At most this many characters of a name are stored (the record always keeps its terminator).
    static constexpr std::size_t kMaxNameChars = 24;

    CPropValuesList() = default;
    ~CPropValuesList() { Reset(); }
    // The records belong to one list: no part of the system copies a list.
    CPropValuesList(const CPropValuesList&) = delete;
    CPropValuesList& operator=(const CPropValuesList&) = delete;

    // Appends a record with the value and the first 24 characters of the name; false (the list unchanged) when
    // the memory cannot be had.
    bool AddValue(int value, const wchar_t* name);
    // Makes the list hold exactly n records, keeping the first min(count, n); new records are zero. False (the
    // list unchanged) for a negative n or when the memory cannot be had; the records of 76 695 845 or more would
    // pass 4 GiB and are always refused.
    bool SetDimension(int n);
    // The first record, null before the first allocation.
    PROP_VAL* GetValuesList() const { return m_values; }
    int GetValuesNum() const { return m_count; }
    // Frees the records; count 0.
    void Reset();
    // By name without letter case; by value ascending. Both keep equal records in their order.
    void SortByName();
    void SortByValue();

    // A text the owner keeps with the list; the list does not read it.
    std::wstring m_text;

private:
    int m_count = 0;
    PROP_VAL* m_values = nullptr;
};

// One entry of a drop-down list: its value and its text as the object wrote it (untranslated).
struct PropListEntry {
    int value = 0;
    std::wstring text;
    friend bool operator==(const PropListEntry&, const PropListEntry&) = default;
};

// Reads a values-list text: an entry ends at each "|" (what follows the last "|" is ignored); an entry that
// begins with "&" loses every "&"; the value is the decimal number before the first comma and the text what
// follows it; an entry without a comma has value 0 and its whole text. Entries keep their order.
std::vector<PropListEntry> ParseValuesList(const std::wstring& text);

} // namespace skevora
