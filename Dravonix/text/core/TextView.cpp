/*
 * Shows a text buffer as scrollable, coloured lines and handles the cursor, selection, search and
 * bookmarks on it. Positions are character index and line; expanded columns, with tabs widened,
 * serve for layout and scrolling. Input changes m_cursor and m_anchor, then goes through
 * SetSelection, which invalidates the rows concerned, and OnDraw paints them later. Font metrics,
 * line widths and the language's per-line cookies are cached with -1 for "not known", so a change
 * must reset the caches it affects before anything is measured or painted. The buffer reports its
 * edits through OnBufferChange, which does this and carries the positions along.
 */
#include "text/core/TextView.h"

#include <algorithm>
#include <clocale>
#include <cwctype>

#include <locale.h>
#include <wctype.h>

#include "QeBase/ProgramError.h"
#include "os/Clipboard.h"
#include "os/Profile.h"
#include "os/RecordingDC.h"
#include "text/core/FindLogic.h"
#include "text/core/TextCommands.h"
#include "text/core/TextStrings.h"

using qe::COLORREF;
using qe::CPoint;
using qe::CRect;
using qe::CSize;
using qe::RGB;

// ---------------------------------------------------------------------------------------------------------
// Helpers

namespace {
// Classification by the C library in a UTF-8 locale of its own, so that letters beyond ASCII are letters
// whatever locale the program runs in.
locale_t ClassLocale()
{
    // Made once, on the first classification, and kept for the life of the program. If the system
    // has no C.UTF-8 locale, the plain "C" one takes its place and letters beyond ASCII no longer
    // count as letters.
    static const locale_t locale = [] {
        locale_t l = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
        return l ? l : ::newlocale(LC_CTYPE_MASK, "C", locale_t(0));
    }();
    return locale;
}
} // namespace

// Letters, digits and the underscore form words. Word movement, word selection and the whole-word
// search all rest on this test, so a change here alters them together.
bool IsWordChar(wchar_t c)
{
    return ::iswalnum_l(wint_t(c), ClassLocale()) || c == L'_';
}
bool IsBlankChar(wchar_t c)
{
    return ::iswspace_l(wint_t(c), ClassLocale()) != 0;
}

// Gives the index of the leftmost match or -1; an empty pattern matches nothing. For a whole word,
// both neighbours of the match must be non-word characters or the line's ends: "cat" in "concat
// cat" is refused at 3 because of the "n" before it and accepted at 7.
int MatchInLine(const std::wstring& text, const std::wstring& pattern, bool wholeWord)
{
    if (pattern.empty())
        return -1;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(pattern, from);
        if (at == std::wstring::npos)
            return -1;
        if (!wholeWord)
            return int(at);
        const bool before = at == 0 || !IsWordChar(text[at - 1]);
        const size_t end = at + pattern.size();
        const bool after = end >= text.size() || !IsWordChar(text[end]);
        if (before && after)
            return int(at);
        // Goes on one character later, not behind the refused match, so that an overlapping
        // candidate is tried too.
        from = at + 1;
    }
}

// Counts the columns in front of the character at index, a tab running to the next multiple of
// tabSize. In "a\tb" with size 4, index 2 gives column 4: the "a" leads to 1 and the tab on to 4.
// An index past the end counts the whole line.
int ExpandedColumnOf(const std::wstring& line, int index, int tabSize)
{
    int column = 0;
    const int n = std::min<int>(index, int(line.size()));
    for (int i = 0; i < n; ++i)
        column = line[size_t(i)] == L'\t' ? (column / tabSize + 1) * tabSize : column + 1;
    return column;
}

// The start column matters because a tab's width depends on where it stands: with size 4, a tab at
// column 3 becomes one space, at column 4 four. A piece cut from the middle of a line therefore
// needs its real column here.
std::wstring ExpandTabs(const std::wstring& text, int startColumn, int tabSize)
{
    std::wstring out;
    out.reserve(text.size());
    int column = startColumn;
    for (const wchar_t c : text) {
        if (c == L'\t') {
            const int spaces = tabSize - column % tabSize;
            out.append(size_t(spaces), L' ');
            column += spaces;
        } else {
            out += c;
            ++column;
        }
    }
    return out;
}

