// The HMI error list and the string table.
#include <memory>

#include <gtest/gtest.h>

#include "QeHmiModel/PageCodeAction.h"
#include "QeHmiModel/PageCodeButton.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiModel/PageErrors.h"
#include "QeHmiModel/PageStringTable.h"
#include "QeHmiTest/HmiFakes.h"
#include "QeTest/ProgramErrors.h"

namespace {

// Each key joins a number and a letter, so 2048 with P and 2322 with V are separate entries. The
// number 2999, which a test below reports, is left out on purpose so that the fallback text
// appears.
const PLCERR_TAB MessageTable[] = {
    {PLCERR_MAKECODE(2048, 'P'), L"Invalid project parameter"},
    {PLCERR_MAKECODE(2322, 'V'), L"The control has no variable"},
    {PLCERR_MAKECODE(2371, 'V'), L"The page contains controls outside the page size"},
    {PLCERR_MAKECODE(2566, 'V'), L"More than one default record in the list"},
};

// Collects the messages in the order the list hands them out. An empty string ends the walk, so a
// record without a message yields nothing here, as the last part of
// RecordsOutliveTheirObjectAndMissingTablesAreReported shows.
std::vector<std::wstring> Texts(CPageErrors& errors)
{
    std::vector<std::wstring> texts;
    // The list keeps its own read position. Without the rewind a second call on the same list
    // would go on where the first one stopped.
    errors.GoTop();
    for (std::wstring text = errors.GetNextErrorString(); !text.empty(); text = errors.GetNextErrorString())
        texts.push_back(text);
    return texts;
}

// Gives each test a fresh list with its message tables set, and one object of each sort that the
// location text treats differently.
class PageErrorsTest : public ::testing::Test {
protected:
    PageErrorsTest()
    {
        // The base list and the page list look up their texts separately, so both get a table. The
        // P messages come from the first and the V messages from the second.
        errors.SetErrTab(MessageTable, std::size(MessageTable));
        errors.SetPageErrTab(MessageTable, std::size(MessageTable));
        page.m_name = L"Main";
        button.m_name = L"Start";
        label.m_name = L"Label1";
        imageList.m_kind = PAGEOBJ_IMGLIST;
        imageList.m_name = L"Levels";
        // The action has no name of its own in the message: its id 3 is looked up here and gives
        // "Goto", and its text "Page2" follows in angle brackets, which makes ACT:Goto<Page2>.
        actions.actions[3] = L"Goto";
        action.m_actionIntf = &actions;
        action.m_actionId = 3;
        action.m_text = L"Page2";
    }
    CPageErrors errors;
    CPageCodeWnd page;
    CPageCodeButton00_03 button;
    CPageCodeString label;
    CPageCodeObj imageList;
    FakeActionNames actions;
    CPageCodeAction action;
};

// Runs one error through different combinations of page, object and source name and compares the
// whole message, so that both the choice of the location and its punctuation are fixed.
TEST_F(PageErrorsTest, LocationsNamePageAndObject)
{
    struct Case {
        const char* why;
        CPageCodeObj* page;
        CPageCodeObj* object;
        const wchar_t* sourceName;
        const wchar_t* text;
    };
    // An image list is named without a page even when one is set. Other objects get "PG:?" when
    // the page is missing. A source name takes the place of the object, and if a page is set as
    // well, the page alone is named.
    const Case cases[] = {
        {"button on a page", &page, &button, L"", L"PG:Main$BTN:Start: error V2371: "},
        {"image list", nullptr, &imageList, L"", L"IMGL:Levels: error V2371: "},
        {"image list on a page too", &page, &imageList, L"", L"IMGL:Levels: error V2371: "},
        {"static text without page", nullptr, &label, L"", L"PG:?$ST:Label1: error V2371: "},
        {"action named by the target", &page, &action, L"", L"PG:Main$ACT:Goto<Page2>: error V2371: "},
        {"the page itself", &page, &page, L"", L"PG:Main: error V2371: "},
        {"a source name instead of the object", nullptr, &button, L"Pages.xml", L"Pages.xml: error V2371: "},
        {"the page replaces a source name", &page, &button, L"Pages.xml", L"PG:Main: error V2371: "},
        {"no reference details", nullptr, nullptr, L"", L"error V2371: "},
    };
    for (const Case& c : cases) {
        // The record count below must be exactly 1, so the records of the case before have to go
        // first.
        errors.Reset();
        CSourceRef ref;
        ref.SetPage(c.page);
        ref.SetPageObj(c.object);
        ref.SetSourceName(c.sourceName);
        // No line is set in the reference, which is why the expected texts have no number in
        // parentheses after the location.
        errors.AddError(2371, L'V', &ref);
        ASSERT_EQ(errors.GetPageRecordCount(), 1u) << c.why;
        EXPECT_EQ(Texts(errors),
                  std::vector<std::wstring>{std::wstring(c.text) + L"The page contains controls outside the page size"})
            << c.why;
    }
}

// Mixes page messages with one for the base list, then checks the counters, the reading order, the
// stored record and the state after Reset.
TEST_F(PageErrorsTest, RecordsCountsAndTheBase)
{
    CSourceRef ref;
    ref.SetPage(&page);
    ref.SetPageObj(&button);
    ref.SetLine(4);
    // The second line number wins over the first: the message shows (9) and the record's GetLine
    // returns 9, not 4.
    ref.SetAltLine(9);
    errors.AddWarning(2322, L'V', &ref, L"Start.VAR");
    // A number missing from the table is still counted and listed. Just its description is
    // replaced by the fallback text.
    errors.AddError(2999, L'V', nullptr, nullptr);
    errors.AddError(2048, L'P', nullptr, L"screen");
    // Raises the counter without adding a message, so NumErrors gives 5 while the walk below finds
    // three texts.
    errors.IncrNumErrors(3);
    EXPECT_EQ(errors.NumErrors(), 1 + 1 + 3);
    EXPECT_EQ(errors.NumWarnings(), 1);
    EXPECT_EQ(errors.NumFinds(), 0);
    const std::vector<std::wstring> texts = Texts(errors);
    ASSERT_EQ(texts.size(), 3u);
    // The P message was added last but is read first, because the walk goes through the base's
    // messages before the page records.
    EXPECT_NE(texts[0].find(L"P2048"), std::wstring::npos) << "the base's messages come first";
    EXPECT_EQ(texts[1], L"PG:Main$BTN:Start(9): warning V2322: Start.VAR => The control has no variable");
    EXPECT_EQ(texts[2], L"error V2999: Error description not found");

    // Page records have their own index: 0 is the warning, although the walk returned it second.
    const PAGERRREC* record = errors.GetPageRecord(0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->kind, PLCERR_WARNING);
    EXPECT_EQ(record->ref.GetLine(), 9);
    ASSERT_TRUE(record->object);
    EXPECT_EQ(record->object->m_kind, PAGEOBJ_BUTTON);
    EXPECT_EQ(record->object->m_name, L"Start");
    EXPECT_EQ(record->ref.GetSourceName(), L"Start") << "named after the object once formatted";

    errors.Reset();
    EXPECT_EQ(errors.NumErrors(), 0);
    EXPECT_EQ(errors.NumWarnings(), 0);
    EXPECT_EQ(errors.NumFinds(), 0);
    EXPECT_TRUE(Texts(errors).empty());
    EXPECT_TRUE(errors.GetLineFlag());
}

// A record must stay readable after the reported object is gone, and an error must still be
// counted when there is no message table to describe it.
TEST_F(PageErrorsTest, RecordsOutliveTheirObjectAndMissingTablesAreReported)
{
    auto start = std::make_unique<CPageCodeButton04>();
    start->m_name = L"Go";
    start->SetEventCode(L"OnPress", L"GoPress");
    CSourceRef ref;
    ref.SetPageObj(start.get());
    errors.SetLineFlag(false);
    ref.SetLine(12);
    errors.AddError(2371, L'V', &ref);
    // Destroys the button before the record is read, so the checks below can succeed only if the
    // record holds its own copy.
    start.reset();
    const PAGERRREC* record = errors.GetPageRecord(0);
    EXPECT_EQ(record->object->GetEventCode(L"OnPress"), L"GoPress");
    // The copied event has to point to the copied button. If it kept the owner of the source, it
    // would point to the object destroyed above.
    EXPECT_EQ(record->object->m_events.GetHead()->m_owner, record->object.get());
    EXPECT_EQ(*record->message, L"PG:?$BTN:Go: error V2371: The page contains controls outside the page size")
        << "no line without the line flag";

    // Has to exist before the error is added, because adding one without a table raises a program
    // error, which is collected here.
    ProgramErrorCatcher catcher;
    CPageErrors bare;
    bare.AddError(2371, L'V', nullptr);
    EXPECT_EQ(catcher.texts.size(), 1u);
    EXPECT_EQ(bare.NumErrors(), 1);
    EXPECT_FALSE(bare.GetPageRecord(0)->message);
    EXPECT_TRUE(Texts(bare).empty());
}

// Walks one table through its life. The steps build on each other, so the expected values depend
// on the languages and texts left by the steps before.
TEST(PageStringTableTest, LanguagesAndTexts)
{
    CPageStringTable table;
    EXPECT_TRUE(table.AddLanguage(1));
    EXPECT_TRUE(table.AddLanguage(2));
    // A language that is already there is refused and not added a second time.
    EXPECT_FALSE(table.AddLanguage(2));
    table.SetResString(1, L"Entry", L"A");
    table.SetResString(2, L"Entry", L"B");
    EXPECT_TRUE(table.AddLanguage(5));
    EXPECT_EQ(table.GetStringContent(L"Entry", 5), L"A") << "a new language copies the first one's texts";
    // A new id gets its text in every language, not just in language 2. Changing an existing id,
    // as with Entry above, touches the given language alone.
    ASSERT_TRUE(table.SetResString(2, L"New", L"N"));
    for (int language : {1, 2, 5})
        EXPECT_EQ(table.GetStringContent(L"New", language), L"N");
    EXPECT_FALSE(table.SetResString(3, L"New", L"x"));

    table.SetResString(5, L"Entry", L"E");
    // Removes the middle one of 1, 2 and 5. Entry holds A, B and E before and must hold A and E
    // afterwards; if the texts did not move along with the languages, language 5 would show B.
    ASSERT_TRUE(table.RemoveLanguage(2));
    std::vector<std::int32_t> ids;
    table.GetLanguages(ids);
    EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 5}));
    EXPECT_EQ(table.GetStringContent(L"Entry", 5), L"E") << "language 5 keeps its own texts";
    EXPECT_FALSE(table.RemoveLanguage(2));

    ASSERT_TRUE(table.SetResString(1, L"entry", L"lower"));
    EXPECT_EQ(table.GetStringNum(), 3u) << "ids differing in case are two entries";
    EXPECT_EQ(table.GetStringID(2), L"entry");
    // The ids have the indexes 0 to 2, so 3 is just past the end and gives an empty text. The
    // casts here and below choose between the lookup by index and the one by id.
    EXPECT_EQ(table.GetStringContent(std::size_t(3), 1), L"");
    EXPECT_EQ(table.GetStringContent(static_cast<const wchar_t*>(nullptr), 1), L"");
    EXPECT_EQ(table.GetStringContent(L"", 1), L"");

    // The pair put in beforehand shows how the output is treated: an unknown language leaves it in
    // place, while a known one replaces it, giving 3 pairs and not 4.
    std::vector<CStringTablePair> pairs{{L"keep", L"me"}};
    EXPECT_FALSE(table.GetStringList(9, pairs));
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_TRUE(table.GetStringList(5, pairs));
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[0].text, L"E");
    EXPECT_TRUE(table.RemoveResString(L"Entry"));
    EXPECT_FALSE(table.RemoveResString(L"Entry"));
    EXPECT_NE(table.ContainsResString(L"New"), nullptr);
    table.Reset();
    EXPECT_EQ(table.GetLanguageNum(), 0u);
    EXPECT_EQ(table.GetStringNum(), 0u);
}

} // namespace
