/*
 * Builds, copies and compares method prototypes and the interfaces that gather them. Inputs,
 * result and prototypes each carry an owner pointer to the object that holds them, so every add,
 * copy and assignment here sets that pointer anew. GetInterface relies on it to get from a
 * prototype back to its interface. Names decide membership: both add functions look the name up
 * first and refuse a second entry.
 */
#include "QeTranslator/PlcInterface.h"

#include "QeTranslator/PlcObjectVisitor.h"

// ---- CPlcMethodPrototype ----

CPlcMethodPrototype::CPlcMethodPrototype(const std::wstring& name)
    : CPlcObject(PLCOBJ_METHODPROTO, name)
{
    // The string is created once and never deleted, so the name stays valid for lists that are
    // destroyed late in program shutdown.
    static const std::wstring& inputs = *new std::wstring(L"VAR_INPUT"); // shared by every prototype's list
    m_inputs.ShareName(inputs);
}

// The result variable is cloned, so each prototype has one of its own and deleting either leaves
// the other intact.
CPlcMethodPrototype::CPlcMethodPrototype(const CPlcMethodPrototype& other)
    : CPlcObject(other), m_inputs(other.m_inputs), m_result(other.m_result ? new CPlcVar(*other.m_result) : nullptr)
{
    AdoptChildren();
}

CPlcMethodPrototype& CPlcMethodPrototype::operator=(const CPlcMethodPrototype& other)
{
    // Without this check a self-assignment would replace the result variable by a clone and leave
    // earlier pointers to it dangling.
    if (this == &other)
        return *this;
    CPlcObject::operator=(other);
    m_inputs = other.m_inputs;
    m_result.reset(other.m_result ? new CPlcVar(*other.m_result) : nullptr);
    AdoptChildren();
    return *this;
}

// Must run after the members were copied, since the children have to name this prototype as owner
// and not the source. The result also gets itself as self reference, as in SetResultVar; inputs
// get none.
void CPlcMethodPrototype::AdoptChildren()
{
    for (CPlcObject* o : m_inputs)
        o->SetOwner(this);
    if (m_result) {
        m_result->SetOwner(this);
        m_result->SetSelfRef(m_result.get());
    }
}

void CPlcMethodPrototype::Accept(plc::CPlcObjectVisitor& visitor)
{
    visitor.Visit(this);
}

void CPlcMethodPrototype::MakeUpper()
{
    CPlcObject::MakeUpper();
    m_inputs.MakeUpper();
    if (m_result)
        m_result->MakeUpper();
}

// On false the variable is unchanged and not in the list, so it stays with the caller. On success
// its class becomes VARCLASS_INPUT, whatever it was before.
bool CPlcMethodPrototype::AddInput(CPlcVar* var)
{
    if (!var || m_inputs.FindEl(var->GetName()))
        return false;
    var->SetOwner(this);
    var->SetClass(VARCLASS_INPUT);
    m_inputs.AddTail(var);
    return true;
}

// Replaces and deletes an earlier result. Null removes the result, after which GetReturnType gives
// a default CPlcType.
void CPlcMethodPrototype::SetResultVar(CPlcVar* var)
{
    m_result.reset(var);
    if (var) {
        var->SetOwner(this);
        var->SetSelfRef(var);
        var->SetClass(VARCLASS_OUTPUT);
    }
}

CPlcType CPlcMethodPrototype::GetReturnType() const
{
    return m_result ? m_result->GetType() : CPlcType();
}

// The first call creates a result variable named like the method; later calls change only the type
// of the existing one.
void CPlcMethodPrototype::SetReturnType(const std::wstring& typeText)
{
    if (!m_result)
        SetResultVar(new CPlcVar(GetName()));
    m_result->SetType(typeText);
}

// The object type is tested before the cast because an owner may be missing or be something other
// than an interface; both cases give null.
CPlcInterface* CPlcMethodPrototype::GetInterface() const
{
    CPlcObject* owner = GetOwner();
    return owner && owner->GetObjType() == PLCOBJ_INTERFACE ? static_cast<CPlcInterface*>(owner) : nullptr;
}

// Compares signatures by position, parameter names included: M(a: INT, b: INT) differs from M(b:
// INT, a: INT). Equal counts are checked first, so index i is valid in both lists.
bool CPlcMethodPrototype::operator==(const CPlcMethodPrototype& other) const
{
    if (!CompareName(other.GetName()) || m_inputs.GetCount() != other.m_inputs.GetCount())
        return false;
    for (std::size_t i = 0; i < m_inputs.GetCount(); ++i) {
        auto* a = static_cast<const CPlcVar*>(m_inputs[i]);
        auto* b = static_cast<const CPlcVar*>(other.m_inputs[i]);
        if (!CompareStrings(a->GetName(), b->GetName()) || a->GetTypeClass() != b->GetTypeClass() ||
            !CompareStrings(a->GetTypeName(), b->GetTypeName()) || a->GetDims() != b->GetDims())
            return false;
    }
    // Two prototypes without a result both yield the default type here and so agree.
    CPlcType ra = GetReturnType(), rb = other.GetReturnType();
    return ra.GetTypeClass() == rb.GetTypeClass() && CompareStrings(ra.GetTypeNameText(), rb.GetTypeNameText());
}

// ---- CPlcInterface ----

CPlcInterface::CPlcInterface(const std::wstring& name)
    : CPlcObject(PLCOBJ_INTERFACE, name)
{
    static const std::wstring& prototypes = *new std::wstring(L"Prototypes"); // shared by every interface's list
    m_prototypes.ShareName(prototypes);
}

// The copied prototypes get this interface as owner, so GetInterface on them leads to the copy.
// The base is only a name and needs no such step.
CPlcInterface::CPlcInterface(const CPlcInterface& other)
    : CPlcObject(other), m_baseName(other.m_baseName), m_prototypes(other.m_prototypes)
{
    for (CPlcObject* o : m_prototypes)
        o->SetOwner(this);
}

CPlcInterface& CPlcInterface::operator=(const CPlcInterface& other)
{
    if (this == &other)
        return *this;
    CPlcObject::operator=(other);
    m_baseName = other.m_baseName;
    m_prototypes = other.m_prototypes;
    for (CPlcObject* o : m_prototypes)
        o->SetOwner(this);
    return *this;
}

void CPlcInterface::Accept(plc::CPlcObjectVisitor& visitor)
{
    visitor.Visit(this);
}

void CPlcInterface::MakeUpper()
{
    CPlcObject::MakeUpper();
    // The base name is plain text outside the object's name and the list, so it needs its own
    // conversion.
    ToUpperAscii(m_baseName);
    m_prototypes.MakeUpper();
}

// The name alone decides: a method with the same name but other inputs is refused too, and its
// owner stays unchanged.
bool CPlcInterface::AddPrototype(CPlcMethodPrototype* prototype)
{
    if (!prototype || m_prototypes.FindEl(prototype->GetName()))
        return false;
    prototype->SetOwner(this);
    m_prototypes.AddTail(prototype);
    return true;
}

// Looks only at this interface's own prototypes; the base name isn't followed.
CPlcMethodPrototype* CPlcInterface::FindPrototype(std::wstring_view name) const
{
    return static_cast<CPlcMethodPrototype*>(m_prototypes.FindEl(name));
}
