/*
 * Collects errors, warnings, find results and status messages in the order they are added, each
 * with its printed line ready made. The add methods store a record through Append, let Format
 * build its line from location, number, argument and table text, and count it unless it is a
 * status message. The line is fixed at that moment, so a table or line flag set later does not
 * change entries already stored. Readers walk the records with one shared cursor or go from a
 * printed line back to its record.
 */
#include "QeTranslator/PlcErrors.h"

#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcProgram.h"

namespace {
// Strips blanks, tabs and line ends at both ends: "  ab\r\n" gives b = 2 and e = 3, hence "ab".
// Text of nothing else gives "".
std::wstring Trimmed(const std::wstring& text)
{
    std::size_t b = text.find_first_not_of(L" \t\r\n");
    if (b == std::wstring::npos)
        return {};
    std::size_t e = text.find_last_not_of(L" \t\r\n");
    return text.substr(b, e - b + 1);
}
} // namespace

// ---- CErrorString ----

const wchar_t* CErrorString::KindWord(int messageType)
{
    switch (messageType) {
    case PLCERR_ERROR:
        return L"error";
    case PLCERR_WARNING:
        return L"warning";
    case PLCERR_FIND:
        return L"find";
    default:
        return L"info";
    }
}

// Set(4102, 'C', "MAIN", 12, PLCERR_ERROR, false) gives "MAIN(12): error C4102:". A line of 0 or
// less drops "(12)", and without a location the line is not shown at all. A letter of 0 or blank
// leaves the bare number.
const std::wstring& CErrorString::Set(int code, wchar_t letter, const std::wstring& location, int line, int messageType,
                                      bool brief)
{
    std::wstring head;
    if (!location.empty()) {
        head = location;
        if (line > 0)
            head += L"(" + std::to_wstring(line) + L")";
        head += L": ";
    }
    if (!brief) {
        head += KindWord(messageType);
        head += L' ';
    }
    if (letter != 0 && letter != L' ')
        head += letter;
    head += std::to_wstring(code);
    head += L':';
    assign(head);
    return *this;
}

// ---- CPlcErrors ----

CPlcErrors::CPlcErrors() = default;
CPlcErrors::~CPlcErrors() = default;

// A null table counts as empty. The index keeps pointers to the table's texts, not copies.
void CPlcErrors::SetErrTab(const PLCERR_TAB* table, std::size_t count)
{
    m_table = table;
    m_tableCount = table ? count : 0;
    m_index.clear();
    // The first row of a code wins, as a scan of the table would find it.
    for (std::size_t i = 0; i < m_tableCount; ++i)
        m_index.emplace(table[i].code & 0xFFFF00FFu, table[i].text);
}

// The key is built as the index keys are: 4102 with 'C' gives 0x10060043.
const wchar_t* CPlcErrors::FindMessageText(int number, wchar_t letter) const
{
    auto it = m_index.find(PLCERR_MAKECODE(number, letter));
    return it == m_index.end() ? nullptr : it->second;
}

std::wstring CPlcErrors::LocationOf(const CSourceRef& ref)
{
    // The nearest object in the owner chain that has a source file name supplies it; the path is
    // still that of the referenced object. The guard ends the walk after 64 steps, even if the
    // owners form a loop.
    if (ref.GetObject()) {
        // Objects read from a source file of their own (auxiliary sources) name it first: "file: POU".
        int guard = 0;
        for (const CPlcObject* o = ref.GetObject(); o != nullptr && guard < 64; o = o->GetOwner(), ++guard)
            if (!o->GetSourceFileName().empty())
                return o->GetSourceFileName() + L": " + ref.GetObject()->GetFullObjPath();
        return ref.GetObject()->GetFullObjPath();
    }
    if (!ref.GetSourceName().empty())
        return ref.GetSourceName();
    return ref.GetPathName();
}

int CPlcErrors::PrintedLine(const PLCERRREC& rec)
{
    // Places in a body count lines within it (from 0); the message shows the line of the file.
    CPlcObject* object = rec.hasRef ? rec.ref.GetObject() : nullptr;
    // Only a place in a POU's body is converted; declaration text and references in code reference
    // mode keep their own line.
    if (object && object->IsPOU() && !rec.ref.IsDeclText() && !rec.ref.IsCodeRefMode())
        return static_cast<const CPlcProgram*>(object)->GetPrintedLine(rec.GetLine());
    return rec.GetLine();
}

