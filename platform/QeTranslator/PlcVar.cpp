/*
 * Implements a PLC variable: counting its dimensions, converting %-locations to and from text,
 * copying it, changing its type and printing its declaration. Type and dimensions must change
 * together: a STRING keeps its length + 1 in the first slot and its array sizes in the next two,
 * so SetType moves the sizes and the printing methods go by the string flag of CVarDims. A group
 * name is held as a pointer, either to a text shared by the process or to one in the variable's
 * own More record, and the copying code has to tell the two apart.
 */
#include "QeTranslator/PlcVar.h"

#include <cwchar>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "QeTranslator/PlcObjectVisitor.h"

// ---- CVarDims ----

int CVarDims::GetNumDims() const
{
    // The first slot of a STRING is no array size, so counting starts behind it: slots {33, 4, 0}
    // give one dimension for a string and two for another type.
    int n = 0;
    for (int i = m_string ? 1 : 0; i < MaxDims; ++i)
        if (m_dim[i] > 0)
            ++n;
    return n;
}

int CVarDims::GetNumElems() const
{
    // Starting at 1 and skipping empty slots makes a scalar count as one element. The type is
    // wider than int so that the clamp below can act: 65536 x 65536 gives 0x7FFFFFFF, not 0.
    long long n = 1;
    for (int i = m_string ? 1 : 0; i < MaxDims; ++i)
        if (m_dim[i] > 0)
            n *= m_dim[i];
    return n > 0x7FFFFFFF ? 0x7FFFFFFF : int(n);
}

// ---- CLocVar ----

wchar_t CLocVar::SizeLetter(int size)
{
    switch (size) {
    case LOCSIZE_BIT:
        return L'X';
    case LOCSIZE_BYTE:
        return L'B';
    case LOCSIZE_WORD:
        return L'W';
    case LOCSIZE_DWORD:
        return L'D';
    case LOCSIZE_LWORD:
        return L'L';
    case LOCSIZE_REAL:
        return L'R';
    // The -1 that SizeFromType gives for types without a size class ends here too; FromString does
    // not accept '?' as a size letter.
    default:
        return L'?';
    }
}

wchar_t CLocVar::DataBlockClass() const
{
    switch (m_kind) {
    case LOCVAR_INPUT:
        return L'I';
    case LOCVAR_OUTPUT:
        return L'Q';
    case LOCVAR_MEMORY:
        return L'M';
    default:
        return L' ';
    }
}

wchar_t CLocVar::DataBlockType() const
{
    return IsDataBlock() ? SizeLetter(m_size) : L' ';
}

std::wstring CLocVar::ToString() const
{
    if (!IsDataBlock())
        return {};
    std::wstring text = L"%";
    text += DataBlockClass();
    text += SizeLetter(m_size);
    text += std::to_wstring(m_dataBlock);
    text += L'.';
    text += std::to_wstring(m_index);
    // A zero extra word is left out; FromString sets 0 when the third number is absent, so the
    // location survives the round trip.
    if (m_extra != 0) {
        text += L'.';
        text += std::to_wstring(m_extra);
    }
    return text;
}

