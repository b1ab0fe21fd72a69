// Structures, enumerations, subranges and type definitions.
#include "QeTranslator/PlcEnum.h"
#include "QeTranslator/PlcObjectVisitor.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcSubrange.h"
#include "QeTranslator/PlcTypeDef.h"

#include <cmath>

// ---- CPlcStruct ----

CPlcStruct::CPlcStruct(const std::wstring& name) : CPlcObject(PLCOBJ_STRUCT, name)
{
    // Allocated once and never destroyed, so the text is still valid for structures that go away
    // during program exit.
    static const std::wstring& members = *new std::wstring(L"Members"); // shared by every structure's list
    m_members.ShareName(members);
}

CPlcStruct::CPlcStruct(const CPlcStruct& other) : CPlcObject(other), m_members(other.m_members), m_size(other.m_size)
{
    // Whatever owner the members carry after the list copy, from here on it is this structure, as
    // after AddMember.
    for (CPlcObject* m : m_members)
        m->SetOwner(this);
}

CPlcStruct& CPlcStruct::operator=(const CPlcStruct& other)
{
    if (this == &other)
        return *this;
    CPlcObject::operator=(other);
    m_members = other.m_members;
    m_size = other.m_size;
    for (CPlcObject* m : m_members)
        m->SetOwner(this);
    return *this;
}

void CPlcStruct::Accept(plc::CPlcObjectVisitor& visitor)
{
    // Inside this class the pointer has the type CPlcStruct, which picks the visitor's overload
    // for structures; the same line in each class below picks another one.
    visitor.Visit(this);
}

void CPlcStruct::MakeUpper()
{
    CPlcObject::MakeUpper();
    m_members.MakeUpper();
}

// Refuses null, an empty name and a name the list already finds. A refused member is neither
// changed nor deleted and stays with the caller, unlike in CPlcEnum::AddElement.
bool CPlcStruct::AddMember(CPlcVar* member)
{
    if (!member || member->GetName().empty() || m_members.FindEl(member->GetName()))
        return false;
    member->SetOwner(this);
    m_members.AddTail(member);
    return true;
}

bool CPlcStruct::RemoveMember(CPlcVar* member)
{
    return m_members.Remove(member, true);
}

// Gives -1 when there is no member at the index, so 0 stays a real offset, that of a member at the
// start.
int CPlcStruct::GetMemberOffset(std::size_t i) const
{
    const CPlcVar* m = GetMember(i);
    return m ? m->GetAddr().GetOffset() : -1;
}

void CPlcStruct::SetMemberOffset(std::size_t i, int offset)
{
    if (CPlcVar* m = GetMember(i))
        m->GetAddr().SetBaseRelative(true, offset);
}

// Size and member addresses are cleared together, since both describe one layout and neither means
// anything without the other.
void CPlcStruct::ResetAllocation()
{
    m_size = 0;
    for (CPlcObject* m : m_members)
        static_cast<CPlcVar*>(m)->GetAddr().Reset();
}

// ---- CPlcEnum ----

CPlcEnum::CPlcEnum(const std::wstring& name) : CPlcObject(PLCOBJ_ENUM, name)
{
    static const std::wstring& elements = *new std::wstring(L"Elements"); // shared by every enumeration's list
    m_elements.ShareName(elements);
}

CPlcEnum::CPlcEnum(const CPlcEnum& other) : CPlcObject(other), m_elements(other.m_elements)
{
    for (CPlcObject* e : m_elements)
        e->SetOwner(this);
}

CPlcEnum& CPlcEnum::operator=(const CPlcEnum& other)
{
    if (this == &other)
        return *this;
    CPlcObject::operator=(other);
    m_elements = other.m_elements;
    for (CPlcObject* e : m_elements)
        e->SetOwner(this);
    return *this;
}

void CPlcEnum::Accept(plc::CPlcObjectVisitor& visitor)
{
    visitor.Visit(this);
}

void CPlcEnum::MakeUpper()
{
    CPlcObject::MakeUpper();
    m_elements.MakeUpper();
}

// Takes the element over in any case: a refused one is deleted, so the caller must not touch its
// pointer after false.
bool CPlcEnum::AddElement(CPlcVar* element)
{
    if (!element)
        return false;
    if (element->GetName().empty() || m_elements.FindElNoCase(element->GetName())) {
        delete element; // the element was handed over
        return false;
    }
    element->SetOwner(this);
    element->SetAttribute(ATTVAR_CONSTANT);
    // Only an element without a type becomes a DINT; a type set beforehand is kept.
    if (element->GetTypeClass() == TYVAR_UNDEF)
        element->GetType().SetType(TYVAR_DINT, 0);
    m_elements.AddTail(element);
    return true;
}

// The value is stored as an initial value in decimal text, the place GetElementValue reads it
// from. On refusal the other overload has already deleted the element, so null leaves nothing to
// free.
CPlcVar* CPlcEnum::AddElement(const std::wstring& name, long long value, const std::wstring& description)
{
    auto* e = new CPlcVar(name);
    e->GetInit().SetInitString(std::to_wstring(value));
    e->SetDescription(description);
    return AddElement(e) ? e : nullptr;
}

