/*
 * Declares a container that keeps prototypes unique by name and finds them by name, with the base
 * interface held as text only.
 */
#pragma once
// An interface: a named set of method prototypes, possibly extending another interface.
#include <string>

#include "QeTranslator/PlcMethodPrototype.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcObject.h"

class CPlcInterface : public CPlcObject {
public:
    explicit CPlcInterface(const std::wstring& name = {});
    CPlcInterface(const CPlcInterface& other);
    CPlcInterface& operator=(const CPlcInterface& other);

    CPlcObject* CreateCopy() const override { return new CPlcInterface(*this); }
    void Accept(plc::CPlcObjectVisitor& visitor) override;
    void MakeUpper() override;

    const std::wstring& GetBaseName() const { return m_baseName; }
    // Stored as given; there is no check here that such an interface exists.
    void SetBaseName(const std::wstring& name) { m_baseName = name; }
    // Adding through this list directly bypasses AddPrototype's duplicate check and its setting of
    // the owner.
    CPlcObjList& GetPrototypes() { return m_prototypes; }
    const CPlcObjList& GetPrototypes() const { return m_prototypes; }
    // False when a prototype of that name exists.
    bool AddPrototype(CPlcMethodPrototype* prototype);
    CPlcMethodPrototype* FindPrototype(std::wstring_view name) const;

private:
    std::wstring m_baseName;
    CPlcObjList m_prototypes;
};