namespace {
// Changes character for character, so the length stays and an index found in the upper-case text
// is valid in the original line too. SearchBlock relies on this.
std::wstring Upper(std::wstring text)
{
    for (wchar_t& c : text)
        c = wchar_t(::towupper_l(wint_t(c), ClassLocale()));
    return text;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------
// Construction and buffer link

CCrystalTextView::CCrystalTextView()
{
    // Red marks a slot that gets no colour of its own. Slots 1 and 12 stay red, but ColorSlot does
    // not lead to either of them.
    for (int i = 0; i < 16; ++i)
        m_colors[i] = RGB(255, 0, 0);
    m_colors[0] = RGB(255, 255, 255); // 0 and 1 share the window colour
    m_colors[2] = RGB(0, 0, 0);
    m_colors[3] = RGB(200, 200, 200);
    m_colors[4] = RGB(51, 103, 209);
    m_colors[5] = RGB(117, 217, 117);
    m_colors[6] = RGB(255, 255, 255);
    m_colors[7] = RGB(156, 162, 173);
    m_colors[8] = RGB(0, 0, 255);
    m_colors[9] = RGB(0, 128, 0);
    m_colors[10] = RGB(128, 0, 0);
    m_colors[11] = RGB(0, 0, 0);
    m_colors[13] = RGB(0, 128, 192);
    m_colors[14] = RGB(0, 0, 0);       // index 20
    m_colors[15] = RGB(155, 255, 155); // index 21
    m_marginBackground = RGB(255, 255, 255);
    std::wcscpy(m_fontDescription.lfFaceName, L"Courier");
    ClearViewState();
}

CCrystalTextView::~CCrystalTextView()
{
    // The buffer must forget the view before it is gone, or its next change would be reported to a
    // destroyed object.
    if (m_buffer)
        m_buffer->RemoveView(this);
}

// Leaves the former buffer first, so that connecting again does not register the view twice. The
// state is cleared after the switch, as positions and caches belong to the old text, and the
// scroll bars come last because they measure the new one. FindOwnBuffer may give null; the view
// then behaves as one empty line.
void CCrystalTextView::ConnectBuffer()
{
    if (m_buffer)
        m_buffer->RemoveView(this);
    m_buffer = FindOwnBuffer();
    if (m_buffer)
        m_buffer->AddView(this);
    ClearViewState();
    UpdateVerticalScrollBar();
    UpdateHorizontalScrollBar();
}

void CCrystalTextView::DisconnectBuffer()
{
    if (m_buffer)
        m_buffer->RemoveView(this);
    m_buffer = nullptr;
    ClearViewState();
}

// Puts the view back to its start state for a new or reset text. Colours, language and font
// description survive, but the tab size returns to 4, so a different size has to be set again
// afterwards. The metrics get -1 and are measured at the next use.
void CCrystalTextView::ClearViewState()
{
    m_topLine = 0;
    m_firstColumn = 0;
    m_lineHeight = -1;
    m_charWidth = -1;
    m_screenLines = -1;
    m_screenColumns = -1;
    m_longestLine = -1;
    m_rememberedColumn = -1;
    m_tabSize = 4;
    m_anchor = m_cursor = m_selStart = m_selEnd = CTextPosition();
    m_cookies.clear();
    m_expandedLengths.clear();
    for (bool& made : m_fontMade)
        made = false;
    // A drag in progress refers to positions that no longer mean anything, so capture and timer
    // end with it. The test must precede the clearing of m_capturing.
    if (m_capturing) {
        ReleaseMouse();
        StopTimer();
    }
    m_capturing = false;
    m_bookmarksPresent = false;
    m_inBlockIndent = false;
    // Repeating a search does nothing until StoreLastSearch has been called again.
    m_lastSearchPresent = false;
    m_findActive = false;
    if (WindowExists())
        UpdateCaret();
}

// Marks cached values as unknown from a changed line on. A cookie depends on the line before it,
// so even a change of one line makes all later cookies stale, whereas of the widths just that
// line's own is lost. The single-line case leaves the sizes alone and so must not be used when the
// line count changed.
void CCrystalTextView::InvalidateCaches(int line, bool singleLine)
{
    if (singleLine) {
        for (size_t i = size_t(std::max(line, 0)); i < m_cookies.size(); ++i)
            m_cookies[i] = -1;
        if (line >= 0 && size_t(line) < m_expandedLengths.size())
            m_expandedLengths[size_t(line)] = -1;
        return;
    }
    if (line < 0)
        line = 0;
    const size_t count = size_t(GetLineCount());
    for (std::vector<int>* cache : {&m_cookies, &m_expandedLengths}) {
        if (cache->empty())
            continue;
        if (cache->size() != count)
            cache->resize(count, -1);
        for (size_t i = size_t(line); i < cache->size(); ++i)
            (*cache)[i] = -1;
    }
}

// Parses the changed line again and compares its end state with the cached one, so it must run
// before the caches are invalidated. Without a usable cached value the answer is no, which leads
// the caller to the wider repaint. With no language there is no state to pass on, and a cached
// line counts as unchanged.
bool CCrystalTextView::KeepsEndCookie(int line)
{
    if (line < 0 || line >= GetLineCount() || m_cookies.size() != size_t(GetLineCount()) ||
        m_cookies[size_t(line)] < 0)
        return false;
    if (!m_language)
        return true;
    int blocks = 0;
    const unsigned cookie = m_language->ParseLine(GetLineCookie(line - 1), line, m_buffer->GetLineText(line), nullptr, blocks);
    // The same mask is applied when cookies are stored; without it a cookie with the top bit set
    // would never compare equal.
    return int(cookie & 0x7FFFFFFF) == m_cookies[size_t(line)];
}

void CCrystalTextView::OnBufferChange(CTextBufferClient*, const CUpdateContext* context, unsigned flags, int line)
{
    // After a reset nothing can be carried over, so neither the context nor the line is looked at.
    if (flags & UPDATE_RESET) {
        ClearViewState();
        UpdateVerticalScrollBar();
        UpdateHorizontalScrollBar();
        InvalidateRect(CRect(CPoint(0, 0), ClientSize()));
        return;
    }
    // The widest line survives a change of one line unless that line was the widest and became narrower.
    const bool single = (flags & UPDATE_SINGLELINE) != 0;
    // Read before the caches are invalidated below, since the former width is needed to judge
    // whether the widest line is still known.
    const int oldLength =
        single && line >= 0 && size_t(line) < m_expandedLengths.size() ? m_expandedLengths[size_t(line)] : -1;
    // A keystroke that leaves the language's state at the line's end as it was colours no other line: only the
    // line is painted again (a keystroke opening a comment repaints what follows).
    const bool lineAlone = single && KeepsEndCookie(line);
    if (lineAlone) {
        // The cookies stay as they are: the one at this line's end was just found equal, so those
        // below remain right. Only the width has to be measured again.
        if (size_t(line) < m_expandedLengths.size())
            m_expandedLengths[size_t(line)] = -1;
    } else {
        InvalidateCaches(line, single);
    }
    bool keepLongest = false;
    // Decides whether the maximum can be kept without looking at all lines. With a widest line of
    // 80, a line growing from 40 to 90 makes it 90, one going from 40 to 60 leaves 80, and one
    // shrinking from 80 to 60 forces a new count, as another line may now be the widest.
    if (single && !(flags & UPDATE_FLAGSONLY) && m_longestLine >= 0 && oldLength >= 0 && line < GetLineCount()) {
        const int newLength = GetExpandedLineLength(line);
        if (newLength >= m_longestLine) {
            m_longestLine = newLength;
            keepLongest = true;
        } else if (oldLength < m_longestLine) {
            keepLongest = true;
        }
    }
    // With -1 as the last line, everything from the changed line down to the window's bottom is
    // painted again.
    RepaintLines(std::max(line, 0), lineAlone ? line : -1);
    // The view's stored positions are passed through the context so that they follow the edit. The
    // dragged range goes along in the view a drag started from, because its text may be needed
    // after an insertion.
    if (context) {
        context->MovePosition(m_cursor);
        context->MovePosition(m_selStart);
        context->MovePosition(m_selEnd);
        context->MovePosition(m_anchor);
        if (m_dragSource) {
            context->MovePosition(m_draggedStart);
            context->MovePosition(m_draggedEnd);
        }
        // The top line is moved like a text position, so the same text stays at the top when lines
        // are inserted or removed above it. The clamp keeps it within a text that became shorter.
        CTextPosition top(0, m_topLine);
        context->MovePosition(top);
        m_topLine = std::clamp(top.y, 0, std::max(GetLineCount() - 1, 0));
        UpdateCaret();
    }
    if (flags & UPDATE_VERTRANGE)
        UpdateVerticalScrollBar();
    if (flags & UPDATE_HORZRANGE) {
        // The width is marked unknown even during a block indent; just the scroll bar's update is
        // put off, as it would run through the widths after each changed line.
        if (!keepLongest)
            m_longestLine = -1;
        if (!m_inBlockIndent)
            UpdateHorizontalScrollBar();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Reading

int CCrystalTextView::GetLineCount() const
{
    // Without a buffer the view counts one line, which is empty. Callers use the count minus one
    // as the last line and as a clamp's upper bound, so it must not be 0 here.
    return m_buffer ? m_buffer->GetLineCount() : 1;
}
int CCrystalTextView::GetLineLength(int line) const
{
    return m_buffer ? m_buffer->GetLineLength(line) : 0;
}
std::wstring CCrystalTextView::GetLineText(int line) const
{
    return m_buffer ? m_buffer->GetLineText(line) : std::wstring();
}
std::uint32_t CCrystalTextView::GetLineFlags(int line) const
{
    return m_buffer ? m_buffer->GetLineFlags(line) : 0;
}
std::wstring CCrystalTextView::GetText(CTextPosition start, CTextPosition end) const
{
    return m_buffer ? m_buffer->GetText(start, end) : std::wstring();
}

// Measures a line at the first request and remembers the width. If the cache does not have the
// document's line count it is thrown away whole. The line must lie within the text; it is not
// checked.
int CCrystalTextView::GetExpandedLineLength(int line)
{
    if (m_expandedLengths.size() != size_t(GetLineCount()))
        m_expandedLengths.assign(size_t(GetLineCount()), -1);
    int& entry = m_expandedLengths[size_t(line)];
    if (entry < 0)
        entry = ExpandedColumn(line, GetLineLength(line));
    return entry;
}

// Takes the maximum over all lines when it is not known, which on a large text measures every line
// not yet cached. OnBufferChange therefore tries to keep m_longestLine.
int CCrystalTextView::GetLongestLineWidth()
{
    if (m_longestLine < 0) {
        int longest = 0;
        for (int i = 0, n = GetLineCount(); i < n; ++i)
            longest = std::max(longest, GetExpandedLineLength(i));
        m_longestLine = longest;
    }
    return m_longestLine;
}

// ---------------------------------------------------------------------------------------------------------
// Colours and cookies

void CCrystalTextView::SetLanguage(std::unique_ptr<CLanguage> language)
{
    // Cookies of the former language mean nothing to the new one. The widths stay, as they depend
    // on tabs alone.
    m_language = std::move(language);
    m_cookies.clear();
    InvalidateRect(CRect(CPoint(0, 0), ClientSize()));
}

namespace {
// Slot of a colour index in the table; -1 for the fixed fallback.
int ColorSlot(int index)
{
    // Index 1 is folded onto slot 0, so setting either of the two colours changes both.
    if (index >= 0 && index <= 11)
        return index == 1 ? 0 : index;
    if (index == 13)
        return 13;
    if (index == 20)
        return 14;
    if (index == 21)
        return 15;
    return -1;
}
} // namespace

// An index may carry the bold and italic bits, as the painting code passes it unchanged; they are
// stripped before the lookup. An index without a slot gives red, which makes it stand out.
COLORREF CCrystalTextView::GetColor(int index) const
{
    index &= ~(COLORINDEX_BOLD | COLORINDEX_ITALIC);
    if (index == COLORINDEX_MARGINBKGND)
        return m_marginBackground;
    const int slot = ColorSlot(index);
    return slot < 0 ? RGB(255, 0, 0) : m_colors[slot];
}

// Stores the colour without repainting. An index that has no slot is ignored.
void CCrystalTextView::SetColor(COLORREF color, int index)
{
    if (index == COLORINDEX_MARGINBKGND) {
        m_marginBackground = color;
        return;
    }
    const int slot = ColorSlot(index);
    if (slot >= 0)
        m_colors[slot] = color;
}

unsigned CCrystalTextView::GetLineCookie(int line)
{
    if (line < 0)
        return 0;
    const int count = GetLineCount();
    if (m_cookies.size() != size_t(count))
        m_cookies.assign(size_t(count), -1);
    if (m_cookies[size_t(line)] >= 0)
        return unsigned(m_cookies[size_t(line)]);
    int known = line;
    while (known >= 0 && m_cookies[size_t(known)] < 0)
        --known;
    for (int i = known + 1; i <= line; ++i) {
        unsigned cookie = 0;
        if (m_language) {
            int blocks = 0;
            const unsigned start = i == 0 ? 0u : unsigned(m_cookies[size_t(i - 1)]);
            static const std::wstring empty;
            // No block array is passed: here just the state at the line's end counts, not the
            // colours.
            cookie = m_language->ParseLine(start, i, m_buffer ? m_buffer->GetLineText(i) : empty, nullptr, blocks);
        }
        // Clearing the top bit keeps the stored value from being negative, since negative entries
        // mean "not known".
        m_cookies[size_t(i)] = int(cookie & 0x7FFFFFFF);
    }
    return unsigned(m_cookies[size_t(line)]);
}

// The line being executed gets fixed colours that reach the right edge. For other lines
// CLR_INVALID tells PaintLineText to use the language's and the view's own colours.
void CCrystalTextView::GetLineAttributes(int line, COLORREF& background, COLORREF& text, bool& fillToEnd) const
{
    if (GetLineFlags(line) & LF_EXECUTION) {
        background = RGB(0, 128, 0);
        text = RGB(255, 255, 255);
        fillToEnd = true;
        return;
    }
    background = qe::CDC::CLR_INVALID;
    text = qe::CDC::CLR_INVALID;
    fillToEnd = false;
}

// ---------------------------------------------------------------------------------------------------------
// Layout

void CCrystalTextView::SetTabSize(int size)
{
    // A size outside 1 to 64 leaves the old one in force. The lower bound matters because column
    // calculations divide by the tab size.
    if (size < 1 || size > 64)
        return;
    m_tabSize = size;
    m_expandedLengths.clear();
    m_longestLine = -1;
    InvalidateRect(CRect(CPoint(0, 0), ClientSize()));
}

int CCrystalTextView::ExpandedColumn(int line, int index) const
{
    return ExpandedColumnOf(GetLineText(line), index, m_tabSize);
}

// Finds the character index nearest to an expanded column, for moving between lines. With size 4
// and a leading tab, column 1 is 3 short of the tab's end and gives index 0, in front of the tab;
// column 3 is 1 short and gives index 1, behind it. A column past the text gives the line's
// length.
int CCrystalTextView::ApproxCharIndex(int line, int column) const
{
    if (column <= 0)
        return 0;
    const std::wstring text = GetLineText(line);
    int sum = 0;
    for (int i = 0; i < int(text.size()); ++i) {
        sum = text[size_t(i)] == L'\t' ? (sum / m_tabSize + 1) * m_tabSize : sum + 1;
        // The test for more than 0 matters at tab size 1, where half the size is 0: an exact hit
        // would otherwise give the index in front of the character.
        if (sum >= column)
            return (sum - column >= m_tabSize / 2 && sum - column > 0) ? i : i + 1;
    }
    return int(text.size());
}

// Text is measured on a recording device context made at the first call, so measuring does not
// depend on the window being painted.
qe::CDC* CCrystalTextView::MeasureDC()
{
    if (!m_measureDC)
        m_measureDC = std::make_unique<qe::CRecordingDC>();
    return m_measureDC.get();
}

void CCrystalTextView::MeasureFont()
{
    qe::CDC* dc = MeasureDC();
    qe::CFont* font = GetFont(false, false);
    qe::CFont* old = dc->SelectObject(font);
    const CSize size = dc->GetTextExtent(L"X");
    // The advance of ten characters, so that a fractional advance rounds to the nearest pixel.
    const CSize ten = dc->GetTextExtent(L"XXXXXXXXXX");
    // The margin holds the 20-pixel icon column and a four-digit line number beside the 2-pixel edge: a face
    // whose digits are wider than its "X" would have the number cut at 7.5 characters.
    const CSize digits = dc->GetTextExtent(L"0000");
    dc->SelectObject(old);
    // Height and width are at least 1, because positions are divided by both.
    m_lineHeight = std::max(size.cy, 1);
    // Ten characters of 83 pixels give a width of 8, and 86 pixels give 9.
    m_charWidth = std::max((ten.cx + 5) / 10, 1);
    // With a width of 8 and digits of 32 pixels together, the first term gives 60 and the second
    // 58, so the margin is 60.
    m_marginWidth = std::max(int(m_charWidth * 7.5), 20 + digits.cx + 6);
}

// Measured at the first use after a font change. The const_cast lets const methods such as
// TextToClient trigger it; what changes is the cached metrics.
int CCrystalTextView::GetLineHeight() const
{
    if (m_lineHeight < 0)
        const_cast<CCrystalTextView*>(this)->MeasureFont();
    return m_lineHeight;
}

int CCrystalTextView::GetCharWidth() const
{
    if (m_charWidth < 0)
        const_cast<CCrystalTextView*>(this)->MeasureFont();
    return m_charWidth;
}

int CCrystalTextView::GetMarginWidth() const
{
    // MeasureFont sets the margin together with the character width, so an unknown width stands
    // for an unknown margin as well.
    if (m_charWidth < 0)
        const_cast<CCrystalTextView*>(this)->MeasureFont();
    return m_marginWidth;
}

// Counts whole rows: 100 pixels at a height of 18 give 5, the cut sixth row not included. A very
// low window gives 0, which is why scrolling and paging take at least 1.
int CCrystalTextView::GetVisibleLines() const
{
    if (m_screenLines < 0)
        m_screenLines = ClientSize().cy / GetLineHeight();
    return m_screenLines;
}

// A window narrower than the margin gives 0 rather than a negative count.
int CCrystalTextView::GetVisibleColumns() const
{
    if (m_screenColumns < 0)
        m_screenColumns = std::max(0, (ClientSize().cx - GetMarginWidth()) / GetCharWidth());
    return m_screenColumns;
}

qe::CFont* CCrystalTextView::GetFont(bool italic, bool bold)
{
    // Bit 0 of the slot is italic and bit 1 bold, so each of the four styles has its own font
    // object. The text runs collected while painting keep pointers to these objects, which one
    // shared, rewritten font would not allow.
    const int slot = (italic ? 1 : 0) + (bold ? 2 : 0);
    if (!m_fontMade[slot]) {
        qe::LOGFONT font = m_fontDescription;
        font.lfWeight = bold ? qe::FW_BOLD : qe::FW_NORMAL;
        font.lfItalic = italic ? 1 : 0;
        m_fonts[slot].CreateFontIndirect(font);
        m_fontMade[slot] = true;
    }
    return &m_fonts[slot];
}

void CCrystalTextView::SetTextFont(const qe::LOGFONT& font)
{
    // All that was derived from the old font is dropped before the window is touched, because
    // scroll bars and caret measure at once. Without a window the new values are simply taken at
    // the first use.
    m_fontDescription = font;
    m_lineHeight = m_charWidth = -1;
    m_screenLines = m_screenColumns = -1;
    for (bool& made : m_fontMade)
        made = false;
    if (WindowExists()) {
        UpdateVerticalScrollBar();
        UpdateHorizontalScrollBar();
        UpdateCaret();
        InvalidateRect(CRect(CPoint(0, 0), ClientSize()));
    }
}

// The result may lie outside the window, even at negative coordinates. With a margin of 60, a
// width of 8 and first column 2, a character at expanded column 5 stands at 60 + 3 * 8 = 84. A
// line outside the text is treated as column 0.
CPoint CCrystalTextView::TextToClient(CTextPosition position) const
{
    const int column = position.y >= 0 && position.y < GetLineCount() ? ExpandedColumn(position.y, position.x) : 0;
    return CPoint(GetMarginWidth() + (column - m_firstColumn) * GetCharWidth(),
                  (position.y - m_topLine) * GetLineHeight());
}

// Gives the character cell under a point, limited to the text: the line is clamped to the existing
// ones, and a point right of the text gives the line's end. A point anywhere on a tab gives the
// tab's index.
CTextPosition CCrystalTextView::ClientToText(CPoint point) const
{
    const int count = GetLineCount();
    const int line = std::clamp(point.y / GetLineHeight() + m_topLine, 0, count - 1);
    int x = point.x - GetMarginWidth();
    // Left of the text the division must round downwards. At x = -1 and width 8 the sum becomes -8
    // and the result -1, one column left of the first visible one; plain division would give 0.
    const int column = std::max(0, (x < 0 ? (x - GetCharWidth() + 1) : x) / GetCharWidth() + m_firstColumn);
    const std::wstring text = GetLineText(line);
    int expanded = 0;
    for (int i = 0; i < int(text.size()); ++i) {
        const int next = text[size_t(i)] == L'\t' ? (expanded / m_tabSize + 1) * m_tabSize : expanded + 1;
        if (next > column)
            return CTextPosition(i, line);
        expanded = next;
    }
    return CTextPosition(int(text.size()), line);
}

// ---------------------------------------------------------------------------------------------------------
// Selection and cursor

void CCrystalTextView::SetCursorPos(CTextPosition position)
{
    // Moves the cursor alone: anchor, selection and scroll position stay as they are. The
    // remembered column is renewed so that a following move up or down starts from here.
    m_cursor = position;
    m_rememberedColumn = ExpandedColumn(position.y, position.x);
    UpdateCaret();
}

// m_selStart and m_selEnd keep the direction in which the selection was made; callers that need
// the text order get it here.
void CCrystalTextView::GetSelection(CTextPosition& start, CTextPosition& end) const
{
    start = std::min(m_selStart, m_selEnd);
    end = std::max(m_selStart, m_selEnd);
}

// Takes an ordered copy of the selection that painting and GetSelectedText use. It must be renewed
// before drawing, as later changes of the selection do not reach it.
void CCrystalTextView::NormalizeSelection()
{
    GetSelection(m_drawSelStart, m_drawSelEnd);
}

bool CCrystalTextView::IsInsideSelection(CTextPosition position) const
{
    CTextPosition start, end;
    GetSelection(start, end);
    // The end is not part of the selection, so an empty selection contains no position.
    return start <= position && position < end;
}

void CCrystalTextView::SetSelection(CTextPosition start, CTextPosition end)
{
    if (m_language && m_language->UpdateSmartHighlight(start.x, start.y, end.x, end.y, m_smartHighlight)) {
        InvalidateRect(CRect(CPoint(0, 0), ClientSize()));
    } else if (start == m_selStart) {
        if (end != m_selEnd)
            RepaintLines(m_selEnd.y, end.y);
    } else {
        RepaintLines(start.y, end.y);
        RepaintLines(m_selStart.y, m_selEnd.y);
    }
    m_selStart = start;
    m_selEnd = end;
}

std::wstring CCrystalTextView::GetSelectedText()
{
    NormalizeSelection();
    return GetText(m_drawSelStart, m_drawSelEnd);
}

void CCrystalTextView::SetFindActive(bool active)
{
    m_findActive = active;
    RepaintLines(std::min(m_selStart.y, m_selEnd.y), std::max(m_selStart.y, m_selEnd.y));
}

// ---------------------------------------------------------------------------------------------------------
// Scrolling and caret

void CCrystalTextView::RepaintLines(int first, int last)
{
    const CSize client = ClientSize();
    const int height = GetLineHeight();
    if (last == -1) {
        const int top = std::max(0, (first - m_topLine) * height);
        if (top < client.cy)
            InvalidateRect(CRect(0, top, client.cx, client.cy));
        return;
    }
    if (last < first)
        std::swap(first, last);
    const int top = std::max(0, (first - m_topLine) * height);
    const int bottom = std::min(client.cy, (last - m_topLine + 1) * height);
    if (bottom > top)
        InvalidateRect(CRect(0, top, client.cx, bottom));
}

// Must be called after a change of the cursor, scroll position or focus. The caret is hidden
// without focus and when the cursor is scrolled out above or to the left, where it would stand in
// the margin. While a drop caret is shown neither branch acts, so that one is left alone.
void CCrystalTextView::UpdateCaret()
{
    if (m_focused && !m_dropCaretMode && ExpandedColumn(m_cursor.y, m_cursor.x) >= m_firstColumn &&
        m_cursor.y >= m_topLine) {
        const CSize size(m_overwrite ? GetCharWidth() : 2, GetLineHeight());
        SetCaret(true, TextToClient(m_cursor), size, false);
    } else if (!m_dropCaretMode) {
        SetCaret(false, CPoint(), CSize(), false);
    }
}

void CCrystalTextView::ScrollToLine(int line, bool track)
{
    // The caller must have limited the line to the text; it is not checked here.
    if (line == m_topLine)
        return;
    const int dy = (m_topLine - line) * GetLineHeight();
    m_topLine = line;
    ScrollWindowArea(0, dy, CRect(CPoint(0, 0), ClientSize()));
    UpdateWindowNow();
    if (track)
        UpdateVerticalScrollBar(true);
}

void CCrystalTextView::ScrollToColumn(int column, bool track)
{
    if (column == m_firstColumn)
        return;
    const int dx = (m_firstColumn - column) * GetCharWidth();
    m_firstColumn = column;
    const CSize client = ClientSize();
    // The moved area begins right of the margin, so the line numbers stand still.
    ScrollWindowArea(dx, 0, CRect(GetMarginWidth(), 0, client.cx, client.cy));
    UpdateWindowNow();
    if (track)
        UpdateHorizontalScrollBar(true);
}

void CCrystalTextView::EnsureVisible(CTextPosition position)
{
    const int screenLines = std::max(GetVisibleLines(), 1);
    int top = m_topLine;
    if (position.y >= top + screenLines)
        top = position.y - screenLines + 1;
    else if (position.y < top)
        top = position.y;
    top = std::clamp(top, 0, std::max(GetLineCount() - 1, 0));
    if (top != m_topLine) {
        ScrollToLine(top, true);
        SyncSiblingPanes(true);
    }
    const int column = ExpandedColumn(position.y, position.x);
    const int screenColumns = GetVisibleColumns();
    int first = m_firstColumn;
    if (first + screenColumns < column)
        first = column - screenColumns;
    else if (column < first)
        first = column;
    // The widest line limits the scrolling, which may measure lines that are not cached yet.
    first = std::clamp(first, 0, std::max(GetLongestLineWidth() - 1, 0));
    if (first != m_firstColumn) {
        ScrollToColumn(first, true);
        UpdateCaret();
        SyncSiblingPanes(false);
    }
}

void CCrystalTextView::UpdateVerticalScrollBar(bool positionOnly)
{
    // When the text fits into the window again, a scrolled view goes back to the top, as the bar
    // would offer no way there. During scrolling positionOnly skips this, or the scroll just made
    // could be undone.
    if (!positionOnly && GetVisibleLines() >= GetLineCount() && m_topLine > 0) {
        m_topLine = 0;
        InvalidateRect(CRect(CPoint(0, 0), ClientSize()));
        UpdateCaret();
    }
    SetScrollBar(true, m_topLine, GetLineCount(), GetVisibleLines());
}

void CCrystalTextView::UpdateHorizontalScrollBar(bool positionOnly)
{
    // The same return to the start for columns, measured against the widest line.
    if (!positionOnly && GetVisibleColumns() >= GetLongestLineWidth() && m_firstColumn > 0) {
        m_firstColumn = 0;
        InvalidateRect(CRect(CPoint(0, 0), ClientSize()));
        UpdateCaret();
    }
    SetScrollBar(false, m_firstColumn, GetLongestLineWidth(), GetVisibleColumns());
}

void CCrystalTextView::OnVScroll(ScrollRequest request, int thumb)
{
    // A page moves one line less than fits, so that a line of context stays: 20 rows scroll by 19.
    const int page = std::max(GetVisibleLines(), 1);
    int top = m_topLine;
    switch (request) {
    case ScrollRequest::LineUp:
        --top;
        break;
    case ScrollRequest::LineDown:
        ++top;
        break;
    case ScrollRequest::PageUp:
        top -= page - 1;
        break;
    case ScrollRequest::PageDown:
        top += page - 1;
        break;
    case ScrollRequest::Top:
        top = 0;
        break;
    case ScrollRequest::Bottom:
        top = GetLineCount() - page + 1;
        break;
    case ScrollRequest::Thumb:
        top = thumb;
        break;
    }
    // The last line may become the top line, so the text can be scrolled almost out of the window.
    top = std::clamp(top, 0, std::max(GetLineCount() - 1, 0));
    ScrollToLine(top, true);
    SyncSiblingPanes(true);
    UpdateCaret();
}

void CCrystalTextView::OnHScroll(ScrollRequest request, int thumb)
{
    const int page = std::max(GetVisibleColumns(), 1);
    int first = m_firstColumn;
    switch (request) {
    case ScrollRequest::LineUp:
        --first;
        break;
    case ScrollRequest::LineDown:
        ++first;
        break;
    case ScrollRequest::PageUp:
        first -= page - 1;
        break;
    case ScrollRequest::PageDown:
        first += page - 1;
        break;
    case ScrollRequest::Top:
        first = 0;
        break;
    case ScrollRequest::Bottom:
        first = GetLongestLineWidth() - page + 1;
        break;
    case ScrollRequest::Thumb:
        first = thumb;
        break;
    }
    first = std::clamp(first, 0, std::max(GetLongestLineWidth() - 1, 0));
    // The siblings are told only if the column changed; the caret is updated in either case.
    if (first != m_firstColumn) {
        ScrollToColumn(first, true);
        SyncSiblingPanes(false);
    }
    UpdateCaret();
}

void CCrystalTextView::OnSize()
{
    // The counts must be dropped first, because both scroll bar updates read them and may scroll
    // back when everything fits now.
    m_screenLines = m_screenColumns = -1;
    UpdateVerticalScrollBar();
    UpdateHorizontalScrollBar();
}

void CCrystalTextView::SyncSiblingPanes(bool vertical)
{
    for (CCrystalTextView* pane : SiblingPanes(vertical))
        if (pane != this)
            pane->FollowSiblingPane(this, vertical);
}

// Takes over the other pane's scroll position without calling SyncSiblingPanes, so two panes do
// not keep answering each other. The scroll bar is not updated here, as track is false.
void CCrystalTextView::FollowSiblingPane(CCrystalTextView* source, bool vertical)
{
    if (source == this)
        return;
    if (vertical) {
        if (source->m_topLine != m_topLine)
            ScrollToLine(source->m_topLine, false);
    } else if (source->m_firstColumn != m_firstColumn) {
        ScrollToColumn(source->m_firstColumn, false);
    }
    UpdateCaret();
}

// ---------------------------------------------------------------------------------------------------------
// Movement

void CCrystalTextView::CommonMoveEnd(bool select, bool fromSelectionStart)
{
    EnsureVisible(m_cursor);
    UpdateCaret();
    // Every cursor key ends here with m_cursor already moved. Without extending, the anchor
    // follows and the selection becomes empty. When extending, fromSelectionStart takes the fixed
    // end from the present selection, so one made by other means is extended from its own start.
    if (!select)
        m_anchor = m_cursor;
    else if (fromSelectionStart)
        m_anchor = m_selStart;
    SetSelection(m_anchor, m_cursor);
}

void CCrystalTextView::MoveLeft(bool select)
{
    CTextPosition start, end;
    GetSelection(start, end);
    // With a selection, the plain key goes to its beginning and no further. Otherwise it steps one
    // character, and from a line's start to the end of the line above; at the text's start it
    // stays.
    if (IsSelection() && !select) {
        m_cursor = start;
    } else if (m_cursor.x > 0) {
        --m_cursor.x;
    } else if (m_cursor.y > 0) {
        --m_cursor.y;
        m_cursor.x = GetLineLength(m_cursor.y);
    }
    m_rememberedColumn = ExpandedColumn(m_cursor.y, m_cursor.x);
    CommonMoveEnd(select, true);
}

void CCrystalTextView::MoveRight(bool select)
{
    CTextPosition start, end;
    GetSelection(start, end);
    // The mirror image of MoveLeft: a selection is left at its end, and a line's end leads to the
    // start of the next line.
    if (IsSelection() && !select) {
        m_cursor = end;
    } else if (m_cursor.x < GetLineLength(m_cursor.y)) {
        ++m_cursor.x;
    } else if (m_cursor.y < GetLineCount() - 1) {
        ++m_cursor.y;
        m_cursor.x = 0;
    }
    m_rememberedColumn = ExpandedColumn(m_cursor.y, m_cursor.x);
    CommonMoveEnd(select, true);
}

// Skips blanks to the left, then one run of word characters or one run of other signs. In "foo
// bar" the cursor goes from 5 over the two blanks to 3 and on to 0. At a line's start it first
// goes to the end of the line above and continues there in the same step.
void CCrystalTextView::MoveWordLeft(bool select)
{
    if (IsSelection() && !select) {
        MoveLeft(false);
        return;
    }
    if (m_cursor.x == 0) {
        if (m_cursor.y == 0)
            return;
        --m_cursor.y;
        m_cursor.x = GetLineLength(m_cursor.y);
    }
    const std::wstring text = GetLineText(m_cursor.y);
    int x = m_cursor.x;
    while (x > 0 && IsBlankChar(text[size_t(x - 1)]))
        --x;
    if (x > 0 && IsWordChar(text[size_t(x - 1)])) {
        while (x > 0 && IsWordChar(text[size_t(x - 1)]))
            --x;
    } else {
        while (x > 0 && !IsWordChar(text[size_t(x - 1)]) && !IsBlankChar(text[size_t(x - 1)]))
            --x;
    }
    m_cursor.x = x;
    m_rememberedColumn = ExpandedColumn(m_cursor.y, m_cursor.x);
    CommonMoveEnd(select, true);
}

void CCrystalTextView::MoveWordRight(bool select)
{
    if (IsSelection() && !select) {
        MoveRight(false);
        return;
    }
    if (m_cursor.x == GetLineLength(m_cursor.y)) {
        if (m_cursor.y == GetLineCount() - 1)
            return;
        ++m_cursor.y;
        m_cursor.x = 0;
    }
    // The line just entered may be empty and has no character to look at below. MoveRight then
    // goes on to the next line, or stays at the end of the text.
    if (m_cursor.x == GetLineLength(m_cursor.y)) {
        MoveRight(select);
        return;
    }
    const std::wstring text = GetLineText(m_cursor.y);
    int x = m_cursor.x;
    const int n = int(text.size());
    if (IsWordChar(text[size_t(x)])) {
        while (x < n && IsWordChar(text[size_t(x)]))
            ++x;
    } else {
        while (x < n && !IsWordChar(text[size_t(x)]) && !IsBlankChar(text[size_t(x)]))
            ++x;
    }
    // Blanks behind the run are skipped as well, so the cursor stops in front of the next word: in
    // "foo (bar)" it goes from 0 to 4.
    while (x < n && IsBlankChar(text[size_t(x)]))
        ++x;
    m_cursor.x = x;
    m_rememberedColumn = ExpandedColumn(m_cursor.y, m_cursor.x);
    CommonMoveEnd(select, true);
}

void CCrystalTextView::MoveUp(bool select)
{
    CTextPosition start, end;
    GetSelection(start, end);
    if (IsSelection() && !select)
        m_cursor = start;
    if (m_cursor.y > 0) {
        // Called with the line the cursor is about to leave, before m_cursor changes.
        CheckLineCompleted(m_cursor.y);
        if (m_rememberedColumn < 0)
            m_rememberedColumn = ExpandedColumn(m_cursor.y, m_cursor.x);
        --m_cursor.y;
        // The remembered column is used but not renewed. Coming from column 20 through a line of 5
        // characters, the cursor returns to column 20 in the next long line.
        m_cursor.x = std::min(ApproxCharIndex(m_cursor.y, m_rememberedColumn), GetLineLength(m_cursor.y));
    }
    CommonMoveEnd(select, true);
}

void CCrystalTextView::MoveDown(bool select)
{
    CTextPosition start, end;
    GetSelection(start, end);
    // Moving down leaves a selection from its end, as moving up leaves it from its beginning.
    if (IsSelection() && !select)
        m_cursor = end;
    if (m_cursor.y < GetLineCount() - 1) {
        CheckLineCompleted(m_cursor.y);
        if (m_rememberedColumn < 0)
            m_rememberedColumn = ExpandedColumn(m_cursor.y, m_cursor.x);
        ++m_cursor.y;
        m_cursor.x = std::min(ApproxCharIndex(m_cursor.y, m_rememberedColumn), GetLineLength(m_cursor.y));
    }
    CommonMoveEnd(select, true);
}

void CCrystalTextView::MovePageUp(bool select)
{
    const int screen = std::max(GetVisibleLines(), 1);
    // Text and cursor both move by one line less than fits, so the cursor keeps its row unless the
    // text's start stops it.
    const int top = std::max(0, m_topLine - screen + 1);
    if (top != m_topLine) {
        ScrollToLine(top, true);
        SyncSiblingPanes(true);
    }
    m_cursor.y = std::max(0, m_cursor.y - screen + 1);
    // Paging keeps the character index, not the remembered column, and cuts it to the new line's
    // length; the column reached is then the one remembered.
    m_cursor.x = std::min(m_cursor.x, GetLineLength(m_cursor.y));
    m_rememberedColumn = ExpandedColumn(m_cursor.y, m_cursor.x);
    CommonMoveEnd(select, false);
}

void CCrystalTextView::MovePageDown(bool select)
{
    const int screen = std::max(GetVisibleLines(), 1);
    // The last line may come to the top, so the rows below it can be empty after paging down.
    const int top = std::min(m_topLine + screen - 1, GetLineCount() - 1);
    if (top != m_topLine) {
        ScrollToLine(top, true);
        SyncSiblingPanes(true);
    }
    m_cursor.y = std::min(GetLineCount() - 1, m_cursor.y + screen - 1);
    m_cursor.x = std::min(m_cursor.x, GetLineLength(m_cursor.y));
    m_rememberedColumn = ExpandedColumn(m_cursor.y, m_cursor.x);
    CommonMoveEnd(select, false);
}

void CCrystalTextView::MoveToLineStart(bool select)
{
    const std::wstring text = GetLineText(m_cursor.y);
    int first = 0;
    while (first < int(text.size()) && IsBlankChar(text[size_t(first)]))
        ++first;
    // The key alternates between the first non-blank character and index 0. In "    x" it goes
    // from the end to 4, then to 0, then to 4 again. A line of blanks alone leads to 0.
    m_cursor.x = (first == int(text.size()) || m_cursor.x == first) ? 0 : first;
    m_rememberedColumn = ExpandedColumn(m_cursor.y, m_cursor.x);
    CommonMoveEnd(select, false);
}

void CCrystalTextView::MoveToLineEnd(bool select)
{
    m_cursor.x = GetLineLength(m_cursor.y);
    m_rememberedColumn = ExpandedColumn(m_cursor.y, m_cursor.x);
    CommonMoveEnd(select, false);
}

void CCrystalTextView::MoveToTextStart(bool select)
{
    m_cursor = CTextPosition(0, 0);
    m_rememberedColumn = 0;
    CommonMoveEnd(select, false);
}

void CCrystalTextView::MoveToTextEnd(bool select)
{
    m_cursor.y = GetLineCount() - 1;
    m_cursor.x = GetLineLength(m_cursor.y);
    m_rememberedColumn = ExpandedColumn(m_cursor.y, m_cursor.x);
    CommonMoveEnd(select, false);
}

void CCrystalTextView::ScrollUp()
{
    // The cursor keeps its place in the text and may leave the window; UpdateCaret then adjusts
    // the caret.
    if (m_topLine > 0) {
        ScrollToLine(m_topLine - 1, true);
        SyncSiblingPanes(true);
        UpdateCaret();
    }
}

void CCrystalTextView::ScrollDown()
{
    if (m_topLine < GetLineCount() - 1) {
        ScrollToLine(m_topLine + 1, true);
        SyncSiblingPanes(true);
        UpdateCaret();
    }
}

void CCrystalTextView::SelectAll()
{
    const int last = GetLineCount() - 1;
    // The cursor goes to the end of the text, but the view is not scrolled there.
    m_cursor = CTextPosition(GetLineLength(last), last);
    SetSelection(CTextPosition(0, 0), m_cursor);
    UpdateCaret();
}

// Goes back over word characters from the position. If none stands directly before it, the
// position comes back unchanged, so between two non-word characters start and end coincide and a
// word selection there is empty.
CTextPosition CCrystalTextView::FindWordStart(CTextPosition position) const
{
    const std::wstring text = GetLineText(position.y);
    int x = std::min<int>(position.x, int(text.size()));
    while (x > 0 && IsWordChar(text[size_t(x - 1)]))
        --x;
    return CTextPosition(x, position.y);
}

CTextPosition CCrystalTextView::FindWordEnd(CTextPosition position) const
{
    const std::wstring text = GetLineText(position.y);
    int x = std::min<int>(position.x, int(text.size()));
    while (x < int(text.size()) && IsWordChar(text[size_t(x)]))
        ++x;
    return CTextPosition(x, position.y);
}

// ---------------------------------------------------------------------------------------------------------
// Bookmarks

void CCrystalTextView::GoToLineStart(int line)
{
    // A negative line means that no bookmark was found; cursor and selection then stay.
    if (line < 0)
        return;
    m_cursor = CTextPosition(0, line);
    m_rememberedColumn = 0;
    // Anchor and selection collapse onto the cursor, so a jump leaves nothing selected.
    m_anchor = m_cursor;
    SetSelection(m_cursor, m_cursor);
    EnsureVisible(m_cursor);
    UpdateCaret();
}

void CCrystalTextView::ToggleBookmark(int n)
{
    // The ten numbered bookmarks are 0 to 9; another number would not name one of their flags.
    if (!m_buffer || n < 0 || n > 9)
        return;
    const bool holds = (m_buffer->GetLineFlags(m_cursor.y) & LF_BOOKMARK(n)) != 0;
    m_buffer->ChangeLineFlag(m_cursor.y, LF_BOOKMARK(n), !holds, true);
}

void CCrystalTextView::GoBookmark(int n)
{
    if (!m_buffer || n < 0 || n > 9)
        return;
    GoToLineStart(m_buffer->FirstFlaggedLine(LF_BOOKMARK(n)));
}

void CCrystalTextView::ToggleBookmark()
{
    if (!m_buffer)
        return;
    const bool holds = (m_buffer->GetLineFlags(m_cursor.y) & LF_BOOKMARK_UNNAMED) != 0;
    m_buffer->ChangeLineFlag(m_cursor.y, LF_BOOKMARK_UNNAMED, !holds, false);
    // Asked of the whole buffer, since other unnamed bookmarks may remain after this one is
    // removed. IsCommandEnabled reads the result.
    m_bookmarksPresent = m_buffer->FirstFlaggedLine(LF_BOOKMARK_UNNAMED) >= 0;
}

void CCrystalTextView::NextBookmark()
{
    if (!m_buffer)
        return;
    GoToLineStart(m_buffer->NextBookmarkLine(m_cursor.y));
}

void CCrystalTextView::PrevBookmark()
{
    if (!m_buffer)
        return;
    GoToLineStart(m_buffer->PrevBookmarkLine(m_cursor.y));
}

void CCrystalTextView::ClearBookmarks()
{
    if (!m_buffer)
        return;
    // Removes the unnamed bookmarks and leaves the numbered ones. Lines without the flag are
    // skipped, so the buffer gets no needless changes.
    for (int i = 0; i < m_buffer->GetLineCount(); ++i)
        if (m_buffer->GetLineFlags(i) & LF_BOOKMARK_UNNAMED)
            m_buffer->ChangeLineFlag(i, LF_BOOKMARK_UNNAMED, false, false);
    m_bookmarksPresent = false;
}

// ---------------------------------------------------------------------------------------------------------
// Clipboard

void CCrystalTextView::Copy()
{
    // Without a selection the cursor's whole line is copied, with a line end so that it can be
    // pasted as a line. The selection itself is not changed.
    if (!IsSelection()) {
        CopyTextToClipboard(GetLineText(m_cursor.y) + L"\r\n");
        return;
    }
    CopyTextToClipboard(GetSelectedText());
}

bool CCrystalTextView::CopyTextToClipboard(const std::wstring& text)
{
    // An empty text leaves the clipboard's present content in place.
    if (text.empty())
        return false;
    auto data = std::make_shared<qe::DataObject>();
    data->SetText(qe::CF_UNICODETEXT, text);
    qe::Clipboard::Process().SetDataObject(std::move(data));
    return true;
}

// The caller's text is changed only when true is returned.
bool CCrystalTextView::ReadTextFromClipboard(std::wstring& text)
{
    const auto data = qe::Clipboard::Process().GetDataObject();
    if (!data)
        return false;
    const auto found = data->GetText(qe::CF_UNICODETEXT);
    if (!found)
        return false;
    text = *found;
    return true;
}

bool CCrystalTextView::CanPaste()
{
    return qe::Clipboard::Process().IsFormatAvailable(qe::CF_UNICODETEXT);
}

// ---------------------------------------------------------------------------------------------------------
// Mouse

void CCrystalTextView::OnLButtonDown(CPoint point, bool shift, bool ctrl)
{
    m_lastMousePoint = point;
    // Half a character is added so that a click goes to the nearer gap between characters. At a
    // width of 8, 3 pixels into a character stay in front of it and 5 pixels lead behind it.
    const CPoint half(point.x + GetCharWidth() / 2, point.y);
    const int count = GetLineCount();
    if (point.x < GetMarginWidth()) {
        if (ctrl) {
            SelectAll();
        } else {
            m_cursor = CTextPosition(0, ClientToText(half).y);
            if (!shift)
                m_anchor = m_cursor;
            // Whole lines are selected up to the start of the line after the anchor's. The last
            // line has none after it, so its own end is taken.
            const CTextPosition end = m_anchor.y + 1 < count ? CTextPosition(0, m_anchor.y + 1)
                                                             : CTextPosition(GetLineLength(m_anchor.y), m_anchor.y);
            m_rememberedColumn = 0;
            UpdateCaret();
            EnsureVisible(m_cursor);
            SetSelection(m_cursor, end);
        }
        m_lineMode = true;
        m_wordMode = false;
    } else {
        const CTextPosition position = ClientToText(half);
        // A press inside the selection may begin a drag or be a plain click. Nothing is changed or
        // captured yet: OnMouseMove starts the drag, and OnLButtonUp treats the press as a click
        // if no move came.
        if (IsInsideSelection(position)) {
            m_pendingDrag = true;
            return;
        }
        m_cursor = position;
        m_rememberedColumn = ExpandedColumn(m_cursor.y, m_cursor.x);
        if (!shift)
            m_anchor = m_cursor;
        CTextPosition start = m_anchor, end = m_cursor;
        // With Ctrl both ends are widened to whole words. The anchor stays at the clicked place,
        // so dragging on can widen from there again.
        if (ctrl) {
            start = FindWordStart(std::min(m_anchor, m_cursor));
            end = FindWordEnd(std::max(m_anchor, m_cursor));
            m_cursor = end;
        }
        m_wordMode = ctrl;
        m_lineMode = false;
        UpdateCaret();
        EnsureVisible(m_cursor);
        SetSelection(start, end);
    }
    // Capture, timer and m_capturing are set and ended together. Each place that clears the flag
    // also releases the mouse and stops the timer.
    CaptureMouse();
    StartTimer();
    m_capturing = true;
}

void CCrystalTextView::OnMouseMove(CPoint point)
{
    // Kept for OnTimer, which gets no point but has to go on scrolling while the mouse rests
    // outside.
    m_lastMousePoint = point;
    if (m_pendingDrag) {
        // Cleared before the drag begins, so that further moves do not start a second one.
        m_pendingDrag = false;
        BeginDrag();
        return;
    }
    if (!m_capturing)
        return;
    const CPoint half(point.x + GetCharWidth() / 2, point.y);
    const CTextPosition position = ClientToText(half);
    const int count = GetLineCount();
    if (m_lineMode && point.x < GetMarginWidth()) {
        const int upper = std::min(m_anchor.y, position.y);
        const int lower = std::max(m_anchor.y, position.y);
        const CTextPosition start(0, upper);
        const CTextPosition end =
            lower + 1 < count ? CTextPosition(0, lower + 1) : CTextPosition(GetLineLength(lower), lower);
        m_cursor = CTextPosition(0, position.y);
        UpdateCaret();
        SetSelection(start, end);
        return;
    }
    if (m_lineMode) {
        // Once the pointer leaves the margin, the rest of the drag selects by characters, even if
        // it returns.
        m_lineMode = false;
        m_wordMode = false;
    }
    if (m_wordMode) {
        // Both ends are widened to words while the anchor stays, so the word first clicked remains
        // selected when the drag turns round. The cursor takes the end on the pointer's side.
        const CTextPosition start = FindWordStart(std::min(m_anchor, position));
        const CTextPosition end = FindWordEnd(std::max(m_anchor, position));
        m_cursor = position < m_anchor ? start : end;
        UpdateCaret();
        SetSelection(start, end);
        return;
    }
    m_cursor = position;
    UpdateCaret();
    SetSelection(m_anchor, m_cursor);
}

void CCrystalTextView::OnLButtonUp(CPoint point)
{
    if (m_capturing) {
        // Brings the selection to the point of release, which the last move may not have reached.
        // This must happen while m_capturing is still set, or OnMouseMove would return at once.
        OnMouseMove(point);
        EnsureVisible(m_cursor);
        UpdateCaret();
        // Moves during the drag do not renew the remembered column, so it is done once here for
        // the next move up or down.
        m_rememberedColumn = ExpandedColumn(m_cursor.y, m_cursor.x);
        ReleaseMouse();
        StopTimer();
        m_capturing = false;
        return;
    }
    // The press inside the selection was not followed by a move: it counts as a click and removes
    // the selection.
    if (m_pendingDrag) {
        m_pendingDrag = false;
        const CPoint half(point.x + GetCharWidth() / 2, point.y);
        m_cursor = ClientToText(half);
        m_anchor = m_cursor;
        m_rememberedColumn = ExpandedColumn(m_cursor.y, m_cursor.x);
        SetSelection(m_cursor, m_cursor);
        UpdateCaret();
    }
}

void CCrystalTextView::OnLButtonDblClk(CPoint point)
{
    if (m_capturing)
        return;
    const CPoint half(point.x + GetCharWidth() / 2, point.y);
    const CTextPosition position = ClientToText(half);
    const CTextPosition start = FindWordStart(position);
    const CTextPosition end = FindWordEnd(position);
    m_anchor = start;
    m_cursor = end;
    // OnMouseMove tests this flag first; left set, the next move would start a drag instead of
    // extending by words.
    m_pendingDrag = false;
    UpdateCaret();
    SetSelection(start, end);
    m_wordMode = true;
    m_lineMode = false;
    CaptureMouse();
    StartTimer();
    m_capturing = true;
}

void CCrystalTextView::OnRButtonDown(CPoint point)
{
    const CPoint half(point.x + GetCharWidth() / 2, point.y);
    const CTextPosition position = ClientToText(half);
    // A right click on the selection keeps it; elsewhere it sets the cursor and drops the
    // selection.
    if (!IsInsideSelection(position)) {
        m_cursor = m_anchor = position;
        SetSelection(position, position);
        EnsureVisible(m_cursor);
        UpdateCaret();
    }
}

// Scrolls while the button is held and the pointer is outside the text area, even when the mouse
// does not move. Each tick goes one row, or three when the pointer is more than about a row away:
// at a height of 16, y = -10 scrolls one row and y = -20 three.
void CCrystalTextView::OnTimer()
{
    if (!m_capturing)
        return;
    const CPoint point = m_lastMousePoint;
    const CSize client = ClientSize();
    const int height = GetLineHeight();
    bool scrolled = false;
    if (point.y < 0) {
        const int step = point.y < -height ? 3 : 1;
        const int top = std::max(0, m_topLine - step);
        scrolled = top != m_topLine;
        ScrollToLine(top, true);
    } else if (point.y >= client.cy) {
        const int step = point.y >= client.cy + height ? 3 : 1;
        const int top = std::min(GetLineCount() - 1, m_topLine + step);
        scrolled = top != m_topLine;
        ScrollToLine(top, true);
    }
    // In line mode the pointer belongs in the margin, so being there does not scroll to the left.
    if (point.x < GetMarginWidth() && !m_lineMode && m_firstColumn > 0) {
        ScrollToColumn(m_firstColumn - 1, true);
        scrolled = true;
    } else if (point.x >= client.cx && m_firstColumn < GetLongestLineWidth() - 1) {
        ScrollToColumn(m_firstColumn + 1, true);
        scrolled = true;
    }
    // The text has moved under the resting pointer, so the position below it is worked out again
    // and the selection extended to it.
    if (scrolled) {
        const CPoint half(point.x + GetCharWidth() / 2, point.y);
        m_cursor = ClientToText(half);
        UpdateCaret();
        SetSelection(m_anchor, m_cursor);
    }
}

void CCrystalTextView::OnKillFocus()
{
    // The flag is cleared first because UpdateCaret hides the caret by it. A drag ends too, as its
    // release may no longer arrive here.
    m_focused = false;
    UpdateCaret();
    if (m_capturing) {
        ReleaseMouse();
        StopTimer();
        m_capturing = false;
    }
    RepaintLines(std::min(m_selStart.y, m_selEnd.y), std::max(m_selStart.y, m_selEnd.y));
}

void CCrystalTextView::OnSetFocus()
{
    m_focused = true;
    UpdateCaret();
    RepaintLines(std::min(m_selStart.y, m_selEnd.y), std::max(m_selStart.y, m_selEnd.y));
}

CCrystalTextView::CursorShape CCrystalTextView::CursorAt(CPoint point)
{
    // Reset at each call and set again just for a point inside the selection. The point is used
    // without the half character added for clicks, so the character under the pointer decides.
    m_pointerOverSelection = false;
    if (point.x < GetMarginWidth())
        return CursorShape::Margin;
    if (IsInsideSelection(ClientToText(point))) {
        m_pointerOverSelection = true;
        OnSelectionHover();
        AfterSelectionHover();
        return CursorShape::Arrow;
    }
    return CursorShape::IBeam;
}

// ---------------------------------------------------------------------------------------------------------
// Search

bool CCrystalTextView::SearchBlock(const std::wstring& what, CTextPosition start, CTextPosition blockStart,
                                   CTextPosition blockEnd, int flags, bool wrap, CTextPosition& result)
{
    // An empty block or pattern is not found, and result stays untouched.
    if (blockStart == blockEnd || what.empty())
        return false;
    if (start < blockStart)
        start = blockStart;
    const bool matchCase = flags & FIND_MATCH_CASE;
    const bool wholeWord = flags & FIND_WHOLE_WORD;
    // Ignoring case means comparing upper-case copies of both sides. Upper keeps the lengths, so
    // the indexes hold for the real line.
    const std::wstring pattern = matchCase ? what : Upper(what);
    const auto lineOf = [&](int y) { return matchCase ? GetLineText(y) : Upper(GetLineText(y)); };
    const int count = GetLineCount();

    // A match of the pattern in the text that ends at or before `limit`: the last one, or -1.
    const auto lastMatch = [&](const std::wstring& text, int limit) {
        // Runs from the left and keeps the latest match that fits. For "ab" in "ab ab ab" with
        // limit 6, the matches at 0 and 3 end in time, the one at 6 would end at 8 and stops the
        // search, so 3 is the answer.
        int found = -1;
        for (size_t from = 0;;) {
            const size_t index = text.find(pattern, from);
            if (index == std::wstring::npos || int(index + pattern.size()) > limit)
                break;
            const bool before = index == 0 || !IsWordChar(text[index - 1]);
            const size_t end = index + pattern.size();
            const bool after = end >= text.size() || !IsWordChar(text[end]);
            if (!wholeWord || (before && after))
                found = int(index);
            from = index + 1;
        }
        return found;
    };
    if (flags & FIND_DIRECTION_UP) {
        // Backward from the start: the part of the start line before it, then each earlier line's last match;
        // with wrap once more from the last line up to the start line.
        const int first = std::min(start.y, count - 1);
        int at = lastMatch(lineOf(first), start.x);
        if (at >= 0) {
            result = CTextPosition(at, first);
            return true;
        }
        for (int y = first - 1; y >= 0; --y) {
            const std::wstring text = lineOf(y);
            if ((at = lastMatch(text, int(text.size()))) >= 0) {
                result = CTextPosition(at, y);
                return true;
            }
        }
        if (!wrap)
            return false;
        // The start line is taken whole this time and comes last, so matches behind the start,
        // including the one just left, are found only when no other is.
        for (int y = count - 1; y >= first; --y) {
            const std::wstring text = lineOf(y);
            if ((at = lastMatch(text, int(text.size()))) >= 0) {
                result = CTextPosition(at, y);
                return true;
            }
        }
        return false;
    }

    const int lastLine = std::min(blockEnd.y, count - 1);
    const auto searchDown = [&](CTextPosition from, CTextPosition& found) {
        for (int y = from.y; y <= lastLine; ++y) {
            const std::wstring text = lineOf(y);
            // The start's index counts in the first line only, cut to its length; later lines are
            // searched from 0.
            const int offset = y == from.y ? std::min<int>(from.x, int(text.size())) : 0;
            const std::wstring part = text.substr(size_t(offset));
            // Whole words are judged against the whole line, not the cut part.
            int at = -1;
            for (int f = 0;;) {
                const int m = MatchInLine(part.substr(size_t(f)), pattern, false);
                if (m < 0)
                    break;
                // The match is relative to the cut part and has to be moved back to the line:
                // offset 4, f 3 and m 2 give index 9.
                const int index = offset + f + m;
                const bool before = index == 0 || !IsWordChar(text[size_t(index - 1)]);
                const size_t end = size_t(index) + pattern.size();
                const bool after = end >= text.size() || !IsWordChar(text[end]);
                if (!wholeWord || (before && after)) {
                    at = index;
                    break;
                }
                f += m + 1;
            }
            if (at >= 0) {
                // In the block's last line a match must begin before the block's end. The match at
                // hand is the leftmost usable one, so no other can qualify and the search ends.
                if (y == blockEnd.y && at >= blockEnd.x)
                    return false;
                found = CTextPosition(at, y);
                return true;
            }
        }
        return false;
    };
    if (searchDown(start, result))
        return true;
    if (!wrap)
        return false;
    // The second pass starts at the block's beginning and covers all of it again, so a single
    // match is found once more even if the search began behind it.
    return searchDown(blockStart, result);
}

bool CCrystalTextView::SearchText(const std::wstring& what, CTextPosition start, int flags, bool wrap,
                                  CTextPosition& result)
{
    // The block is the whole text. In an empty text both its ends coincide and SearchBlock reports
    // nothing found.
    const int last = GetLineCount() - 1;
    return SearchBlock(what, start, CTextPosition(0, 0), CTextPosition(GetLineLength(last), last), flags, wrap, result);
}

// Selects the match and leaves cursor and anchor at its end. A repeated downward search starts at
// the cursor and so goes on behind this match.
bool CCrystalTextView::SelectFound(CTextPosition position, int length)
{
    m_cursor = CTextPosition(position.x + length, position.y);
    m_anchor = m_cursor;
    m_rememberedColumn = ExpandedColumn(m_cursor.y, m_cursor.x);
    SetSelection(position, m_cursor);
    UpdateCaret();
    EnsureVisible(m_cursor);
    return true;
}

void CCrystalTextView::StoreLastSearch(const std::wstring& text, bool matchCase, bool wholeWord, bool searchUp)
{
    SetFindActive(false);
    m_lastSearchText = text;
    m_lastSearchFlags =
        (matchCase ? FIND_MATCH_CASE : 0) | (wholeWord ? FIND_WHOLE_WORD : 0) | (searchUp ? FIND_DIRECTION_UP : 0);
    m_lastSearchPresent = true;
    // Case, whole word and text are written to the profile as well; the direction is kept in this
    // view alone.
    qe::Profile& profile = qe::Profile::Application();
    profile.WriteInt(L"TextEdit\\Find", L"MatchCase", matchCase ? 1 : 0);
    profile.WriteInt(L"TextEdit\\Find", L"WholeWord", wholeWord ? 1 : 0);
    profile.WriteString(L"TextEdit\\Find", L"FindWhat", text);
    if (m_findLogic) {
        // The dialog was opened with a reference to m_findLogic, so it has to go before that
        // object.
        DestroyFindDialog();
        m_findLogic.reset();
    }
}

void CCrystalTextView::FindNext()
{
    if (!m_lastSearchPresent)
        return;
    CTextPosition found;
    // Upward the start of the selection is taken; from the cursor, which stands at the match's
    // end, the same match would be found again.
    const CTextPosition from = (m_lastSearchFlags & FIND_DIRECTION_UP) ? std::min(m_selStart, m_selEnd) : m_cursor;
    if (SearchText(m_lastSearchText, from, m_lastSearchFlags, true, found))
        SelectFound(found, int(m_lastSearchText.size()));
    else
        ShowMessage(FormatTextString(IDS_CANNOT_FIND_STRING, m_lastSearchText));
}

void CCrystalTextView::FindPrevious()
{
    if (!m_lastSearchPresent)
        return;
    // Turns the direction round for this search; the stored flags stay, so FindNext keeps its own
    // direction.
    const int flags = m_lastSearchFlags ^ FIND_DIRECTION_UP;
    // Upward the search ends before the current match (the selection's start), so a repeat goes on leftward.
    const CTextPosition from = (flags & FIND_DIRECTION_UP) ? std::min(m_selStart, m_selEnd) : m_cursor;
    CTextPosition found;
    if (SearchText(m_lastSearchText, from, flags, true, found))
        SelectFound(found, int(m_lastSearchText.size()));
    else
        ShowMessage(FormatTextString(IDS_CANNOT_FIND_STRING, m_lastSearchText));
}

void CCrystalTextView::OnFind()
{
    // A dialog that already has its settings object is shown again with them instead of starting
    // afresh.
    if (m_findLogic) {
        ShowFindDialog(*m_findLogic);
        return;
    }
    m_findLogic = std::make_unique<CFindTextLogic>(this);
    CFindTextLogic& logic = *m_findLogic;
    // This view's last search takes precedence; the profile serves when there was none. In
    // direction 0 means up and 1 down.
    if (m_lastSearchPresent) {
        logic.matchCase = m_lastSearchFlags & FIND_MATCH_CASE;
        logic.wholeWord = m_lastSearchFlags & FIND_WHOLE_WORD;
        logic.direction = (m_lastSearchFlags & FIND_DIRECTION_UP) ? 0 : 1;
        logic.findText = m_lastSearchText;
    } else {
        logic.ReadProfile();
        logic.direction = 1;
    }
    CTextPosition start, end;
    GetSelection(start, end);
    // Text selected within one line becomes the search text. A selection over several lines is not
    // used, as the search compares line by line and could not find it.
    if (start != end && start.y == end.y)
        logic.findText = GetText(start, end);
    logic.searchPosition = m_cursor;
    SetFindActive(true);
    ShowFindDialog(logic);
}

// ---------------------------------------------------------------------------------------------------------
// Commands

bool CCrystalTextView::HandlesCommand(int id) const
{
    // The toggle ids end at 37209 and the go ids begin at 37210, so one range covers both groups.
    return (id >= ID_EDIT_CHAR_LEFT && id <= ID_EDIT_FIND_PREVIOUS) ||
           (id >= ID_EDIT_TOGGLE_BOOKMARK0 && id <= ID_EDIT_GO_BOOKMARK0 + 9) ||
           (id >= ID_EDIT_TOGGLE_BOOKMARK && id <= ID_EDIT_CLEAR_BOOKMARKS) || id == ID_EDIT_COPY ||
           id == ID_EDIT_SELECT_ALL || id == ID_EDIT_FIND || id == ID_EDIT_REPEAT;
}

bool CCrystalTextView::OnCommand(int id)
{
    if (id >= ID_EDIT_CHAR_LEFT && id <= ID_EDIT_EXT_TEXT_END) {
        // Movements are numbered in pairs from ID_EDIT_CHAR_LEFT on: half the offset names the
        // movement and an odd offset extends the selection. 37107 has offset 7, hence movement 3,
        // a word to the right, extending. The scroll pair is the exception, its odd id being
        // scroll down. The switch depends on this numbering.
        const bool select = (id - ID_EDIT_CHAR_LEFT) % 2 == 1 && id != ID_EDIT_SCROLL_DOWN;
        switch ((id - ID_EDIT_CHAR_LEFT) / 2) {
        case 0:
            MoveLeft(select);
            break;
        case 1:
            MoveRight(select);
            break;
        case 2:
            MoveWordLeft(select);
            break;
        case 3:
            MoveWordRight(select);
            break;
        case 4:
            MoveUp(select);
            break;
        case 5:
            MoveDown(select);
            break;
        case 6:
            if (id == ID_EDIT_SCROLL_UP)
                ScrollUp();
            else
                ScrollDown();
            break;
        case 7:
            MovePageUp(select);
            break;
        case 8:
            MovePageDown(select);
            break;
        case 9:
            MoveToLineEnd(select);
            break;
        case 10:
            MoveToLineStart(select);
            break;
        case 11:
            MoveToTextStart(select);
            break;
        case 12:
            MoveToTextEnd(select);
            break;
        }
        return true;
    }
    if (id >= ID_EDIT_TOGGLE_BOOKMARK0 && id <= ID_EDIT_TOGGLE_BOOKMARK0 + 9) {
        ToggleBookmark(id - ID_EDIT_TOGGLE_BOOKMARK0);
        return true;
    }
    if (id >= ID_EDIT_GO_BOOKMARK0 && id <= ID_EDIT_GO_BOOKMARK0 + 9) {
        GoBookmark(id - ID_EDIT_GO_BOOKMARK0);
        return true;
    }
    switch (id) {
    case ID_EDIT_TOGGLE_BOOKMARK:
        ToggleBookmark();
        return true;
    case ID_EDIT_GOTO_NEXT_BOOKMARK:
        NextBookmark();
        return true;
    case ID_EDIT_GOTO_PREV_BOOKMARK:
        PrevBookmark();
        return true;
    case ID_EDIT_CLEAR_BOOKMARKS:
        ClearBookmarks();
        return true;
    case ID_EDIT_COPY:
        Copy();
        return true;
    case ID_EDIT_SELECT_ALL:
        SelectAll();
        return true;
    case ID_EDIT_FIND:
        OnFind();
        return true;
    case ID_EDIT_REPEAT:
        FindNext();
        return true;
    case ID_EDIT_FIND_PREVIOUS:
        FindPrevious();
        return true;
    default:
        return false;
    }
}

// Bookmark commands follow the unnamed bookmarks only, and repeating needs a stored search. Other
// commands are enabled if this view handles them.
bool CCrystalTextView::IsCommandEnabled(int id)
{
    switch (id) {
    case ID_EDIT_GOTO_NEXT_BOOKMARK:
    case ID_EDIT_GOTO_PREV_BOOKMARK:
    case ID_EDIT_CLEAR_BOOKMARKS:
        return m_bookmarksPresent;
    case ID_EDIT_REPEAT:
    case ID_EDIT_FIND_PREVIOUS:
        return m_lastSearchPresent;
    default:
        return HandlesCommand(id);
    }
}

std::wstring CCrystalTextView::PositionIndicator() const
{
    // Both numbers count from 1, and the column is the character index, so a tab counts as one:
    // index 4 in the first line gives "Ln 1, Col 5".
    return L"Ln " + std::to_wstring(m_cursor.y + 1) + L", Col " + std::to_wstring(m_cursor.x + 1);
}

std::wstring CCrystalTextView::LineEndIndicator() const
{
    return m_buffer ? CCrystalTextBuffer::StyleName(m_buffer->GetCRLFMode()) : L"";
}

// ---------------------------------------------------------------------------------------------------------
// Painting

void CCrystalTextView::OnDraw(qe::CDC& dc)
{
    OnDraw(dc, CRect(CPoint(0, 0), ClientSize()));
}

void CCrystalTextView::OnDraw(qe::CDC& dc, const CRect& area)
{
    NormalizeSelection();
    const CSize client = ClientSize();
    const int height = GetLineHeight();
    const int margin = GetMarginWidth();
    const int count = GetLineCount();
    // The rows' backgrounds are filled as they are painted; their texts are collected and drawn afterwards
    // grouped by font and colour, since changing the text colour costs more than drawing a run.
    std::vector<TextRun> runs;
    // While this is set, DrawLinePart adds to the list instead of drawing. It points to a local
    // vector and must be reset before the method returns.
    m_textRuns = &runs;
    // Only the rows the area touches: one keystroke repaints its row, not the window.
    const int firstRow = std::max(area.top, 0) / std::max(height, 1);
    const int bottom = std::min(area.bottom, int(client.cy));
    // At a height of 16 an area starting at 40 begins with row 2 at pixel 32, so rows cut by the
    // area are painted whole. Rows below the text get index -1 and are filled without text.
    for (int line = m_topLine + firstRow, top = firstRow * height; top < bottom; ++line, top += height) {
        const int index = line < count ? line : -1;
        PaintLineMargin(dc, CRect(0, top, margin, top + height), index);
        PaintLineText(dc, CRect(margin, top, std::max(client.cx, margin), top + height), index);
    }
    m_textRuns = nullptr;
    // Fonts are compared by address, which is enough to bring equal ones together. The stable sort
    // keeps the painting order among runs of the same font and colour.
    std::stable_sort(runs.begin(), runs.end(), [](const TextRun& a, const TextRun& b) {
        return a.font != b.font ? a.font < b.font : a.color < b.color;
    });
    const int oldMode = dc.SetBkMode(qe::TRANSPARENT);
    const COLORREF oldColor = dc.GetTextColor();
    qe::CFont* oldFont = nullptr;
    for (const TextRun& run : runs) {
        qe::CFont* previous = dc.SelectObject(run.font);
        // Only the first call returns the font that was selected before painting; that is the one
        // to put back.
        if (!oldFont)
            oldFont = previous;
        dc.SetTextColor(run.color);
        // A character partly scrolled out would otherwise reach into the margin, which is painted
        // already.
        dc.SelectClipRect(&run.clip);
        dc.TextOut(run.x, run.y, run.text);
    }
    dc.SelectClipRect(nullptr);
    if (oldFont)
        dc.SelectObject(oldFont);
    dc.SetTextColor(oldColor);
    dc.SetBkMode(oldMode);
}

// One image is shown for a line, so the order of the tests is the priority: execution, error,
// invalid breakpoint, bookmarks, then breakpoints. Numbered bookmarks 1 to 9 give images 3 to 11,
// and with several the lowest number wins; number 0 comes after them as image 12.
int CCrystalTextView::MarkImageOf(std::uint32_t flags)
{
    if (flags & LF_EXECUTION)
        return (flags & LF_COMPILATION_ERROR) ? 16 : 0;
    if (flags & LF_COMPILATION_ERROR)
        return 1;
    if (flags & LF_INVALID_BREAKPOINT)
        return 2;
    for (int n = 1; n <= 9; ++n)
        if (flags & LF_BOOKMARK(n))
            return 2 + n;
    if (flags & LF_BOOKMARK(0))
        return 12;
    if (flags & LF_BOOKMARK_UNNAMED)
        return 13;
    if (flags & LF_BREAKPOINT)
        return 14;
    if (flags & LF_DISABLED_BREAKPOINT)
        return 15;
    return -1;
}

void CCrystalTextView::DrawMarkImage(qe::CDC& dc, int image, int x, int y)
{
    // Drawn images of 16 x 16 pixels: the execution arrow (yellow), errors (red cross), breakpoints (red
    // disc, hollow when disabled, grey when invalid) and bookmarks (blue tags, numbered ones with the digit).
    qe::CPen outline(qe::PS_SOLID, 1, RGB(0, 0, 0));
    const auto arrow = [&](COLORREF fill) {
        qe::CBrush brush(fill);
        qe::CPen* oldPen = dc.SelectObject(&outline);
        qe::CBrush* oldBrush = dc.SelectObject(&brush);
        const CPoint points[] = {{x + 1, y + 5},  {x + 8, y + 5},  {x + 8, y + 1}, {x + 15, y + 8},
                                 {x + 8, y + 15}, {x + 8, y + 11}, {x + 1, y + 11}};
        dc.Polygon(points, 7);
        dc.SelectObject(oldPen);
        dc.SelectObject(oldBrush);
    };
    const auto disc = [&](COLORREF fill, bool hollow) {
        qe::CPen pen(qe::PS_SOLID, 1, fill);
        qe::CBrush brush(fill);
        qe::CPen* oldPen = dc.SelectObject(&pen);
        qe::CBrush* oldBrush = hollow ? nullptr : dc.SelectObject(&brush);
        if (hollow) {
            qe::CBrush white(RGB(255, 255, 255));
            oldBrush = dc.SelectObject(&white);
            dc.Ellipse(x + 2, y + 2, x + 14, y + 14);
            // The white brush ends with this block, so it must be deselected before that.
            dc.SelectObject(oldBrush);
        } else {
            dc.Ellipse(x + 2, y + 2, x + 14, y + 14);
            dc.SelectObject(oldBrush);
        }
        dc.SelectObject(oldPen);
    };
    const auto cross = [&](int dx) {
        qe::CPen pen(qe::PS_SOLID, 2, RGB(220, 0, 0));
        qe::CPen* old = dc.SelectObject(&pen);
        dc.MoveTo(x + dx + 2, y + 2);
        dc.LineTo(x + dx + 9, y + 9);
        dc.MoveTo(x + dx + 9, y + 2);
        dc.LineTo(x + dx + 2, y + 9);
        dc.SelectObject(old);
    };
    switch (image) {
    case 0:
        arrow(RGB(255, 255, 0));
        break;
    case 16:
        arrow(RGB(255, 255, 0));
        cross(6);
        break;
    case 1:
        cross(3);
        break;
    case 2:
        disc(RGB(160, 160, 160), false);
        break;
    case 14:
        disc(RGB(220, 0, 0), false);
        break;
    case 15:
        disc(RGB(220, 0, 0), true);
        break;
    default:
        if (image >= 3 && image <= 13) {
            dc.FillSolidRect(CRect(x + 2, y + 1, x + 14, y + 15), RGB(40, 90, 200));
            if (image != 13) {
                // Reverses the numbering of MarkImageOf: image 5 shows the digit 3, image 12 the
                // digit 0, and image 13, the unnamed bookmark, has none.
                const wchar_t digit = wchar_t(image == 12 ? L'0' : L'0' + (image - 2));
                const COLORREF oldColor = dc.SetTextColor(RGB(255, 255, 255));
                const int oldMode = dc.SetBkMode(qe::TRANSPARENT);
                CRect r(x + 2, y + 1, x + 14, y + 15);
                dc.DrawText(std::wstring(1, digit), &r, qe::DT_CENTER | qe::DT_VCENTER | qe::DT_SINGLELINE);
                dc.SetBkMode(oldMode);
                dc.SetTextColor(oldColor);
            }
        }
        break;
    }
}

void CCrystalTextView::PaintLineMargin(qe::CDC& dc, const CRect& rect, int line)
{
    dc.FillSolidRect(rect, RGB(255, 255, 255));
    {
        qe::CPen pen(qe::PS_SOLID, 2, RGB(69, 89, 125));
        qe::CPen* old = dc.SelectObject(&pen);
        dc.MoveTo(rect.right - 1, rect.top);
        dc.LineTo(rect.right - 1, rect.bottom);
        dc.SelectObject(old);
    }
    const COLORREF background = GetColor(COLORINDEX_MARGINBKGND);
    dc.FillSolidRect(CRect(rect.left, rect.top, rect.left + 20, rect.bottom), background);
    // Stops 2 pixels before the right edge so that the line drawn there stays visible.
    dc.FillSolidRect(CRect(rect.left + 20, rect.top, rect.right - 2, rect.bottom), background);
    if (line < 0)
        return;
    wchar_t number[16];
    // Lines are shown from 1 and filled up to four digits, as in 0007; larger numbers simply
    // become longer.
    std::swprintf(number, 16, L"%04d", line + 1);
    qe::CFont* old = dc.SelectObject(GetFont(IsItalicIndex(COLORINDEX_NORMALTEXT), IsBoldIndex(COLORINDEX_NORMALTEXT)));
    const COLORREF oldColor = dc.SetTextColor(GetColor(COLORINDEX_LINENUMBERS));
    const int oldMode = dc.SetBkMode(qe::TRANSPARENT);
    CRect area(rect.left + 20, rect.top, rect.right - 2, rect.bottom);
    dc.DrawText(number, &area, qe::DT_CENTER | qe::DT_VCENTER | qe::DT_SINGLELINE | qe::DT_NOPREFIX);
    dc.SetBkMode(oldMode);
    dc.SetTextColor(oldColor);
    dc.SelectObject(old);
    const int image = LineMarkImage(GetLineFlags(line));
    // The 16-pixel image is centred in the row: a height of 20 puts it 2 pixels down.
    if (image >= 0)
        DrawMarkImage(dc, image, rect.left + 2, rect.top + (rect.Height() - 16) / 2);
}

void CCrystalTextView::DrawLinePart(qe::CDC& dc, CPoint& origin, const CRect& clip, const std::wstring& line,
                                    int offset, int count, int lineIndex)
{
    if (count <= 0)
        return;
    // Draws n characters from index from in the current colours and moves origin.x behind them.
    // The move happens even when nothing is visible, as the next piece starts from there.
    const auto drawPiece = [&](int from, int n) {
        if (n <= 0)
            return;
        // Worked out from the line's start, because a tab inside the piece depends on the column
        // it stands at.
        const int startColumn = ExpandedColumnOf(line, from, m_tabSize);
        const std::wstring expanded = ExpandTabs(line.substr(size_t(from), size_t(n)), startColumn, m_tabSize);
        const int width = GetCharWidth();
        if (origin.x < clip.right && origin.x + int(expanded.size()) * width > clip.left) {
            // Characters left of the clip are skipped; at most what fits is drawn.
            int skip = origin.x < clip.left ? (clip.left - origin.x) / width : 0;
            // One more than the whole characters that fit, so a partly visible last one is drawn.
            // With 40 pixels left and a width of 8 this gives 6.
            const int fit = (clip.right - (origin.x + skip * width)) / width + 1;
            const std::wstring shown = expanded.substr(size_t(skip), size_t(std::max(fit, 0)));
            const int x = origin.x + skip * width;
            // The background is filled here because collected texts are drawn later in transparent
            // mode.
            dc.FillSolidRect(CRect(x, clip.top, std::min<int>(clip.right, x + int(shown.size()) * width), clip.bottom),
                             dc.GetBkColor());
            if (m_textRuns)
                m_textRuns->push_back(TextRun{x, origin.y, shown, m_runFont, dc.GetTextColor(), clip});
            else
                dc.TextOut(x, origin.y, shown);
        }
        origin.x += int(expanded.size()) * width;
    };
    // A part that meets the selection is split into up to three pieces: before, inside and behind
    // it. For characters 4 to 10 and a selection reaching from 0 to 7 in this line, a is 4 and b
    // is 7, so the first piece is empty and the others have 3 characters each.
    if (SelectionDrawn() && m_drawSelStart != m_drawSelEnd && lineIndex >= m_drawSelStart.y &&
        lineIndex <= m_drawSelEnd.y) {
        const int selFrom = lineIndex == m_drawSelStart.y ? m_drawSelStart.x : 0;
        const int selTo = lineIndex == m_drawSelEnd.y ? m_drawSelEnd.x : int(line.size());
        const int a = std::clamp(selFrom, offset, offset + count);
        const int b = std::clamp(selTo, offset, offset + count);
        drawPiece(offset, a - offset);
        const COLORREF oldBk =
            dc.SetBkColor(GetColor(m_smartHighlight ? COLORINDEX_SMARTHIGHLIGHT : COLORINDEX_SELBKGND));
        const COLORREF oldText =
            dc.SetTextColor(GetColor(m_smartHighlight ? COLORINDEX_NORMALTEXT : COLORINDEX_SELTEXT));
        drawPiece(a, b - a);
        dc.SetBkColor(oldBk);
        dc.SetTextColor(oldText);
        drawPiece(b, offset + count - b);
        return;
    }
    drawPiece(offset, count);
}

void CCrystalTextView::PaintLineText(qe::CDC& dc, const CRect& rect, int line)
{
    if (line < 0) {
        dc.FillSolidRect(rect, GetColor(COLORINDEX_WHITESPACE));
        return;
    }
    COLORREF background, textColor;
    bool fillToEnd;
    GetLineAttributes(line, background, textColor, fillToEnd);
    if (background == qe::CDC::CLR_INVALID)
        background = GetColor(COLORINDEX_BKGND);
    const std::wstring text = GetLineText(line);
    const int width = GetCharWidth();
    const bool selectionDrawn = SelectionDrawn() && m_drawSelStart != m_drawSelEnd;
    const auto fillRest = [&](int from) {
        if (from < rect.right)
            dc.FillSolidRect(CRect(std::max(from, rect.left), rect.top, rect.right, rect.bottom),
                             fillToEnd ? background : GetColor(COLORINDEX_WHITESPACE));
    };
    if (text.empty()) {
        int x = rect.left - m_firstColumn * width;
        // An empty line has no character to show as selected, so one cell is filled for it.
        if (selectionDrawn && IsInsideSelection(CTextPosition(0, line))) {
            dc.FillSolidRect(CRect(std::max(x, rect.left), rect.top, x + width, rect.bottom),
                             GetColor(COLORINDEX_SELBKGND));
            x += width;
        }
        fillRest(x);
        return;
    }

    std::vector<TEXTBLOCK> blocks;
    int blockCount = 0;
    const unsigned startCookie = GetLineCookie(line - 1);
    if (m_language) {
        // ParseLine gets just the pointer and no size, so a language must keep to this number of
        // blocks for a line.
        blocks.resize(text.size() * 3 + 1);
        const unsigned cookie = m_language->ParseLine(startCookie, line, text, blocks.data(), blockCount);
        if (m_cookies.size() == size_t(GetLineCount()))
            m_cookies[size_t(line)] = int(cookie & 0x7FFFFFFF);
    } else if (m_cookies.size() == size_t(GetLineCount())) {
        m_cookies[size_t(line)] = 0;
    }

    CPoint origin(rect.left - m_firstColumn * width, rect.top);
    const COLORREF oldBk = dc.SetBkColor(background);
    const COLORREF oldText = dc.GetTextColor();
    const bool ownText = textColor != qe::CDC::CLR_INVALID;
    const int oldMode = dc.SetBkMode(qe::OPAQUE);
    qe::CFont* oldFont = nullptr;
    // Draws one stretch in its colours and font. Colours set by the line itself, as on the
    // execution line, override the language's, but bold and italic still apply. An empty stretch
    // is dropped, which also covers two blocks at the same position.
    const auto segment = [&](int colorIndex, int bgIndex, int from, int to, bool useBg) {
        if (to <= from)
            return;
        dc.SetTextColor(ownText ? textColor : GetColor(colorIndex));
        dc.SetBkColor(ownText || !useBg ? background : GetColor(bgIndex));
        m_runFont = GetFont(IsItalicIndex(colorIndex), IsBoldIndex(colorIndex));
        qe::CFont* previous = dc.SelectObject(m_runFont);
        if (!oldFont)
            oldFont = previous;
        DrawLinePart(dc, origin, rect, text, from, to - from, line);
    };
    const int length = int(text.size());
    if (blockCount == 0) {
        segment(COLORINDEX_NORMALTEXT, COLORINDEX_BKGND, 0, length, false);
    } else {
        // A block reaches to the start of the next one, the last to the line's end, and text
        // before the first is drawn as normal text. Blocks at 0 and 5 in a line of 12 characters
        // cover 0 to 5 and 5 to 12. Positions past the end are cut to the length.
        segment(COLORINDEX_NORMALTEXT, COLORINDEX_BKGND, 0, std::min(blocks[0].m_nCharPos, length), false);
        for (int i = 0; i < blockCount; ++i) {
            const int from = std::min(blocks[size_t(i)].m_nCharPos, length);
            const int to = i + 1 < blockCount ? std::min(blocks[size_t(i + 1)].m_nCharPos, length) : length;
            segment(blocks[size_t(i)].m_nColorIndex, blocks[size_t(i)].m_nBgColorIndex, from, to, true);
        }
    }
    if (oldFont)
        dc.SelectObject(oldFont);
    dc.SetBkMode(oldMode);
    dc.SetBkColor(oldBk);
    dc.SetTextColor(oldText);

    int x = origin.x;
    // By now origin.x stands behind the text. If the selection goes on into the next line, one
    // more cell is filled to show that the line end is selected.
    if (selectionDrawn && IsInsideSelection(CTextPosition(length, line))) {
        dc.FillSolidRect(CRect(std::max(x, rect.left), rect.top, std::max(x + width, rect.left), rect.bottom),
                         GetColor(COLORINDEX_SELBKGND));
        x += width;
    }
    fillRest(x);
}
