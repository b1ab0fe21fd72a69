/*
 * Turns type texts into a class code, a subtype and a stored name, and answers questions about
 * size, sign and validity from them. SetType is the parser: it tries pointers, references, strings
 * with a length and elementary names in turn, and takes whatever is left as a derived type. Names
 * of elementary types and many derived ones come from process-wide tables instead of a copy in
 * each object. CheckName later decides whether a derived name is known, through a resolver that is
 * shared by all types and guarded by a lock.
 */
#include "QeTranslator/PlcType.h"

#include <cwchar>
#include <iterator>
#include <mutex>
#include <unordered_set>

#include "QeTranslator/PlcObjectVisitor.h"

namespace {

// Index = type code. Code 8 is TIME (32-bit milliseconds); codes from 18 on have no IEC name.
const wchar_t* const g_typeNames[] = {L"UNDEF", L"BOOL",  L"SINT",  L"USINT", L"BYTE",  L"INT",
                                      L"UINT",  L"WORD",  L"TIME",  L"DINT",  L"UDINT", L"DWORD",
                                      L"LINT",  L"ULINT", L"LWORD", L"REAL",  L"LREAL", L"STRING"};

// The names above as texts the types of all variables share (never destroyed: objects may outlive statics).
const std::wstring& LastingTypeName(int code)
{
    // The initializer of a function static runs once even with several threads; the index below is
    // unchecked, so the code must lie within the name table.
    static const std::wstring* names = [] {
        auto* texts = new std::wstring[std::size(g_typeNames)];
        for (std::size_t i = 0; i < std::size(g_typeNames); ++i)
            texts[i] = g_typeNames[i];
        return texts;
    }();
    return names[code];
}

// Names of derived types (function blocks, structures, aliases) as texts the variables of one type share, kept for
// the process's life; null for names short enough to lie in the object itself, for long ones, and once the table
// holds MaxSharedNames (each object then keeps a copy, as before).
const std::wstring* SharedDerivedName(const std::wstring& name)
{
    constexpr std::size_t MaxSharedNames = 65536, MaxSharedLength = 128;
    if (name.size() < 4 || name.size() > MaxSharedLength)
        return nullptr;
    // Both objects are allocated and never deleted, so names handed out stay valid while other
    // statics are destroyed at exit.
    static std::mutex* lock = new std::mutex;
    static auto* names = new std::unordered_set<std::wstring>;
    std::lock_guard guard(*lock);
    // The search comes before the limit test, so names already in the full table are still shared.
    if (auto found = names->find(name); found != names->end())
        return &*found;
    if (names->size() >= MaxSharedNames)
        return nullptr;
    // Elements of an unordered_set keep their address when it rehashes, and nothing is erased
    // here, so the returned pointer lasts.
    return &*names->insert(name).first;
}

std::mutex g_resolverLock;
CPlcType::TypeNameResolver g_resolver;

// Folds only a to z, independent of the locale; other letters must match exactly.
bool EqualsNoCase(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        wchar_t x = a[i], y = b[i];
        if (x >= L'a' && x <= L'z')
            x = wchar_t(x - 32);
        if (y >= L'a' && y <= L'z')
            y = wchar_t(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

std::wstring Trim(std::wstring_view text)
{
    size_t b = text.find_first_not_of(L" \t\r\n");
    if (b == std::wstring_view::npos)
        return {};
    size_t e = text.find_last_not_of(L" \t\r\n");
    return std::wstring(text.substr(b, e - b + 1));
}

// "POINTER TO x" / "REF_TO x": the pointed text, or empty when the prefix is absent.
bool StripPrefixWords(const std::wstring& text, std::wstring_view first, std::wstring_view second, std::wstring& rest)
{
    if (text.size() <= first.size() || !EqualsNoCase(std::wstring_view(text).substr(0, first.size()), first))
        return false;
    std::wstring tail = Trim(std::wstring_view(text).substr(first.size()));
    // Trimming must have removed something: "POINTER TO INT" leaves 6 of 7 characters after the
    // first word, but "POINTERTO X" leaves all 4 and is refused.
    if (tail.size() == text.size() - first.size() && !second.empty())
        return false; // no blank after the first word
    if (!second.empty()) {
        if (tail.size() <= second.size() || !EqualsNoCase(std::wstring_view(tail).substr(0, second.size()), second))
            return false;
        tail = Trim(std::wstring_view(tail).substr(second.size()));
    }
    if (tail.empty())
        return false;
    rest = tail;
    return true;
}

} // namespace

// Hands back the previous resolver, so a caller can put it back later.
CPlcType::TypeNameResolver CPlcType::SetTypeNameResolver(TypeNameResolver resolver)
{
    std::lock_guard lock(g_resolverLock);
    TypeNameResolver old = std::move(g_resolver);
    g_resolver = std::move(resolver);
    return old;
}

CPlcType::CPlcType() : CPlcObject(PLCOBJ_BASETYPE) {}

CPlcType::CPlcType(const std::wstring& typeText) : CPlcObject(PLCOBJ_BASETYPE)
{
    SetType(typeText);
}

CPlcType::CPlcType(int typeClass, int subType) : CPlcObject(PLCOBJ_BASETYPE)
{
    SetType(typeClass, subType);
}

// STRING[20] and STRING[30] share class and name and differ only in the subtype. Names are
// compared with case, unlike the lookup in GetTypeFromName.
bool CPlcType::operator==(const CPlcType& other) const
{
    return m_class == other.m_class && m_subType == other.m_subType && GetName() == other.GetName();
}

std::wstring CPlcType::GetTypeName(int code)
{
    if (code < 0 || code > TYVAR_LAST_ELEMENTARY)
        return {};
    return g_typeNames[code];
}

int CPlcType::GetTypeFromName(std::wstring_view name)
{
    // The search starts at BOOL, so the text "UNDEF" is not taken for an elementary type;
    // TYVAR_UNDEF in the result means no match.
    for (int code = TYVAR_BOOL; code <= TYVAR_LAST_ELEMENTARY; ++code)
        if (EqualsNoCase(name, g_typeNames[code]))
            return code;
    return TYVAR_UNDEF;
}

int CPlcType::SetType(const std::wstring& typeText)
{
    std::wstring text = Trim(typeText);
    std::wstring pointed;
    // Cleared first, so the length of an earlier STRING does not survive a change of type.
    m_subType = 0;
    if (StripPrefixWords(text, L"POINTER", L"TO", pointed) || (text.size() > 1 && text[0] == PointerPrefix)) {
        // Still empty means the prefix character matched and not the words. Both spellings end as
        // the prefix character followed by the pointed name, so they compare equal.
        if (pointed.empty())
            pointed = Trim(std::wstring_view(text).substr(1));
        m_class = TYVAR_POINTER;
        AssignName(PointerPrefix + pointed);
        return m_class;
    }
    if (StripPrefixWords(text, L"REF_TO", L"", pointed) || StripPrefixWords(text, L"REFERENCE", L"TO", pointed) ||
        (text.size() > 1 && text[0] == ReferencePrefix)) {
        if (pointed.empty())
            pointed = Trim(std::wstring_view(text).substr(1));
        m_class = TYVAR_REFERENCE;
        AssignName(ReferencePrefix + pointed);
        return m_class;
    }
    // "STRING[20]" / "STRING(20)": the length goes to the subtype.
    size_t open = text.find_first_of(L"[(");
    if (open != std::wstring::npos && EqualsNoCase(Trim(std::wstring_view(text).substr(0, open)), L"STRING")) {
        m_class = TYVAR_STRING;
        AssignLastingName(LastingTypeName(TYVAR_STRING));
        // For "STRING[20]" the bracket is at 6, so reading starts at 7 and stops at the closing
        // bracket with 20. Text without a number gives 0, the same subtype as a plain STRING.
        m_subType = int(std::wcstol(text.c_str() + open + 1, nullptr, 10));
        return m_class;
    }
    int code = GetTypeFromName(text);
    if (code != TYVAR_UNDEF) {
        m_class = code;
        AssignLastingName(LastingTypeName(code));
        return m_class;
    }
    // No check is made that the type exists; empty text also ends here, with an empty name.
    m_class = TYVAR_DERIVED;
    if (const std::wstring* shared = SharedDerivedName(text))
        AssignLastingName(*shared);
    else
        AssignName(text);
    return m_class;
}

// Only elementary codes and TYVAR_UNDEF set the name. For a derived, pointer or reference class
// the previous name stays, so it has to be set separately.
void CPlcType::SetType(int typeClass, int subType)
{
    m_class = typeClass;
    m_subType = subType;
    if (typeClass >= TYVAR_BOOL && typeClass <= TYVAR_LAST_ELEMENTARY)
        AssignLastingName(LastingTypeName(typeClass));
    else if (typeClass == TYVAR_UNDEF)
        AssignName(L"");
}

// Expands the stored prefix character into words that SetType reads back. A STRING comes without
// its length, which is held in the subtype.
std::wstring CPlcType::GetTypeString() const
{
    if (m_class == TYVAR_POINTER)
        return L"POINTER TO " + GetPointedTypeName();
    if (m_class == TYVAR_REFERENCE)
        return L"REF_TO " + GetPointedTypeName();
    return GetName();
}

int CPlcType::NumBits(int typeClass)
{
    switch (typeClass) {
    case TYVAR_BOOL:
        return 1;
    case TYVAR_SINT:
    case TYVAR_USINT:
    case TYVAR_BYTE:
        return 8;
    case TYVAR_INT:
    case TYVAR_UINT:
    case TYVAR_WORD:
        return 16;
    case TYVAR_TIME:
    case TYVAR_DINT:
    case TYVAR_UDINT:
    case TYVAR_DWORD:
    case TYVAR_REAL:
    case TYVAR_POINTER:
    case TYVAR_REFERENCE:
        return 32;
    case TYVAR_LINT:
    case TYVAR_ULINT:
    case TYVAR_LWORD:
    case TYVAR_LREAL:
        return 64;
    case TYVAR_STRING:
        return 8; // per character
    // Derived types have no size of their own here, so 0 means unknown rather than empty.
    default:
        return 0;
    }
}

int CPlcType::NumBits() const
{
    return NumBits(m_class);
}

bool CPlcType::IsInteger(int typeClass)
{
    // Relies on the order of the type codes: the range from SINT to LWORD also takes in BYTE,
    // WORD, DWORD and TIME, while BOOL and the REAL types lie outside.
    return (typeClass >= TYVAR_SINT && typeClass <= TYVAR_LWORD);
}

bool CPlcType::HasSign(int typeClass)
{
    switch (typeClass) {
    case TYVAR_SINT:
    case TYVAR_INT:
    case TYVAR_TIME:
    case TYVAR_DINT:
    case TYVAR_LINT:
    case TYVAR_REAL:
    case TYVAR_LREAL:
        return true;
    default:
        return false;
    }
}

std::wstring CPlcType::GetPointedTypeName() const
{
    if (!IsPointer() || GetName().empty())
        return {};
    // Drops the single prefix character that SetType put in front.
    return GetName().substr(1);
}

bool CPlcType::CheckName() const
{
    if (IsElementary())
        return true;
    std::wstring name = IsPointer() ? GetPointedTypeName() : GetName();
    if (name.empty())
        return false;
    // A pointer to an elementary type needs no resolver.
    if (IsPointer() && GetTypeFromName(name) != TYVAR_UNDEF)
        return true;
    if (!CPlcObject::CheckName(name))
        return false;
    TypeNameResolver resolver;
    {
        // The resolver is copied under the lock and called after its release, since a resolver
        // that itself checks a type name would otherwise block on the same mutex.
        std::lock_guard lock(g_resolverLock);
        resolver = g_resolver;
    }
    // Without a resolver, no derived name counts as valid.
    return resolver ? resolver(name) : false;
}

void CPlcType::Accept(plc::CPlcObjectVisitor& visitor)
{
    visitor.Visit(this);
}

void CPlcType::MakeUpper()
{
    // Elementary names are already upper case in the table, so only names taken from the type text
    // need converting.
    if (m_class == TYVAR_DERIVED || IsPointer()) {
        std::wstring upper = GetName();
        ToUpperAscii(upper);
        AssignName(upper);
    }
}
