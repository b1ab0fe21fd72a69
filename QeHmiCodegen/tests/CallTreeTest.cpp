// Handles, page ids and the page call tree in both page models, the rules of page invocation with their
// errors, and the queries the page blocks ask of the tree.
#include <functional>

#include <gtest/gtest.h>

#include "GeneratorFixture.h"
#include "QeHmiModel/PageCodeChart.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeImage.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageCodeTrend.h"

using namespace gentest;

namespace {

// Main (initial frame page), an alarm page, Setup (frame), Popup and a second alarm page. Main opens
// Setup by a key and Popup by a button; Setup opens Popup.
void BuildPages(Project& p)
{
    // The alarm pages stand between the others on purpose: the id check below then shows that
    // alarm pages are counted apart from the rest. The third argument of Page is the message id,
    // and giving one makes the page an alarm page; the second, 1, makes it a pop-up.
    CPageCodeWnd* main = p.Page(L"Main");
    p.Page(L"Alarm1", 1, 5);
    CPageCodeWnd* setup = p.Page(L"Setup");
    p.Page(L"Popup", 1);
    p.Page(L"Alarm2", 1, 6);
    // Action id 1 opens the page named in the text. Only the name is stored, so the target is
    // looked up when the tree is built.
    Project::Action(main->m_actionList, 112, 1, L"Setup");
    CPageCodeButton* button = p.Button(main, L"ToPopup");
    button->m_action = new CPageCodeAction;
    button->m_action->m_actionId = 1;
    button->m_action->m_text = L"Popup";
    Project::Action(setup->m_actionList, 113, 1, L"Popup");
}

// Keeps the order of the list, so the comparisons below check the order of roots, children and
// parents as well as their names.
std::vector<std::wstring> Names(const std::list<CPageTreeNode*>& nodes)
{
    std::vector<std::wstring> names;
    for (const CPageTreeNode* node : nodes)
        names.push_back(node->m_page->m_name);
    return names;
}

} // namespace

TEST(CallTree, PageIdsAndTreesInBothModels)
{
    // A fresh project per model, since the model has to be chosen before the tree is built.
    for (enPageModel model : {kPageModelHierarchical, kPageModelFlat}) {
        Project p;
        BuildPages(p);
        CPlcCodeGenerator& g = p.Gen();
        g.AssignPageModel(model);
        ASSERT_TRUE(g.AssignHandles());
        ASSERT_TRUE(g.BuildCallTree()) << ::testing::PrintToString(p.Errors());
        std::vector<int> ids;
        for (CPageCodeObj* page : p.code.m_pages)
            ids.push_back(static_cast<CPageCodeWnd*>(page)->m_pageId);
        // In creation order Main, Alarm1, Setup, Popup, Alarm2: ordinary pages count up from 0 and
        // alarm pages from 128, so Setup gets 1 although Alarm1 precedes it. The ids do not depend
        // on the page model.
        EXPECT_EQ(ids, (std::vector<int>{0, 128, 1, 2, 129})) << model;
        EXPECT_EQ(Names(g.GetAlarmRoots()), (std::vector<std::wstring>{L"Alarm1", L"Alarm2"}));

        // Popup is one node with two callers in either model.
        CPageTreeNode* popup = g.FindAllTrees(L"Popup");
        // An assertion that stops the test, because popup is dereferenced from here on.
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->m_parents.size(), 2u) << model;
        EXPECT_EQ(g.GetRootNode()->m_page->m_name, L"Main");
        if (model == kPageModelHierarchical) {
            EXPECT_EQ(Names(g.GetRoots()), (std::vector<std::wstring>{L"Main"}));
            // Main's key action comes before its button, hence Setup before Popup.
            EXPECT_EQ(Names(g.GetRootNode()->m_children), (std::vector<std::wstring>{L"Setup", L"Popup"}));
            // The order shows a depth-first walk: Main leads to Setup, Setup reaches Popup first,
            // and only then does Main's own button add the second parent.
            EXPECT_EQ(Names(popup->m_parents), (std::vector<std::wstring>{L"Setup", L"Main"}));
        } else {
            // A frame page opening a frame page gives no edge: Setup is a root of its own.
            EXPECT_EQ(Names(g.GetRoots()), (std::vector<std::wstring>{L"Main", L"Setup"}));
            EXPECT_EQ(Names(g.GetRootNode()->m_children), (std::vector<std::wstring>{L"Popup"}));
            // Without the edge from Main to Setup, Popup is first reached through Main's button,
            // and Setup adds itself later as a root. The parents therefore come in the opposite
            // order to the hierarchical model.
            EXPECT_EQ(Names(popup->m_parents), (std::vector<std::wstring>{L"Main", L"Setup"}));
        }
        // The caller is the first argument. Main's button makes it a direct parent of Popup in
        // both models, so this pair does not cover an indirect ancestor.
        EXPECT_TRUE(CPlcCodeGenerator::IsParent(g.GetRootNode(), popup));
        EXPECT_FALSE(CPlcCodeGenerator::IsParent(popup, g.GetRootNode()));
        // The shared node is deleted once, by the first walk that reaches it (the sanitizer build checks).
        p.generator.reset();
    }
}

