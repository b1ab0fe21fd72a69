/*
 * Composes and stores the messages of class 'V' and passes the other classes on to the base list.
 * A report becomes a record: the reference and the base part of its object are copied,
 * CPageErrorString builds the head, and the text is looked up in the installed table. The finished
 * message is stored, so reading the list later needs neither the object nor the table. The table
 * has to be installed before the first 'V' message, since a record made without it stays without a
 * message.
 */
#include "QeHmiModel/PageErrors.h"

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeBase/ProgramError.h"
#include "QeHmiModel/PageCodeAction.h"

// ---------------------------------------------------------------------------------------------------------
// CPageErrorString

const wchar_t* CPageErrorString::KindCode(int kind)
{
    switch (kind) {
    case PAGEOBJ_GROUP:
        return L"GRP";
    case PAGEOBJ_EDIT:
        return L"EDI";
    case PAGEOBJ_STRING:
        return L"ST";
    case PAGEOBJ_BUTTON:
        return L"BTN";
    case PAGEOBJ_IMAGE:
        return L"IMG";
    case PAGEOBJ_LINE:
        return L"LINE";
    case PAGEOBJ_EVENT:
        return L"EVT";
    case PAGEOBJ_ACTION:
        return L"ACT";
    case PAGEOBJ_IMGLIST:
        return L"IMGL";
    case PAGEOBJ_ANIMATION:
        return L"ANM";
    case PAGEOBJ_CHART:
        return L"CHT";
    case PAGEOBJ_TREND:
        return L"TRN";
    case PAGEOBJ_TEXTBOX:
        return L"TXTB";
    case PAGEOBJ_PROGRESS:
        return L"PGB";
    case PAGEOBJ_CHECKBOX:
        return L"CHX";
    case PAGEOBJ_COMBOBOX:
        return L"CBX";
    case PAGEOBJ_EXPRESSION:
        return L"EXPR";
    default:
        return L"";
    }
}

// Puts the location together as page, "$" with the kind code, then ":" with the name. A source
// name switches the object part off, and it remains the location only when the reference has no
// page. A button Start without a page gives "PG:?$BTN:Start".
std::wstring CPageErrorString::LocationOf(const CSourceRef& ref)
{
    std::wstring location = ref.GetSourceName();
    const CPageCodeObj* object = location.empty() ? ref.GetPageObj() : nullptr;
    std::wstring code;
    std::wstring name;
    if (object) {
        code = KindCode(object->m_kind);
        // Kinds without a code show no name either (pages, rectangles, custom controls, ...).
        if (!code.empty()) {
            name = object->m_name;
            if (object->m_kind == PAGEOBJ_ACTION) {
                // The cast relies on m_kind alone, so an object of kind PAGEOBJ_ACTION must really
                // be a CPageCodeAction.
                const auto* action = static_cast<const CPageCodeAction*>(object);
                name = action->GetActionString();
                if (!action->m_text.empty())
                    name += L"<" + action->m_text + L">";
            }
        }
        // Image lists and expressions are located without a page, even when the reference has one.
        if (object->m_kind == PAGEOBJ_IMGLIST || object->m_kind == PAGEOBJ_EXPRESSION)
            return code + L":" + name;
    }
    if (const CPageCodeObj* page = ref.GetPage())
        location = L"PG:" + page->m_name;
    else if (object)
        location = L"PG:?";
    if (object && !code.empty())
        location += L"$" + code;
    if (object && !name.empty())
        location += L":" + name;
    return location;
}

const std::wstring& CPageErrorString::Set(const PAGERRREC& record, int line)
{
    if (record.ref.IsCodeRefMode()) {
        ProgramError("PageErrorString", 157);
        clear();
        return *this;
    }
    return CErrorString::Set(record.code, wchar_t(record.letter), LocationOf(record.ref), line, record.kind, false);
}

// ---------------------------------------------------------------------------------------------------------
// CPageErrors

CPageErrors::CPageErrors()
{
    Reset();
}

CPageErrors::~CPageErrors()
{
    Reset();
}

void CPageErrors::SetPageErrTab(const PLCERR_TAB* table, std::size_t count)
{
    // Applies to later messages only; records already stored keep the text they were given.
    m_pageTable = table;
    m_pageTableCount = table ? count : 0;
}

