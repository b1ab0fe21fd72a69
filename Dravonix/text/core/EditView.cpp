/*
 * Turns typing, deletion, the clipboard, undo, replace and drag and drop into changes of the text
 * buffer that the base view displays. An edit works out its range, then calls the buffer's
 * InsertText or DeleteText with an ActionKind naming the sort of edit; after an insertion the
 * cursor goes to the end position that the buffer hands back. Edits made of several steps stand
 * between OpenUndoGroup and CloseUndoGroup, and an opened group has to be closed on each way out.
 * Buffer changes come back through OnBufferChange, which keeps the range of a running replace in
 * place. Menu and key commands enter by id through OnCommand, and what is not handled here goes to
 * the base view.
 */
#include "text/core/EditView.h"

#include <algorithm>
#include <cwctype>

#include "text/core/FindLogic.h"
#include "text/core/TextCommands.h"
#include "text/core/TextStrings.h"

using qe::CPoint;

// Puts a CR before each LF that has none; CR LF pairs and single CRs pass unchanged. "a\nb\r\nc"
// becomes "a\r\nb\r\nc". The test looks at the input and not at the output, so two LFs in a row
// each get their own CR.
std::wstring NormalizeForeignLineEnds(const std::wstring& text)
{
    std::wstring out;
    // Room for one added CR per 16 characters. This only saves reallocations; a text with more
    // lines still grows as needed.
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r'))
            out += L'\r';
        out += text[i];
    }
    return out;
}

// A call from the base constructor could not reach this class's version, so the editing state gets
// its first values here.
CCrystalEditView::CCrystalEditView()
{
    ClearViewState();
}

CCrystalEditView::~CCrystalEditView() = default;

void CCrystalEditView::ClearViewState()
{
    m_overwrite = false;
    m_autoIndent = true;
    CCrystalTextView::ClearViewState();
}

// While a replace is running, each change moves the saved ends of the selection along, so they go
// on marking the same text when lines or characters before them come or go. A change without a
// context leaves them as they are.
void CCrystalEditView::OnBufferChange(CTextBufferClient* source, const CUpdateContext* context, unsigned flags,
                                      int line)
{
    CCrystalTextView::OnBufferChange(source, context, flags, line);
    if (m_replaceTracking && context) {
        context->MovePosition(m_savedSelStart);
        context->MovePosition(m_savedSelEnd);
    }
}

// Puts the cursor at the position without a selection. The remembered column is a screen column
// with tabs expanded, not a character index, so it can differ from position.x.
void CCrystalEditView::PlaceCursorAfter(CTextPosition position)
{
    m_cursor = m_anchor = position;
    m_rememberedColumn = ExpandedColumn(position.y, position.x);
    SetSelection(position, position);
    EnsureVisible(position);
    UpdateCaret();
}

// Reports a changed line as completed, once: the changed flag is cleared afterwards, so Enter on
// an untouched line reports nothing. The second argument tells whether the line before ended
// inside a comment. A line outside the text is ignored.
void CCrystalEditView::CheckLineCompleted(int line)
{
    if (!m_buffer || line < 0 || line >= m_buffer->GetLineCount() || !m_buffer->IsLineChanged(line))
        return;
    OnLineCompleted(m_buffer->GetLineText(line), (GetLineCookie(line - 1) & COOKIE_COMMENT_MASK) != 0);
    m_buffer->ClearLineChanged(line);
}

// ---------------------------------------------------------------------------------------------------------
// Typing

