#pragma once
// The declaration text of a POU or variable group as the user typed it. When active, the text is the
// master and the variables are derived from it; otherwise the variables are and the text is regenerated.
#include <string>

class CPlcVarIECDeclaration {
public:
    const std::wstring& GetIECDeclarationString() const { return m_text; }
    void SetIECDeclarationString(const std::wstring& text) { m_text = text; }
    bool GetIECDeclarationActive() const { return m_active; }
    void SetIECDeclarationActive(bool active) { m_active = active; }
    // The last commit of the text failed; the variables are those of the last valid text.
    bool GetIECDeclarationHasErrors() const { return !m_valid; }
    void SetIECDeclarationValid(bool valid) { m_valid = valid; }
    bool IsEmpty() const { return m_text.empty(); }
    void Reset() { *this = CPlcVarIECDeclaration(); }
    bool operator==(const CPlcVarIECDeclaration&) const = default;

private:
    std::wstring m_text;
    bool m_active = false;
    bool m_valid = true;
};