bool CLocVar::FromString(const std::wstring& text)
{
    // Blanks are dropped wherever they stand, so "%M W3.4" reads as "%MW3.4". All parsing works on
    // locals and the object is written only by Set at the end, which keeps it unchanged on
    // failure.
    std::wstring t;
    for (wchar_t c : text)
        if (c != L' ' && c != L'\t')
            t += c;
    if (t.size() < 3 || t[0] != L'%')
        return false;
    int kind;
    // Clearing bit 0x20 turns a lower-case letter into its capital: 'm' (0x6D) becomes 'M' (0x4D).
    switch (t[1] & ~0x20) {
    case L'I':
        kind = LOCVAR_INPUT;
        break;
    case L'Q':
        kind = LOCVAR_OUTPUT;
        break;
    case L'M':
        kind = LOCVAR_MEMORY;
        break;
    default:
        return false;
    }
    std::size_t i = 2;
    // The size letter may be missing; "%I0.1" then means the same as "%IX0.1".
    int size = LOCSIZE_BIT;
    if (!(t[i] >= L'0' && t[i] <= L'9')) {
        switch (t[i] & ~0x20) {
        case L'X':
            size = LOCSIZE_BIT;
            break;
        case L'B':
            size = LOCSIZE_BYTE;
            break;
        case L'W':
            size = LOCSIZE_WORD;
            break;
        case L'D':
            size = LOCSIZE_DWORD;
            break;
        case L'L':
            size = LOCSIZE_LWORD;
            break;
        case L'R':
            size = LOCSIZE_REAL;
            break;
        default:
            return false;
        }
        ++i;
    }
    // numbers separated by '.': block.index[.extra]; a single number is an index in block 0
    std::vector<long> parts;
    while (i < t.size()) {
        if (!(t[i] >= L'0' && t[i] <= L'9'))
            return false;
        long v = 0;
        while (i < t.size() && t[i] >= L'0' && t[i] <= L'9') {
            v = v * 10 + (t[i] - L'0');
            // Tested after each digit, so the value is refused as soon as it leaves the int range;
            // the casts to int below depend on that.
            if (v > 0x7FFFFFFF)
                return false;
            ++i;
        }
        parts.push_back(v);
        if (i < t.size()) {
            // A dot needs something behind it: "%MW1." fails here, while "%MW1..2" fails at the
            // digit test of the next round.
            if (t[i] != L'.' || i + 1 >= t.size())
                return false;
            ++i;
        }
    }
    if (parts.empty() || parts.size() > 3)
        return false;
    // "%MW12" gives block 0, index 12; "%MD9990.28.3" gives block 9990, index 28, extra 3.
    if (parts.size() == 1)
        Set(kind, size, 0, int(parts[0]));
    else
        Set(kind, size, int(parts[0]), int(parts[1]), parts.size() > 2 ? int(parts[2]) : 0);
    return true;
}

// REAL maps to the double word and not to LOCSIZE_REAL, so its location gets the letter D. The
// result can be -1, which is no valid size for a location.
int CLocVar::SizeFromType(int typeClass)
{
    switch (typeClass) {
    case TYVAR_BOOL:
        return LOCSIZE_BIT;
    case TYVAR_SINT:
    case TYVAR_USINT:
    case TYVAR_BYTE:
    case TYVAR_STRING:
        return LOCSIZE_BYTE;
    case TYVAR_INT:
    case TYVAR_UINT:
    case TYVAR_WORD:
        return LOCSIZE_WORD;
    case TYVAR_TIME:
    case TYVAR_DINT:
    case TYVAR_UDINT:
    case TYVAR_DWORD:
    case TYVAR_REAL:
        return LOCSIZE_DWORD;
    case TYVAR_LINT:
    case TYVAR_ULINT:
    case TYVAR_LWORD:
    case TYVAR_LREAL:
        return LOCSIZE_LWORD;
    default:
        return -1;
    }
}

// ---- CPlcVar ----

// The type is a part of the variable: made by the thread that made the variable, which is not asked twice.
CPlcVar::CPlcVar() : CPlcObject(PLCOBJ_VAR), m_type(PartOf{GetMadeBy()}) {}

CPlcVar::CPlcVar(const std::wstring& name) : CPlcObject(PLCOBJ_VAR, name), m_type(PartOf{GetMadeBy()})
{}

CPlcVar::CPlcVar(std::wstring&& name)
    : CPlcObject(PLCOBJ_VAR, std::move(name)), m_type(PartOf{GetMadeBy()})
{}

CPlcVar::CPlcVar(std::string_view bytes) : CPlcObject(PLCOBJ_VAR, bytes), m_type(PartOf{GetMadeBy()})
{}