void CCrystalEditView::OnChar(wchar_t c)
{
    if (IsCapturing())
        return;
    if (c == L'\r') {
        // In overwrite mode Enter only goes to the start of the next line and leaves the text
        // alone. The last line has no next one, so there a line break is inserted as in insert
        // mode.
        if (m_overwrite && m_cursor.y < GetLineCount() - 1) {
            PlaceCursorAfter(CTextPosition(0, m_cursor.y + 1));
            return;
        }
        if (!m_buffer)
            return;
        m_buffer->OpenUndoGroup(false);
        // The group is already open at this point, so the way out for a read-only text has to
        // close it too.
        if (!IsEditable()) {
            m_buffer->CloseUndoGroup();
            return;
        }
        DeleteCurrentSelection();
        // Must come before the insertion: the line is still whole here, and afterwards the break
        // has split it at the cursor.
        CheckLineCompleted(m_cursor.y);
        CTextPosition end;
        if (m_buffer->InsertText(this, m_cursor, L"\r\n", end, ActionKind::Typing))
            PlaceCursorAfter(end);
        m_buffer->CloseUndoGroup(this);
        return;
    }
    // Control characters are dropped here. A tab, code 9, is among them; it gets into the text
    // through OnEditTab.
    if (c < 32 || !IsEditable())
        return;
    // The flag is false for a space, as it is for Enter, Tab and Paste, and true for other
    // characters, so a word's end opens its group differently from the letters within the word.
    m_buffer->OpenUndoGroup(c != L' ');
    if (IsSelection()) {
        // A selection is replaced in overwrite mode as well, and then no further character is
        // overwritten.
        DeleteCurrentSelection();
    } else if (m_overwrite && m_cursor.x < GetLineLength(m_cursor.y)) {
        // Only within the line: at its end there is nothing to overwrite, so the character is
        // appended and the line break stays.
        m_buffer->DeleteText(this, m_cursor, CTextPosition(m_cursor.x + 1, m_cursor.y), ActionKind::Typing);
    }
    CTextPosition end;
    if (m_buffer->InsertText(this, m_cursor, std::wstring(1, c), end, ActionKind::Typing))
        PlaceCursorAfter(end);
    m_buffer->CloseUndoGroup(this);
}

// Gives a new line the leading blanks of the line above: Enter after a line that starts with four
// spaces inserts four spaces. Only a typed CR LF counts, so pasted line breaks do not indent, and
// the insertion made here, being of the kind AutoIndent, cannot set off another. The cursor must
// already be on the new line, as the line above it is the one copied.
void CCrystalEditView::AfterEditStep(ActionKind action, const std::wstring& text)
{
    if (!m_autoIndent || action != ActionKind::Typing || text != L"\r\n" || m_overwrite || !IsEditable())
        return;
    if (m_cursor.y < 1)
        return;
    const std::wstring previous = GetLineText(m_cursor.y - 1);
    size_t n = 0;
    while (n < previous.size() && IsBlankChar(previous[n]))
        ++n;
    if (n == 0)
        return;
    CTextPosition end;
    if (m_buffer->InsertText(nullptr, m_cursor, previous.substr(0, n), end, ActionKind::AutoIndent))
        PlaceCursorAfter(end);
}

// Cursor, anchor and selection move to the start before the text goes, so none of them points into
// removed text when the buffer reports the change. Returns false, with nothing changed, if there
// is no selection or the text is read-only.
bool CCrystalEditView::DeleteCurrentSelection()
{
    if (!IsSelection() || !IsEditable())
        return false;
    CTextPosition start, end;
    GetSelection(start, end);
    m_cursor = m_anchor = start;
    SetSelection(start, start);
    EnsureVisible(start);
    m_buffer->DeleteText(this, start, end, ActionKind::DeleteSelection);
    m_rememberedColumn = ExpandedColumn(m_cursor.y, m_cursor.x);
    UpdateCaret();
    return true;
}

