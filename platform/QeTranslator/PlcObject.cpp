/*
 * Gives model objects their shared base: a kind, a name, an owner pointer and optional texts, plus
 * the rules for what counts as a name. A name is either the object's own string or a pointer to a
 * lasting shared one; a flag bit says which, and constructors, copying and renaming all keep bit
 * and storage in step. Further texts sit in separate blocks that setters make on first use, while
 * getters answer with an empty string without making them. A process-wide case rule steers keyword
 * tests and comparisons, so it belongs in place before names are judged. GetObjectSID writes an
 * object's textual identity and GetSIDInfo takes it apart again, both through one token table.
 */
#include "QeTranslator/PlcObject.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <unordered_set>

#include "QeSyntax/SourceRef.h"
#include "QeTranslator/ModelPool.h"
#include "QeTranslator/ParallelRuns.h"
#include "QeTranslator/PlcObjectVisitor.h"

namespace {

// One setting for the whole process. Changing it converts no name already stored; it only alters
// how later tests, comparisons and transforms treat case.
std::atomic<bool> g_caseSensitive{true};
// Shared by all objects: a single rename anywhere advances it, so a reader learns that some name
// changed, not which one.
std::atomic<std::uint64_t> g_renameStamp{0};

// ASCII only and independent of the locale: 'a' (97) becomes 'A' (65), while an accented letter
// stays as it is. One character always gives one character, which CompareStrings relies on when it
// compares lengths first.
inline wchar_t UpperAscii(wchar_t c)
{
    return (c >= L'a' && c <= L'z') ? wchar_t(c - 32) : c;
}
inline bool IsLetter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}
inline bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

// Our word lists.
// clang-format off
// Reserved words of the language (IEC 61131-3 with the dialect's additions): never a name.
const wchar_t* const g_allKeywords[] = {
    L"ACTION", L"ADR", L"AND", L"ANY", L"ARRAY", L"AT", L"BOOL", L"BY", L"BYTE", L"CASE", L"CHAR",
    L"CONFIGURATION", L"CONSTANT", L"DATE", L"DATE_AND_TIME", L"DINT", L"DO", L"DT", L"DWORD", L"ELSE", L"ELSIF",
    L"END_ACTION", L"END_CASE", L"END_CONFIGURATION", L"END_FOR", L"END_FUNCTION", L"END_FUNCTION_BLOCK",
    L"END_IF", L"END_INTERFACE", L"END_METHOD", L"END_PROGRAM", L"END_REPEAT", L"END_RESOURCE", L"END_STEP",
    L"END_STRUCT", L"END_TRANSITION", L"END_TYPE", L"END_VAR", L"END_WAITING", L"END_WHILE", L"EXIT", L"EXTENDS",
    L"FALSE", L"FINAL", L"FOR", L"FROM", L"FUNCTION", L"FUNCTION_BLOCK", L"IF", L"IMPLEMENTS", L"INITIAL_STEP",
    L"INT", L"INTERFACE", L"INTERNAL", L"LINT", L"LREAL", L"LWORD", L"METHOD", L"MOD", L"NOT", L"OF", L"ON",
    L"OR", L"OVERRIDE", L"POINTER", L"PRIVATE", L"PROGRAM", L"PROTECTED", L"PUBLIC", L"READ_ONLY", L"READ_WRITE",
    L"REAL", L"REF_TO", L"REFERENCE", L"REPEAT", L"RESOURCE", L"RETAIN", L"RETURN", L"SINT", L"SIZEOF",
    L"STEP", L"STRING", L"STRUCT", L"SUPER", L"TASK", L"THEN", L"THIS", L"TIME", L"TIME_OF_DAY", L"TO", L"TOD",
    L"TRANSITION", L"TRUE", L"TYPE", L"UDINT", L"UINT", L"ULINT", L"UNTIL", L"USINT", L"VAR", L"VAR_ACCESS",
    L"VAR_CONFIG", L"VAR_EXTERNAL", L"VAR_GLOBAL", L"VAR_IN_OUT", L"VAR_INPUT", L"VAR_OUTPUT", L"VAR_TEMP",
    L"WAITING", L"WCHAR", L"WHILE", L"WITH", L"WORD", L"WSTRING", L"XOR", L"ABSTRACT", nullptr};