CPlcVar::CPlcVar(const std::wstring& name, const std::wstring& typeText)
    : CPlcObject(PLCOBJ_VAR, name), m_type(PartOf{GetMadeBy()})
{
    SetType(typeText);
}

CPlcVar::CPlcVar(const CPlcVar& other)
    : CPlcObject(other), m_type(other.m_type), m_dims(other.m_dims), m_loc(other.m_loc), m_addr(other.m_addr),
      m_init(other.m_init), m_more(other.m_more ? std::make_unique<More>(*other.m_more) : nullptr),
      m_baseObject(other.m_baseObject), m_selfRef(other.m_selfRef == &other ? this : other.m_selfRef),
      m_class(other.m_class), m_attribute(other.m_attribute), m_access(other.m_access), m_varFlags(other.m_varFlags),
      m_declLine(other.m_declLine)
{
    // Set in the body, not in the initializer list: m_groupName is declared before m_more and
    // would be initialized first, while GroupNameOfCopy needs the copy's own More record to exist.
    m_groupName = GroupNameOfCopy(other);
}

const std::wstring* CPlcVar::GroupNameOfCopy(const CPlcVar& other) const
{
    // Addresses are compared, not texts: only a pointer into other's own record must be
    // redirected, since that record dies with other. A shared text or null is taken over as it is.
    // The caller must have copied m_more already.
    return other.m_more && other.m_groupName == &other.m_more->groupName ? &m_more->groupName : other.m_groupName;
}

namespace {
// Group names as texts the variables of a group share, kept for the process's life; null once the table holds
// MaxSharedNames (a variable then keeps a copy) and for long names.
const std::wstring* SharedGroupName(const std::wstring& name)
{
    constexpr std::size_t MaxSharedNames = 65536, MaxSharedLength = 128;
    // A group sets its name on each of its variables in turn: the name shared last on the thread is compared first,
    // without the table's lock.
    thread_local const std::wstring* t_last __attribute__((tls_model("initial-exec"))) = nullptr;
    if (t_last && *t_last == name)
        return t_last;
    if (name.size() > MaxSharedLength)
        return nullptr;
    // Mutex and table are allocated once and not deleted, so variables destroyed late at process
    // exit still point to live names.
    static std::mutex* lock = new std::mutex;
    static auto* names = new std::unordered_set<std::wstring>;
    std::lock_guard guard(*lock);
    // Pointers to elements of an unordered_set stay valid when it rehashes, and nothing is erased
    // here, so the address can be handed out for good.
    if (auto found = names->find(name); found != names->end())
        return t_last = &*found;
    if (names->size() >= MaxSharedNames)
        return nullptr;
    return t_last = &*names->insert(name).first;
}
} // namespace

void CPlcVar::SetGroupName(const std::wstring& name)
{
    // Also covers a call with the variable's own group text as the argument, which therefore never
    // reaches the assignments below.
    if (GetGroupName() == name)
        return;
    if (name.empty()) {
        m_groupName = nullptr;
    } else if (const std::wstring* shared = SharedGroupName(name)) {
        m_groupName = shared;
    } else {
        // Fallback for a name that cannot be shared: the text goes into the variable's own record,
        // and m_groupName points there until another name is set.
        MakeMore().groupName = name;
        m_groupName = &m_more->groupName;
    }
}

CPlcVar& CPlcVar::operator=(const CPlcVar& other)
{
    if (this == &other)
        return *this;
    CPlcObject::operator=(other);
    m_type = other.m_type;
    m_dims = other.m_dims;
    m_loc = other.m_loc;
    m_addr = other.m_addr;
    m_init = other.m_init;
    // This frees the old record, to which m_groupName may still point, so the next line has to
    // follow before anything reads the group name.
    m_more = other.m_more ? std::make_unique<More>(*other.m_more) : nullptr;
    m_groupName = GroupNameOfCopy(other);
    m_baseObject = other.m_baseObject;
    // A reference of other to itself becomes one of this variable to itself; a reference to some
    // other object is copied unchanged.
    m_selfRef = other.m_selfRef == &other ? this : other.m_selfRef;
    m_class = other.m_class;
    m_attribute = other.m_attribute;
    m_access = other.m_access;
    m_varFlags = other.m_varFlags;
    m_declLine = other.m_declLine;
    return *this;
}

