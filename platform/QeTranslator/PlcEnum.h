#pragma once
// An enumeration data type. Each element is a variable: its name, its value as initial value (none:
// one more than the element before, the first being 0) and its description.
#include <string>

#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcVar.h"

class CPlcEnum : public CPlcObject {
public:
    explicit CPlcEnum(const std::wstring& name = {});
    CPlcEnum(const CPlcEnum& other);
    CPlcEnum& operator=(const CPlcEnum& other);

    CPlcObject* CreateCopy() const override { return new CPlcEnum(*this); }
    void Accept(plc::CPlcObjectVisitor& visitor) override;
    void MakeUpper() override;

    // Takes ownership of the element; false (not added) for a missing name or one already present.
    bool AddElement(CPlcVar* element);
    // Adds a copy.
    bool AddElement(const CPlcVar& element) { return AddElement(new CPlcVar(element)); }
    // Adds an element by name and value.
    CPlcVar* AddElement(const std::wstring& name, long long value, const std::wstring& description = {});
    bool RemoveElement(CPlcVar* element);
    void RemoveAllElements() { m_elements.Reset(); }
    std::size_t GetElemCount() const { return m_elements.GetCount(); }
    CPlcVar* GetElement(std::size_t i) const { return static_cast<CPlcVar*>(m_elements[i]); }
    const CPlcObjList& GetElements() const { return m_elements; }
    // The element's value: its initial value, or one more than the element before.
    long long GetElementValue(std::size_t i) const;
    long long GetElementValue(const CPlcVar* element) const;
    CPlcVar* FindElement(long long value) const;
    CPlcVar* FindElement(std::wstring_view name) const;
    // "Type#Element".
    std::wstring GetElementFullName(const CPlcVar* element) const;

private:
    CPlcObjList m_elements;
};