// Words that never name a symbol under the caret: the reserved words and the IL operators (which
// stay allowed as names elsewhere: "S", "R" and "ST" are common variable names).
const wchar_t* const g_notSymbol[] = {
    L"ACTION", L"ADR", L"AND", L"ANY", L"ARRAY", L"AT", L"BOOL", L"BY", L"BYTE", L"CASE", L"CHAR",
    L"CONFIGURATION", L"CONSTANT", L"DATE", L"DATE_AND_TIME", L"DINT", L"DO", L"DT", L"DWORD", L"ELSE", L"ELSIF",
    L"END_ACTION", L"END_CASE", L"END_CONFIGURATION", L"END_FOR", L"END_FUNCTION", L"END_FUNCTION_BLOCK",
    L"END_IF", L"END_INTERFACE", L"END_METHOD", L"END_PROGRAM", L"END_REPEAT", L"END_RESOURCE", L"END_STEP",
    L"END_STRUCT", L"END_TRANSITION", L"END_TYPE", L"END_VAR", L"END_WAITING", L"END_WHILE", L"EXIT", L"EXTENDS",
    L"FALSE", L"FINAL", L"FOR", L"FROM", L"FUNCTION", L"FUNCTION_BLOCK", L"IF", L"IMPLEMENTS", L"INITIAL_STEP",
    L"INT", L"INTERFACE", L"INTERNAL", L"LINT", L"LREAL", L"LWORD", L"METHOD", L"MOD", L"NOT", L"OF", L"ON",
    L"OR", L"OVERRIDE", L"POINTER", L"PRIVATE", L"PROGRAM", L"PROTECTED", L"PUBLIC", L"READ_ONLY", L"READ_WRITE",
    L"REAL", L"REF_TO", L"REFERENCE", L"REPEAT", L"RESOURCE", L"RETAIN", L"RETURN", L"SINT", L"SIZEOF",
    L"STEP", L"STRING", L"STRUCT", L"SUPER", L"TASK", L"THEN", L"THIS", L"TIME", L"TIME_OF_DAY", L"TO", L"TOD",
    L"TRANSITION", L"TRUE", L"TYPE", L"UDINT", L"UINT", L"ULINT", L"UNTIL", L"USINT", L"VAR", L"VAR_ACCESS",
    L"VAR_CONFIG", L"VAR_EXTERNAL", L"VAR_GLOBAL", L"VAR_IN_OUT", L"VAR_INPUT", L"VAR_OUTPUT", L"VAR_TEMP",
    L"WAITING", L"WCHAR", L"WHILE", L"WITH", L"WORD", L"WSTRING", L"XOR", L"ABSTRACT",
    L"LD", L"LDN", L"ST", L"STN", L"S", L"R", L"ANDN", L"ORN", L"XORN", L"ADD", L"SUB", L"MUL", L"DIV",
    L"GT", L"GE", L"EQ", L"NE", L"LE", L"LT", L"JMP", L"JMPC", L"JMPCN", L"CAL", L"CALC", L"CALCN",
    L"RET", L"RETC", L"RETCN", nullptr};
// clang-format on

const wchar_t* const g_typeNames[] = {L"BOOL",  L"SINT",  L"USINT", L"BYTE",  L"INT",    L"UINT",
                                      L"WORD",  L"TIME",  L"DINT",  L"DWORD", L"UDINT",  L"LINT",
                                      L"ULINT", L"LWORD", L"REAL",  L"LREAL", L"STRING", nullptr};

// clang-format off
// Words that belong to declarations and headers; a body must not contain them. The ":" and "\n"
// entries tell the callers' scanners where a declaration line ends; they skip them as words.
const wchar_t* const g_bodyKeywords[] = {
    L"PROGRAM", L"END_PROGRAM", L"FUNCTION", L"END_FUNCTION", L"FUNCTION_BLOCK", L"END_FUNCTION_BLOCK", L"VAR",
    L"VAR_INPUT", L"VAR_OUTPUT", L"VAR_IN_OUT", L"VAR_EXTERNAL", L"VAR_GLOBAL", L"VAR_TEMP", L"VAR_CONFIG",
    L"VAR_ACCESS", L"END_VAR", L"TYPE", L"END_TYPE", L"STRUCT", L"END_STRUCT", L"CONFIGURATION",
    L"END_CONFIGURATION", L"RESOURCE", L"END_RESOURCE", L"METHOD", L"END_METHOD", L"INTERFACE", L"END_INTERFACE",
    L":", L"\n", nullptr};

