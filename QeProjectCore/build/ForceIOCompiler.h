#pragma once
// Turns lists of forced values into IL text: for each entry the value is loaded and stored into the
// variable. Three lists, three texts, in the same order. The maps are borrowed; any may be null.
#include <map>
#include <string>

class CPrjManager;
// A destination variable name to a value text, iterated in name order.
using CMapStringToString = std::map<std::wstring, std::wstring>;

class CForceIOCompiler {
public:
    void SetPrjManager(CPrjManager* manager) { m_manager = manager; }
    void SetValues(const CMapStringToString* first, const CMapStringToString* second, const CMapStringToString* third);
    // Builds the three texts; always true.
    bool GenerateILCode();
    // How the forced I/O code would reach a build is not settled: nothing is compiled, and false tells so.
    bool Compile() { return false; }
    // The text of map 0, 1 or 2 (empty for another index).
    const std::wstring& GetILCode(int which) const;

private:
    static void GenerateILFromList(std::wstring& text, const CMapStringToString* values);

    CPrjManager* m_manager = nullptr;
    const CMapStringToString* m_values[3] = {nullptr, nullptr, nullptr};
    std::wstring m_code[3];
};
