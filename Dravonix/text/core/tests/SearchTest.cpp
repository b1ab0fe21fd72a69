// Find and replace: matching tables, wrapping, searching up from the caret, replace within a selection, the
// find dialog's logic and both profile sections.
#include <gtest/gtest.h>

#include "TestView.h"
#include "os/Profile.h"
#include "text/core/TextCommands.h"

// Checks searching from the inside out: the match within one line, then the view's search over the
// buffer with its start, flags and wrapping, and finally the commands and the logic behind the
// find and replace dialogs. A replaceDialog callback plays the user, setting the fields and
// pressing the buttons while OnEditReplace runs. Search settings live both in the view and in the
// application-wide profile, so what one view stores can reach another view or a later test.
TEST(Search, WholeWordAndMatchCaseTables)
{
    struct Case {
        std::wstring line, pattern;
        bool wholeWord;
        int expected;
    };
    // The expected value is the column of the first accepted match, or -1. An underscore counts as
    // part of a word: in "x_ab ab" the match at column 2 is rejected and the one at 5 taken.
    const std::vector<Case> cases = {
        {L"xab ab", L"ab", true, 4},  {L"x_ab ab", L"ab", true, 5}, {L"ab", L"ab", true, 0},
        {L"xab ab", L"ab", false, 1}, {L"abc", L"abd", false, -1},  {L"a_b", L"b", true, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchInLine(c.line, c.pattern, c.wholeWord), c.expected) << std::string(c.line.begin(), c.line.end());

    ViewFixture f(L"say ABC\n");
    CTextPosition found;
    EXPECT_TRUE(f.view.SearchText(L"abc", CTextPosition(0, 0), 0, false, found));
    EXPECT_EQ(found, CTextPosition(4, 0));
    EXPECT_FALSE(f.view.SearchText(L"abc", CTextPosition(0, 0), FIND_MATCH_CASE, false, found));
    // Whole word is judged on the whole line also when the search starts inside it.
    ViewFixture g(L"xab ab\n");
    EXPECT_TRUE(g.view.SearchText(L"ab", CTextPosition(1, 0), FIND_WHOLE_WORD, false, found));
    // The "ab" at column 1 is where the search starts, but the "x" before it still makes it part
    // of a word, so the match at 4 is the result.
    EXPECT_EQ(found, CTextPosition(4, 0));
}

TEST(Search, FindWrapsAndReplaceNever)
{
    ViewFixture f(L"needle one\ntwo\nthree\n");
    CTextPosition found;
    EXPECT_TRUE(f.view.SearchText(L"needle", CTextPosition(0, 2), 0, true, found));
    EXPECT_EQ(found, CTextPosition(0, 0));
    EXPECT_FALSE(f.view.SearchText(L"needle", CTextPosition(0, 2), 0, false, found));

    // The caret is below the only match, so a search that wrapped would find it; replacing must
    // report failure instead.
    f.view.Place(0, 2);
    f.view.replaceDialog = [](CEditReplaceLogic& logic) {
        logic.findText = L"needle";
        logic.replaceText = L"pin";
        logic.wholeWord = logic.matchCase = false;
        logic.OnFindNext();
        EXPECT_FALSE(logic.found);
    };
    f.view.OnEditReplace();
    // Comparing the whole list also proves that the message appears once.
    EXPECT_EQ(f.view.messages, std::vector<std::wstring>{L"Cannot find string \"needle\""});
    EXPECT_EQ(f.Text(), L"needle one\ntwo\nthree\n");
}

TEST(Search, ShiftF3FindsTheNearestMatchLeftOfTheCaretThenEachEarlierLinesLast)
{
    ViewFixture f(L"ab ab\nab ab ab\nx ab ab ab y\n");
    f.view.StoreLastSearch(L"ab", false, false, false);
    f.view.Place(7, 2); // after the second "ab" of the line, before the third
    std::vector<CTextPosition> found;
    for (int i = 0; i < 5; ++i) {
        f.view.OnCommand(ID_EDIT_FIND_PREVIOUS);
        CTextPosition start, end;
        f.view.GetSelection(start, end);
        found.push_back(start);
    }
    EXPECT_EQ(found, (std::vector<CTextPosition>{{5, 2}, {2, 2}, {6, 1}, {3, 1}, {0, 1}}));
    // F3 goes down again from there.
    f.view.OnCommand(ID_EDIT_REPEAT);
    CTextPosition start, end;
    f.view.GetSelection(start, end);
    // The match at (0, 1) is still selected, so searching down must start behind it or it would be
    // found again.
    EXPECT_EQ(start, CTextPosition(3, 1));
}

TEST(Search, ReplaceAllWithinASelectionTracksTheGrowingSelection)
{
    ViewFixture f(L"aaa\naaa\n");
    f.view.Select(CTextPosition(0, 0), CTextPosition(3, 0));
    f.view.replaceDialog = [](CEditReplaceLogic& logic) {
        // Scope 0 limits the work to the selection, which is why the second line keeps its three
        // letters.
        EXPECT_EQ(logic.scope, 0);
        logic.findText = L"a";
        logic.replaceText = L"aa";
        logic.wholeWord = logic.matchCase = false;
        logic.OnReplaceAll();
    };
    f.view.OnEditReplace();
    // Every replacement pushes the selection's end one column right, from 3 to 6. With the end
    // fixed at 3, the third "a" would have moved to column 4 and been missed, and searching
    // inserted text again would never finish.
    EXPECT_EQ(f.Text(), L"aaaaaa\naaa\n");
    CTextPosition start, end;
    f.view.GetSelection(start, end);
    EXPECT_EQ(start, CTextPosition(0, 0));
    EXPECT_EQ(end, CTextPosition(6, 0));
}

TEST(Search, ReplaceOneByOne)
{
    ViewFixture f(L"x cat cat\n");
    f.view.replaceDialog = [](CEditReplaceLogic& logic) {
        // With nothing selected, the dialog starts at scope 1 and does not offer the selection.
        EXPECT_EQ(logic.scope, 1);
        EXPECT_FALSE(logic.selectionPossible);
        logic.findText = L"cat";
        logic.replaceText = L"dog";
        logic.wholeWord = logic.matchCase = false;
        logic.OnFindNext();
        // OnReplace works on the match found before it, so the callback stops here if there is
        // none.
        ASSERT_TRUE(logic.found);
        logic.OnReplace();
        // OnReplace also searches on: after the first "cat" it stands on the second, and after
        // that nothing is left.
        EXPECT_TRUE(logic.found);
        logic.OnReplace();
        EXPECT_FALSE(logic.found);
    };
    f.view.OnEditReplace();
    EXPECT_EQ(f.Text(), L"x dog dog\n");
}

TEST(Search, FindDialogLogicF3AndTheProfileSections)
{
    qe::Profile& profile = qe::Profile::Application();
    // Stored settings outlive a view, so both sections are emptied first; otherwise values from an
    // earlier search could decide the checks below.
    profile.DeleteSection(L"TextEdit\\Find");
    profile.DeleteSection(L"TextEdit\\Replace");
    ViewFixture f(L"one abc two\nabc\n");
    EXPECT_FALSE(f.view.IsCommandEnabled(ID_EDIT_REPEAT)) << "F3 before the find dialog was ever closed";
    f.view.Select(CTextPosition(4, 0), CTextPosition(7, 0));
    f.view.OnCommand(ID_EDIT_FIND);
    CFindTextLogic* logic = f.view.GetFindLogic();
    ASSERT_NE(logic, nullptr);
    // A selection within one line becomes the text to search for.
    EXPECT_EQ(logic->findText, L"abc");
    EXPECT_TRUE(f.view.IsFindActive());
    logic->matchCase = true;
    // The search starts at the cursor (after the selected word) and wraps.
    EXPECT_TRUE(logic->FindNext());
    CTextPosition start, end;
    f.view.GetSelection(start, end);
    EXPECT_EQ(start, CTextPosition(0, 1));
    EXPECT_TRUE(logic->FindNext());
    f.view.GetSelection(start, end);
    EXPECT_EQ(start, CTextPosition(4, 0));
    // Cancel stores the search too: it enables F3 and writes the profile. The view gives out no
    // find logic afterwards, so the pointer must not be used past this point.
    logic->Cancel();
    EXPECT_EQ(f.view.GetFindLogic(), nullptr);
    EXPECT_FALSE(f.view.IsFindActive());
    EXPECT_TRUE(f.view.IsCommandEnabled(ID_EDIT_REPEAT));
    EXPECT_EQ(profile.GetString(L"TextEdit\\Find", L"FindWhat"), L"abc");
    // The default of -1 tells a missing entry from a stored 0.
    EXPECT_EQ(profile.GetInt(L"TextEdit\\Find", L"MatchCase", -1), 1);
    EXPECT_EQ(profile.GetInt(L"TextEdit\\Find", L"WholeWord", -1), 0);

    // A selection over two lines leaves the profile's text (read when no search is stored in the view).
    ViewFixture g(L"x\ny\n");
    g.view.Select(CTextPosition(0, 0), CTextPosition(1, 1));
    g.view.OnCommand(ID_EDIT_FIND);
    EXPECT_EQ(g.view.GetFindLogic()->findText, L"abc");
    EXPECT_TRUE(g.view.GetFindLogic()->matchCase);

    // No button is pressed here; closing the dialog alone must save the fields.
    f.view.replaceDialog = [](CEditReplaceLogic& replace) {
        replace.findText = L"two";
        replace.replaceText = L"2";
        replace.wholeWord = true;
    };
    f.view.OnEditReplace();
    ViewFixture h(L"z\n");
    h.view.replaceDialog = [](CEditReplaceLogic& replace) {
        EXPECT_EQ(replace.findText, L"two");
        EXPECT_EQ(replace.replaceText, L"2");
        EXPECT_TRUE(replace.wholeWord);
        // The find settings hold a match-case of 1, so false here shows that the replace settings
        // are kept apart.
        EXPECT_FALSE(replace.matchCase);
    };
    h.view.OnEditReplace();
}
