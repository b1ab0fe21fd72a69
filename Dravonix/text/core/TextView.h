#pragma once
// CCrystalTextView: the text view without a toolkit. It shows the lines of a CCrystalTextBuffer in a fixed
// pitch font with a margin of line numbers and mark icons, keeps the cursor, the anchor and the selection,
// scrolls, moves by keys and mouse, keeps bookmarks, copies, searches, and paints its rows onto a qe::CDC
// with the colours of its language. What a window gives (client size, caret, scroll bars, repaint, mouse
// capture, timer, messages, clipboard reading) are virtual hooks; the wx window (text/gui/EditViewWnd.h)
// implements them, the tests implement them headless. The edit view (EditView.h) adds editing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "os/DrawContext.h"
#include "os/Gdi.h"
#include "text/core/Language.h"
#include "text/core/TextBuffer.h"

class CFindTextLogic;

// Search flags of the last search and of SearchText.
enum : int { FIND_MATCH_CASE = 0x01, FIND_WHOLE_WORD = 0x02, FIND_DIRECTION_UP = 0x10 };

// Colour indexes of the colour table.
enum : int {
    COLORINDEX_WHITESPACE = 0,
    COLORINDEX_BKGND = 1,
    COLORINDEX_NORMALTEXT = 2,
    COLORINDEX_SELMARGIN = 3,
    COLORINDEX_SELBKGND = 4,
    COLORINDEX_SMARTHIGHLIGHT = 5,
    COLORINDEX_SELTEXT = 6,
    COLORINDEX_LINENUMBERS = 7,
    COLORINDEX_MARGINBKGND = 22,
};
inline constexpr int COLORINDEX_BOLD = int(0x80000000u);
inline constexpr int COLORINDEX_ITALIC = 0x40000000;

// First line with the pattern in the text: index of the first match, or -1. With whole word the match must
// not touch a letter, digit or "_" on either side.
int MatchInLine(const std::wstring& text, const std::wstring& pattern, bool wholeWord);
// Screen column of character `index` of `line` with tabs to the next multiple of `tabSize`.
int ExpandedColumnOf(const std::wstring& line, int index, int tabSize);
// The text with tabs expanded to spaces, starting at screen column `startColumn`.
std::wstring ExpandTabs(const std::wstring& text, int startColumn, int tabSize);
// A letter or digit by the C library, or "_" (the whole 16-bit character is classified).
bool IsWordChar(wchar_t c);
// White space by the C library.
bool IsBlankChar(wchar_t c);

class CCrystalTextView : public CTextBufferClient {
public:
    CCrystalTextView();
    ~CCrystalTextView() override;
    CCrystalTextView(const CCrystalTextView&) = delete;
    CCrystalTextView& operator=(const CCrystalTextView&) = delete;

    // --- buffer link
    virtual CCrystalTextBuffer* FindOwnBuffer() { return m_ownBuffer; }
    // The buffer the view shows (not owned); then ConnectBuffer.
    void AttachBuffer(CCrystalTextBuffer* buffer)
    {
        m_ownBuffer = buffer;
        ConnectBuffer();
    }
    void ConnectBuffer();
    void DisconnectBuffer();
    CCrystalTextBuffer* GetBuffer() const { return m_buffer; }
    void OnBufferChange(CTextBufferClient* source, const CUpdateContext* context, unsigned flags, int line) override;
    virtual void ClearViewState();

    // --- reading through the buffer
    virtual int GetLineCount() const;
    virtual int GetLineLength(int line) const;
    virtual std::wstring GetLineText(int line) const;
    virtual std::uint32_t GetLineFlags(int line) const;
    virtual std::wstring GetText(CTextPosition start, CTextPosition end) const;
    int GetExpandedLineLength(int line);
    int GetLongestLineWidth();

