/*
 * Collects what page readers had to correct or set aside, and brings page and control geometry
 * into range. A CReadNotes object makes itself the thread's current collector for as long as it
 * lives; readers reach it through static calls, so no collector has to be passed down to them.
 * Readers take a mark, read an object, then name the notes added since that mark, the control
 * first and the page afterwards. The geometry checks correct values in place and note each change.
 * Whoever created the collector finally turns its notes into warnings with Report.
 */
#include "QeHmiModel/PageReadNotes.h"

#include <algorithm>

#include "QeHmiModel/PageCodeLine.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeSyntax/SourceRef.h"
#include "QeTranslator/PlcErrors.h"

namespace qe::hmi {

namespace {

// The innermost live collector of this thread. Null means nobody collects: notes are then dropped,
// but values are still corrected and counted.
thread_local CReadNotes* t_current = nullptr;

// Sets a value into [low, high] (high wins when the range is empty); notes the change, true for one.
bool Keep(std::int32_t& value, std::int32_t low, std::int32_t high, const std::wstring& page,
          const std::wstring& control, const wchar_t* property)
{
    // The lower bound is applied last, so it decides when low exceeds high: value 5 with low 1 and
    // high 0 gives 1.
    const std::int32_t kept = std::max(low, std::min(value, high));
    if (kept == value)
        return false;
    ReadNote note;
    note.kind = ReadNoteKind::OutOfRange;
    note.page = page;
    note.control = control;
    note.property = property;
    note.text = std::to_wstring(value);
    note.value = std::to_wstring(kept);
    value = kept;
    CReadNotes::Add(std::move(note));
    return true;
}

} // namespace

// Collectors form a stack linked through m_outer, so they must be destroyed in reverse order of
// creation, on the thread that created them. Otherwise t_current would point to a dead collector.
CReadNotes::CReadNotes() : m_outer(t_current)
{
    t_current = this;
}

CReadNotes::~CReadNotes()
{
    t_current = m_outer;
}

bool CReadNotes::Active()
{
    return t_current != nullptr;
}

void CReadNotes::Add(ReadNote note)
{
    if (t_current)
        t_current->m_notes.push_back(std::move(note));
}

// A mark is an index into the current collector's notes. It means something only while that same
// collector is current, so do not carry it across the start or end of a nested one.
std::size_t CReadNotes::Mark()
{
    return t_current ? t_current->m_notes.size() : 0;
}

// Notes that already name a page are skipped as well. A page's own geometry note has an empty
// control on purpose and must not be given to a control. For the same reason NamePage has to run
// after NameControl: once the page is filled in, this method no longer touches the note.
void CReadNotes::NameControl(std::size_t mark, const std::wstring& control)
{
    if (!t_current)
        return;
    for (std::size_t i = mark; i < t_current->m_notes.size(); ++i)
        if (t_current->m_notes[i].control.empty() && t_current->m_notes[i].page.empty())
            t_current->m_notes[i].control = control;
}

void CReadNotes::NamePage(std::size_t mark, const std::wstring& page)
{
    if (!t_current)
        return;
    for (std::size_t i = mark; i < t_current->m_notes.size(); ++i)
        if (t_current->m_notes[i].page.empty())
            t_current->m_notes[i].page = page;
}

int CReadNotes::CodeOf(ReadNoteKind kind)
{
    switch (kind) {
    case ReadNoteKind::NotANumber: return kReadNoteNotANumber;
    case ReadNoteKind::OutOfRange: return kReadNoteOutOfRange;
    case ReadNoteKind::DuplicateVariable: return kReadNoteDuplicateVariable;
    case ReadNoteKind::ScriptNotRead: return kReadNoteScriptNotRead;
    case ReadNoteKind::UnknownElement: return kReadNoteUnknownElement;
    }
    // Reached only by a value outside the enumerators; there is no default case above, so a
    // compiler can warn when a new kind is not handled.
    return kReadNoteNotANumber;
}

// Builds the place first and then adds what was done, for example "page Main, control Start, XDIM:
// 400 is out of range, set to 320".
std::wstring CReadNotes::Describe(const ReadNote& note)
{
    std::wstring where = note.page.empty() ? std::wstring(L"global script") : L"page " + note.page;
    if (!note.control.empty())
        where += L", control " + note.control;
    switch (note.kind) {
    case ReadNoteKind::NotANumber:
        return where + L", " + note.property + L": '" + note.text + L"' is no number, read as " + note.value;
    case ReadNoteKind::OutOfRange:
        return where + L", " + note.property + L": " + note.text + L" is out of range, set to " + note.value;
    case ReadNoteKind::DuplicateVariable:
        return where + L": " + note.property + L" declared again at line " + std::to_wstring(note.line) +
               L" of the script; both declarations are kept";
    case ReadNoteKind::ScriptNotRead:
        return where + L": the script does not read (line " + std::to_wstring(note.line) + L": " + note.text +
               L"); it is kept as written";
    case ReadNoteKind::UnknownElement:
        return where + L": unknown element " + note.property + L" kept as written";
    }
    return where;
}

std::size_t CReadNotes::Report(CPlcErrors& errors, const std::wstring& source) const
{
    for (const ReadNote& note : m_notes) {
        // The reference carries just the source name; a script line, where there is one, is part
        // of the text from Describe.
        CSourceRef ref;
        ref.SetSourceName(source);
        errors.AddWarning(CodeOf(note.kind), L'V', &ref, Describe(note));
    }
    return m_notes.size();
}

void NoteIfNoInteger(const std::wstring& text, const wchar_t* name, std::int32_t value)
{
    std::size_t begin = text.find_first_not_of(L" \t\r\n"), end = text.find_last_not_of(L" \t\r\n");
    if (begin == std::wstring::npos)
        return; // an empty element is 0, as it always was
    std::size_t i = begin;
    if (text[i] == L'-' || text[i] == L'+')
        ++i;
    // A lone sign leaves i past end, so "-" counts as no integer.
    bool digits = i <= end;
    long long number = 0;
    for (; digits && i <= end; ++i) {
        digits = text[i] >= L'0' && text[i] <= L'9';
        // The cap keeps a long run of digits from overflowing: it lies far above the 32-bit range,
        // and ten times the cap still fits a long long.
        number = std::min(number * 10 + (text[i] - L'0'), 1LL << 40);
    }
    // A minus sign allows one more, as the negative range is larger: "-2147483648" passes,
    // "2147483648" is noted.
    if (digits && number <= 0x7FFFFFFFLL + (text[begin] == L'-'))
        return;
    ReadNote note;
    note.kind = ReadNoteKind::NotANumber;
    note.property = name;
    note.text = text.substr(begin, end - begin + 1);
    note.value = std::to_wstring(value);
    CReadNotes::Add(std::move(note));
}

int CheckPageGeometry(CPageCodeWnd& page, int screenWidth, int screenHeight)
{
    const std::size_t mark = CReadNotes::Mark();
    int changes = 0;
    auto keep = [&](std::int32_t& value, std::int32_t low, std::int32_t high, const wchar_t* property) {
        changes += Keep(value, low, high, page.m_name, {}, property);
    };
    // The frame set spans the screen whatever it holds: its controls are checked on the screen.
    if (page.m_kind == PAGEOBJ_FRAMESET) {
        // Returns before the size and place checks below, so the frame set's own values stay as
        // read.
        for (int i = 0; i < CPageCodeWnd::ControlListCount; ++i)
            for (CPageCodeObj* control : *page.GetControlList(i))
                if (control)
                    changes += CheckControlGeometry(*control, screenWidth > 0 ? screenWidth : 0x7FFF,
                                                    screenHeight > 0 ? screenHeight : 0x7FFF, page.m_name);
        CReadNotes::NamePage(mark, page.m_name);
        return changes;
    }
    // The page's own size and place on the screen.
    if (screenWidth > 0 && screenHeight > 0) {
        // A page with no size of its own (an old source) takes the screen's.
        if (page.m_width < 1)
            keep(page.m_width, screenWidth, screenWidth, L"XDIM");
        // Equal bounds force the screen's value. Without this step the range check below would
        // only raise a height of 0 to 1.
        if (page.m_height < 1)
            keep(page.m_height, screenHeight, screenHeight, L"YDIM");
        // Size comes before place, because the place limits use the corrected size. On a screen
        // 800 wide, a page 600 wide may start at 200 at most, so an XPOS of 300 becomes 200.
        keep(page.m_width, 1, screenWidth, L"XDIM");
        keep(page.m_height, 1, screenHeight, L"YDIM");
        keep(page.m_x, 0, screenWidth - page.m_width, L"XPOS");
        keep(page.m_y, 0, screenHeight - page.m_height, L"YPOS");
    }
    // Without a size the page's controls are only kept visible and at or right of its origin.
    const bool sized = page.m_width > 0 && page.m_height > 0;
    // Both dimensions must be positive to count as a size; if one is missing, neither limits the
    // controls.
    const std::int32_t W = sized ? page.m_width : 0x7FFF, H = sized ? page.m_height : 0x7FFF;
    for (int i = 0; i < CPageCodeWnd::ControlListCount; ++i)
        for (CPageCodeObj* control : *page.GetControlList(i))
            if (control)
                changes += CheckControlGeometry(*control, W, H, page.m_name);
    CReadNotes::NamePage(mark, page.m_name);
    return changes;
}

int CheckControlGeometry(CPageCodeObj& control, int pageWidth, int pageHeight, const std::wstring& pageName)
{
    int changes = 0;
    // Raising the page size to at least 1 keeps the ranges below from being empty.
    const std::int32_t W = std::max(pageWidth, 1), H = std::max(pageHeight, 1);
    auto keep = [&](std::int32_t& value, std::int32_t low, std::int32_t high, const wchar_t* property) {
        changes += Keep(value, low, high, pageName, control.m_name, property);
    };
    // A line is two points rather than a box, so each end is limited on its own to the last
    // coordinate inside the page, W - 1 or H - 1. The cast relies on this kind being set only on
    // CPageCodeLine objects.
    if (control.m_kind == PAGEOBJ_LINE) {
        auto& line = static_cast<CPageCodeLine&>(control);
        keep(line.m_x, 0, W - 1, L"XPOS");
        keep(line.m_y, 0, H - 1, L"YPOS");
        keep(line.m_x2, 0, W - 1, L"XPOS2");
        keep(line.m_y2, 0, H - 1, L"YPOS2");
        return changes;
    }
    // With the width now within 1 to W, W - m_width cannot be negative. On a page 320 wide, a
    // control 400 wide at 10 becomes 320 wide at 0: two changes, two notes.
    keep(control.m_width, 1, W, L"XDIM");
    keep(control.m_height, 1, H, L"YDIM");
    keep(control.m_x, 0, W - control.m_width, L"XPOS");
    keep(control.m_y, 0, H - control.m_height, L"YPOS");
    return changes;
}

} // namespace qe::hmi