CPlcVar::More& CPlcVar::MakeMore()
{
    if (!m_more)
        m_more = std::make_unique<More>();
    return *m_more;
}

void CPlcVar::SetAtBlockName(const std::wstring& name)
{
    // An empty name creates no record, but where one exists it must still be written, or the
    // earlier name would remain.
    if (m_more || !name.empty())
        MakeMore().atBlock = name;
}

void CPlcVar::SetExchangeDescriptor(const std::wstring& text)
{
    if (m_more || !text.empty())
        MakeMore().exchange = text;
}

void CPlcVar::Accept(plc::CPlcObjectVisitor& visitor)
{
    visitor.Visit(this);
}

void CPlcVar::MakeUpper()
{
    CPlcObject::MakeUpper();
    m_type.MakeUpper();
    // Works on a copy because the text may be shared with the other variables of the group;
    // SetGroupName then finds or adds the upper-case name.
    std::wstring group = GetGroupName();
    ToUpperAscii(group);
    SetGroupName(group);
}

std::wstring CPlcVar::GetTooltipInfo() const
{
    std::wstring tip = GetAddressString(true);
    if (!GetDescription().empty())
        tip += L"\n" + GetSingleLineDescription();
    return tip;
}

void CPlcVar::SetType(const CPlcType& type)
{
    bool wasString = m_dims.IsString();
    m_type = type;
    // A positive subtype of a string type is its length; without one the default of 32 applies.
    int length = type.GetSubType() > 0 ? type.GetSubType() : CPlcType::DefaultLen();
    // No change between string and non-string, so the slots keep their meaning. A string length
    // already present wins: a STRING[20] given a plain STRING type stays at 20.
    if (wasString == type.IsString()) {
        if (type.IsString() && m_dims[0] <= 0)
            m_dims.SetStringLen(length);
        return;
    }
    // A string keeps its length in the first dimension: the array sizes move along so that an array
    // stays the same array (a third array dimension has no room beside a string length).
    CVarDims dims;
    if (type.IsString()) {
        dims.SetStringLen(length);
        // An INT array with slots {10, 5, 0} becomes {33, 10, 5} at the default length.
        dims.Set(1, m_dims[0]);
        dims.Set(2, m_dims[1]);
    } else {
        // The way back: {33, 10, 5} becomes {10, 5, 0}, and the string length is dropped.
        dims.Set(0, m_dims[1]);
        dims.Set(1, m_dims[2]);
    }
    m_dims = dims;
}

int CPlcVar::SetType(const std::wstring& typeText)
{
    CPlcType type(typeText);
    SetType(type);
    // The call above keeps an existing length, so a length written in the text has to be set again
    // to take effect.
    if (type.IsString() && type.GetSubType() > 0)
        m_dims.SetStringLen(type.GetSubType());
    return type.GetTypeClass();
}

bool CPlcVar::IsNullConst() const
{
    // Exactly one initial value is required, so a constant without a value or with a list of them
    // does not count, even if all are zero.
    return IsConstant() && m_init.GetCount() == 1 && m_init[0].IsZero();
}

bool CPlcVar::IsConstInMemory(const CPlcObject* definition) const
{
    return IsConstant() && (GetTypeClass() == TYVAR_STRING || IsArray() ||
                            (definition != nullptr && definition->GetObjType() == PLCOBJ_STRUCT));
}

std::wstring CPlcVar::StrDimensions() const
{
    std::wstring text;
    // A string array with slots {21, 5, 0} gives "5"; its length of 20 does not appear.
    for (int i = m_dims.IsString() ? 1 : 0; i < CVarDims::MaxDims; ++i) {
        if (m_dims[i] <= 0)
            continue;
        if (!text.empty())
            text += L", ";
        text += std::to_wstring(m_dims[i]);
    }
    return text;
}