    // --- language and colours
    void SetLanguage(std::unique_ptr<CLanguage> language);
    CLanguage* GetLanguage() const { return m_language.get(); }
    virtual qe::COLORREF GetColor(int index) const;
    void SetColor(qe::COLORREF color, int index);
    static bool IsBoldIndex(int index) { return (unsigned(index) & 0x80000000u) != 0; }
    static bool IsItalicIndex(int index) { return (index & 0x40000000) != 0; }
    // The cookie at the end of the line (0 for line -1), computed from the last known one on.
    unsigned GetLineCookie(int line);
    virtual void GetLineAttributes(int line, qe::COLORREF& background, qe::COLORREF& text, bool& fillToEnd) const;

    // --- layout
    int GetTabSize() const { return m_tabSize; }
    void SetTabSize(int size);
    int ExpandedColumn(int line, int index) const;
    int ApproxCharIndex(int line, int column) const;
    qe::CPoint TextToClient(CTextPosition position) const;
    CTextPosition ClientToText(qe::CPoint point) const;
    int GetVisibleLines() const;
    int GetVisibleColumns() const;
    int GetLineHeight() const;
    int GetCharWidth() const;
    int GetMarginWidth() const;
    int GetTopLine() const { return m_topLine; }
    int GetFirstColumn() const { return m_firstColumn; }
    void SetTextFont(const qe::LOGFONT& font);
    const qe::LOGFONT& GetTextFont() const { return m_fontDescription; }
    // The font of the style (made on first use and kept).
    qe::CFont* GetFont(bool italic, bool bold);

    // --- cursor and selection
    CTextPosition GetCursorPos() const { return m_cursor; }
    void SetCursorPos(CTextPosition position);
    CTextPosition GetAnchor() const { return m_anchor; }
    void SetAnchor(CTextPosition position) { m_anchor = position; }
    void GetSelection(CTextPosition& start, CTextPosition& end) const;
    void SetSelection(CTextPosition start, CTextPosition end);
    bool IsSelection() const { return m_selStart != m_selEnd; }
    bool IsInsideSelection(CTextPosition position) const;
    // The pointer rested on the selection at the last mouse move.
    bool IsPointerOverSelection() const { return m_pointerOverSelection; }
    void NormalizeSelection();
    std::wstring GetSelectedText();
    int GetRememberedColumn() const { return m_rememberedColumn; }

    // --- scrolling and caret
    void EnsureVisible(CTextPosition position);
    void ScrollToLine(int line, bool track = true);
    void ScrollToColumn(int column, bool track = true);
    void UpdateCaret();
    void UpdateVerticalScrollBar(bool positionOnly = false);
    void UpdateHorizontalScrollBar(bool positionOnly = false);
    void RepaintLines(int first, int last = -1);
    // Scroll requests of the window's scroll bars.
    enum class ScrollRequest { LineUp, LineDown, PageUp, PageDown, Top, Bottom, Thumb };
    void OnVScroll(ScrollRequest request, int thumb = 0);
    void OnHScroll(ScrollRequest request, int thumb = 0);
    void OnSize();
    // Panes of one row share the top line, of one column the first column.
    virtual void SyncSiblingPanes(bool vertical);
    virtual void FollowSiblingPane(CCrystalTextView* source, bool vertical);
    virtual std::vector<CCrystalTextView*> SiblingPanes(bool /*vertical*/) { return {}; }

    // --- movement (select: extend the selection)
    void MoveLeft(bool select);
    void MoveRight(bool select);
    void MoveWordLeft(bool select);
    void MoveWordRight(bool select);
    void MoveUp(bool select);
    void MoveDown(bool select);
    void MovePageUp(bool select);
    void MovePageDown(bool select);
    void MoveToLineStart(bool select);
    void MoveToLineEnd(bool select);
    void MoveToTextStart(bool select);
    void MoveToTextEnd(bool select);
    void ScrollUp();
    void ScrollDown();
    void SelectAll();
    CTextPosition FindWordStart(CTextPosition position) const;
    CTextPosition FindWordEnd(CTextPosition position) const;

    // --- bookmarks
    void ToggleBookmark(int n);
    void GoBookmark(int n);
    void ToggleBookmark();
    void NextBookmark();
    void PrevBookmark();
    void ClearBookmarks();
    bool HasBookmarks() const { return m_bookmarksPresent; }