// Second pass: declaration words that must not follow a separator inside a body ("OF" is missing on
// purpose: CASE ... OF is a statement).
const wchar_t* const g_bodySecondKeywords[] = {
    L"CONSTANT", L"RETAIN", L"AT", L"ARRAY", L"EXTENDS", L"IMPLEMENTS", L"TASK", L"ACTION", L"END_ACTION",
    L"STEP", L"END_STEP", L"INITIAL_STEP", L"TRANSITION", L"END_TRANSITION", nullptr};
// clang-format on

const std::unordered_set<std::wstring>& KeywordSet()
{
    // Filled on the first call, under the language's guarantee that a local static is initialised
    // by one thread only. It is not changed afterwards, so several threads can search it without a
    // lock.
    static const std::unordered_set<std::wstring> set = [] {
        std::unordered_set<std::wstring> s;
        // The null entry at the end of the list stops the loop; a list without it would be read
        // past its end.
        for (auto p = g_allKeywords; *p; ++p)
            s.insert(*p);
        return s;
    }();
    return set;
}

struct SidToken {
    enuPLCObjType kind;
    const wchar_t* token;
};
// Read in both directions, by kind and by token, and the first match wins. Kinds and tokens
// therefore have to stay unique here, and a token cannot contain ':' because GetObjTypeFromSID
// cuts the text there.
const SidToken g_sidTokens[] = {
    {PLCOBJ_VAR, L"VAR"},        {PLCOBJ_CONSTREF, L"CREF"}, {PLCOBJ_PROGRAM, L"PRG"},
    {PLCOBJ_RESERVED10, L"R10"}, {PLCOBJ_LABEL, L"LBL"},     {PLCOBJ_FUNCTIONBLOCK, L"FB"},
    {PLCOBJ_FUNCTION, L"FUN"},   {PLCOBJ_TASK, L"TASK"},     {PLCOBJ_OPERATOR, L"OPR"},
    {PLCOBJ_BASETYPE, L"BTYPE"}, {PLCOBJ_MACRO, L"MACRO"},   {PLCOBJ_ENUM, L"ENUM"},
    {PLCOBJ_STRUCT, L"STRUCT"},  {PLCOBJ_SUBRANGE, L"SUBR"}, {PLCOBJ_TYPEDEF, L"TYPEDEF"},
    {PLCOBJ_METHOD, L"METHOD"},  {PLCOBJ_INTERFACE, L"ITF"}, {PLCOBJ_METHODPROTO, L"PROTO"},
    {PLCOBJ_VARGROUP, L"GROUP"},
};

// The text getters return references to this string when an object has no text block, so reading a
// missing title or version allocates nothing.
const std::wstring g_empty;

// The helper thread making an object here (0: another thread).
std::uint8_t MadeHere()
{
    // Capped because the result is a single byte: helper 256 would otherwise wrap to 0, the value
    // for another thread. All helpers from 255 up share the mark 255.
    return std::uint8_t(std::min(plc::parallel::ThisHelper(), 255U));
}

} // namespace

// The own string is constructed explicitly because it shares its storage with the shared-name
// pointer; a new object starts with a live string and the flag clear.
CPlcObject::CPlcObject(enuPLCObjType kind) : m_kind(kind), m_madeBy(MadeHere()), m_ownName() {}

CPlcObject::CPlcObject(enuPLCObjType kind, const std::wstring& name)
    : m_kind(kind), m_madeBy(MadeHere()), m_ownName(name)
{}

CPlcObject::CPlcObject(enuPLCObjType kind, std::wstring&& name)
    : m_kind(kind), m_madeBy(MadeHere()), m_ownName(std::move(name))
{}

// Each byte becomes one wide character with no decoding, which suits names in plain ASCII.
CPlcObject::CPlcObject(enuPLCObjType kind, std::string_view bytes)
    : m_kind(kind), m_madeBy(MadeHere()), m_ownName(bytes.begin(), bytes.end())
{}

// Description and extra block are copied deeply, but the owner is copied as a pointer, so the copy
// names the same owner without being entered in any of its lists. The maker mark is that of the
// copying thread, not the source's. The copied flags decide below which of the two name forms is
// constructed.
CPlcObject::CPlcObject(const CPlcObject& other)
    : m_kind(other.m_kind), m_flags(other.m_flags), m_madeBy(MadeHere()),
      m_description(other.m_description ? std::make_unique<Description>(*other.m_description) : nullptr),
      m_owner(other.m_owner), m_extra(other.m_extra ? std::make_unique<Extra>(*other.m_extra) : nullptr)
{
    // A shared name is shared by the copy too.
    if (m_flags & FlagSharedName)
        m_sharedName = other.m_sharedName;
    else
        new (&m_ownName) std::wstring(other.m_ownName);
}

