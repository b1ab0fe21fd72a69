#pragma once
// The text list of the variable names a symbol lookup yields (for the editors' completion lists). The list
// is built with the find-in-project feature; until then it stays empty.
#include <string>

class CPrjSymbols;

class CVarsString {
public:
    void SetPlcVarsList(CPrjSymbols*) { m_text.clear(); }
    const std::wstring& GetText() const { return m_text; }

private:
    std::wstring m_text;
};
