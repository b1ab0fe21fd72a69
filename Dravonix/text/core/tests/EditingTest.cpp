// Editing keys and movement, headless: overwrite, Backspace at line starts, block Tab and Shift+Tab, Home,
// the remembered column, tabs, words, bookmarks, mouse selection in the margin and drag and drop.
#include <gtest/gtest.h>

#include "TestView.h"
#include "os/Clipboard.h"
#include "text/core/TextCommands.h"

// Drives the edit view headless: a test fills a buffer from a string, puts the caret or a
// selection at a (column, line) pair counted from zero, calls a key, command or mouse handler and
// compares the text, caret or selection that results. Checks within a test build on the edits
// before them, so their order matters. Copied and cut text passes through the process-wide
// clipboard. A fixture string that closes with "\n" has an empty last line on which the caret can
// still stand.
TEST(Editing, OverwriteAtAndBeforeTheLineEnd)
{
    ViewFixture f(L"abc\nde\n");
    f.view.OnEditSwitchOverwrite();
    f.view.Place(1, 0);
    f.view.Type(L"X");
    EXPECT_EQ(f.Text(), L"aXc\nde\n");
    // Column 3 is the end of "aXc", so overwrite has no character to replace there; it appends and
    // must leave the line break alone.
    f.view.Place(3, 0);
    f.view.Type(L"Y");
    EXPECT_EQ(f.Text(), L"aXcY\nde\n");
    f.view.Type(L"\n"); // moves to the next line without a break
    EXPECT_EQ(f.Text(), L"aXcY\nde\n");
    EXPECT_EQ(f.view.GetCursorPos(), CTextPosition(0, 1));
    f.view.Place(0, 2);
    f.view.Type(L"\n"); // on the last line a break is inserted
    // The fixture starts with three lines, the last one empty; only the second Enter adds a break,
    // which makes four.
    EXPECT_EQ(f.buffer.GetLineCount(), 4);
}

