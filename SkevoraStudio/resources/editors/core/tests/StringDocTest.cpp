// The string table editor's document over the HMI example: cell rules, the title, and the commit into every
// language, with ids renamed back and shared rows keeping the other language's texts.
#include <map>

#include "EditorTestSupport.h"
#include "SkevoraStudio/resources/editors/core/StringDoc.h"
#include "SkevoraStudio/shell/core/MainFrame.h"

namespace skevora::test {
namespace {

class StringTable : public EditorTest {
protected:
    // The current language is set before the document opens, since the table is opened in it: the
    // title and the text column are the English ones. The two ids are for reading the languages
    // back from the project.
    void SetUp() override
    {
        EditorTest::SetUp();
        ASSERT_TRUE(pm->SetCurrLang(L"English"));
        english = pm->GetLangID(L"English");
        deutsch = pm->GetLangID(L"Deutsch");
        ASSERT_TRUE(doc.OnOpenDocument(host.folder + L"StringTable.$$STR$$"));
    }
    // Gives the first row with the id, or -1. With two rows of one id this is the upper one, which
    // the test with the shared id builds on.
    int Row(const std::wstring& id)
    {
        for (int row = 0; row < doc.GetRecordNum(); ++row)
            if (doc.Rows()[std::size_t(row)].id == id)
                return row;
        return -1;
    }
    // Reads from the project and not from the document, so it shows what a commit has written and
    // nothing of pending edits.
    std::map<std::wstring, std::wstring> Strings(int language) const
    {
        std::vector<CStringTablePair> pairs;
        pm->GetLangStringsList(pairs, language);
        std::map<std::wstring, std::wstring> strings;
        for (const auto& pair : pairs)
            strings[pair.id] = pair.text;
        return strings;
    }