// Removes the selection and inserts the text at its start. The new text is left selected, with the
// cursor at its end.
bool CCrystalEditView::ReplaceSelection(const std::wstring& text)
{
    if (!IsSelection() || !IsEditable())
        return false;
    // A tracked selection that ends where the replaced text ends keeps covering the replacement (an
    // insertion at a kept position would otherwise leave it before the new text).
    CTextPosition selectionStart, selectionEnd;
    GetSelection(selectionStart, selectionEnd);
    // Compared before the deletion, which moves the saved end. On one line, with a saved range
    // from 0 to 10 and the part from 7 to 10 replaced by 5 characters, the deletion brings the
    // saved end to 7, and it is then set to 12.
    const bool extendTracked = m_replaceTracking && m_savedSelEnd == selectionEnd;
    DeleteCurrentSelection();
    const CTextPosition start = m_cursor;
    CTextPosition end;
    if (!m_buffer->InsertText(this, start, text, end, ActionKind::Replace))
        return false;
    if (extendTracked)
        m_savedSelEnd = end;
    m_cursor = m_anchor = end;
    SetSelection(start, end);
    EnsureVisible(end);
    UpdateCaret();
    return true;
}

// Selects the cursor's line with its line break and deletes it as a selection. The last line has
// no break after it, so only its text goes and an empty line remains. A selection over several
// lines is left alone.
void CCrystalEditView::DeleteCurrentLine()
{
    if (!IsEditable() || m_selStart.y != m_selEnd.y)
        return;
    const int y = m_cursor.y;
    const CTextPosition start(0, y);
    const CTextPosition end = y + 1 < GetLineCount() ? CTextPosition(0, y + 1) : CTextPosition(GetLineLength(y), y);
    m_anchor = start;
    m_cursor = end;
    SetSelection(start, end);
    DeleteCurrentSelection();
}

// Without a selection this removes the character after the cursor; at a line's end it removes the
// break, which joins the next line to this one. At the end of the text nothing happens.
void CCrystalEditView::OnEditDelete()
{
    if (!IsEditable())
        return;
    CTextPosition start, end;
    if (IsSelection()) {
        GetSelection(start, end);
    } else {
        start = m_cursor;
        if (m_cursor.x == GetLineLength(m_cursor.y)) {
            if (m_cursor.y == GetLineCount() - 1)
                return;
            end = CTextPosition(0, m_cursor.y + 1);
        } else {
            end = CTextPosition(m_cursor.x + 1, m_cursor.y);
        }
    }
    PlaceCursorAfter(start);
    m_buffer->DeleteText(this, start, end, ActionKind::Delete);
}

// Mirror image of OnEditDelete: in column 0 the range starts at the end of the line above, so the
// break between the two goes. At the start of the text nothing happens.
void CCrystalEditView::OnEditDeleteBack()
{
    if (!IsEditable())
        return;
    if (IsSelection()) {
        OnEditDelete();
        return;
    }
    CTextPosition start = m_cursor;
    if (m_cursor.x > 0)
        --start.x;
    else if (m_cursor.y > 0)
        start = CTextPosition(GetLineLength(m_cursor.y - 1), m_cursor.y - 1);
    else
        return;
    const CTextPosition end = m_cursor;
    PlaceCursorAfter(start);
    m_buffer->DeleteText(this, start, end, ActionKind::Backspace);
}