// The name goes first, through the two helpers, because they need this object's old flag to know
// whether a string has to be destroyed or constructed. The maker mark stays, as the object itself
// was not made anew.
CPlcObject& CPlcObject::Assign(const CPlcObject& other)
{
    if (this == &other)
        return *this;
    // The kind stays: assignment copies the contents between objects of one class.
    if (other.m_flags & FlagSharedName)
        AssignLastingName(*other.m_sharedName);
    else
        SetOwnName(other.m_ownName);
    // The shared-name bit is taken from this object, not from the source: it describes which name
    // form is live in this storage, and only the name helpers may change it. All other bits come
    // from the source.
    m_flags = std::uint16_t((other.m_flags & ~FlagSharedName) | (m_flags & FlagSharedName));
    if (other.m_description)
        SetDescription(other.m_description->text);
    else
        m_description.reset();
    // The owner pointer is taken over too; a caller assigning between objects of different owners
    // has to set it again if the object stays where it was.
    m_owner = other.m_owner;
    m_extra = other.m_extra ? std::make_unique<Extra>(*other.m_extra) : nullptr;
    return *this;
}

CPlcObject::Extra::~Extra() = default;

CPlcObject::Description::~Description() = default;

// Gives the object its own copy of the name, whichever form it held before. After this the flag is
// clear and m_ownName is a live string.
void CPlcObject::SetOwnName(const std::wstring& name)
{
    if (m_flags & FlagSharedName) {
        // Copied before the pointer is overwritten: a copy that fails leaves the shared name as it was.
        std::wstring copy(name);
        // The storage held only a pointer, so nothing needs destroying before the string is
        // constructed in it. Moving a string does not throw, so the flag cleared next cannot
        // disagree with the storage.
        new (&m_ownName) std::wstring(std::move(copy));
        m_flags &= std::uint16_t(~FlagSharedName);
    } else {
        m_ownName = name;
    }
}

// Points the name at a text kept elsewhere. That text has to outlive this object and also its
// copies, since the copy constructor and Assign pass the same pointer on.
void CPlcObject::AssignLastingName(const std::wstring& lasting)
{
    if (!(m_flags & FlagSharedName)) {
        // Destroyed by hand because the pointer is about to take over its storage; without this a
        // long name's buffer would leak. When the name is already shared there is no string here,
        // and destroying one would be undefined behaviour.
        m_ownName.~basic_string();
        m_flags |= FlagSharedName;
    }
    m_sharedName = &lasting;
}

// The pool reports failure by an exception, while a nothrow allocation has to answer with null, so
// any exception is turned into null here.
void* CPlcObject::operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return plc::model::Allocate(size);
    } catch (...) {
        return nullptr;
    }
}

void CPlcObject::operator delete(void* place, const std::nothrow_t&) noexcept
{
    // Only called when a constructor after a nothrow allocation throws; the size is not known here, so the
    // pool keeps the block (with the pool off it goes back to the heap).
    plc::model::FreeUnsized(place);
}

const std::wstring& CPlcObject::EmptyText()
{
    static const std::wstring* empty = new std::wstring; // never destroyed: objects may outlive statics
    return *empty;
}

// An empty description is stored as no block at all. GetTooltipInfo depends on this: it takes the
// presence of the block as proof that there is a text to show.
void CPlcObject::SetDescription(const std::wstring& description)
{
    if (description.empty())
        m_description.reset();
    else if (m_description)
        m_description->text = description;
    else
        m_description.reset(new Description{description}); // made in place: the text is copied once
}

void CPlcObject::SetDescription(std::wstring&& description)
{
    if (description.empty())
        m_description.reset();
    else if (m_description)
        m_description->text = std::move(description);
    else
        m_description.reset(new Description{std::move(description)});
}

void CPlcObject::SetName(const std::wstring& name)
{
    // Naming a fresh object is not a rename; only renames can leave a list's name index stale.
    const std::wstring& current = GetName();
    // Going from "" to "A" or from "A" to "A" leaves the stamp alone; "A" to "B" adds one. The
    // relaxed order keeps the count exact but does not publish the new name to other threads.
    if (!current.empty() && current != name)
        g_renameStamp.fetch_add(1, std::memory_order_relaxed);
    SetOwnName(name);
}

