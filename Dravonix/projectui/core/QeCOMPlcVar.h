#pragma once
// The automation objects of a PLC variable (CQeCOMPlcVar, interface IQeCOMPlcVar: declaration properties, data
// block allocation, the value read from the connected target) and of a list of them (CQeCOMPlcVarList). Handed
// out by the automation object's queries, never created by clients.
//
// A wrapper does not keep a pointer to the PLC object: it keeps the object's SID and resolves it on every call,
// so that a wrapper kept across Close, a delete or another project answers the empty value of its type instead
// of reaching freed memory. It holds its back end weakly for the same reason.
#include <memory>
#include <string>
#include <vector>

#include "os/Dispatch.h"

class CAutomationMng;
class CPlcObject;
class CPlcVar;

namespace qe::automation {
// Interface ids of the variable objects (custom interfaces are answered by QueryInterface).
extern const Guid IID_IQeCOMPlcVar;
extern const Guid IID_IQeCOMPlcVarList;
} // namespace qe::automation

class CQeCOMPlcVar : public qe::DispatchImpl<CQeCOMPlcVar> {
public:
    CQeCOMPlcVar(CPlcObject* object, std::weak_ptr<CAutomationMng> manager);

    // The PLC object, resolved now; null when it is gone (or the project closed).
    CPlcObject* GetObject() const;
    CPlcVar* GetVar() const;
    std::shared_ptr<CAutomationMng> GetManager() const { return m_manager.lock(); }

    qe::HRESULT Name(qe::DispatchCall& call);
    qe::HRESULT Description(qe::DispatchCall& call);
    qe::HRESULT Type(qe::DispatchCall& call);
    qe::HRESULT DataBlock(qe::DispatchCall& call);
    qe::HRESULT Attribute(qe::DispatchCall& call);
    qe::HRESULT Dims(qe::DispatchCall& call);
    qe::HRESULT Group(qe::DispatchCall& call);
    qe::HRESULT InitValue(qe::DispatchCall& call);
    qe::HRESULT NumBits(qe::DispatchCall& call);
    qe::HRESULT IsDataBlock(qe::DispatchCall& call);
    qe::HRESULT AllocateOnDataBlock(qe::DispatchCall& call);
    qe::HRESULT VarIO(qe::DispatchCall& call);
    qe::HRESULT Address(qe::DispatchCall& call);
    qe::HRESULT ReadValue(qe::DispatchCall& call);
    qe::HRESULT WriteValue(qe::DispatchCall& call);
    qe::HRESULT GetStrDimensions(qe::DispatchCall& call);
    qe::HRESULT GetSID(qe::DispatchCall& call);

    // Sets initial values from an automation value (text, number, array of numbers); false when the value's
    // type sets nothing.
    static bool PutInitValues(CPlcVar& var, const qe::Variant& value);
    // The value read from the target as automation value (by the variable's type), VT_EMPTY on failure.
    static qe::Variant ValueFromBytes(int typeCode, const std::vector<std::uint8_t>& bytes, int bit, bool bitMask);

    static const Member kMembers[];

protected:
    std::wstring SourceName() const override { return L"QeCOMPlcVar"; }
    void* QueryExtraInterface(const qe::Guid& iid) override;

private:
    void Refresh(CPlcVar* var);

    std::wstring m_sid;
    std::weak_ptr<CAutomationMng> m_manager;
};

class CQeCOMPlcVarList : public qe::DispatchImpl<CQeCOMPlcVarList> {
public:
    CQeCOMPlcVarList();
    void Add(qe::RefPtr<CQeCOMPlcVar> element) { m_elements.push_back(std::move(element)); }
    size_t Size() const { return m_elements.size(); }

    qe::HRESULT Length(qe::DispatchCall& call);
    qe::HRESULT Item(qe::DispatchCall& call);

    static const Member kMembers[];

protected:
    std::wstring SourceName() const override { return L"QeCOMPlcVarList"; }
    void* QueryExtraInterface(const qe::Guid& iid) override;

private:
    std::vector<qe::RefPtr<CQeCOMPlcVar>> m_elements;
};