TEST(Editing, DeleteAndBackspace)
{
    struct Case {
        const char* name;
        CTextPosition at;
        int command;
        std::wstring expected;
        CTextPosition cursor;
    };
    const std::wstring text = L"l0\nl1\nl2\nl3\nl4\nline5\n";
    const std::vector<Case> cases = {
        {"Backspace at (0, 5) joins line 5 to line 4",
         {0, 5},
         ID_EDIT_DELETE_BACK,
         L"l0\nl1\nl2\nl3\nl4line5\n",
         {2, 4}},
        {"Backspace at (0, 0) does nothing", {0, 0}, ID_EDIT_DELETE_BACK, text, {0, 0}},
        {"Backspace mid-line", {2, 5}, ID_EDIT_DELETE_BACK, L"l0\nl1\nl2\nl3\nl4\nlne5\n", {1, 5}},
        {"Delete at a line end joins the next", {2, 0}, ID_EDIT_DELETE, L"l0l1\nl2\nl3\nl4\nline5\n", {2, 0}},
        {"Delete at the end of the last line does nothing", {0, 6}, ID_EDIT_DELETE, text, {0, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture for each case keeps one case's deletion out of the next one's text.
        ViewFixture f(text);
        f.view.Place(c.at.x, c.at.y);
        f.view.OnCommand(c.command);
        EXPECT_EQ(f.Text(), c.expected);
        EXPECT_EQ(f.view.GetCursorPos(), c.cursor);
    }
}

TEST(Editing, BlockTabAndShiftTab)
{
    ViewFixture f(L"l0\nl1\nabcd\nl3\nl4\nl5\n");
    f.view.Select(CTextPosition(3, 2), CTextPosition(0, 5));
    f.view.OnEditTab();
    EXPECT_EQ(f.Text(), L"l0\nl1\n\tabcd\n\tl3\n\tl4\nl5\n");
    CTextPosition start, end;
    f.view.GetSelection(start, end);
    // The start moves from column 3 to 0: the selection is widened to whole lines, which lets
    // Shift+Tab act on the same three lines next.
    EXPECT_EQ(start, CTextPosition(0, 2));
    EXPECT_EQ(end, CTextPosition(0, 5));
    f.view.OnEditUntab();
    EXPECT_EQ(f.Text(), L"l0\nl1\nabcd\nl3\nl4\nl5\n");

    ViewFixture spaces(L"      a\n  \tb\nc\n");
    spaces.view.Select(CTextPosition(0, 0), CTextPosition(1, 2));
    spaces.view.OnEditUntab();
    EXPECT_EQ(spaces.Text(), L"  a\nb\nc\n");
}

TEST(Editing, TabStopsWithoutASelection)
{
    ViewFixture f(L"0123456789\n");
    f.view.Place(6, 0);
    // With no selection, Shift+Tab only moves the caret back to the previous multiple of four, 6
    // to 4 and then to 0; the digits stay as they were.
    f.view.OnEditUntab();
    EXPECT_EQ(f.view.GetCursorPos(), CTextPosition(4, 0));
    f.view.OnEditUntab();
    EXPECT_EQ(f.view.GetCursorPos(), CTextPosition(0, 0));
    f.view.Place(1, 0);
    f.view.OnEditTab();
    EXPECT_EQ(f.Text(), L"0\t123456789\n");
    // Character index 2 lies behind the tab. "0" fills column 0 and the tab columns 1 to 3, so the
    // index maps to column 4.
    EXPECT_EQ(f.view.ExpandedColumn(0, 2), 4);
}

TEST(Editing, DeleteLineCutAndCopyOfTheLine)
{
    ViewFixture f(L"one\ntwo\nthree\n");
    f.view.Place(1, 1);
    // Without a selection, Copy takes the whole caret line with its break, which the clipboard
    // holds as CR LF.
    f.view.OnCommand(ID_EDIT_COPY);
    EXPECT_EQ(qe::Clipboard::Process().GetDataObject()->GetText(qe::CF_UNICODETEXT), L"two\r\n");
    f.view.DeleteCurrentLine();
    EXPECT_EQ(f.Text(), L"one\nthree\n");
    f.view.Select(CTextPosition(1, 0), CTextPosition(2, 1));
    EXPECT_TRUE(f.view.IsCommandEnabled(ID_EDIT_CUT));
    // The cut runs from inside "one" to inside "three", so the two remainders "o" and "ree" join
    // into one line.
    f.view.Cut();
    EXPECT_EQ(f.Text(), L"oree\n");
    EXPECT_EQ(qe::Clipboard::Process().GetDataObject()->GetText(qe::CF_UNICODETEXT), L"ne\r\nth");
    f.view.Paste();
    // The pasted CR LF must come back as a single line break, which restores the text from before
    // the cut.
    EXPECT_EQ(f.Text(), L"one\nthree\n");
}

TEST(Editing, ForeignLineEndsBecomeCrLf)
{
    // A bare "\n" gains a CR, while an existing CR LF pair is kept and not doubled.
    EXPECT_EQ(NormalizeForeignLineEnds(L"a\nb\r\nc\n"), L"a\r\nb\r\nc\r\n");
    EXPECT_EQ(NormalizeForeignLineEnds(L"\n"), L"\r\n");
}

TEST(Movement, EdgesHomeAndSelection)
{
    ViewFixture f(L"    text\nabcdefghijk\nxyz\n");
    f.view.Place(0, 0);
    f.view.MoveLeft(false);
    EXPECT_EQ(f.view.GetCursorPos(), CTextPosition(0, 0));
    f.view.MoveToTextEnd(false);
    // The end position is read back and not written out, so the check is simply that MoveRight
    // cannot leave it.
    const CTextPosition end = f.view.GetCursorPos();
    f.view.MoveRight(false);
    EXPECT_EQ(f.view.GetCursorPos(), end);

    f.view.Place(2, 1);
    for (int i = 0; i < 3; ++i)
        f.view.MoveRight(true);
    EXPECT_EQ(f.view.GetSelectedText(), L"cde");
    // An unextended move first gives up the selection: the caret goes from column 5 to the
    // selection's left edge at 2, not one step left to 4.
    f.view.MoveLeft(false);
    EXPECT_EQ(f.view.GetCursorPos(), CTextPosition(2, 1));
    EXPECT_FALSE(f.view.IsSelection());

    f.view.Place(6, 0);
    // Home switches between the first non-blank character and column 0: from 6 it goes to 4, then
    // 0, then 4 again.
    const int expected[] = {4, 0, 4};
    for (int x : expected) {
        f.view.MoveToLineStart(false);
        EXPECT_EQ(f.view.GetCursorPos().x, x);
    }
}

TEST(Movement, RememberedColumnAndTabRounding)
{
    ViewFixture f(L"0123456789ab\nabc\n0123456789ab\n");
    f.view.Place(9, 2);
    f.view.MoveUp(false);
    // "abc" is too short for column 9, so the caret is held at 3, but the wanted column survives
    // and is used again on the longer line above.
    EXPECT_EQ(f.view.GetCursorPos(), CTextPosition(3, 1));
    f.view.MoveUp(false);
    EXPECT_EQ(f.view.GetCursorPos(), CTextPosition(9, 0));

    // Columns 0 ... 8 above a line of "a", TAB, "b" (the tab spans columns 1 to 3): a column inside the tab
    // goes to the nearer side.
    struct Case {
        int column, index;
    };
    ViewFixture t(L"0123456789\na\tb\n");
    // Column 2 is one cell from the tab's left side and two from its right, so it gives index 1;
    // column 3 is nearer to "b" at column 4 and gives index 2.
    for (const Case c : std::vector<Case>{{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}}) {
        t.view.Place(c.column, 0);
        t.view.MoveDown(false);
        EXPECT_EQ(t.view.GetCursorPos(), CTextPosition(c.index, 1)) << "from column " << c.column;
    }
}

TEST(Movement, WordsAndWordClasses)
{
    ViewFixture f(L"foo_1 + bar(x)\n");
    f.view.Place(0, 0);
    std::vector<int> stops;
    for (int i = 0; i < 5; ++i) {
        f.view.MoveWordRight(false);
        stops.push_back(f.view.GetCursorPos().x);
    }
    // A step passes the current word and the blanks after it. The underscore and the digit belong
    // to "foo_1", so the first stop is "+" at 6; each bracket is a stop of its own.
    EXPECT_EQ(stops, (std::vector<int>{6, 8, 11, 12, 13}));
    f.view.MoveWordLeft(false);
    EXPECT_EQ(f.view.GetCursorPos().x, 12);
    // U+0141 has the low byte 0x41 ("A") and is a letter; U+2041 (a caret insertion point) is not.
    ViewFixture g(L"a\u2041b \u0141x\n");
    // Classification has to use the whole character: judged by its low byte, U+2041 would count as
    // a letter and the word would end at 3.
    EXPECT_EQ(g.view.FindWordEnd(CTextPosition(0, 0)), CTextPosition(1, 0));
    EXPECT_EQ(g.view.FindWordStart(CTextPosition(3, 0)), CTextPosition(2, 0));
    EXPECT_EQ(g.view.FindWordStart(CTextPosition(6, 0)), CTextPosition(4, 0));
}

TEST(Movement, BookmarksNumberedAndUnnamed)
{
    ViewFixture f(L"0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n");
    f.view.Place(0, 5);
    f.view.OnCommand(ID_EDIT_TOGGLE_BOOKMARK0 + 3);
    f.view.Place(0, 9);
    f.view.OnCommand(ID_EDIT_TOGGLE_BOOKMARK0 + 3);
    EXPECT_EQ(f.buffer.FirstFlaggedLine(LF_BOOKMARK(3)), 9);
    EXPECT_EQ(f.buffer.GetLineFlags(5), 0u);
    f.view.Place(0, 0);
    f.view.OnCommand(ID_EDIT_GO_BOOKMARK0 + 3);
    EXPECT_EQ(f.view.GetCursorPos(), CTextPosition(0, 9));

    // Numbered bookmarks do not count for next and previous; these commands need an unnamed one.
    EXPECT_FALSE(f.view.IsCommandEnabled(ID_EDIT_GOTO_NEXT_BOOKMARK));
    f.view.Place(0, 4);
    f.view.OnCommand(ID_EDIT_TOGGLE_BOOKMARK);
    EXPECT_TRUE(f.view.IsCommandEnabled(ID_EDIT_GOTO_NEXT_BOOKMARK));
    f.view.OnCommand(ID_EDIT_GOTO_NEXT_BOOKMARK);
    // With a single bookmark on the caret's own line, the search wraps round and comes back to it.
    EXPECT_EQ(f.view.GetCursorPos().y, 4);
    f.view.Place(0, 7);
    f.view.OnCommand(ID_EDIT_TOGGLE_BOOKMARK);
    f.view.OnCommand(ID_EDIT_GOTO_NEXT_BOOKMARK);
    EXPECT_EQ(f.view.GetCursorPos().y, 4);
    f.view.OnCommand(ID_EDIT_GOTO_PREV_BOOKMARK);
    EXPECT_EQ(f.view.GetCursorPos().y, 7);
    f.view.OnCommand(ID_EDIT_CLEAR_BOOKMARKS);
    EXPECT_EQ(f.buffer.FirstFlaggedLine(LF_BOOKMARK_UNNAMED), -1);
    EXPECT_FALSE(f.view.IsCommandEnabled(ID_EDIT_GOTO_NEXT_BOOKMARK));
}

TEST(Movement, MarginClicksSelectWholeLines)
{
    ViewFixture f(L"aa\nbb\ncc\ndd\n");
    const int h = f.view.GetLineHeight();
    // An x of 5 lies in the margin, and h + 2 is just inside the second row.
    f.view.OnLButtonDown(qe::CPoint(5, h + 2), false, false);
    EXPECT_EQ(f.view.GetSelectedText(), L"bb\r\n");
    f.view.OnMouseMove(qe::CPoint(5, 2 * h + 2));
    f.view.OnLButtonUp(qe::CPoint(5, 2 * h + 2));
    // A drag begun in the margin extends by whole lines, so the row under the mouse is included
    // with its break.
    EXPECT_EQ(f.view.GetSelectedText(), L"bb\r\ncc\r\n");
    // Clicking on the right half of a character puts the cursor after it.
    const int x = f.view.GetMarginWidth() + f.view.GetCharWidth() * 1 + f.view.GetCharWidth() * 3 / 4;
    f.view.OnLButtonDown(qe::CPoint(x, 2), false, false);
    f.view.OnLButtonUp(qe::CPoint(x, 2));
    EXPECT_EQ(f.view.GetCursorPos(), CTextPosition(2, 0));
}

TEST(DragAndDrop, MoveCopyAndDropInsideTheSelection)
{
    ViewFixture f(L"hello world\n");
    const int w = f.view.GetCharWidth();
    const auto at = [&](int column) { return qe::CPoint(f.view.GetMarginWidth() + column * w, 2); };
    struct Case {
        const char* name;
        int dropColumn;
        bool ctrl;
        std::wstring expected;
    };
    for (const Case& c : std::vector<Case>{{"move to the end", 11, false, L" worldhello\n"},
                                           {"copy with Ctrl", 11, true, L"hello worldhello\n"},
                                           {"inside the selection", 2, false, L"hello world\n"}}) {
        SCOPED_TRACE(c.name);
        f.buffer.LoadFromString(L"hello world\n");
        f.view.Select(CTextPosition(0, 0), CTextPosition(5, 0));
        // Plays the system's drag loop: it asks the view for the effect at the drop point, drops
        // the text and returns the effect, or None when the view refuses the text.
        f.view.dragDrop = [&](const std::wstring& text) {
            const DropEffect effect = f.view.OnDragOver(at(c.dropColumn), c.ctrl);
            return f.view.InsertDroppedText(text, at(c.dropColumn), false) ? effect : DropEffect::None;
        };
        // Pressing inside the selection and then moving must start a drag of "hello", not a new
        // selection.
        f.view.OnLButtonDown(at(2), false, false);
        f.view.OnMouseMove(at(4));
        EXPECT_EQ(f.Text(), c.expected);
        // A move both inserts and removes text, yet one Undo has to take back the two together.
        f.view.Undo();
        EXPECT_EQ(f.Text(), L"hello world\n");
    }
}