bool CPlcVar::SetSize(const std::wstring& text)
{
    std::vector<long> sizes;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == L' ' || text[i] == L'\t'))
            ++i;
        if (i >= text.size() || !(text[i] >= L'0' && text[i] <= L'9'))
            return false;
        long v = 0;
        while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') {
            v = v * 10 + (text[i] - L'0');
            if (v > 0xFFFFFF)
                return false;
            ++i;
        }
        while (i < text.size() && (text[i] == L' ' || text[i] == L'\t'))
            ++i;
        if (v <= 0)
            return false;
        sizes.push_back(v);
        if (i < text.size() && text[i] != L',')
            return false;
        if (i < text.size())
            ++i;
        // Rejects a trailing comma: after "3," the loop would otherwise end normally with one
        // size.
        if (i == text.size() && text.back() == L',')
            return false;
    }
    if (sizes.empty() || sizes.size() > std::size_t(CVarDims::MaxDims))
        return false;
    if (m_type.IsString()) {
        // A string takes its length; the array sizes stay.
        if (sizes.size() != 1)
            return false;
        m_dims.SetStringLen(int(sizes[0]));
        return true;
    }
    CVarDims dims;
    // The single size 1 means a scalar and leaves all slots 0, whereas "1, 1" makes a
    // two-dimensional array.
    if (!(sizes.size() == 1 && sizes[0] == 1))
        for (std::size_t k = 0; k < sizes.size(); ++k)
            dims.Set(int(k), int(sizes[k]));
    m_dims = dims;
    return true;
}

std::wstring CPlcVar::GetSubscriptString(int index) const
{
    int n = m_dims.GetNumDims();
    if (n == 0 || index < 0 || index >= m_dims.GetNumElems())
        return {};
    std::vector<int> sub(static_cast<std::size_t>(n));
    // The last subscript runs fastest, so sizes are divided out from the end: with sizes 2 and 3,
    // index 4 gives 4 % 3 = 1, then 4 / 3 = 1, hence "[1,1]". Sizes must fill the slots without
    // gaps, as the first n are used.
    for (int d = n - 1; d >= 0; --d) {
        int size = m_dims.GetArrayDim(d);
        sub[std::size_t(d)] = index % size;
        index /= size;
    }
    std::wstring text = L"[";
    for (int d = 0; d < n; ++d) {
        if (d)
            text += L",";
        text += std::to_wstring(sub[std::size_t(d)]);
    }
    return text + L"]";
}

std::wstring CPlcVar::GetDeclTypeString() const
{
    std::wstring type = m_type.GetTypeString();
    // The length belongs to the element type, so it is added before the array part: slots {21, 10,
    // 0} give "ARRAY[0..9] OF STRING[20]".
    if (m_type.IsString() && m_dims.GetStringLen() > 0)
        type += L"[" + std::to_wstring(m_dims.GetStringLen()) + L"]";
    int n = m_dims.GetNumDims();
    if (n == 0)
        return type;
    std::wstring array = L"ARRAY[";
    for (int d = 0; d < n; ++d) {
        if (d)
            array += L", ";
        array += L"0.." + std::to_wstring(m_dims.GetArrayDim(d) - 1);
    }
    return array + L"] OF " + type;
}

std::wstring CPlcVar::GetAddressString(bool noInit) const
{
    std::wstring text = GetName();
    if (m_loc.IsDataBlock())
        text += L" AT " + m_loc.ToString();
    text += L" : " + GetDeclTypeString();
    // Follows the type, as the IEC declaration order demands; an initial value whose text is empty
    // adds no ":=".
    if (!noInit && !m_init.GetInitString().empty())
        text += L" := " + m_init.GetInitString();
    return text;
}