void CCrystalEditView::ShiftBlock(CTextPosition start, CTextPosition end, bool indent)
{
    // The lines from the selection's first to its last, without the last when the selection ends in its
    // column 0; the new selection covers them whole.
    m_buffer->OpenUndoGroup(false);
    const int last = end.x == 0 ? end.y - 1 : end.y;
    const bool toTextEnd = end.x != 0 && end.y == GetLineCount() - 1;
    CTextPosition newEnd = end.x == 0 || toTextEnd ? CTextPosition(0, end.y) : CTextPosition(0, end.y + 1);
    m_inBlockIndent = true;
    for (int y = start.y; y <= last; ++y) {
        if (indent) {
            CTextPosition ignored;
            m_buffer->InsertText(this, CTextPosition(0, y), L"\t", ignored, ActionKind::Indent);
            continue;
        }
        // Up to a tab's width of spaces, or fewer spaces and a tab.
        const std::wstring text = GetLineText(y);
        // With a tab size of 4, six leading spaces lose four, two spaces and a tab lose all three
        // characters, and a tab alone loses one. After four spaces a following tab stays. Lines
        // without leading blanks are not changed.
        int n = 0;
        while (n < m_tabSize && n < int(text.size()) && text[size_t(n)] == L' ')
            ++n;
        if (n < m_tabSize && n < int(text.size()) && text[size_t(n)] == L'\t')
            ++n;
        if (n > 0)
            m_buffer->DeleteText(this, CTextPosition(0, y), CTextPosition(n, y), ActionKind::Indent);
    }
    m_inBlockIndent = false;
    // Measured only after the loop, because shifting has changed the length of the last line.
    if (toTextEnd)
        newEnd.x = GetLineLength(newEnd.y);
    m_anchor = CTextPosition(0, start.y);
    m_cursor = newEnd;
    SetSelection(m_anchor, m_cursor);
    EnsureVisible(m_cursor);
    UpdateCaret();
    UpdateHorizontalScrollBar();
    m_buffer->CloseUndoGroup();
}

void CCrystalEditView::OnEditTab()
{
    if (!IsEditable())
        return;
    CTextPosition start, end;
    GetSelection(start, end);
    if (start.y != end.y) {
        ShiftBlock(start, end, true);
        return;
    }
    if (m_overwrite && m_cursor.x < GetLineLength(m_cursor.y)) {
        // To the next tab stop without changing the text; a tab stepped over ends the move.
        const std::wstring text = GetLineText(m_cursor.y);
        // With a tab size of 4 and the cursor in column 6, n is 4 - 6 % 4 = 2, which leads to
        // column 8. From column 8 it is 4, a whole stop further. The move ends at the line's end.
        int n = m_tabSize - ExpandedColumn(m_cursor.y, m_cursor.x) % m_tabSize;
        int x = m_cursor.x;
        while (n > 0 && x < int(text.size())) {
            const bool tab = text[size_t(x)] == L'\t';
            ++x;
            --n;
            if (tab)
                break;
        }
        PlaceCursorAfter(CTextPosition(x, m_cursor.y));
        return;
    }
    // Removing a selection within one line and inserting the tab undo as one step.
    m_buffer->OpenUndoGroup(false);
    DeleteCurrentSelection();
    CTextPosition after;
    if (m_buffer->InsertText(this, m_cursor, L"\t", after, ActionKind::Typing))
        PlaceCursorAfter(after);
    m_buffer->CloseUndoGroup(this);
}

// A selection over several lines is shifted left. Otherwise only the cursor moves back and the
// text stays as it is.
void CCrystalEditView::OnEditUntab()
{
    if (!IsEditable())
        return;
    CTextPosition start, end;
    GetSelection(start, end);
    if (start.y != end.y) {
        ShiftBlock(start, end, false);
        return;
    }
    if (m_cursor.x == 0)
        return;
    // Back to the largest tab stop below the cursor's column.
    const int column = ExpandedColumn(m_cursor.y, m_cursor.x);
    // Taking 1 off first sends a cursor that is already on a stop back by a whole one: with a tab
    // size of 4, column 8 gives 7 / 4 * 4 = 4, and column 6 gives 4 too.
    const int target = ((column - 1) / m_tabSize) * m_tabSize;
    int x = 0;
    // x counts characters while target is a screen column, so each index is converted until the
    // column is reached. A tab ends on a tab stop and so cannot jump over the target.
    while (x < m_cursor.x && ExpandedColumn(m_cursor.y, x) < target)
        ++x;
    PlaceCursorAfter(CTextPosition(x, m_cursor.y));
}

void CCrystalEditView::OnEditSwitchOverwrite()
{
    m_overwrite = !m_overwrite;
    UpdateCaret();
}

// ---------------------------------------------------------------------------------------------------------
// Clipboard, undo

