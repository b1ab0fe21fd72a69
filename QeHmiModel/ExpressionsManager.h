#pragma once
// The expressions of an HMI project, written as "EXPRESSIONS" (always, also empty) under the root of the
// page resources document. Ids compare exactly; the first of equal ids is the one found.
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "QeHmiModel/Expression.h"

class CExpressionsManager {
public:
    CExpressionsManager() = default;
    ~CExpressionsManager();
    CExpressionsManager(const CExpressionsManager&) = delete;
    CExpressionsManager& operator=(const CExpressionsManager&) = delete;

    // Appends a new expression (an id held already is not refused).
    CExpression* AddItem(const std::wstring& id, const std::wstring& value, const std::wstring& iecType);
    // False out of range.
    bool DeleteItem(std::size_t index);
    // Null out of range.
    CExpression* GetItem(std::size_t index);
    CExpression* GetItem(const std::wstring& id);
    bool ExistsItem(const std::wstring& id) { return GetItem(id) != nullptr; }
    std::size_t GetCount() const { return m_expressions.size(); }
    void Reset() { m_expressions.clear(); }

    // Adds the expressions of "EXPRESSIONS/EXPRESSION" below the root; an id held already drops the read
    // one. True.
    bool ParseXML(pugi::xml_document& doc, pugi::xml_node root);
    void SerializeXML(pugi::xml_document& doc, pugi::xml_node root) const;

private:
    std::vector<std::unique_ptr<CExpression>> m_expressions;
};
