#pragma once
// A version number of a fixed count of components ("2.3", "1.0.12"), each an unsigned 32-bit decimal,
// ordered component by component.
#include <compare>
#include <cstdint>
#include <string>
#include <vector>

class CNumericVersion {
public:
    explicit CNumericVersion(int components = 3);
    CNumericVersion(const std::wstring& text, int components);

    // Reads "x.y.z" (blanks around the text are ignored) and answers how many leading components are
    // well-formed decimal numbers. The count stops at the first part that is not one ("1.2.3x" gives 2)
    // and may exceed the component count ("1.2.3.4" gives 4 for three components), so that a caller
    // asking for exactly n components can test the answer. Components beyond the count are ignored;
    // missing ones are 0.
    int SetVersion(const std::wstring& text);
    // "x.y.z" with the component count.
    std::wstring ToString() const;

    int GetComponentCount() const { return static_cast<int>(m_parts.size()); }
    std::uint32_t GetComponent(int index) const;
    void SetComponent(int index, std::uint32_t value);

    std::strong_ordering operator<=>(const CNumericVersion& other) const;
    bool operator==(const CNumericVersion& other) const { return (*this <=> other) == 0; }

private:
    std::vector<std::uint32_t> m_parts;
};
