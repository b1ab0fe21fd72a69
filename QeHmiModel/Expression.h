#pragma once
// A named Structured Text expression of an HMI project, which a control shows in place of a variable
// through the reference "EXPR:" followed by its id. The code generator declares "$$varExpr_<id>" and
// assigns the expression to it.
#include <string>

#include <pugixml.hpp>

class CExpression {
public:
    // The checks of Validate, in their order, reported with these codes (class 'V').
    static constexpr int IdMissing = 2816;
    static constexpr int IdInvalid = 2817;
    static constexpr int ValueMissing = 2818;
    static constexpr int TypeMissing = 2819;
    static constexpr int TypeNotSupported = 2820;

    CExpression() = default;
    CExpression(const std::wstring& id, const std::wstring& value, const std::wstring& iecType)
        : m_id(id), m_value(value), m_iecType(iecType)
    {}

    const std::wstring& GetId() const { return m_id; }
    void SetId(const std::wstring& id) { m_id = id; }
    const std::wstring& GetValue() const { return m_value; }
    void SetValue(const std::wstring& value) { m_value = value; }
    const std::wstring& GetIECType() const { return m_iecType; }
    void SetIECType(const std::wstring& type) { m_iecType = type; }

    // "$$varExpr_" and the id.
    std::wstring GetVariableName() const;
    // "<variable> := <value>;" on one line, without a line end.
    std::wstring GenerateAssignmentST() const;
    // True when sound; otherwise false and the first failing check's code. The value is only checked
    // for being there; BOOL is the one type supported.
    bool Validate(int& code) const;

    // The text starts with "EXPR:" (letter case counts).
    static bool IsExpressionString(const std::wstring& text);
    // What follows "EXPR:", or empty for a text that is no reference.
    static std::wstring GetExpressionId(const std::wstring& text);
    static std::wstring SetExpressionString(const std::wstring& id);

    // Id and type from the attributes, the value from the text of an "EXPRESSION". True.
    bool ParseXML(pugi::xml_document& doc, pugi::xml_node element);
    // Appends one "EXPRESSION" to "EXPRESSIONS".
    void SerializeXML(pugi::xml_document& doc, pugi::xml_node expressions) const;

private:
    std::wstring m_id;
    std::wstring m_value;
    std::wstring m_iecType;
};