TEST(CallTree, HandlesNumberEveryControlTrendsIncluded)
{
    Project p;
    // The controls are created in mixed order, an image between two texts and the trend before the
    // chart, so that numbering by creation order would fail the checks below.
    CPageCodeWnd* main = p.Page(L"Main");
    auto* s1 = p.Control<CPageCodeString>(main, L"S1");
    auto* i1 = p.Control<CPageCodeImage>(main, L"I1");
    auto* s2 = p.Control<CPageCodeString>(main, L"S2");
    auto* line = p.Control<CPageCodeLine>(main, L"L1");
    auto* t1 = p.Control<CPageCodeTrend>(main, L"T1");
    auto* c1 = p.Control<CPageCodeChart>(main, L"C1");
    CPageCodeButton* b1 = p.Button(main, L"B1");
    auto* e1 = p.Control<CPageCodeEdit>(main, L"E1");
    CPageCodeWnd* second = p.Page(L"Second");
    auto* s3 = p.Control<CPageCodeString>(second, L"S3");
    ASSERT_TRUE(p.Gen().AssignHandles());
    // Static texts, then images; lines get none; charts, then trends (a trend is driven by its handle too).
    EXPECT_EQ(s1->m_controlHandle, 0);
    EXPECT_EQ(s2->m_controlHandle, 1);
    EXPECT_EQ(i1->m_controlHandle, 2);
    EXPECT_EQ(line->m_controlHandle, -1);
    EXPECT_EQ(c1->m_controlHandle, 3);
    EXPECT_EQ(t1->m_controlHandle, 4);
    EXPECT_EQ(b1->m_controlHandle, 5);
    EXPECT_EQ(e1->m_controlHandle, 6);
    // Main uses 0 to 6 and Second goes on with 7: handles run through the whole project and do not
    // restart on a new page.
    EXPECT_EQ(s3->m_controlHandle, 7);
}