std::uint64_t CPlcObject::GetRenameStamp()
{
    return g_renameStamp.load(std::memory_order_relaxed);
}

bool CPlcObject::GetCaseSensitivity()
{
    return g_caseSensitive.load(std::memory_order_relaxed);
}
void CPlcObject::SetCaseSensitivity(bool sensitive)
{
    g_caseSensitive.store(sensitive);
}

// ASCII letters only. "_1" passes, "_" fails for want of a letter or digit, "1A" fails on its
// first character, and a reserved word fails in the last test.
bool CPlcObject::CheckName(std::wstring_view text)
{
    // Letters, digits and underscores, not starting with a digit, with at least one letter or digit.
    // Runs of underscores are accepted: existing projects use them in names.
    if (text.empty() || IsDigit(text[0]))
        return false;
    bool alnum = false;
    for (wchar_t c : text) {
        if (IsLetter(c) || IsDigit(c))
            alnum = true;
        else if (c != L'_')
            return false;
    }
    return alnum && !IsReservedName(text);
}

// Reads the text once from left to right with the position i, which the inner function shares and
// advances. Only the form is checked; whether the named variable or member exists is not looked
// up.
bool CPlcObject::IsValidReferenceName(std::wstring_view text)
{
    // designator := first { '.' part | '[' index {',' index} ']' }
    // first := identifier | '%' location ; part := identifier | digits (bit access)
    size_t i = 0, n = text.size();
    // Takes the longest run of letters, digits and underscores from i. With allowDigitsOnly, "3"
    // in "a.3" is accepted as a bit number, but "3x" is not. On failure i may already have moved,
    // so the callers return at once.
    auto identifier = [&](bool allowDigitsOnly) {
        size_t start = i;
        while (i < n && (IsLetter(text[i]) || IsDigit(text[i]) || text[i] == L'_'))
            ++i;
        if (i == start)
            return false;
        if (IsDigit(text[start])) {
            if (!allowDigitsOnly)
                return false;
            for (size_t k = start; k < i; ++k)
                if (!IsDigit(text[k]))
                    return false;
            return true;
        }
        // Each named part obeys the full name rule, so "a.IF" is refused because IF is a keyword.
        return CheckName(text.substr(start, i - start));
    };
    if (n == 0)
        return false;
    if (text[0] == L'%') {
        ++i;
        if (i >= n || !IsLetter(text[i]))
            return false;
        while (i < n && (IsLetter(text[i]) || IsDigit(text[i]) || text[i] == L'.'))
            ++i;
        // A location has to use up the whole text and end in a digit: "%IX1.0" passes, "%QX" does
        // not. Nothing such as an index or a member may follow it.
        return i == n && IsDigit(text[n - 1]);
    }
    if (!identifier(false))
        return false;
    while (i < n) {
        if (text[i] == L'.') {
            ++i;
            if (!identifier(true))
                return false;
        } else if (text[i] == L'[') {
            ++i;
            int depth = 1;
            size_t start = i;
            // The depth count lets an index hold another index, as in "a[b[1]]". Only the
            // characters and the balance of brackets are checked, not whether the content forms an
            // expression.
            while (i < n && depth > 0) {
                wchar_t c = text[i];
                if (c == L'[')
                    ++depth;
                else if (c == L']')
                    --depth;
                else if (!(IsLetter(c) || IsDigit(c) || c == L'_' || c == L',' || c == L'.' || c == L'+' || c == L'-' ||
                           c == L'*' || c == L' '))
                    return false;
                ++i;
            }
            // Refuses an unclosed or empty index. For "a[]" start is 2 and i ends at 3, so i - 1
            // equals start; for "a[i+1]" i ends at 6 and the test lets it through.
            if (depth != 0 || i - 1 == start)
                return false;
        } else {
            return false;
        }
    }
    return true;
}

bool CPlcObject::IsKeyword(std::wstring_view text)
{
    // Spares long texts the copy and the hash lookup. The longest word in the list,
    // END_FUNCTION_BLOCK, has 18 characters; a new keyword of more than 24 would never be found
    // unless this limit grows with it.
    if (text.empty() || text.size() > 24)
        return false;
    std::wstring word(text);
    // Under the case-sensitive rule only the upper-case spelling is the keyword.
    if (!GetCaseSensitivity())
        ToUpperAscii(word);
    return KeywordSet().count(word) != 0;
}

