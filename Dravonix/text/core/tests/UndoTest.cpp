// Undo groups as users meet them: typing runs, spaces, Enter with its indentation, typing over a selection,
// the history limit, the saved position (a document that reports clean must hold the saved text), menu texts.
#include <gtest/gtest.h>

#include "QeTest/TempFolder.h"
#include "TestView.h"
#include "text/core/TextCommands.h"

namespace {
// Undoes until nothing is left and returns how many steps succeeded. The history is used up by
// this: the buffer stays at the oldest state it can reach, which the limit test then reads.
int UndoSteps(CCrystalTextBuffer& buffer)
{
    int steps = 0;
    CTextPosition p;
    while (buffer.CanUndo() && buffer.Undo(p))
        ++steps;
    return steps;
}
} // namespace

TEST(Undo, GroupsOfTyping)
{
    struct Case {
        const char* name;
        std::wstring start;
        CTextPosition selStart, selEnd; // equal: just the cursor
        std::function<void(CTestEditView&)> act;
        // The list has to cover the whole history, because the loop below expects CanUndo to be
        // false after its last entry.
        std::vector<std::wstring> afterEachUndo; // the text after the first, second ... undo
    };
    const std::vector<Case> cases = {
        {"a, b, space, c, d give two groups",
         L"\n",
         {0, 0},
         {0, 0},
         [](CTestEditView& v) { v.Type(L"ab cd"); },
         {L"ab\n", L"\n"}},
        {"Enter after four spaces and x undoes the indent, then the break",
         L"    x\n",
         {5, 0},
         {5, 0},
         [](CTestEditView& v) { v.Type(L"\n"); },
         {L"    x\n\n", L"    x\n"}},
        {"typing over a selection joins the group before it",
         L"hello\n",
         {5, 0},
         {5, 0},
         [](CTestEditView& v) {
             // The text goes from "hello" to "hello!" and then to "Jllo!". One undo must take back
             // both edits, although the cursor moved and a selection was made between them.
             v.Type(L"!");
             v.Select(CTextPosition(0, 0), CTextPosition(2, 0));
             v.Type(L"J");
         },
         {L"hello\n"}},
        {"paste of three lines is one step",
         L"x\n",
         {1, 0},
         {1, 0},
         [](CTestEditView& v) {
             v.CopyTextToClipboard(L"1\r\n2\r\n3");
             v.Paste();
         },
         {L"x\n"}},
        {"block indent is one step",
         L"a\nb\nc\n",
         {0, 0},
         {1, 2},
         [](CTestEditView& v) { v.OnEditTab(); },
         {L"a\nb\nc\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewFixture f(c.start);
        // With equal positions this just sets the cursor and the anchor, so the cases with and
        // without a selection share one path.
        f.view.Select(c.selStart, c.selEnd);
        c.act(f.view);
        for (const std::wstring& expected : c.afterEachUndo) {
            f.view.Undo();
            EXPECT_EQ(f.Text(), expected);
        }
        EXPECT_FALSE(f.buffer.CanUndo());
    }
}

TEST(Undo, EnterAfterIndentedLineCopiesTheIndentation)
{
    ViewFixture f(L"    x\n");
    f.view.Place(5, 0);
    f.view.Type(L"\n");
    EXPECT_EQ(f.Text(), L"    x\n    \n");
    EXPECT_EQ(f.view.GetCursorPos(), CTextPosition(4, 1));
    // One Enter leaves two groups, the break and the copied indentation. The menu names the later
    // one, which is the next to be undone.
    EXPECT_EQ(f.view.UndoMenuText(), L"&Undo Auto Indent\tCtrl+Z");
}

TEST(Undo, TheRecordBeyondTheLimitDropsTheOldestGroup)
{
    CCrystalTextBuffer buffer;
    buffer.InitEmpty();
    CTextPosition end;
    // The letters go into the buffer without a view, and each insertion becomes an undo step of
    // its own; that is why UndoSteps can expect 1024 below.
    for (int i = 0; i < 1024; ++i)
        buffer.InsertText(nullptr, CTextPosition(i, 0), std::wstring(1, wchar_t(L'a' + i % 26)), end,
                          ActionKind::Typing);
    ASSERT_EQ(buffer.UndoRecordCount(), 1024);
    EXPECT_EQ(buffer.UndoRecords().front().start, CTextPosition(0, 0));
    // The 1025th record pushes out the one that inserted at column 0, so the oldest one left
    // starts at column 1.
    buffer.InsertText(nullptr, CTextPosition(1024, 0), L"!", end, ActionKind::Typing);
    EXPECT_EQ(buffer.UndoRecordCount(), 1024);
    EXPECT_EQ(buffer.UndoRecords().front().start, CTextPosition(1, 0));
    EXPECT_EQ(UndoSteps(buffer), 1024);
    EXPECT_EQ(buffer.GetLineText(0), L"a"); // the first letter can no longer be undone
    // The saved state (the empty load) is gone: the buffer must not claim to be clean.
    EXPECT_TRUE(buffer.IsModified());
}

TEST(Undo, ALongRunOfTypingKeepsItsLast1024Characters)
{
    ViewFixture f(L"\n");
    f.view.Type(std::wstring(1100, L'x'));
    EXPECT_EQ(f.buffer.UndoRecordCount(), 1024);
    // The whole run is one group, yet it is longer than the history. It loses its oldest records
    // instead of being dropped as a whole: 1100 - 1024 = 76 characters can no longer be undone,
    // and a single undo removes the rest.
    f.view.Undo();
    EXPECT_EQ(f.buffer.GetLineText(0), std::wstring(76, L'x'));
    EXPECT_FALSE(f.buffer.CanUndo());
}

TEST(Undo, SaveUndoTypeUndoRedoStaysModified)
{
    ViewFixture f(L"\n");
    f.view.Type(L"ab");
    f.buffer.SetModified(false);
    // as a save does
    f.buffer.SetCreateBackup(false);
    TempFolder folder;
    ASSERT_TRUE(f.buffer.SaveToFile(folder.path() / "t.txt"));
    EXPECT_FALSE(f.buffer.IsModified());

    f.view.Undo(); // "" : modified
    EXPECT_TRUE(f.buffer.IsModified());
    f.view.Type(L"xy"); // discards the redo of "ab": the saved text can no longer be reached
    f.view.Undo();
    // The text equals the loaded one here, but the saved state is "ab". Comparing undo depths
    // would not tell "xy" from "ab" after the redo, since both are one group away from the start.
    EXPECT_EQ(f.Text(), L"\n");
    EXPECT_TRUE(f.buffer.IsModified());
    f.view.Redo();
    EXPECT_EQ(f.Text(), L"xy\n");
    EXPECT_TRUE(f.buffer.IsModified()) << "the text differs from the saved \"ab\"";
}

TEST(Undo, UndoBackToTheSavedPositionIsCleanAndRedoIsNot)
{
    ViewFixture f(L"\n");
    f.view.Type(L"ab");
    EXPECT_TRUE(f.buffer.IsModified());
    // Nothing was saved in this test, so the state right after loading counts as the clean one.
    f.view.Undo();
    EXPECT_FALSE(f.buffer.IsModified());
    f.view.Redo();
    EXPECT_TRUE(f.buffer.IsModified());
}

TEST(Undo, MenuTexts)
{
    ViewFixture f(L"abc\n");
    EXPECT_EQ(f.view.UndoMenuText(), L"&Undo\tCtrl+Z");
    EXPECT_EQ(f.view.RedoMenuText(), L"&Redo\tCtrl+Y");
    f.view.Place(3, 0);
    f.view.OnEditDeleteBack();
    EXPECT_EQ(f.view.UndoMenuText(), L"&Undo Backspace\tCtrl+Z");
    f.view.Undo();
    EXPECT_EQ(f.view.RedoMenuText(), L"&Redo Backspace\tCtrl+Y");
    // The backspace was the sole edit, so after its undo the history holds something to redo and
    // nothing to undo.
    EXPECT_FALSE(f.view.IsCommandEnabled(ID_EDIT_UNDO));
    EXPECT_TRUE(f.view.IsCommandEnabled(ID_EDIT_REDO));
}

TEST(Undo, AReadOnlyBufferRefusesTypingAndRecordsNothing)
{
    ViewFixture f(L"abc\n");
    // The flag sits on the buffer, while the edits come in through the view's typing and delete
    // commands.
    f.buffer.SetReadOnly(true);
    f.view.Type(L"x");
    f.view.OnEditDelete();
    EXPECT_EQ(f.Text(), L"abc\n");
    EXPECT_EQ(f.buffer.UndoRecordCount(), 0);
}