TEST(CallTree, RulesOfPageInvocation)
{
    // One project setup with the exact errors it must give. An empty error list means that
    // building the tree must succeed.
    struct Case {
        const char* what;
        std::function<void(Project&)> build;
        std::vector<std::string> errors;
    };
    // Main opens Pop, so the tree walk reaches the pop-up. The page is returned for a case to add
    // the action or control it is about.
    auto popupFromMain = [](Project& p) {
        CPageCodeWnd* main = p.Page(L"Main");
        CPageCodeWnd* popup = p.Page(L"Pop", 1);
        Project::Action(main->m_actionList, 1, 1, L"Pop");
        return popup;
    };
    // Builders marked [&] refer to the local popupFromMain, so they have to run before this test
    // function returns, as the loop below does.
    const std::vector<Case> cases = {
        {"V2304 unknown page",
         [](Project& p) { Project::Action(p.Page(L"Main")->m_actionList, 1, 1, L"Nowhere"); }, {"V2304"}},
        {"V2304 empty name", [](Project& p) { Project::Action(p.Page(L"Main")->m_actionList, 1, 1, L""); },
         {"V2304"}},
        {"V2305 only pop-ups", [](Project& p) { p.Page(L"Pop", 1); }, {"V2305"}},
        {"V2305 initial page unknown",
         [](Project& p) {
             // A usable frame page exists, but the initial page is given by a name that no page
             // has; there is no fallback to Main.
             p.Page(L"Main");
             p.Gen().AssignInitPage(L"Missing");
         },
         {"V2305"}},
        {"V2315 alarm page as target",
         [](Project& p) {
             // The action is added before its target exists. V2315 instead of V2304 shows that
             // names are resolved only once the project is complete.
             Project::Action(p.Page(L"Main")->m_actionList, 1, 1, L"Alarm");
             p.Page(L"Alarm", 1, 3);
         },
         {"V2315"}},
        {"V2319 caller opened again",
         [](Project& p) {
             // Main opens Setup and Setup opens Main, which closes a circle through a second page.
             // A page that names itself as target, the last case, is accepted instead.
             Project::Action(p.Page(L"Main")->m_actionList, 1, 1, L"Setup");
             Project::Action(p.Page(L"Setup")->m_actionList, 2, 1, L"Main");
         },
         {"V2319 Main"}},
        {"V2356 alarm page opens a page",
         [](Project& p) {
             p.Page(L"Main");
             Project::Action(p.Page(L"Alarm", 1, 3)->m_actionList, 1, 1, L"Main");
         },
         {"V2356"}},
        {"alarm page skips a global action",
         [](Project& p) {
             // The same kind of action as in the case before, but in the project's global list. An
             // alarm page ignores it, whereas an action of its own is an error.
             p.Page(L"Main");
             p.Page(L"Alarm", 1, 3);
             p.Page(L"Other");
             Project::Action(p.code.m_actions, 9, 1, L"Other");
         },
         {}},
        {"V2357 local close in the flat model",
         [](Project& p) {
             // Action id 2 closes a page, so its empty name is not taken for an unknown target.
             Project::Action(p.Page(L"Main")->m_actionList, 1, 2, L"");
             p.Gen().AssignPageModel(kPageModelFlat);
         },
         {"V2357 Main"}},
        {"global close in the flat model",
         [](Project& p) {
             p.Page(L"Main");
             Project::Action(p.code.m_actions, 1, 2, L"");
             p.Gen().AssignPageModel(kPageModelFlat);
         },
         {}},
        {"V2358 page without name", [](Project& p) { p.Page(L"Main"), p.Page(L""); }, {"V2358"}},
        {"V2359 duplicated name", [](Project& p) { p.Page(L"Main"), p.Page(L"Main"); }, {"V2359"}},
        {"V2360 pop-up opens a frame page",
         [&](Project& p) { Project::Action(popupFromMain(p)->m_actionList, 2, 1, L"Main"); }, {"V2360"}},
        {"pop-up skips a global action to a frame page",
         [&](Project& p) {
             // Global actions hold for the pop-up too, but one that leads to a frame page is
             // passed over there; only the pop-up's own action gives V2360.
             popupFromMain(p);
             p.Page(L"Other");
             Project::Action(p.code.m_actions, 9, 1, L"Other");
         },
         {}},
        {"V2369 pop-up opens a pop-up",
         [&](Project& p) {
             // Refused with the default options. The two cases after it build the same pages and
             // are accepted once screen saving or the joypad is switched on.
             Project::Action(popupFromMain(p)->m_actionList, 2, 1, L"Pop2");
             p.Page(L"Pop2", 1);
         },
         {"V2369"}},
        {"pop-up opens a pop-up with a screen saver",
         [&](Project& p) {
             Project::Action(popupFromMain(p)->m_actionList, 2, 1, L"Pop2");
             p.Page(L"Pop2", 1);
             p.Gen().SetSaveScrSupp(true);
         },
         {}},
        {"pop-up opens a pop-up with a joypad",
         [&](Project& p) {
             Project::Action(popupFromMain(p)->m_actionList, 2, 1, L"Pop2");
             p.Page(L"Pop2", 1);
             p.Gen().SetUseJoyPad(true);
         },
         {}},
        {"V2373 writable edit on a pop-up",
         [&](Project& p) { p.Control<CPageCodeEdit>(popupFromMain(p), L"Value"); }, {"V2373"}},
        {"read-only edit on a pop-up",
         [&](Project& p) { p.Control<CPageCodeEdit>(popupFromMain(p), L"Value")->m_access = L"RO"; }, {}},
        {"writable edit on a pop-up with a joypad",
         [&](Project& p) {
             // Either option also lifts the ban on writable edits: this case uses the joypad, the
             // next one screen saving.
             p.Control<CPageCodeEdit>(popupFromMain(p), L"Value");
             p.Gen().SetUseJoyPad(true);
         },
         {}},
        {"writable edit on a pop-up with a screen saver",
         [&](Project& p) {
             p.Control<CPageCodeEdit>(popupFromMain(p), L"Value");
             p.Gen().SetSaveScrSupp(true);
         },
         {}},
        {"a page opening itself",
         [](Project& p) { Project::Action(p.Page(L"Main")->m_actionList, 1, 1, L"Main"); }, {}},
    };
    for (const Case& c : cases) {
        // A new project for each case, so that options such as the flat model or the joypad do not
        // leak into the next one.
        Project p;
        c.build(p);
        CPlcCodeGenerator& g = p.Gen();
        // Handles are assigned even with nameless or duplicate pages; breaking the rules makes
        // only the tree building fail.
        ASSERT_TRUE(g.AssignHandles()) << c.what;
        EXPECT_EQ(g.BuildCallTree(), c.errors.empty()) << c.what;
        // Compares the whole list, so a second error caused by the same mistake would fail the
        // case too.
        EXPECT_EQ(p.Errors(), c.errors) << c.what;
    }
}