// The test to use for names; IsKeyword still reports TYPE as a keyword.
bool CPlcObject::IsReservedName(std::wstring_view text)
{
    // The target library's control blocks have an input named "type", and case-insensitive projects
    // upper-case it: that word stays a valid name of variables, members and parameters in any case.
    if (text.size() == 4) {
        // Upper-cased whatever the project's case rule, so "type", "Type" and "TYPE" are all
        // allowed.
        std::wstring word(text);
        ToUpperAscii(word);
        if (word == L"TYPE")
            return false;
    }
    return IsKeyword(text);
}

bool CPlcObject::CompareStrings(std::wstring_view a, std::wstring_view b)
{
    // Unequal lengths can never match under either rule, and the loop below can then index both
    // texts with one counter.
    if (a.size() != b.size())
        return false;
    if (GetCaseSensitivity())
        return a == b;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i]))
            return false;
    return true;
}

void CPlcObject::ToUpperAscii(std::wstring& text)
{
    for (auto& c : text)
        c = UpperAscii(c);
}

// Gives a name the spelling used for exact lookups: upper case in case-insensitive projects,
// unchanged otherwise.
std::wstring CPlcObject::CaseTransformString(std::wstring_view text)
{
    std::wstring result(text);
    if (!GetCaseSensitivity())
        ToUpperAscii(result);
    return result;
}

// Returns a list ended by a null pointer, which the caller walks until it meets it. The lists are
// static and need no freeing; an unknown kind gets the full keyword list.
const wchar_t* const* CPlcObject::GetKeywords(TYKEYWD kind)
{
    switch (kind) {
    case TYKEYWD_NOTSYMBOL:
        return g_notSymbol;
    case TYKEYWD_TYPES:
        return g_typeNames;
    case TYKEYWD_BODYSECOND:
        return g_bodySecondKeywords;
    case TYKEYWD_BODY:
        return g_bodyKeywords;
    case TYKEYWD_ALL:
    default:
        return g_allKeywords;
    }
}

enuPLCObjType CPlcObject::GetObjTypeFromSID(std::wstring_view sid)
{
    // Without a ':' find returns npos and the whole text is taken as the token, so both "VAR" and
    // "VAR:Main:x" give PLCOBJ_VAR. The comparison is exact, including case.
    std::wstring_view token = sid.substr(0, sid.find(L':'));
    for (const auto& t : g_sidTokens)
        if (token == t.token)
            return t.kind;
    return PLCOBJ_UNDEF;
}

const wchar_t* CPlcObject::GetSIDToken(enuPLCObjType kind)
{
    for (const auto& t : g_sidTokens)
        if (t.kind == kind)
            return t.token;
    // A fallback for kinds absent from the table. It does not read back: GetObjTypeFromSID answers
    // PLCOBJ_UNDEF for "OBJ", and GetSIDInfo refuses such a text.
    return L"OBJ";
}

// Splits kind:module:object with an optional tail. "VAR:Main:Pump.speed#12" gives PLCOBJ_VAR,
// module "Main", name "Pump.speed" and second "#12", the mark included. An empty module, as in
// "VAR::x", is accepted; an empty object is not.
bool CPlcObject::GetSIDInfo(std::wstring_view sid, enuPLCObjType& kind, std::wstring& module, std::wstring& second,
                            std::wstring& name)
{
    // Cleared before anything is read, so a refused text leaves no values of an earlier call
    // behind. For the same reason sid must not be a view into one of the output strings.
    kind = PLCOBJ_UNDEF;
    module.clear();
    second.clear();
    name.clear();
    size_t c1 = sid.find(L':');
    if (c1 == std::wstring_view::npos)
        return false;
    size_t c2 = sid.find(L':', c1 + 1);
    if (c2 == std::wstring_view::npos)
        return false;
    // The tail starts at the first '#' or '^' after the object; a code reference may hold ':'.
    size_t tail = sid.find_first_of(L"#^", c2 + 1);
    // In "VAR:Main:Pump.speed#12" c2 is 8 and tail is 19, so the object starts at 9 and is 19 - 8
    // - 1 = 10 characters long.
    std::wstring_view object =
        sid.substr(c2 + 1, tail == std::wstring_view::npos ? std::wstring_view::npos : tail - c2 - 1);
    enuPLCObjType k = GetObjTypeFromSID(sid.substr(0, c1));
    if (k == PLCOBJ_UNDEF || object.empty())
        return false;
    if (tail != std::wstring_view::npos && tail + 1 >= sid.size())
        return false; // a tail mark without its text
    // The outputs are filled only from here on, after every check has passed.
    kind = k;
    module = sid.substr(c1 + 1, c2 - c1 - 1);
    name = object;
    if (tail != std::wstring_view::npos)
        second = sid.substr(tail);
    return true;
}

