#pragma once
// A text array that sorts itself by one of three compare rules.
#include <string>
#include <vector>

class CSortStringArray : public std::vector<std::wstring> {
public:
    enum CompareMode {
        compareExact = 0,   // code point order, case-sensitive
        compareNatural = 1, // case-insensitive, runs of digits by their number: "img2" < "Img10"
        compareNoCase = 2,  // case-insensitive, character by character
    };

    using std::vector<std::wstring>::vector;

    int Add(const std::wstring& text)
    {
        push_back(text);
        return static_cast<int>(size()) - 1;
    }
    int GetSize() const { return static_cast<int>(size()); }
    const std::wstring& GetAt(int index) const { return at(static_cast<std::size_t>(index)); }

    // Stable: texts that compare equal keep their order.
    void Sort(int compareMode = compareExact);

    // <0, 0, >0. Under the case-insensitive rules, texts equal but for case are ordered case-sensitively
    // so that the order is total and repeatable.
    static int Compare(const std::wstring& a, const std::wstring& b, int compareMode);
    // The natural rule alone: 0 for texts equal but for case, so that a stable sort keeps their order.
    static int CompareNaturalOnly(const std::wstring& a, const std::wstring& b);
};
