#include "QeTranslator/PlcInstr.h"

#include <cmath>
#include <unordered_map>

#include "QeTranslator/PlcObjectVisitor.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"

// ---- CPlcIndexRef ----

CPlcIndexRef::CPlcIndexRef(CPlcVar* var, const std::wstring& text, int dimCount, int mulFactor, int absMulFactor)
    : CPlcObject(PLCOBJ_UNDEF), m_var(var), m_text(text), m_dimCount(dimCount), m_mulFactor(mulFactor),
      m_absMulFactor(absMulFactor)
{}

void CPlcIndexRef::Accept(plc::CPlcObjectVisitor& visitor)
{
    visitor.Visit(this);
}

bool CPlcIndexRef::IsConstant() const
{
    return m_var != nullptr && m_var->IsConstant();
}

long long CPlcIndexRef::GetConstValue() const
{
    if (!IsConstant() || m_var->GetInit().GetCount() == 0)
        return 0;
    return static_cast<long long>(std::trunc(m_var->GetInit()[0].Value));
}

// ---- CPlcOprRef ----

CPlcOprRef::CPlcOprRef(CPlcObject* object, const std::wstring& text)
    : CPlcObject(PLCOBJ_UNDEF, object != nullptr && text.empty() ? object->GetName() : text), m_object(object)
{}

CPlcOprRef::CPlcOprRef(const CPlcOprRef& other)
    : CPlcObject(other), m_object(other.m_object), m_sourcePos(other.m_sourcePos)
{
    if (other.m_path) {
        const Path& from = *other.m_path;
        Path& path = MakePath();
        path.members = from.members;
        if (from.access)
            path.access.reset(new CPlcVar(*from.access));
        if (from.pointer)
            path.pointer.reset(new CPlcOprRef(*from.pointer));
        for (const auto& index : from.indexes)
            path.indexes.emplace_back(new CPlcIndexRef(*index));
    }
}

CPlcOprRef& CPlcOprRef::operator=(const CPlcOprRef& other)
{
    if (this != &other) {
        CPlcOprRef copy(other);
        CPlcObject::operator=(other);
        m_object = copy.m_object;
        m_path = std::move(copy.m_path);
        m_sourcePos = copy.m_sourcePos;
    }
    return *this;
}

CPlcOprRef::~CPlcOprRef() = default;

void CPlcOprRef::Accept(plc::CPlcObjectVisitor& visitor)
{
    visitor.Visit(this);
}

CPlcOprRef::Path& CPlcOprRef::MakePath()
{
    if (!m_path)
        m_path = std::make_unique<Path>();
    return *m_path;
}

const std::vector<CPlcVar*>& CPlcOprRef::NoMembers()
{
    static const std::vector<CPlcVar*> none;
    return none;
}

CPlcVar* CPlcOprRef::GetVar() const
{
    if (m_path && m_path->access)
        return m_path->access.get();
    if (HasMembers())
        return m_path->members.back();
    return GetBaseVar();
}

CPlcVar* CPlcOprRef::GetBaseVar() const
{
    return m_object != nullptr && m_object->GetObjType() == PLCOBJ_VAR ? static_cast<CPlcVar*>(m_object) : nullptr;
}

CPlcLabel* CPlcOprRef::GetLabel() const
{
    return m_object != nullptr && m_object->GetObjType() == PLCOBJ_LABEL ? static_cast<CPlcLabel*>(m_object) : nullptr;
}

bool CPlcOprRef::IsConst() const
{
    CPlcVar* var = GetVar();
    return var != nullptr && var->IsConstant() && !HasMembers();
}

bool CPlcOprRef::IsInConst() const
{
    if (IsConst())
        return true;
    const CPlcVar* base = GetBaseVar();
    return HasMembers() && GetPointerOpr() == nullptr && base != nullptr && base->IsConstant();
}

void CPlcOprRef::SetAccessVar(CPlcVar* var)
{
    if (var != nullptr || m_path)
        MakePath().access.reset(var);
}

void CPlcOprRef::SetPointerOpr(CPlcOprRef* pointer)
{
    if (pointer != nullptr || m_path)
        MakePath().pointer.reset(pointer);
}

bool CPlcOprRef::AddIndex(CPlcIndexRef* index)
{
    if (index == nullptr)
        return false;
    if (GetNumIndexes() >= MaxIndexes) {
        delete index;
        return false;
    }
    MakePath().indexes.emplace_back(index);
    return true;
}