void* CPlcObject::Extra::operator new(std::size_t size)
{
    return plc::model::Allocate(size);
}

// The pool wants the size with the block it takes back, so this is the sized form of delete; it
// has to match what operator new asked for.
void CPlcObject::Extra::operator delete(void* place, std::size_t size) noexcept
{
    plc::model::Free(place, size);
}

// Written out because the texts are held by a unique pointer, which cannot be copied. A field
// added to Extra has to be added to this list too, or copies will silently lose it.
CPlcObject::Extra::Extra(const Extra& other)
    : texts(other.texts ? std::make_unique<Texts>(*other.texts) : nullptr), created(other.created),
      modified(other.modified), marker(other.marker), headerLine(other.headerLine)
{}

void* CPlcObject::Texts::operator new(std::size_t size)
{
    return plc::model::Allocate(size);
}

void CPlcObject::Texts::operator delete(void* place, std::size_t size) noexcept
{
    plc::model::Free(place, size);
}

void* CPlcObject::Description::operator new(std::size_t size)
{
    return plc::model::Allocate(size);
}

void CPlcObject::Description::operator delete(void* place, std::size_t size) noexcept
{
    plc::model::Free(place, size);
}

// Makes the block on first need, so objects that never get such data carry only a null pointer.
CPlcObject::Extra& CPlcObject::MakeExtra()
{
    if (!m_extra)
        m_extra = std::make_unique<Extra>();
    return *m_extra;
}

// Needs the extra block first, as the texts hang from it. Every text setter comes through here, so
// even setting an empty text makes both blocks.
CPlcObject::Texts& CPlcObject::MakeTexts()
{
    Extra& extra = MakeExtra();
    if (!extra.texts)
        extra.texts = std::make_unique<Texts>();
    return *extra.texts;
}

const std::wstring& CPlcObject::GetTitle() const
{
    const Texts* texts = FindTexts();
    return texts ? texts->title : g_empty;
}
void CPlcObject::SetTitle(const std::wstring& title)
{
    MakeTexts().title = title;
}
const std::wstring& CPlcObject::GetSourceFileName() const
{
    const Texts* texts = FindTexts();
    return texts ? texts->sourceFile : g_empty;
}
void CPlcObject::SetSourceFileName(const std::wstring& name)
{
    MakeTexts().sourceFile = name;
}
const std::wstring& CPlcObject::GetLibraryName() const
{
    const Texts* texts = FindTexts();
    return texts ? texts->libraryName : g_empty;
}
void CPlcObject::SetLibraryName(const std::wstring& name)
{
    MakeTexts().libraryName = name;
}
const std::wstring& CPlcObject::GetVersion() const
{
    const Texts* texts = FindTexts();
    return texts ? texts->version : g_empty;
}
void CPlcObject::SetVersion(const std::wstring& version)
{
    MakeTexts().version = version;
}
const std::wstring& CPlcObject::GetEncodedText() const
{
    const Texts* texts = FindTexts();
    return texts ? texts->encodedText : g_empty;
}
void CPlcObject::SetEncodedText(const std::wstring& text)
{
    MakeTexts().encodedText = text;
}
// An object without a module of its own takes its owner's, and so on up the chain. Setting an
// empty module therefore means inheriting again. The chain has to end in an object without an
// owner, since the climb has no other limit.
const std::wstring& CPlcObject::GetModuleName() const
{
    if (const Texts* texts = FindTexts(); texts && !texts->module.empty())
        return texts->module;
    return m_owner ? m_owner->GetModuleName() : g_empty;
}
void CPlcObject::SetModuleName(const std::wstring& module)
{
    MakeTexts().module = module;
}

// A program object owned by a POU is SFC code inside it, not a program of its own; the type name
// and the SID path both depend on this distinction.
bool CPlcObject::HasSFCParent() const
{
    return m_kind == PLCOBJ_PROGRAM && m_owner && m_owner->IsPOU();
}

