/*
 * Converts one Structured Text expression between its fields, its XML element, the generated
 * assignment line and the reference text a control holds. SetExpressionString and GetExpressionId
 * undo each other: id "7" becomes "EXPR:7" and back. ParseXML stores what it reads unchecked, so
 * Validate has to be called separately.
 */
#include "QeHmiModel/Expression.h"

#include "QeBase/XmlNode.h"
#include "QeTranslator/PlcObject.h"

namespace {
constexpr const wchar_t* ReferencePrefix = L"EXPR:";
// Must stay the length of ReferencePrefix, as it is both the compared length and the cut position.
constexpr std::size_t ReferencePrefixLength = 5;
} // namespace

std::wstring CExpression::GetVariableName() const
{
    return L"$$varExpr_" + m_id;
}

std::wstring CExpression::GenerateAssignmentST() const
{
    return GetVariableName() + L" := " + m_value + L";";
}

bool CExpression::Validate(int& code) const
{
    if (m_id.empty())
        code = IdMissing;
    else if (!CPlcObject::CheckName(m_id))
        code = IdInvalid;
    else if (m_value.empty())
        code = ValueMissing;
    else if (m_iecType.empty())
        code = TypeMissing;
    else if (m_iecType != L"BOOL")
        code = TypeNotSupported;
    else
        return true;
    return false;
}

bool CExpression::IsExpressionString(const std::wstring& text)
{
    // A shorter text such as "EXP" compares unequal without throwing; "EXPR:" alone is a reference
    // with an empty id.
    return text.compare(0, ReferencePrefixLength, ReferencePrefix) == 0 && text.size() >= ReferencePrefixLength;
}

std::wstring CExpression::GetExpressionId(const std::wstring& text)
{
    return IsExpressionString(text) ? text.substr(ReferencePrefixLength) : std::wstring();
}

std::wstring CExpression::SetExpressionString(const std::wstring& id)
{
    return ReferencePrefix + id;
}

bool CExpression::ParseXML(pugi::xml_document&, pugi::xml_node element)
{
    m_id = qe::xml::GetAttribute(element, L"id");
    m_iecType = qe::xml::GetAttribute(element, L"type");
    m_value = qe::xml::GetText(element);
    return true;
}

void CExpression::SerializeXML(pugi::xml_document&, pugi::xml_node expressions) const
{
    pugi::xml_node element = qe::xml::AppendElement(expressions, L"EXPRESSION", m_value);
    qe::xml::SetAttribute(element, L"id", m_id);
    qe::xml::SetAttribute(element, L"type", m_iecType);
}