    // --- clipboard (the process clipboard of os/Clipboard.h, CF_UNICODETEXT)
    void Copy();
    virtual bool CopyTextToClipboard(const std::wstring& text);
    virtual bool ReadTextFromClipboard(std::wstring& text);
    virtual bool CanPaste();

    // --- mouse (client pixels; shift and ctrl held)
    void OnLButtonDown(qe::CPoint point, bool shift, bool ctrl);
    void OnMouseMove(qe::CPoint point);
    void OnLButtonUp(qe::CPoint point);
    void OnLButtonDblClk(qe::CPoint point);
    void OnRButtonDown(qe::CPoint point);
    void OnTimer();
    void OnKillFocus();
    void OnSetFocus();
    bool IsCapturing() const { return m_capturing; }
    // What the pointer shape over the point should be.
    enum class CursorShape { Margin, Arrow, IBeam };
    CursorShape CursorAt(qe::CPoint point);

    // --- search
    bool SearchBlock(const std::wstring& what, CTextPosition start, CTextPosition blockStart, CTextPosition blockEnd,
                     int flags, bool wrap, CTextPosition& result);
    bool SearchText(const std::wstring& what, CTextPosition start, int flags, bool wrap, CTextPosition& result);
    bool SelectFound(CTextPosition position, int length);
    void StoreLastSearch(const std::wstring& text, bool matchCase, bool wholeWord, bool searchUp);
    bool HasLastSearch() const { return m_lastSearchPresent; }
    const std::wstring& LastSearchText() const { return m_lastSearchText; }
    int LastSearchFlags() const { return m_lastSearchFlags; }
    void FindNext();
    void FindPrevious();
    bool IsFindActive() const { return m_findActive; }
    void SetFindActive(bool active);

    // --- commands (ids of TextCommands.h); false when the view does not handle the id
    virtual bool OnCommand(int id);
    // Enabled state of a command the view handles; false for others.
    virtual bool IsCommandEnabled(int id);
    virtual bool IsCommandChecked(int) { return false; }
    virtual bool HandlesCommand(int id) const;
    // The status indicator texts ("Ln 3, Col 5"; "DOS").
    std::wstring PositionIndicator() const;
    std::wstring LineEndIndicator() const;

    // --- painting
    // Paints every visible row into the context (client coordinates).
    void OnDraw(qe::CDC& dc);
    // Paints the visible rows that the area (client coordinates) touches; the others are left as they are (a
    // window's back buffer keeps them).
    void OnDraw(qe::CDC& dc, const qe::CRect& area);
    virtual void PaintLineMargin(qe::CDC& dc, const qe::CRect& rect, int line);
    virtual void PaintLineText(qe::CDC& dc, const qe::CRect& rect, int line);
    // The margin icon of the flags, or -1.
    static int MarkImageOf(std::uint32_t flags);
    // The margin image of a line's flags (-1: none); a source view maps its debug marks.
    virtual int LineMarkImage(std::uint32_t flags) const { return MarkImageOf(flags); }
    static void DrawMarkImage(qe::CDC& dc, int image, int x, int y);
    bool IsFocused() const { return m_focused; }
    void SetFocused(bool focused) { m_focused = focused; }
    bool SmartHighlight() const { return m_smartHighlight != 0; }