// Builds the printed line in one of three shapes: a generic message is its text after the
// location, a find adds its detail in brackets, and errors and warnings start with a CErrorString
// head. With the line flag off, line is 0, which suppresses "(line)" in each shape.
void CPlcErrors::Format(PLCERRREC& rec) const
{
    std::wstring location = rec.hasRef ? LocationOf(rec.ref) : std::wstring();
    int line = m_showLines ? PrintedLine(rec) : 0;
    if (rec.kind == PLCERR_GENERIC) {
        rec.message = location.empty()
                          ? rec.argument
                          : location + (line > 0 ? L"(" + std::to_wstring(line) + L")" : L"") + L": " + rec.argument;
        return;
    }
    // The caller's text replaces the table text here instead of joining it. Only the installed
    // table is asked, and an unknown number leaves the text empty.
    if (rec.kind == PLCERR_FIND) {
        std::wstring text =
            rec.argument.empty()
                ? std::wstring(FindMessageText(rec.number, rec.letter) ? FindMessageText(rec.number, rec.letter) : L"")
                : rec.argument;
        std::wstring msg = location;
        if (line > 0)
            msg += L"(" + std::to_wstring(line) + L")";
        if (!msg.empty())
            msg += L": ";
        msg += text;
        if (!rec.detail.empty())
            msg += L" [" + rec.detail + L"]";
        rec.message = msg;
        return;
    }
    CErrorString head;
    head.Set(rec.number, rec.letter, location, line, rec.kind, false);
    const wchar_t* text = FindMessageText(rec.number, rec.letter);
    if (!text)
        text = FindCoreMessageText(rec.number, rec.letter);
    // Numbers nobody knows still print.
    std::wstring body = text ? text : L"Message text not found";
    // With an argument the line reads "MAIN(12): error C4102: argument => text".
    if (!rec.argument.empty())
        rec.message = head + L" " + rec.argument + L" => " + body;
    else
        rec.message = head + L" " + body;
}

const wchar_t* CPlcErrors::FindCoreMessageText(int number, wchar_t letter)
{
    // Built on the first call and kept for the rest of the program. Codes are used as they stand,
    // so a row is found only if its bits 8..15 are zero.
    static const std::unordered_map<std::uint32_t, const wchar_t*> rows = [] {
        std::unordered_map<std::uint32_t, const wchar_t*> m;
        std::size_t count = 0;
        const PLCERR_TAB* table = GetCoreErrTab(count);
        for (std::size_t i = 0; i < count; ++i)
            m.emplace(table[i].code, table[i].text);
        return m;
    }();
    auto it = rows.find(PLCERR_MAKECODE(number, letter));
    return it == rows.end() ? nullptr : it->second;
}

// Neither formats nor counts; the caller does both once the record's remaining fields are set.
// Each record has its own allocation, so the returned reference stays valid while the vector
// grows.
PLCERRREC& CPlcErrors::Append(int kind, int number, wchar_t letter, const CSourceRef* ref, const wchar_t* text)
{
    auto rec = std::make_unique<PLCERRREC>();
    rec->kind = kind;
    rec->number = number;
    rec->letter = letter;
    if (text)
        rec->argument = text;
    if (ref) {
        rec->ref = *ref;
        rec->hasRef = true;
        // The link is taken now and stored as text, so reading it later does not need the object.
        if (ref->GetObject())
            rec->link = ref->GetObject()->GetObjectSID(ref);
    }
    m_records.push_back(std::move(rec));
    return *m_records.back();
}

void CPlcErrors::AddError(int number, wchar_t letter, const CSourceRef* ref, const wchar_t* text)
{
    Format(Append(PLCERR_ERROR, number, letter, ref, text));
    ++m_numErrors;
}

void CPlcErrors::AddWarning(int number, wchar_t letter, const CSourceRef* ref, const wchar_t* text)
{
    // A dropped warning leaves no record and does not count.
    if (m_noWarnings || IsMaskedWarning(letter, number))
        return;
    Format(Append(PLCERR_WARNING, number, letter, ref, text));
    ++m_numWarnings;
}

void CPlcErrors::AddGenericMsg(const std::wstring& text, const CSourceRef* ref)
{
    // An empty printed line would end the iteration of the list early.
    if (text.empty() && !ref)
        return;
    Format(Append(PLCERR_GENERIC, 0, L' ', ref, text.c_str()));
}

