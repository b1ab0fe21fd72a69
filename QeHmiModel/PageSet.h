#pragma once
// A set of an HMI project: a named, ordered list of items that a control indexes through a set reference
// ("#Name(3)") in place of a variable. A "STRINGS" set lists texts, a "VARIANT" set variables or parameters
// with their display attributes; an array set (array entries > 0) stands for one PLC array variable named
// by its first item, a reference index plus the offset giving the subscript. Set names and references
// compare ignoring ASCII letter case.
#include <cstdint>
#include <string>
#include <vector>

class CPageSetElem {
public:
    const std::wstring& GetName() const { return m_name; }
    void SetName(const std::wstring& text) { m_name = text; }
    const std::wstring& GetFormat() const { return m_format; }
    void SetFormat(const std::wstring& text) { m_format = text; }
    const std::wstring& GetAlign() const { return m_align; }
    void SetAlign(const std::wstring& text) { m_align = text; }
    const std::wstring& GetMin() const { return m_min; }
    void SetMin(const std::wstring& text) { m_min = text; }
    const std::wstring& GetMax() const { return m_max; }
    void SetMax(const std::wstring& text) { m_max = text; }
    const std::wstring& GetVisible() const { return m_visible; }
    void SetVisible(const std::wstring& text) { m_visible = text; }
    const std::wstring& GetSelectable() const { return m_selectable; }
    void SetSelectable(const std::wstring& text) { m_selectable = text; }

private:
    std::wstring m_name;
    std::wstring m_format;
    std::wstring m_align = L"Right";
    std::wstring m_min;
    std::wstring m_max;
    std::wstring m_visible = L"TRUE";
    std::wstring m_selectable = L"TRUE";
};

// The parts of a set reference found in a text.
struct CPageSetRef {
    std::wstring setName;
    std::int32_t index = 0;
};

class CPageSet {
public:
    CPageSet() = default;
    virtual ~CPageSet();
    CPageSet(const CPageSet&) = default;
    CPageSet& operator=(const CPageSet&) = default;

    // A new element with the defaults; a negative position appends, another inserts there (a position
    // past the end fills the gap with default elements first). The element stays valid until the set
    // changes.
    CPageSetElem* AddElem(const std::wstring& name, int position);
    // False when the index is not below the number of elements.
    bool DeleteAt(std::size_t index);
    // An element of the name, ignoring case.
    bool ExistsElem(const std::wstring& name) const;
    // Null out of range.
    CPageSetElem* GetElement(std::size_t index);
    const CPageSetElem* GetElement(std::size_t index) const;
    std::size_t GetElemNum() const { return m_elements.size(); }
    const std::wstring& GetName() const { return m_name; }
    void SetName(const std::wstring& name) { m_name = name; }
    const std::wstring& GetType() const { return m_type; }
    void SetType(const std::wstring& type) { m_type = type; }
    std::int32_t GetNumElemOfArray() const { return m_arrayEntries; }
    void SetNumElemArray(std::int32_t entries) { m_arrayEntries = entries; }
    std::int32_t GetOffsetOfArray() const { return m_arrayOffset; }
    void SetOffsetOfArray(std::int32_t offset) { m_arrayOffset = offset; }
    bool IsArray() const { return m_arrayEntries > 0; }
    bool IsDynamic() const { return m_dynamic; }
    void SetDynamic(bool dynamic) { m_dynamic = dynamic; }
    // Removes every element; name, type and flags stay.
    void Reset() { m_elements.clear(); }

    // True when a set reference stands anywhere in the text: "#", a name of letters, digits and
    // underscores, "(", decimal digits that fit 32 bits, ")". The first place where it matches counts.
    static bool IsNameOfSet(const std::wstring& text);
    static bool FindSetReference(const std::wstring& text, CPageSetRef& reference);
    // ASCII letters compare without case; everything else exactly.
    static bool SameName(const std::wstring& a, const std::wstring& b);

private:
    std::wstring m_name;
    std::vector<CPageSetElem> m_elements;
    std::wstring m_type;
    std::int32_t m_arrayEntries = 0;
    std::int32_t m_arrayOffset = 0;
    bool m_dynamic = false;
};