TEST(CallTree, ErrorsNameThePageInTheMessage)
{
    Project p;
    Project::Action(p.Page(L"Main")->m_actionList, 1, 1, L"Nowhere");
    ASSERT_TRUE(p.Gen().AssignHandles());
    ASSERT_FALSE(p.Gen().BuildCallTree());
    p.errors.GoTop();
    const std::wstring message = p.errors.GetNextErrorString();
    // The message names the page that holds the action, not the missing target.
    EXPECT_NE(message.find(L"PG:Main"), std::wstring::npos) << Narrow(message);
    EXPECT_NE(message.find(L"Reference to non-existent page"), std::wstring::npos) << Narrow(message);
}

TEST(CallTree, QueriesOfThePageBlocks)
{
    Project p;
    CPageCodeWnd* main = p.Page(L"Main");
    // Nothing opens this page, so it belongs to no tree although it is part of the project.
    CPageCodeWnd* lonely = p.Page(L"Lonely");
    CPageCodeWnd* alarm = p.Page(L"Alarm", 1, 4);
    p.Control<CPageCodeTrend>(lonely, L"T");
    CPlcCodeGenerator& g = p.Gen();
    ASSERT_TRUE(g.AssignHandles());
    ASSERT_TRUE(g.BuildCallTree());
    // A trend on a page no tree reaches does not count; one on an alarm page does.
    EXPECT_FALSE(g.existsTrend());
    // Added after the tree was built and still found: the query looks at the controls the pages
    // have now, not at a copy taken earlier.
    p.Control<CPageCodeTrend>(alarm, L"T");
    EXPECT_TRUE(g.existsTrend());

    // Selectable controls: buttons only with a joypad; the lowest or highest ORDER, earlier lists win ties.
    CPageCodeButton* first = p.Button(main, L"First");
    CPageCodeButton* second = p.Button(main, L"Second");
    first->m_tabOrder = 7;
    second->m_tabOrder = 3;
    // Set by hand, because these buttons were created after the handles were assigned. The query
    // returns the handle, so distinct values tell which control was chosen.
    first->m_controlHandle = 10;
    second->m_controlHandle = 11;
    EXPECT_FALSE(g.hasSelectControls(main));
    // Without a joypad the buttons do not count, and -1 stands for no selectable control.
    EXPECT_EQ(g.GetLastFirstSelOrderObj(main, false), -1);
    g.SetUseJoyPad(true);
    // False asks for the lowest order, Second with 3; true asks for the highest, First with 7.
    EXPECT_EQ(g.GetLastFirstSelOrderObj(main, false), 11);
    EXPECT_EQ(g.GetLastFirstSelOrderObj(main, true), 10);
    auto* edit = p.Control<CPageCodeEdit>(main, L"Edit");
    edit->m_tabOrder = 3;
    edit->m_controlHandle = 12;
    // The edit ties with Second at order 3 and wins, so edits are searched before buttons.
    EXPECT_EQ(g.GetLastFirstSelOrderObj(main, false), 12);
    edit->m_select = L"FALSE";
    // An edit with selection switched off drops out, and Second is the lowest again.
    EXPECT_EQ(g.GetLastFirstSelOrderObj(main, false), 11);
    EXPECT_FALSE(g.hasSelectControls(nullptr));

    // Overlap with the outer areas of covering pages (right and bottom edges count as outside).
    auto* label = p.Control<CPageCodeString>(main, L"Label", 10, 10);
    // The label covers columns 10 to 29 and rows 10 to 19. The covering page starts at column 25
    // and row 15, so they share columns 25 to 29 and rows 15 to 19.
    label->m_width = 20;
    label->m_height = 10;
    alarm->m_x = 25;
    alarm->m_y = 15;
    alarm->m_width = 50;
    alarm->m_height = 50;
    // The node refers to the page itself, so the later changes of m_x take effect without building
    // the node again.
    CPageTreeNode cover(alarm);
    const std::list<CPageTreeNode*> covering{&cover};
    const std::list<CPageTreeNode*> none;
    // A null list and an empty one both mean that no page covers the control.
    EXPECT_FALSE(g.overlapWithPages(main, label, nullptr));
    EXPECT_FALSE(g.overlapWithPages(main, label, &none));
    EXPECT_TRUE(g.overlapWithPages(main, label, &covering));
    alarm->m_x = 29; // the label's last column is 29: touching only
    EXPECT_FALSE(g.overlapWithPages(main, label, &covering));
    alarm->m_x = 200;
    EXPECT_FALSE(g.overlapWithPages(main, label, &covering));
}