bool CPlcEnum::RemoveElement(CPlcVar* element)
{
    return m_elements.Remove(element, true);
}

// Counts from the start of the list, because an element without a number of its own is one more
// than the element before it. A, B := 5, C give 0, 5, 6; starting at -1 makes the first one 0. An
// index past the end gives the last element's value, and an empty enumeration gives -1.
long long CPlcEnum::GetElementValue(std::size_t i) const
{
    long long value = -1;
    for (std::size_t k = 0; k <= i && k < m_elements.GetCount(); ++k) {
        const CPlcInit& init = static_cast<CPlcVar*>(m_elements[k])->GetInit();
        if (init.GetCount() > 0 && init[0].IsNumeric())
            value = std::llround(init[0].Value);
        else
            ++value;
    }
    return value;
}

long long CPlcEnum::GetElementValue(const CPlcVar* element) const
{
    // An element that is not in the list gives 0, a value real elements can have too.
    int i = m_elements.IndexOf(element);
    return i < 0 ? 0 : GetElementValue(std::size_t(i));
}

// Numbers the elements by the same rule as GetElementValue, in a single pass; the two must change
// together. Of several elements with the value the first wins: with A := 2, B, C := 3 the value 3
// finds B.
CPlcVar* CPlcEnum::FindElement(long long value) const
{
    long long current = -1;
    for (CPlcObject* o : m_elements) {
        const CPlcInit& init = static_cast<CPlcVar*>(o)->GetInit();
        if (init.GetCount() > 0 && init[0].IsNumeric())
            current = std::llround(init[0].Value);
        else
            ++current;
        if (current == value)
            return static_cast<CPlcVar*>(o);
    }
    return nullptr;
}

CPlcVar* CPlcEnum::FindElement(std::wstring_view name) const
{
    return static_cast<CPlcVar*>(m_elements.FindEl(name));
}

std::wstring CPlcEnum::GetElementFullName(const CPlcVar* element) const
{
    // An element Red of the enumeration Color gives "Color#Red".
    return element ? GetName() + L"#" + element->GetName() : std::wstring();
}

// ---- CPlcSubrange ----

CPlcSubrange::CPlcSubrange(const std::wstring& name) : CPlcObject(PLCOBJ_SUBRANGE, name) {}

void CPlcSubrange::Accept(plc::CPlcObjectVisitor& visitor)
{
    visitor.Visit(this);
}

void CPlcSubrange::MakeUpper()
{
    CPlcObject::MakeUpper();
    m_base.MakeUpper();
}

// A type that is no integer is refused and the earlier base type stays.
bool CPlcSubrange::SetBaseType(const CPlcType& type)
{
    if (!type.IsInteger())
        return false;
    m_base = type;
    return true;
}

// A limit is exactly one literal, a plain integer or one written with a base; an empty initial
// value or a list of several is refused.
bool CPlcSubrange::IsValidLimit(const CPlcInit& value)
{
    return value.GetCount() == 1 && (value[0].Kind == PLCINIT_INTEGER || value[0].Kind == PLCINIT_BASED);
}

bool CPlcSubrange::SetMin(const CPlcInit& value)
{
    if (!IsValidLimit(value))
        return false;
    m_min = value;
    return true;
}

bool CPlcSubrange::SetMax(const CPlcInit& value)
{
    if (!IsValidLimit(value))
        return false;
    m_max = value;
    return true;
}

// A limit that was never set reads as 0. The literal's value is held as a floating-point number,
// hence the rounding.
long long CPlcSubrange::GetMinValue() const
{
    return m_min.GetCount() ? std::llround(m_min[0].Value) : 0;
}
long long CPlcSubrange::GetMaxValue() const
{
    return m_max.GetCount() ? std::llround(m_max[0].Value) : 0;
}

// ---- CPlcTypeDef ----

CPlcTypeDef::CPlcTypeDef(const std::wstring& name) : CPlcVar(name)
{
    // The CPlcVar constructor is given only the name, so the kind is set afterwards; searches by
    // masks such as PLCOBJ_MASK_DEFINITIONS go by it.
    SetKind(PLCOBJ_TYPEDEF);
}

// Takes over only the type, the dimensions and the initial value. Name and kind stay, so the
// object remains a type definition under its own name.
CPlcTypeDef& CPlcTypeDef::operator=(const CPlcVar& var)
{
    if (this == &var)
        return *this;
    SetType(var.GetType());
    SetDims(var.GetDims());
    SetInit(var.GetInit());
    return *this;
}

void CPlcTypeDef::Accept(plc::CPlcObjectVisitor& visitor)
{
    visitor.Visit(this);
}

std::wstring CPlcTypeDef::TypeName() const
{
    return L"Typedef";
}
