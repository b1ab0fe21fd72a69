#pragma once
// A structure data type: an ordered list of member variables.
#include <string>

#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcVar.h"

class CPlcStruct : public CPlcObject {
public:
    explicit CPlcStruct(const std::wstring& name = {});
    CPlcStruct(const CPlcStruct& other);
    CPlcStruct& operator=(const CPlcStruct& other);

    CPlcObject* CreateCopy() const override { return new CPlcStruct(*this); }
    void Accept(plc::CPlcObjectVisitor& visitor) override;
    void MakeUpper() override;

    CPlcObjList& GetMembers() { return m_members; }
    const CPlcObjList& GetMembers() const { return m_members; }
    std::size_t GetMemberCount() const { return m_members.GetCount(); }
    CPlcVar* GetMember(std::size_t i) const { return static_cast<CPlcVar*>(m_members[i]); }
    // Takes ownership; false (not added) when a member of that name exists.
    bool AddMember(CPlcVar* member);
    bool RemoveMember(CPlcVar* member);
    CPlcVar* FindMember(std::wstring_view name) const { return static_cast<CPlcVar*>(m_members.FindEl(name)); }

    // Layout computed by the address generator: total size and each member's byte offset
    // (kept in the member's address record).
    int GetSize() const { return m_size; }
    void SetSize(int size) { m_size = size; }
    int GetMemberOffset(std::size_t i) const;
    void SetMemberOffset(std::size_t i, int offset);
    void ResetAllocation();

private:
    CPlcObjList m_members;
    int m_size = 0;
};