void CPageErrors::AddError(int code, wchar_t letter, const CSourceRef* ref, const wchar_t* text)
{
    // Only class 'V' is counted and stored here; NumErrors adds this count to the one of the base.
    if (letter != L'V') {
        CPlcErrors::AddError(code, letter, ref, text);
        return;
    }
    ++m_pageErrors;
    AddPageRecord(PLCERR_ERROR, code, ref, text);
}

void CPageErrors::AddWarning(int code, wchar_t letter, const CSourceRef* ref, const wchar_t* text)
{
    if (letter != L'V') {
        CPlcErrors::AddWarning(code, letter, ref, text);
        return;
    }
    ++m_pageWarnings;
    AddPageRecord(PLCERR_WARNING, code, ref, text);
}

void CPageErrors::AddPageRecord(int kind, int code, const CSourceRef* ref, const wchar_t* text)
{
    auto record = std::make_unique<PAGERRREC>();
    record->kind = kind;
    record->code = code;
    record->letter = 'V';
    if (ref) {
        record->ref = *ref;
        // A non-zero alternative line replaces the line. This has to come before the flag test
        // below, which clears both lines; done afterwards, it would bring a line number back.
        if (ref->GetAltLine() != 0)
            record->ref.SetLine(ref->GetAltLine());
        if (const CPageCodeObj* object = ref->GetPageObj()) {
            // Only the base part: the copy must not depend on the control class.
            record->object = std::make_unique<CPageCodeObj>();
            record->object->CPageCodeObj::operator=(*object);
        }
        if (!GetLineFlag()) {
            record->ref.SetLine(0);
            record->ref.SetAltLine(0);
        }
    }
    if (text)
        record->argument = std::make_unique<std::wstring>(text);
    // Formatted at once, while the object named by the reference still exists. LocationOf reads
    // that original, and the stored copy could not stand in for it, because it lacks the
    // CPageCodeAction part that the cast for actions needs.
    FormatMessage(*record);
    // Must follow the formatting: LocationOf drops the object part as soon as there is a source
    // name, so "PG:Main$BTN:Start" would shrink to "PG:Main".
    if (ref && record->ref.GetSourceName().empty() && record->ref.GetSecondName().empty() && record->object)
        record->ref.SetSourceName(record->object->m_name);
    m_pageRecords.push_back(std::move(record));
}

void CPageErrors::FormatMessage(PAGERRREC& record) const
{
    if (!m_pageTable) {
        ProgramError("PageErrors", 173);
        return;
    }
    CPageErrorString composed;
    const std::wstring head = composed.Set(record, record.ref.GetEffectiveLine());
    const std::uint32_t wanted = PLCERR_MAKECODE(record.code, record.letter);
    const wchar_t* text = nullptr;
    // The first entry with this code and letter wins. A null text in it becomes an empty one,
    // which keeps an entry without text apart from a missing entry.
    for (std::size_t i = 0; i < m_pageTableCount && !text; ++i)
        if (m_pageTable[i].code == wanted)
            text = m_pageTable[i].text ? m_pageTable[i].text : L"";
    // Head, argument and table text are passed as arguments and never as the format, so a percent
    // sign in them is printed as it stands. Head H, argument A and text T give "H A => T"; without
    // a table entry the argument is left out.
    std::wstring message;
    if (!text)
        message = fmt::sprintf(L"%s Error description not found", head);
    else if (record.argument)
        message = fmt::sprintf(L"%s %s => %s", head, *record.argument, text);
    else
        message = fmt::sprintf(L"%s %s", head, text);
    record.message = std::make_unique<std::wstring>(std::move(message));
}

void CPageErrors::GoTop()
{
    // The base list is rewound too, because GetNextErrorString reads it first.
    CPlcErrors::GoTop();
    m_pageCursor = 0;
}

std::wstring CPageErrors::GetNextErrorString()
{
    // The base is asked on every call; the records here follow only once it returns an empty
    // string.
    std::wstring text = CPlcErrors::GetNextErrorString();
    if (!text.empty())
        return text;
    while (m_pageCursor < m_pageRecords.size()) {
        const PAGERRREC& record = *m_pageRecords[m_pageCursor++];
        if (record.message)
            return *record.message;
        // A record without message (no table was installed) has no text to show.
        return {};
    }
    return {};
}

// The installed table stays, so new messages can be added straight away. Pointers obtained from
// GetPageRecord become invalid.
void CPageErrors::Reset()
{
    CPlcErrors::Reset();
    m_pageErrors = m_pageWarnings = m_pageFinds = 0;
    m_pageRecords.clear();
    m_pageCursor = 0;
}