    // --- window hooks
    virtual qe::CSize ClientSize() const { return {640, 480}; }
    // The pixels of the client area must be drawn again.
    virtual void InvalidateRect(const qe::CRect&) {}
    // The contents scroll by (dx, dy) pixels within the area; the default repaints it.
    virtual void ScrollWindowArea(int /*dx*/, int /*dy*/, const qe::CRect& area) { InvalidateRect(area); }
    // Paint now what was invalidated.
    virtual void UpdateWindowNow() {}
    // Show the caret of the size at the point, or hide it (visible false).
    virtual void SetCaret(bool /*visible*/, qe::CPoint /*at*/, qe::CSize /*size*/, bool /*drop*/) {}
    virtual void SetScrollBar(bool /*vertical*/, int /*position*/, int /*range*/, int /*page*/) {}
    virtual void CaptureMouse() {}
    virtual void ReleaseMouse() {}
    virtual void StartTimer() {}
    virtual void StopTimer() {}
    virtual bool WindowExists() const { return false; }
    // Shows a message box with an OK button.
    virtual void ShowMessage(const std::wstring&) {}
    // A context for measuring fonts; the default measures by the fixed-pitch model of the recording context.
    virtual qe::CDC* MeasureDC();
    // Opens the find dialog for the logic (modeless); the view keeps the logic until StoreLastSearch.
    virtual void ShowFindDialog(CFindTextLogic&) {}
    virtual void DestroyFindDialog() {}
    virtual void OnLineCompleted(const std::wstring&, bool) {}
    // Hooks for the edit view.
    virtual void CheckLineCompleted(int) {}
    virtual void BeginDrag() {}
    virtual void OnSelectionHover() {}
    virtual void AfterSelectionHover() {}

    CFindTextLogic* GetFindLogic() const { return m_findLogic.get(); }
    void OnFind();

protected:
    void MeasureFont();
    void CommonMoveEnd(bool select, bool fromSelectionStart);
    // Cursor, anchor and an empty selection at column 0 of the line, made visible; nothing for -1.
    void GoToLineStart(int line);
    void DrawLinePart(qe::CDC& dc, qe::CPoint& origin, const qe::CRect& clip, const std::wstring& line, int offset,
                      int count, int lineIndex);
    bool SelectionDrawn() const { return m_focused || m_findActive; }
    void InvalidateCaches(int line, bool singleLine);
    // After a change within the line: whether the language's state at its end is the one cached before, so that
    // the lines below keep their colours (false when it was not cached).
    bool KeepsEndCookie(int line);

    // State
    CCrystalTextBuffer* m_ownBuffer = nullptr;
    CCrystalTextBuffer* m_buffer = nullptr;
    std::unique_ptr<CLanguage> m_language;
    unsigned char m_smartHighlight = 0;
    bool m_lastSearchPresent = false;
    int m_lastSearchFlags = 0;
    std::wstring m_lastSearchText;
    bool m_dropCaretMode = false;
    int m_lineHeight = -1;
    int m_charWidth = -1;
    int m_tabSize = 4;
    int m_marginWidth = 60;
    mutable int m_screenLines = -1;
    mutable int m_screenColumns = -1;
    int m_longestLine = -1;
    int m_rememberedColumn = -1;
    bool m_focused = false;
    CTextPosition m_anchor;
    qe::CFont m_fonts[4];
    bool m_fontMade[4] = {};
    std::vector<int> m_cookies;
    std::vector<int> m_expandedLengths;
    bool m_pendingDrag = false;
    bool m_dragSource = false;
    bool m_wordMode = false;
    bool m_lineMode = false;
    bool m_capturing = false;
    CTextPosition m_drawSelStart, m_drawSelEnd; // the normalised selection
    CTextPosition m_cursor;
    CTextPosition m_selStart, m_selEnd;
    bool m_bookmarksPresent = false;
    bool m_overwrite = false;
    qe::COLORREF m_colors[16];
    qe::COLORREF m_marginBackground;
    bool m_inBlockIndent = false;
    CTextPosition m_draggedStart, m_draggedEnd;
    bool m_findActive = false;
    int m_topLine = 0;
    int m_firstColumn = 0;
    bool m_pointerOverSelection = false;
    std::unique_ptr<CFindTextLogic> m_findLogic;
    qe::LOGFONT m_fontDescription;
    std::unique_ptr<qe::CDC> m_measureDC;
    // Text runs collected while OnDraw paints the rows (null outside it).
    struct TextRun {
        int x, y;
        std::wstring text;
        qe::CFont* font;
        qe::COLORREF color;
        qe::CRect clip;
    };
    std::vector<TextRun>* m_textRuns = nullptr;
    qe::CFont* m_runFont = nullptr;
    qe::CPoint m_lastMousePoint;
};