std::wstring CPlcOprRef::GetSingleElementVariableIdentifier(const std::wstring& path)
{
    if (path.empty() || path[0] == L'%' || path.rfind(L"$$", 0) == 0)
        return path;
    std::wstring out;
    out.reserve(path.size());
    for (wchar_t c : path) {
        bool keep = (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_';
        out += keep ? c : L'_';
    }
    // Trailing underscores of closing brackets carry no information and make names clumsy.
    while (out.size() > 1 && out.back() == L'_' && path[out.size() - 1] != L'_')
        out.pop_back();
    if (!out.empty() && out[0] >= L'0' && out[0] <= L'9')
        out.insert(out.begin(), L'_');
    return out;
}

// ---- CPlcInstr ----

CPlcInstr::CPlcInstr(const std::wstring& name, int opCode, bool negate, bool conditional)
    : CPlcObject(PLCOBJ_UNDEF, name), m_opCode(opCode), m_negate(negate), m_conditional(conditional)
{}

CPlcInstr::CPlcInstr(const CPlcInstr& other)
    : CPlcObject(other), m_ref(other.m_ref), m_pou(other.m_pou),
      m_codeAddress(other.m_codeAddress), m_opCode(other.m_opCode), m_flag(other.m_flag), m_negate(other.m_negate),
      m_conditional(other.m_conditional), m_deferred(other.m_deferred), m_noCode(other.m_noCode)
{
    if (other.m_hasFirst) {
        m_first.reset(new CPlcOprRef(*other.m_first));
        m_hasFirst = true;
    }
    if (other.m_extra) {
        Extra& extra = MakeExtra();
        extra.text = other.m_extra->text;
        extra.pragma = other.m_extra->pragma;
        for (const auto& operand : other.m_extra->more)
            extra.more.emplace_back(new CPlcOprRef(*operand));
    }
}

CPlcInstr& CPlcInstr::operator=(const CPlcInstr& other)
{
    if (this != &other) {
        CPlcInstr copy(other);
        CPlcObject::operator=(other);
        m_first = std::move(copy.m_first);
        m_extra = std::move(copy.m_extra);
        m_hasFirst = copy.m_hasFirst;
        m_ref = other.m_ref;
        m_pou = other.m_pou;
        m_codeAddress = other.m_codeAddress;
        m_opCode = other.m_opCode;
        m_flag = other.m_flag;
        m_negate = other.m_negate;
        m_conditional = other.m_conditional;
        m_deferred = other.m_deferred;
        m_noCode = other.m_noCode;
    }
    return *this;
}

CPlcInstr::~CPlcInstr() = default;

void CPlcInstr::Accept(plc::CPlcObjectVisitor& visitor)
{
    visitor.Visit(this);
}

void CPlcInstr::AddOperand(CPlcOprRef* operand)
{
    if (!m_hasFirst) {
        m_first.reset(operand);
        m_hasFirst = true;
    } else {
        MakeExtra().more.emplace_back(operand);
    }
}

void CPlcInstr::SetOperand(std::size_t i, CPlcOprRef* operand)
{
    if (i >= GetNumOperands())
        AddOperand(operand);
    else if (i == 0)
        m_first.reset(operand);
    else
        m_extra->more[i - 1].reset(operand);
}

CPlcInstr::Extra& CPlcInstr::MakeExtra()
{
    if (!m_extra)
        m_extra = std::make_unique<Extra>();
    return *m_extra;
}

const std::wstring& CPlcInstr::NoText()
{
    static const std::wstring none;
    return none;
}

std::shared_ptr<CSourceRef> CPlcInstr::ShareRef(const CSourceRef& ref)
{
    return std::allocate_shared<CSourceRef>(plc::records::Allocator<CSourceRef>(), ref);
}

const CSourceRef& CPlcInstr::EmptyRef()
{
    static const CSourceRef empty;
    return empty;
}

CSourceRef& CPlcInstr::OwnRef()
{
    if (!m_ref || m_ref.use_count() != 1)
        m_ref = ShareRef(GetSourceRef());
    // Only this instruction holds the reference now.
    return const_cast<CSourceRef&>(*m_ref);
}

const wchar_t* CPlcInstr::GetOperatorName(int opCode)
{
    switch (opCode) {
    case OPT_MOVE:
        return L"MOVE";
    case OPT_LD:
        return L"LD";
    case OPT_ST:
        return L"ST";
    case OPT_S:
        return L"S";
    case OPT_R:
        return L"R";
    case OPT_AND:
        return L"AND";
    case OPT_OR:
        return L"OR";
    case OPT_XOR:
        return L"XOR";
    case OPT_ADD:
        return L"ADD";
    case OPT_SUB:
        return L"SUB";
    case OPT_MUL:
        return L"MUL";
    case OPT_DIV:
        return L"DIV";
    case OPT_GT:
        return L"GT";
    case OPT_GE:
        return L"GE";
    case OPT_EQ:
        return L"EQ";
    case OPT_NE:
        return L"NE";
    case OPT_LE:
        return L"LE";
    case OPT_LT:
        return L"LT";
    case OPT_JMP:
        return L"JMP";
    case OPT_CAL:
        return L"CAL";
    case OPT_RET:
        return L"RET";
    case OPT_CLOSE:
        return L")";
    case OPT_NOT:
        return L"NOT";
    case OPT_MOD:
        return L"MOD";
    case OPT_ADDR:
        return L"ADDR";
    case OPT_SIZEOF:
        return L"SIZEOF";
    case OPT_NOP:
        return L"NOP";
    default:
        return L"";
    }
}

std::wstring CPlcInstr::GetMnemonic() const
{
    if (m_opCode == OPT_FUNCALL) {
        const CPlcOprRef* fn = GetOperand(0);
        return fn != nullptr ? fn->GetText() : GetName();
    }
    std::wstring text = GetOperatorName(m_opCode);
    if (m_conditional)
        text += L'C';
    if (m_negate)
        text += L'N';
    if (m_deferred)
        text += L'(';
    return text;
}

std::wstring CPlcInstr::ToILText() const
{
    std::wstring text = GetMnemonic();
    std::size_t first = m_opCode == OPT_FUNCALL ? 1 : 0;
    for (std::size_t i = first; i < GetNumOperands(); ++i) {
        text += i == first ? L"\t" : L", ";
        text += GetOperand(i)->GetText();
    }
    return text;
}

namespace {
using ObjectMap = std::unordered_map<const CPlcObject*, CPlcObject*>;

void RemapOperand(CPlcOprRef& opr, const ObjectMap& map)
{
    if (auto it = map.find(opr.GetRefObj()); it != map.end())
        opr.SetRefObj(it->second);
    for (std::size_t i = 0; i < opr.GetNumIndexes(); ++i) {
        CPlcIndexRef* index = opr.GetIndex(i);
        if (auto it = map.find(index->GetRefVar()); it != map.end())
            index->SetRefVar(static_cast<CPlcVar*>(it->second));
    }
    if (CPlcOprRef* pointer = opr.GetPointerOpr())
        RemapOperand(*pointer, map);
}
} // namespace

void CPlcInstr::RemapCompiledForm(const CPlcProgram& from, CPlcProgram& to)
{
    const CPlcProgram& copy = to; // read through the const accessors: they make no list
    if (copy.GetInstrList().IsEmpty())
        return;
    // The copy's lists hold copies of the original's objects in the same order.
    ObjectMap map;
    for (int k = 0; k < PLCVARLIST_COUNT; ++k) {
        const CPlcObjList& a = from.GetVarList(PlcVarListKind(k));
        const CPlcObjList& b = copy.GetVarList(PlcVarListKind(k));
        for (std::size_t i = 0; i < a.GetCount() && i < b.GetCount(); ++i)
            map[a[i]] = b[i];
    }
    if (from.GetResultVar() != nullptr && to.GetResultVar() != nullptr)
        map[from.GetResultVar()] = to.GetResultVar();
    const CPlcObjList& fromLabels = from.GetLabelList();
    const CPlcObjList& toLabels = copy.GetLabelList();
    for (std::size_t i = 0; i < fromLabels.GetCount() && i < toLabels.GetCount(); ++i)
        map[fromLabels[i]] = toLabels[i];
    for (CPlcObject* object : copy.GetInstrList()) {
        auto* instr = static_cast<CPlcInstr*>(object);
        if (instr->GetPOU() == &from)
            instr->SetPOU(&to);
        if (instr->GetSourceRef().GetObject() == &from)
            instr->SetSourceObject(&to);
        for (std::size_t k = 0; k < instr->GetNumOperands(); ++k)
            RemapOperand(*instr->GetOperand(k), map);
    }
}