// The other list's entries are copied as they are: masked warnings and the no-warnings switch are
// not applied to them.
void CPlcErrors::AddErrors(const CPlcErrors& other)
{
    // Appending to the vector while looping over it would invalidate the iterators.
    if (&other == this)
        return;
    for (const auto& r : other.m_records) {
        auto copy = std::make_unique<PLCERRREC>(*r);
        // Re-printed with this list's table and line rule.
        Format(*copy);
        switch (copy->kind) {
        case PLCERR_ERROR:
            ++m_numErrors;
            break;
        case PLCERR_WARNING:
            ++m_numWarnings;
            break;
        case PLCERR_FIND:
            ++m_numFinds;
            break;
        default:
            break;
        }
        m_records.push_back(std::move(copy));
    }
}

void CPlcErrors::AddMaskedWarning(wchar_t letter, int number)
{
    m_masked.emplace(letter, number);
}

bool CPlcErrors::IsMaskedWarning(wchar_t letter, int number) const
{
    return !m_masked.empty() && m_masked.count({letter, number}) != 0;
}

void CPlcErrors::AddFind(int number, wchar_t letter, const CSourceRef* ref, const wchar_t* text, const wchar_t* detail)
{
    PLCERRREC& rec = Append(PLCERR_FIND, number, letter, ref, text);
    rec.findKind = PLCFIND_TEXT;
    // The detail must be in place before Format, which puts it into the line.
    if (detail)
        rec.detail = detail;
    Format(rec);
    ++m_numFinds;
}

void CPlcErrors::AddFindVar(int number, wchar_t letter, const CSourceRef* ref, const wchar_t* text)
{
    PLCERRREC& rec = Append(PLCERR_FIND, number, letter, ref, text);
    rec.findKind = PLCFIND_VAR;
    Format(rec);
    ++m_numFinds;
}

void CPlcErrors::AddFindHeaderVar(int number, wchar_t letter, const CSourceRef* ref, const wchar_t* text)
{
    PLCERRREC& rec = Append(PLCERR_FIND, number, letter, ref, text);
    rec.findKind = PLCFIND_HEADERVAR;
    Format(rec);
    ++m_numFinds;
}

void CPlcErrors::AddFindType(int number, wchar_t letter, const CSourceRef* ref)
{
    // Without a caller's text, Format prints the table's text for the number.
    PLCERRREC& rec = Append(PLCERR_FIND, number, letter, ref, nullptr);
    rec.findKind = PLCFIND_TYPE;
    Format(rec);
    ++m_numFinds;
}

void CPlcErrors::AddFindDescr(int number, wchar_t letter, const CSourceRef* ref, const wchar_t* text)
{
    PLCERRREC& rec = Append(PLCERR_FIND, number, letter, ref, text);
    rec.findKind = PLCFIND_DESCR;
    Format(rec);
    ++m_numFinds;
}

// Deletes the records, so pointers got from GetNext or FindIndex are invalid afterwards. The line
// flag goes back to on, while the table, the masked warnings and the no-warnings switch stay.
void CPlcErrors::Reset()
{
    m_records.clear();
    m_cursor = 0;
    m_numErrors = m_numWarnings = m_numFinds = 0;
    m_showLines = true;
}

void CPlcErrors::GoTop()
{
    m_cursor = 0;
}

PLCERRREC* CPlcErrors::GetNext()
{
    // The cursor is an index, so entries added during a walk are still reached. At the end it
    // stays put and null is returned until GoTop or Reset.
    return m_cursor < m_records.size() ? m_records[m_cursor++].get() : nullptr;
}

std::wstring CPlcErrors::GetNextErrorString()
{
    PLCERRREC* rec = GetNext();
    return rec ? rec->message : std::wstring();
}

PLCERRREC* CPlcErrors::FindIndex(std::size_t index) const
{
    return index < m_records.size() ? m_records[index].get() : nullptr;
}

// Compares whole lines, and the first of several equal ones wins. Blank text finds nothing, even
// if an entry has an empty line.
PLCERRREC* CPlcErrors::FindErrorRecord(const std::wstring& text) const
{
    std::wstring wanted = Trimmed(text);
    if (wanted.empty())
        return nullptr;
    for (const auto& r : m_records)
        if (Trimmed(r->message) == wanted)
            return r.get();
    return nullptr;
}
