// The name dialogs: "New page" (message ids proposed and checked, the order of the checks), "New procedure" and
// "Add language".
#include <gtest/gtest.h>

#include "DialogFixture.h"
#include "SkevoraStudio/resources/core/NewPageModel.h"

using namespace skevora;

namespace {
// Adds nothing to DialogProject; the separate name only groups these tests into their own suite,
// each run on a freshly constructed project.
class NewPage : public DialogProject {};
} // namespace

TEST_F(NewPage, TheFirstFreeMessageIdIsProposed)
{
    struct Case {
        const char* why;
        std::vector<int> taken;
        int proposed;
    };
    // The proposal is the lowest unused id, not one past the highest: with 1, 2 and 4 taken it is
    // 3. Pages with id 0 take nothing, so two of them still leave 1 free.
    const Case cases[] = {
        {"no page at all", {}, 1},
        {"a gap between taken ids", {1, 2, 4}, 3},
        {"pages without message ids count for nothing", {0, 0}, 1},
        {"the highest id a page may take is still free", {1, 2, 3}, 4},
    };
    for (const Case& c : cases) {
        CPageCode pages;
        for (int id : c.taken) {
            auto* page = new CPageCodeWnd;
            page->m_name = L"P" + std::to_wstring(pages.GetPagesNum());
            page->m_messageId = id;
            pages.m_pages.AddTail(page);
        }
        CNewPageModel model(&pages, true);
        model.Open(user);
        EXPECT_EQ(model.messageId, c.proposed) << c.why;
        EXPECT_TRUE(model.popup) << c.why;
        EXPECT_FALSE(model.States().IsEnabled(CNewPageModel::IDC_POPUP));
        EXPECT_EQ(model.Title(), L"New message page");
        // Take hands over the texts of the boxes shown so far and empties the record, so an empty
        // result means that Open found an id without telling the user anything.
        EXPECT_TRUE(user.Take().empty()) << c.why;
    }
}

TEST_F(NewPage, EveryIdTakenIsToldAndTheDialogOpensWithItsInitialValues)
{
    CPageCode pages;
    // The maximum itself has to be taken too; stopping one short would leave it free to be
    // proposed.
    for (int id = 1; id <= CNewPageModel::kMaxMessageId; ++id) {
        auto* page = new CPageCodeWnd;
        page->m_messageId = id;
        pages.m_pages.AddTail(page);
    }
    CNewPageModel model(&pages, true);
    model.Open(user);
    EXPECT_EQ(user.Take(), std::vector<std::wstring>{L"No more Message IDs free"});
    // 0 is no usable id: on a message page Ok refuses it before it looks at the name.
    EXPECT_EQ(model.messageId, 0);
}

TEST_F(NewPage, ChecksComeInTheDialogsOrder)
{
    // Main has no message id and Warn holds 2, so a duplicate name and a duplicate id can be
    // provoked separately.
    AddPage(L"Main", false, 0);
    AddPage(L"Warn", false, 2);
    struct Case {
        const char* why;
        bool messagePage;
        const wchar_t* name;
        int id;
        const wchar_t* message; // empty: accepted
    };
    // Some rows break two rules at once to pin the order. "1bad name" with id 0 is wrong in both
    // fields, yet only the id is reported.
    const Case cases[] = {
        {"id 0 before any name check", true, L"1bad name", 0, L"Message ID must be greater than zero"},
        {"a negative id likewise", true, L"Other", -4, L"Message ID must be greater than zero"},
        {"an id above the range", true, L"Other", 65000, L"Message ID must not be greater than 64999"},
        {"a duplicate name before the name check", true, L"Main", 3, L"This page name already exists"},
        {"a duplicate id", true, L"Other", 2, L"This Message ID already exists"},
        {"an invalid name last", true, L"1bad", 3, L"Invalid Page Name : Invalid Character"},
        {"an empty name", false, L"", 0, L"Invalid Page Name : Invalid Character"},
        {"a keyword", false, L"WHILE", 0, L"Invalid Page Name : Invalid Character"},
        {"a normal page never checks ids", false, L"Second", 0, L""},
        {"a free message page", true, L"Other", 64999, L""},
    };
    for (const Case& c : cases) {
        CNewPageModel model(&pm.GetPageCode(), c.messagePage);
        model.Open(user);
        // Anything Open reported is dropped here, so that the boxes read below come from Ok alone.
        user.Take();
        // The fields are filled after Open because Open writes its own proposal into them.
        model.name = c.name;
        model.messageId = c.id;
        const bool accepted = model.Ok(user);
        const std::vector<std::wstring> boxes = user.Take();
        // An empty message stands for acceptance: Ok returns true and shows no box. Otherwise it
        // must return false and show exactly the one box.
        EXPECT_EQ(accepted, std::wstring(c.message).empty()) << c.why;
        EXPECT_EQ(boxes, std::wstring(c.message).empty() ? std::vector<std::wstring>{}
                                                         : std::vector<std::wstring>{c.message})
            << c.why;
    }
}

TEST_F(NewPage, ANormalPageHidesTheMessageId)
{
    CNewPageModel model(&pm.GetPageCode(), false);
    model.Open(user);
    EXPECT_FALSE(model.States().IsShown(CNewPageModel::IDC_MESSAGE_ID));
    EXPECT_FALSE(model.States().IsShown(CNewPageModel::IDC_MESSAGE_ID_LABEL));
    // The name field takes over the room of the hidden id controls.
    EXPECT_TRUE(model.NameWidened());
    EXPECT_TRUE(model.Title().empty());
    EXPECT_FALSE(model.popup);
}

TEST(NameDialogs, ProcedureAndLanguageNames)
{
    ScriptedUser user;
    struct Case {
        const wchar_t* name;
        bool accepted;
    };
    for (const Case& c : {Case{L"", false}, Case{L"OnStart", true}, Case{L"2go", false}, Case{L"IF", false}}) {
        CNewEventModel model;
        model.name = c.name;
        // Copying each wide character into a narrow one is enough for the failure text, as the
        // names are plain ASCII.
        EXPECT_EQ(model.Ok(user), c.accepted) << std::string(model.name.begin(), model.name.end());
        if (!c.accepted) {
            // ASSERT rather than EXPECT, since the next lines read the first element.
            ASSERT_EQ(user.boxes.size(), 1u);
            EXPECT_EQ(user.boxes[0].text, L"Error on typing the name of new procedure. Invalid characters or keyword "
                                          L"name specified.");
            EXPECT_EQ(user.boxes[0].flags, kMbOk) << "a box without icon";
        }
        // Each refused name adds a box; without this the second refusal would count two.
        user.boxes.clear();
    }
    CNewLangModel language;
    // Ok takes no user here, so its return value is the only sign of a refusal.
    EXPECT_FALSE(language.Ok()) << "an empty name does nothing";
    language.name = L"  ";
    EXPECT_TRUE(language.Ok()) << "blanks are a name";
}
