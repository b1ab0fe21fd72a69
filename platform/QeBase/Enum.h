#pragma once
// A choice list of (value, text) pairs in insertion order, with a default text for values it lacks.
#include <string>
#include <vector>

// One row of a constant table a list is built from; a table may end with a row whose text is null.
struct EN_ELEM {
    int val;
    const wchar_t* str;
};

struct CEnumElem {
    int val = 0;
    std::wstring str;
};

class CEnum {
public:
    CEnum() = default;
    // From the first count rows of a table, or, with count -1, up to a row whose text is null.
    CEnum(const EN_ELEM* table, int count = -1);
    virtual ~CEnum() = default;

    void SetDefault(const std::wstring& text) { m_default = text; }
    const std::wstring& GetDefault() const { return m_default; }

    // Appends an element and answers its index.
    int Add(int val, const std::wstring& text);
    void RemoveAll() { m_elems.clear(); }
    bool RemoveAt(int index);

    int GetSize() const { return static_cast<int>(m_elems.size()); }
    bool IsEmpty() const { return m_elems.empty(); }
    // Element access; GetAt of an index out of range answers an element with the default text.
    const CEnumElem& GetAt(int index) const;
    const CEnumElem& operator[](int index) const { return GetAt(index); }
    int GetVal(int index) const { return GetAt(index).val; }
    const std::wstring& GetString(int index) const { return GetAt(index).str; }
    const std::vector<CEnumElem>& GetElems() const { return m_elems; }

    // Index of the first element with this text (exact comparison), -1 when none.
    int FindString(const std::wstring& text) const;
    // Index of the first element with this value, -1 when none.
    int FindVal(int val) const;
    // Text of a value, or the default text when the list lacks the value.
    std::wstring ValToString(int val) const;
    // Value of a text, or fallback when the list lacks the text.
    int StringToVal(const std::wstring& text, int fallback = -1) const;

    // Orders the elements by text (case-insensitive, natural order of digits; stable).
    void SortByString();

private:
    std::vector<CEnumElem> m_elems;
    std::wstring m_default;
    mutable CEnumElem m_outside;
};