void CCrystalEditView::Cut()
{
    if (!IsEditable() || !IsSelection())
        return;
    CTextPosition start, end;
    GetSelection(start, end);
    // Copied first, while the range still holds the text.
    CopyTextToClipboard(GetText(start, end));
    PlaceCursorAfter(start);
    m_buffer->DeleteText(this, start, end, ActionKind::Cut);
}

void CCrystalEditView::Paste()
{
    if (!IsEditable())
        return;
    // One group for both steps: undoing the paste also brings back the selection that it replaced.
    m_buffer->OpenUndoGroup(false);
    DeleteCurrentSelection();
    std::wstring text;
    if (ReadTextFromClipboard(text) && !text.empty()) {
        CTextPosition end;
        if (m_buffer->InsertText(this, m_cursor, text, end, ActionKind::Paste))
            PlaceCursorAfter(end);
    }
    m_buffer->CloseUndoGroup(this);
}

// The buffer hands back the position belonging to the undone step, and the cursor moves only if
// something was undone. Whether the text is editable is asked in IsCommandEnabled, not here.
void CCrystalEditView::Undo()
{
    CTextPosition position;
    if (m_buffer && m_buffer->CanUndo() && m_buffer->Undo(position))
        PlaceCursorAfter(position);
}

void CCrystalEditView::Redo()
{
    CTextPosition position;
    if (m_buffer && m_buffer->CanRedo() && m_buffer->Redo(position))
        PlaceCursorAfter(position);
}

// Names the step that would be undone; with nothing to undo, or without a buffer, the plain
// default text is used.
std::wstring CCrystalEditView::UndoMenuText() const
{
    std::wstring description;
    if (m_buffer && m_buffer->CanUndo()) {
        m_buffer->UndoDescription(description);
        return FormatTextString(IDS_MENU_UNDO_FORMAT, description);
    }
    return LoadTextString(IDS_MENU_UNDO_DEFAULT);
}

std::wstring CCrystalEditView::RedoMenuText() const
{
    std::wstring description;
    if (m_buffer && m_buffer->CanRedo()) {
        m_buffer->RedoDescription(description);
        return FormatTextString(IDS_MENU_REDO_FORMAT, description);
    }
    return LoadTextString(IDS_MENU_REDO_DEFAULT);
}

// ---------------------------------------------------------------------------------------------------------
// Replace

void CCrystalEditView::BeginReplaceTracking(CTextPosition start, CTextPosition end)
{
    // From here until EndReplaceTracking, OnBufferChange moves both ends along with the text.
    m_savedSelStart = start;
    m_savedSelEnd = end;
    m_replaceTracking = true;
}

// Selects the tracked range again, with its ends where the replacements have moved them. Does
// nothing if tracking was not begun.
void CCrystalEditView::EndReplaceTracking()
{
    if (!m_replaceTracking)
        return;
    m_replaceTracking = false;
    m_anchor = m_savedSelStart;
    m_cursor = m_savedSelEnd;
    SetSelection(m_savedSelStart, m_savedSelEnd);
    UpdateCaret();
}

void CCrystalEditView::OnEditReplace()
{
    if (!IsEditable())
        return;
    // A local object that the dialog works on, so RunReplaceDialog may return only when the dialog
    // is done with it. The find state is switched off and the logic ended right after.
    CEditReplaceLogic logic(this);
    logic.Begin();
    SetFindActive(true);
    RunReplaceDialog(logic);
    SetFindActive(false);
    logic.End();
}

// ---------------------------------------------------------------------------------------------------------
// Drag and drop

