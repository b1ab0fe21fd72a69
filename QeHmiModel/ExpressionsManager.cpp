/*
 * Owns the expressions of a project in the order they were added and finds them by position or by
 * a linear search on the id. ParseXML adds to what is held instead of replacing it, so Reset comes
 * first when another document is to be read.
 */
#include "QeHmiModel/ExpressionsManager.h"

#include "QeBase/XmlNode.h"

CExpressionsManager::~CExpressionsManager()
{
    Reset();
}

CExpression* CExpressionsManager::AddItem(const std::wstring& id, const std::wstring& value,
                                          const std::wstring& iecType)
{
    // Held by pointer, so the returned expression stays in place while the vector grows;
    // DeleteItem or Reset ends its life.
    m_expressions.push_back(std::make_unique<CExpression>(id, value, iecType));
    return m_expressions.back().get();
}

bool CExpressionsManager::DeleteItem(std::size_t index)
{
    if (index >= m_expressions.size())
        return false;
    m_expressions.erase(m_expressions.begin() + std::ptrdiff_t(index));
    return true;
}

CExpression* CExpressionsManager::GetItem(std::size_t index)
{
    return index < m_expressions.size() ? m_expressions[index].get() : nullptr;
}

CExpression* CExpressionsManager::GetItem(const std::wstring& id)
{
    for (auto& expression : m_expressions)
        if (expression->GetId() == id)
            return expression.get();
    return nullptr;
}

bool CExpressionsManager::ParseXML(pugi::xml_document& doc, pugi::xml_node root)
{
    for (pugi::xml_node element : qe::xml::SelectNodes(root, L"EXPRESSIONS/EXPRESSION")) {
        auto expression = std::make_unique<CExpression>();
        expression->ParseXML(doc, element);
        // Checked after reading, as the id comes from the element itself.
        if (!ExistsItem(expression->GetId()))
            m_expressions.push_back(std::move(expression));
    }
    return true;
}

void CExpressionsManager::SerializeXML(pugi::xml_document& doc, pugi::xml_node root) const
{
    pugi::xml_node list = qe::xml::AppendElement(root, L"EXPRESSIONS");
    for (const auto& expression : m_expressions)
        expression->SerializeXML(doc, list);
}