    CStringDoc doc{host};
    int english = -1, deutsch = -1;
};

// A refused text must not mark the document. The first accepted one does, and the frame hears of
// it once.
TEST_F(StringTable, TitleNamesTheLanguageAndGainsAStarAtTheFirstAcceptedEdit)
{
    EXPECT_EQ(doc.GetTitle(), L"String table (English)");
    const int row = Row(L"IDS_TITLE");
    ASSERT_GE(row, 0);
    EXPECT_EQ(doc.SetElemS(row, 1, L"bad \"quote\"", 0), 0);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.SetElemS(row, 1, L"Conveyor", 0), 1);
    EXPECT_EQ(doc.GetTitle(), L"String table (English)*");
    EXPECT_EQ(host.Sent(WM_HMI_SET_MODIFIED), 1);
}

TEST_F(StringTable, CellRules)
{
    const int row = Row(L"IDS_TITLE");
    ASSERT_GE(row, 0);
    struct Case {
        const char* why;
        int col;
        const wchar_t* text;
        int accepted;
    } cases[] = {
        {"the same id again is accepted unchanged", 0, L"IDS_TITLE", 1},
        {"an empty id is refused", 0, L"", 0},
        {"an id starting with a digit is no identifier", 0, L"1ABC", 0},
        {"an id with a blank is no identifier", 0, L"A B", 0},
        {"a text with a double quote is refused", 1, L"say \"hi\"", 0},
        {"a text with a backslash is refused", 1, L"C:\\temp", 0},
        {"a text with a single quote is fine", 1, L"It's on", 1},
        {"another column accepts and does nothing", 2, L"x", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(doc.SetElemS(row, c.col, c.text, 0), c.accepted) << c.why;
    std::wstring id;
    // Read after all the cases have run on this row: the refused ids must have left the old one
    // standing.
    ASSERT_EQ(doc.GetElemS(row, 0, id), 1);
    EXPECT_EQ(id, L"IDS_TITLE");
    EXPECT_EQ(doc.SetElemS(doc.GetRecordNum(), 0, L"X", 0), 0) << "a row outside the list";
}

// The new text is typed in English, yet German gets the new id too, while the old id disappears
// from both.
TEST_F(StringTable, RenamingAnIdRemovesTheOldOneFromEveryLanguageAndGivesTheNewOneToEvery)
{
    const std::wstring deutschTitle = Strings(deutsch).at(L"IDS_TITLE");
    const int row = Row(L"IDS_TITLE");
    ASSERT_EQ(doc.SetElemS(row, 0, L"IDS_CAPTION", 0), 1);
    ASSERT_EQ(doc.SetElemS(row, 1, L"Caption", 0), 1);
    ASSERT_TRUE(doc.SaveModified());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(Strings(english).count(L"IDS_TITLE"), 0u);
    EXPECT_EQ(Strings(deutsch).count(L"IDS_TITLE"), 0u);
    EXPECT_EQ(Strings(english).at(L"IDS_CAPTION"), L"Caption");
    EXPECT_EQ(Strings(deutsch).count(L"IDS_CAPTION"), 1u) << "a new id has a text in every language";
    EXPECT_NE(deutschTitle, L"");
}

// The id a remaining row carries at the commit is not removed: the other languages keep their texts.
TEST_F(StringTable, AnIdRenamedBackOrStillCarriedKeepsTheOtherLanguagesTexts)
{
    // Taken before any edit, so the comparison after the commit is with the original German texts.
    const std::wstring deutschTitle = Strings(deutsch).at(L"IDS_TITLE");
    const std::wstring deutschBack = Strings(deutsch).at(L"IDS_BACK");
    // X -> Y -> X.
    const int title = Row(L"IDS_TITLE");
    ASSERT_EQ(doc.SetElemS(title, 0, L"IDS_OTHER", 0), 1);
    ASSERT_EQ(doc.SetElemS(title, 0, L"IDS_TITLE", 0), 1);
    // Two rows share IDS_BACK; one of them is removed.
    ASSERT_TRUE(doc.Insert());
    const int added = doc.GetRecordNum() - 1;
    ASSERT_EQ(doc.SetElemS(added, 0, L"IDS_BACK", 0), 1);
    // Row finds the upper of the two, so the original row is removed and the added one goes on
    // carrying the id. Removing the id on behalf of the deleted row would lose the German text.
    ASSERT_TRUE(doc.Remove(Row(L"IDS_BACK")));
    ASSERT_TRUE(doc.SaveModified());
    EXPECT_EQ(Strings(deutsch).at(L"IDS_TITLE"), deutschTitle);
    EXPECT_EQ(Strings(deutsch).at(L"IDS_BACK"), deutschBack);
    EXPECT_EQ(Strings(deutsch).count(L"IDS_OTHER"), 0u);
}

// The rows are committed from top to bottom, so the added row writes Second over First.
TEST_F(StringTable, TwoRowsOfOneIdAreBothCommittedTheLaterWins)
{
    ASSERT_EQ(doc.SetElemS(Row(L"IDS_TITLE"), 1, L"First", 0), 1);
    ASSERT_TRUE(doc.Insert());
    const int added = doc.GetRecordNum() - 1;
    ASSERT_EQ(doc.SetElemS(added, 0, L"IDS_TITLE", 0), 1);
    ASSERT_EQ(doc.SetElemS(added, 1, L"Second", 0), 1);
    ASSERT_TRUE(doc.SaveModified());
    EXPECT_EQ(Strings(english).at(L"IDS_TITLE"), L"Second");
}

// An added row alone is no modification, so the commit on closing has nothing to do and no empty
// string reaches the project.
TEST_F(StringTable, InsertingARowAndClosingCommitsNothing)
{
    const auto before = Strings(english);
    std::vector<int> hints;
    doc.onUpdate = [&](EditorHint hint, int) { hints.push_back(int(hint)); };
    ASSERT_TRUE(doc.Insert());
    EXPECT_EQ(hints, std::vector<int>{7});
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(doc.SaveModified());
    EXPECT_EQ(Strings(english), before);
    EXPECT_FALSE(doc.Remove(doc.GetRecordNum())) << "a row outside the list";
}

// This host is used without the fixture and so has no project: opening must fail, and an insert
// into the unopened document must be refused too.
TEST(StringTableWithoutProject, OpeningFailsWithoutAPageProject)
{
    RecordingEditorHost host;
    CStringDoc doc(host);
    EXPECT_FALSE(doc.OnOpenDocument(L"/x/StringTable.$$STR$$"));
    EXPECT_FALSE(doc.Insert());
}

} // namespace
} // namespace skevora::test