void CCrystalEditView::BeginDrag()
{
    if (!IsSelection() || !m_buffer)
        return;
    // Kept in members because a drop into this view changes the selection before AfterDragFromView
    // removes the source.
    GetSelection(m_draggedStart, m_draggedEnd);
    const std::wstring text = GetText(m_draggedStart, m_draggedEnd);
    // Stays open for the whole drag, so a drop into this view and the removal of the dragged text
    // undo together.
    m_buffer->OpenUndoGroup(false);
    // Lets InsertDroppedText recognise a drop that comes from this view itself.
    m_dragSource = true;
    // Ends a mouse selection still in progress, with its capture and timer, before the drag takes
    // over the mouse.
    if (m_capturing) {
        ReleaseMouse();
        StopTimer();
        m_capturing = false;
    }
    const DropEffect effect = RunDragDrop(text);
    if (effect != DropEffect::None)
        AfterDragFromView(effect);
    m_dragSource = false;
    m_buffer->CloseUndoGroup(this);
}

// Only a move removes the source; after a copy it stays. A read-only text keeps it in both cases.
void CCrystalEditView::AfterDragFromView(DropEffect effect)
{
    if (effect == DropEffect::Move && IsEditable())
        m_buffer->DeleteText(this, m_draggedStart, m_draggedEnd, ActionKind::DragAndDrop);
}

// Called as the mouse moves over the view: a read-only text refuses the drop, and otherwise Ctrl
// chooses copying over moving.
DropEffect CCrystalEditView::OnDragOver(CPoint point, bool ctrl)
{
    if (!IsEditable()) {
        HideDropIndicator();
        return DropEffect::None;
    }
    ShowDropIndicator(point);
    return ctrl ? DropEffect::Copy : DropEffect::Move;
}

void CCrystalEditView::ShowDropIndicator(CPoint point)
{
    // The cursor is saved only when the indicator first appears; later calls just move the
    // indicator, and HideDropIndicator puts the saved cursor back.
    if (!m_dropIndicatorShown) {
        m_dropCaretMode = true;
        m_savedCursor = m_cursor;
        m_dropIndicatorShown = true;
    }
    m_dropPosition = ClientToText(point);
    // A drop position scrolled out to the left gets no caret. Otherwise the caret is 2 wide and
    // one line high.
    if (ExpandedColumn(m_dropPosition.y, m_dropPosition.x) < m_firstColumn)
        SetCaret(false, CPoint(), qe::CSize(), true);
    else
        SetCaret(true, TextToClient(m_dropPosition), qe::CSize(2, GetLineHeight()), true);
}

// Does nothing if no indicator is shown, so callers need not ask first.
void CCrystalEditView::HideDropIndicator()
{
    if (!m_dropIndicatorShown)
        return;
    m_dropIndicatorShown = false;
    m_dropCaretMode = false;
    SetCursorPos(m_savedCursor);
    UpdateCaret();
}

// Scrolls by one line per call while the mouse is within 5 pixels of the top or bottom edge: in a
// view 200 high, y from 0 to 4 scrolls up and y from 195 scrolls down. The indicator is hidden
// before and shown again after, because the same point lies over another line once the text has
// moved.
void CCrystalEditView::ScrollForDrop(CPoint point)
{
    const qe::CSize client = ClientSize();
    bool scrolled = false;
    if (point.y < 5) {
        HideDropIndicator();
        if (m_topLine > 0) {
            ScrollToLine(m_topLine - 1, true);
            SyncSiblingPanes(true);
            scrolled = true;
        }
    } else if (point.y >= client.cy - 5) {
        HideDropIndicator();
        // Scrolling down ends only when the last line of the text is the top line of the view.
        if (m_topLine < GetLineCount() - 1) {
            ScrollToLine(m_topLine + 1, true);
            SyncSiblingPanes(true);
            scrolled = true;
        }
    }
    if (scrolled) {
        UpdateWindowNow();
        ShowDropIndicator(point);
    }
}

