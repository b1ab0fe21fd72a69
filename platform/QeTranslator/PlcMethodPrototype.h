/*
 * Describes a method by its name, an ordered list of inputs and a result variable, and lets two
 * such signatures be compared. The result is held by a unique_ptr, which can't be copied, so the
 * class declares its own copy operations.
 */
#pragma once
// A method signature declared by an interface.
#include <memory>
#include <string>

#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcVar.h"

class CPlcInterface;

class CPlcMethodPrototype : public CPlcObject {
public:
    explicit CPlcMethodPrototype(const std::wstring& name = {});
    CPlcMethodPrototype(const CPlcMethodPrototype& other);
    CPlcMethodPrototype& operator=(const CPlcMethodPrototype& other);

    // The copy is allocated with new and belongs to the caller.
    CPlcObject* CreateCopy() const override { return new CPlcMethodPrototype(*this); }
    void Accept(plc::CPlcObjectVisitor& visitor) override;
    void MakeUpper() override;

    CPlcObjList& GetInputVars() { return m_inputs; }
    const CPlcObjList& GetInputVars() const { return m_inputs; }
    bool AddInput(CPlcVar* var);
    // The pointer is only lent: the prototype keeps ownership, so callers mustn't delete it.
    CPlcVar* GetResultVar() const { return m_result.get(); }
    void SetResultVar(CPlcVar* var);
    CPlcType GetReturnType() const;
    void SetReturnType(const std::wstring& typeText);
    CPlcInterface* GetInterface() const;

    // Same signature: name, input names and types in order, result type.
    bool operator==(const CPlcMethodPrototype& other) const;
    bool operator!=(const CPlcMethodPrototype& other) const { return !(*this == other); }

private:
    void AdoptChildren();
    CPlcObjList m_inputs;
    std::unique_ptr<CPlcVar> m_result;
};