std::wstring CPlcObject::TypeName() const
{
    switch (m_kind) {
    case PLCOBJ_VAR:
        return L"Variable";
    case PLCOBJ_PROGRAM:
        return HasSFCParent() ? L"SFC code" : L"Program";
    case PLCOBJ_LABEL:
        return L"Label";
    case PLCOBJ_FUNCTIONBLOCK:
        return L"Function block";
    case PLCOBJ_FUNCTION:
        return L"Function";
    case PLCOBJ_TASK:
        return L"Task";
    case PLCOBJ_OPERATOR:
        return L"Operator";
    case PLCOBJ_BASETYPE:
        return L"Data type";
    case PLCOBJ_MACRO:
        return L"Macro";
    case PLCOBJ_ENUM:
        return L"Enumeration";
    case PLCOBJ_STRUCT:
        return L"Structure";
    case PLCOBJ_SUBRANGE:
        return L"Subrange";
    case PLCOBJ_TYPEDEF:
        return L"Typedef";
    case PLCOBJ_METHOD:
        return L"Method";
    case PLCOBJ_INTERFACE:
        return L"Interface";
    case PLCOBJ_METHODPROTO:
        return L"Method prototype";
    case PLCOBJ_VARGROUP:
        return L"Variable group";
    default:
        return L"Object";
    }
}

std::wstring CPlcObject::GetSingleLineDescription() const
{
    const std::wstring& description = GetDescription();
    size_t eol = description.find_first_of(L"\r\n");
    if (eol == std::wstring::npos)
        return description;
    // A text of several lines is cut at its first line break and marked as shortened:
    // "Start\r\nStop" becomes "Start...".
    return description.substr(0, eol) + L"...";
}

std::wstring CPlcObject::GetTooltipInfo() const
{
    if (!m_description)
        return {};
    return GetName() + L": " + GetSingleLineDescription();
}

std::wstring CPlcObject::GetFullObjPath() const
{
    std::wstring path = GetName();
    int guard = 0;
    // Owners are put in front one by one, giving "Main/Pump/speed" for speed in Pump in Main. The
    // guard stops after 64 owners, so a chain that loops back on itself still ends.
    for (const CPlcObject* o = m_owner; o && guard < 64; o = o->m_owner, ++guard)
        path = o->GetName() + L"/" + path;
    return path;
}

// Builds the outermost name first by recursion: a variable speed of Pump gives "Pump.speed", SFC
// code Step1 of Pump gives "Pump/Step1".
std::wstring CPlcObject::GetSIDObjectName() const
{
    // Inner objects are named through their owner: POU.var, FB.method, ITF.prototype;
    // an SFC code object is a place inside its POU.
    if (!m_owner)
        return GetName();
    if (HasSFCParent())
        return m_owner->GetSIDObjectName() + L"/" + GetName();
    return m_owner->GetSIDObjectName() + L"." + GetName();
}

// Writes the form GetSIDInfo reads. Without a reference the text ends after the object name; with
// one, '^' introduces a code reference and '#' a line number.
std::wstring CPlcObject::GetObjectSID(const CSourceRef* ref) const
{
    std::wstring sid = GetSIDToken(m_kind);
    sid += L':';
    sid += GetModuleName();
    sid += L':';
    sid += GetSIDObjectName();
    if (ref) {
        if (ref->IsCodeRefMode()) {
            sid += L'^';
            sid += ref->GetCodeRef();
        } else {
            sid += L'#';
            // A negative line is written as 0, so the tail after '#' starts with a digit and never
            // with a minus sign.
            sid += std::to_wstring(std::max(ref->GetEffectiveLine(), 0));
        }
        // The marker sign goes last, behind the reference, so GetSIDInfo returns it as part of the
        // tail in second.
        if (ref->IsMarker())
            sid += L"\u00A7";
    }
    return sid;
}

// The caller owns the result, which still points to the source's owner. This makes a plain
// CPlcObject; a derived class needs its own version, or its additional fields would be cut off.
CPlcObject* CPlcObject::CreateCopy() const
{
    return new CPlcObject(*this);
}

void CPlcObject::Accept(plc::CPlcObjectVisitor&) {}

void CPlcObject::MakeUpper()
{
    std::wstring upper = GetName();
    ToUpperAscii(upper);
    // An unchanged name is not set again, because SetName would turn a shared name into an own
    // copy. "PUMP" stays shared; "Pump" becomes the object's own "PUMP" and counts as a rename.
    if (upper != GetName())
        SetName(upper);
}