bool CCrystalEditView::InsertDroppedText(const std::wstring& text, CPoint point, bool foreign)
{
    // Comes first, on each way through, so that the real cursor is restored before the drop places
    // a new one.
    HideDropIndicator();
    if (!IsEditable())
        return false;
    const CTextPosition position = ClientToText(point);
    // Dropping the dragged selection onto itself changes no text: the cursor goes to the point,
    // and false reports that nothing was inserted.
    if (m_dragSource && IsInsideSelection(position)) {
        PlaceCursorAfter(position);
        return false;
    }
    CTextPosition end;
    if (!m_buffer->InsertText(this, position, foreign ? NormalizeForeignLineEnds(text) : text, end,
                              ActionKind::DragAndDrop))
        return false;
    m_anchor = position;
    m_cursor = end;
    m_rememberedColumn = ExpandedColumn(end.y, end.x);
    SetSelection(end, end);
    EnsureVisible(end);
    UpdateCaret();
    TakeFocus();
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Commands

bool CCrystalEditView::HandlesCommand(int id) const
{
    // These ids have to match the cases of OnCommand. A new command needs an entry in both and in
    // IsCommandEnabled, or the base view decides about it.
    switch (id) {
    case ID_EDIT_DELETE:
    case ID_EDIT_DELETE_BACK:
    case ID_EDIT_TAB:
    case ID_EDIT_UNTAB:
    case ID_EDIT_SWITCH_OVRMODE:
    case ID_EDIT_CUT:
    case ID_EDIT_PASTE:
    case ID_EDIT_REPLACE:
    case ID_EDIT_UNDO:
    case ID_EDIT_REDO:
    case ID_EDIT_DELETE_LINE:
        return true;
    default:
        return CCrystalTextView::HandlesCommand(id);
    }
}

// True means that the command belongs to this view, even if its handler did nothing, for example
// in a read-only text.
bool CCrystalEditView::OnCommand(int id)
{
    switch (id) {
    case ID_EDIT_DELETE:
        OnEditDelete();
        return true;
    case ID_EDIT_DELETE_BACK:
        OnEditDeleteBack();
        return true;
    case ID_EDIT_TAB:
        OnEditTab();
        return true;
    case ID_EDIT_UNTAB:
        OnEditUntab();
        return true;
    case ID_EDIT_SWITCH_OVRMODE:
        OnEditSwitchOverwrite();
        return true;
    case ID_EDIT_CUT:
        Cut();
        return true;
    case ID_EDIT_PASTE:
        Paste();
        return true;
    case ID_EDIT_REPLACE:
        OnEditReplace();
        return true;
    case ID_EDIT_UNDO:
        Undo();
        return true;
    case ID_EDIT_REDO:
        Redo();
        return true;
    case ID_EDIT_DELETE_LINE:
        DeleteCurrentLine();
        return true;
    default:
        return CCrystalTextView::OnCommand(id);
    }
}

bool CCrystalEditView::IsCommandEnabled(int id)
{
    switch (id) {
    case ID_EDIT_CUT:
        return IsEditable() && IsSelection();
    case ID_EDIT_PASTE:
        return IsEditable() && CanPaste();
    case ID_EDIT_UNDO:
        // Undo and Redo do not check for a read-only text themselves, so the check is made here.
        return m_buffer && m_buffer->CanUndo() && IsEditable();
    case ID_EDIT_REDO:
        return m_buffer && m_buffer->CanRedo() && IsEditable();
    case ID_EDIT_REPLACE:
    case ID_EDIT_DELETE:
    case ID_EDIT_DELETE_BACK:
    case ID_EDIT_TAB:
    case ID_EDIT_UNTAB:
    case ID_EDIT_DELETE_LINE:
        return IsEditable();
    // Switching the mode changes the view and not the text, so it is allowed in a read-only text
    // too.
    case ID_EDIT_SWITCH_OVRMODE:
        return true;
    default:
        return CCrystalTextView::IsCommandEnabled(id);
    }
}

// Overwrite mode is the one command with a check mark; other ids give false without asking the
// base view.
bool CCrystalEditView::IsCommandChecked(int id)
{
    return id == ID_EDIT_SWITCH_OVRMODE && m_overwrite;
}
