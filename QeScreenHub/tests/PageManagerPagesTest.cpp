// Pages, events, actions and variables through the page manager.
#include <gtest/gtest.h>

#include "PageManagerFixture.h"
#include "QeHmiModel/PageCodeAction.h"
#include "QeHmiModel/PageCodeButton.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcVar.h"

namespace {

using Messages = std::vector<std::pair<qe::UINT, qe::WPARAM>>;

// Derived members are built after the base's and destroyed before them, so pm can use the
// temporary folder, the designer loop and the fake user for its whole life, and is gone before the
// loop stops.
class PagesTest : public PageManagerTest {
protected:
    PagesTest() : pm(app(), &designer.loop, &user, L"dravonixc")
    {
        // The tests below rely on these records: group 100 gives key codes their names, 101 does
        // the same for action ids, and 103 holds the palette by index. Changing a number or name
        // here changes what they expect, for example key 27 with action 2 reading as Esc and
        // ClosePage.
        app.Write("t.def", "SCREEN 240 128\n"
                           "ENUM 100 13 Enter\nENUM 100 27 Esc\n"
                           "ENUM 101 1 OpenPage\nENUM 101 2 ClosePage\n"
                           "ENUM 103 0 0x000000\nENUM 103 1 0xFFFFFF\nENUM 103 2 0xFF0000\n");
        // An EXPECT, since the fatal ASSERT macros cannot be used in a constructor; if the file
        // fails to open, the test body still runs.
        EXPECT_EQ(pm.GetTargetDef().Open(app("t.def")), CTargetDef::openOk);
        pm.SetScreenDim(240, 128);
    }
    // Counts the messages the designer received since the last call, whatever their code, and
    // empties the record. Called as a bare statement it discards what the set-up caused, so that
    // the next count covers just the calls in between.
    int Modifications() { return static_cast<int>(designer.Take().size()); }

    CPageManager pm;
};

TEST_F(PagesTest, NewPageFillsTheClientAreaWithTheTargetsColours)
{
    // The margins must be set before the page is created, as its size is worked out from them: the
    // top margin becomes y = 20, and the height is 128 - 20 - 10 = 98.
    pm.GetFrameset()->m_topMargin = 20;
    pm.GetFrameset()->m_bottomMargin = 10;
    CPageCodeWnd* page = pm.CreatePage(L"Main", false);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_x, 0);
    EXPECT_EQ(page->m_y, 20);
    EXPECT_EQ(page->m_width, 240);
    EXPECT_EQ(page->m_height, 98);
    EXPECT_EQ(page->m_backColour, 0xFFFFFFu); // palette index 1
    EXPECT_EQ(page->m_colour, 0x000000u);     // palette index 0
    EXPECT_EQ(page->m_windowMode, 0);
    EXPECT_EQ(Modifications(), 1);
    EXPECT_TRUE(pm.IsModified());
    EXPECT_NE(pm.GetProcManager().GetPagePLCModule(L"Main"), nullptr);
    CPageCodeWnd* popup = pm.CreatePage(L"Popup", true);
    ASSERT_NE(popup, nullptr);
    // The second argument of CreatePage decides the mode: false gave 0 for Main, true gives 1
    // here.
    EXPECT_EQ(popup->m_windowMode, 1);
    EXPECT_EQ(pm.GetPage(L"Popup"), popup);
    EXPECT_EQ(pm.GetObjList()->GetCount(), 2u);
}

// A target without colour records (plain RGB, the example's panel) and a project without fonts: new pages are white
// with black text, and every text is drawn in the display run-time's own font (a 6 x 8 cell, unnamed).
TEST_F(PagesTest, ATargetWithoutColoursOrFontsGivesWhitePagesAndTheRuntimesFont)
{
    // Opened over the definition the constructor loaded, so from here on the manager works with a
    // target that has no group 103 records.
    app.Write("rgb.def", "SCREEN 240 128\nCOLORSET RGB\n");
    ASSERT_EQ(pm.GetTargetDef().Open(app("rgb.def")), CTargetDef::openOk);
    CPageCodeWnd* page = pm.CreatePage(L"Main", false);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_backColour, 0xFFFFFFu);
    EXPECT_EQ(page->m_colour, 0x000000u);
    EXPECT_TRUE(pm.CanUseExendedColors()) << "the RGB picker is the pickers' only choice";

    ASSERT_EQ(pm.GetFontNum(), 0);
    // An empty name and a name the project has no font for must both end at the same shared font
    // object, not at null.
    for (const wchar_t* name : {L"", L"Arial"}) {
        CPageObjFont* font = pm.GetFont(name);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font, CPageManager::RuntimeFont());
        EXPECT_EQ(font->GetName(), L"") << "never a name a control or page could take over";
        EXPECT_EQ(font->GetCharDim(), std::make_pair(6, 8));
    }
    const CPageObjFont& font = *CPageManager::RuntimeFont();
    // Letters at both ends of the alphabet, digits, characters beyond ASCII and the space: each
    // must have a glyph, even the blank one.
    for (wchar_t c : std::wstring(L"Az09 \u00e4\u00fc\u00df~")) {
        const CDrawMatrix* glyph = font.GetMatrix(std::uint16_t(c));
        ASSERT_NE(glyph, nullptr) << int(c);
        int ink = 0;
        // Walks the 6 x 8 cell and counts the pixels whose value is 0, which is ink here.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 6; ++x)
                ink += *glyph->GetPixel(x, y) == 0;
        // Holds both ways: the space must have no ink at all, and each other character at least
        // one pixel.
        EXPECT_EQ(ink > 0, c != L' ') << int(c);
    }
    // Eight characters in cells 6 wide give 48.
    EXPECT_EQ(font.CalcStringWidth(L"Conveyor", 0, 0, nullptr, 1), 48);
}

TEST_F(PagesTest, APageWithoutAModuleOfItsOwnIsNotKept)
{
    // Either name makes CreatePage return null, and the half-made page must not stay in the object
    // list or mark the project as modified.
    for (const wchar_t* name : {L"", L"$Global"}) {
        EXPECT_EQ(pm.CreatePage(name, false), nullptr);
        EXPECT_EQ(pm.GetObjList()->GetCount(), 0u);
    }
    EXPECT_FALSE(pm.IsModified());
}

TEST_F(PagesTest, FirstPageMainPageAndRemoval)
{
    CPageCodeWnd* first = pm.CreatePage(L"Start", false);
    ASSERT_NE(pm.CreatePage(L"Other", false), nullptr);
    Modifications();
    EXPECT_EQ(pm.GetMainPage(), nullptr); // no first page named
    pm.SetFirstPage(L"Start");
    EXPECT_EQ(Modifications(), 1);
    // Clears the flag and then drops any message that caused, so that both checks after the
    // repeated SetFirstPage speak for that call alone.
    pm.SetModifiedFlag(false);
    Modifications();
    pm.SetFirstPage(L"Start"); // the same name: not marked
    EXPECT_EQ(Modifications(), 0);
    EXPECT_FALSE(pm.IsModified());
    pm.SetFirstPage(L"start"); // letter case counts
    EXPECT_EQ(Modifications(), 1);
    pm.SetFirstPage(L"Start");
    Modifications();
    // The main page is found by looking up the first page's name, so it follows the name: back at
    // "Start" it is the page created above.
    EXPECT_EQ(pm.GetMainPage(), first);
    pm.SetModifiedFlag(false);
    Modifications();
    EXPECT_TRUE(pm.RemovePage(first));
    EXPECT_EQ(Modifications(), 0); // removal does not mark
    // Removal leaves the stored name as it was; the main page becomes null because no page has
    // that name any more.
    EXPECT_EQ(pm.GetFirstPage(), L"Start");
    EXPECT_EQ(pm.GetMainPage(), nullptr);
    EXPECT_EQ(pm.GetProcManager().GetPagePLCModule(L"Start"), nullptr);
    EXPECT_EQ(pm.GetObjList()->GetCount(), 1u);
    EXPECT_FALSE(pm.RemovePage(nullptr));

    // Title bar setters mark also with the stored value; the page model only when it changes.
    pm.SetTitleBarColor(pm.GetTitleBarColor());
    EXPECT_EQ(Modifications(), 1);
    pm.SetTitleBarBackColor(7);
    pm.SetTitleBarFont(L"Big");
    // One message for each of the two setters.
    EXPECT_EQ(Modifications(), 2);
    EXPECT_EQ(pm.GetTitleBarBackColor(), 7u);
    EXPECT_EQ(pm.GetTitleBarFont(), L"Big");
    pm.SetPageModel(pm.GetPageModel());
    EXPECT_EQ(Modifications(), 0);
    // Switches to whichever model is not set, so the check does not depend on the default.
    pm.SetPageModel(pm.GetPageModel() == PAGEMODEL_FLAT ? PAGEMODEL_HIERARCHICAL : PAGEMODEL_FLAT);
    EXPECT_EQ(Modifications(), 1);
}

TEST_F(PagesTest, EventsAndTheGlobalTimer)
{
    CPageCodeWnd* page = pm.CreatePage(L"Main", false);
    Modifications();
    ASSERT_NE(pm.CreateEventW(L"Main", L"OnOpen"), nullptr);
    EXPECT_EQ(Modifications(), 1);
    EXPECT_EQ(pm.CreateEventW(L"Main", L"OnOpen"), nullptr); // exists
    EXPECT_EQ(Modifications(), 0);
    // An empty page name puts the event in the global list, which is why the page's own list still
    // counts one below.
    ASSERT_NE(pm.CreateEventW(L"", L"OnStart"), nullptr); // global
    EXPECT_TRUE(pm.ExistsEvent(L"Main", L"OnOpen"));
    EXPECT_NE(pm.GetEvent(L"", L"OnStart"), nullptr);
    EXPECT_EQ(pm.GetGlobEventList()->GetCount(), 1u);
    ASSERT_NE(pm.GetPageLocalEvents(page), nullptr);
    EXPECT_EQ(pm.GetPageLocalEvents(page)->GetCount(), 1u);
    EXPECT_EQ(pm.GetPageLocalEvents(L"Main"), pm.GetPageLocalEvents(page));
    EXPECT_EQ(pm.GetPageLocalEvents(L"Nowhere"), nullptr);
    EXPECT_EQ(pm.GetPageLocalEvents(pm.GetFrameset()), nullptr); // not a page
    // The function takes either an object or a page name; the cast selects the object form for the
    // null case.
    EXPECT_EQ(pm.GetPageLocalEvents(static_cast<CPageCodeObj*>(nullptr)), nullptr);
    Modifications();
    EXPECT_TRUE(pm.RemoveEvent(L"Main", L"OnOpen"));
    EXPECT_FALSE(pm.RemoveEvent(L"Main", L"OnOpen"));
    // Two calls but one message: the second removal found nothing and must not mark.
    EXPECT_EQ(Modifications(), 1);

    EXPECT_FALSE(pm.IsGlobalTimerDef());
    // Unlike the event calls above, setting the timer procedure sends the designer nothing.
    pm.SetGlobalTimerProc(L"Tick");
    EXPECT_TRUE(pm.IsGlobalTimerDef());
    EXPECT_EQ(pm.GetGlobalTimerProc(), L"Tick");
    EXPECT_EQ(Modifications(), 0);
}

TEST_F(PagesTest, ActionsNameTheirKeysThroughTheTargetDefinition)
{
    CPageCodeWnd* page = pm.CreatePage(L"Main", false);
    // An action made by the manager can name its key and action at once, without the
    // UpdateActionIntf call that the actions further down need.
    auto* created = static_cast<CPageCodeAction*>(pm.CreateAction());
    ASSERT_NE(created, nullptr);
    created->m_keyCode = 27;
    created->m_actionId = 2;
    EXPECT_EQ(created->GetKeyString(), L"Esc");
    EXPECT_EQ(created->GetActionString(), L"ClosePage");
    // It was never put in a list, so the test has to delete it itself.
    delete created;

    // Actions as a loaded project has them: no naming interface yet.
    auto* project = new CPageCodeAction;
    project->m_keyCode = 13;
    project->m_actionId = 1;
    pm.GetGlobalActionsList()->AddTail(project);
    auto* local = new CPageCodeAction;
    local->m_keyCode = 27;
    local->m_actionId = 2;
    page->m_actionList.AddTail(local);
    auto* button = static_cast<CPageCodeButton*>(CPageCode::CreatePageObj(PAGEOBJ_BUTTON));
    ASSERT_NE(button, nullptr);
    button->m_action = new CPageCodeAction;
    button->m_action->m_keyCode = 13;
    button->m_action->m_actionId = 2;
    page->m_buttonList.AddTail(button);
    page->m_buttonList.AddTail(CPageCode::CreatePageObj(PAGEOBJ_BUTTON)); // a button without action
    EXPECT_EQ(project->GetKeyString(), L"");

    // Has to reach all three places an action can sit: the global list, a page's own list and a
    // page's buttons, including a button that has none. The ids are mixed on purpose: 13 with 1
    // reads Enter/OpenPage, 13 with 2 Enter/ClosePage.
    pm.UpdateActionIntf();
    EXPECT_EQ(project->GetKeyString() + L"/" + project->GetActionString(), L"Enter/OpenPage");
    EXPECT_EQ(local->GetKeyString() + L"/" + local->GetActionString(), L"Esc/ClosePage");
    EXPECT_EQ(button->m_action->GetKeyString() + L"/" + button->m_action->GetActionString(), L"Enter/ClosePage");
    // The reverse lookup, from name to id; an unknown name gives -1.
    EXPECT_EQ(pm.GetActionID(L"OpenPage"), 1);
    EXPECT_EQ(pm.GetActionID(L"Jump"), -1);
}

CPlcVar* Var(const wchar_t* name, const wchar_t* type)
{
    return new CPlcVar(name, type);
}

// Adds the variables in the order given and hands the finished module to the caller, who moves it
// into the page manager.
std::unique_ptr<CPlcModule> ModuleWith(const wchar_t* name, std::initializer_list<CPlcVar*> vars)
{
    auto module = std::make_unique<CPlcModule>(name);
    for (CPlcVar* v : vars)
        module->GetVarList().AddTail(v);
    return module;
}

TEST_F(PagesTest, VariableTypesThroughEveryScope)
{
    ASSERT_NE(pm.CreatePage(L"Main", false), nullptr);
    CPagePlcModule* local = pm.GetProcManager().GetPagePLCModule(L"Main");
    // From here each scope shares a name with the next one but under another type, so the type
    // returned tells which scope answered. "exported", for instance, is REAL in the exported
    // module and BOOL in the target's: REAL proves that the exported one is asked first.
    local->AddVar(Var(L"shared", L"SINT"));
    local->AddVar(Var(L"arr", L"INT"));
    pm.GetGlobVarsList()->AddTail(Var(L"shared", L"DINT"));
    pm.GetGlobVarsList()->AddTail(Var(L"glob", L"WORD"));
    pm.GetGlobVarsList()->AddTail(Var(L"motor", L"Motor"));
    pm.SetExportedVarsModule(ModuleWith(L"exp", {Var(L"glob", L"BYTE"), Var(L"exported", L"REAL")}));
    pm.SetTargetVarsModule(ModuleWith(L"target", {Var(L"exported", L"BOOL"), Var(L"sysTick", L"UDINT")}));
    pm.AddLibraryModule(ModuleWith(L"lib1", {Var(L"sysTick", L"INT"), Var(L"libVar", L"STRING")}));
    pm.AddLibraryModule(ModuleWith(L"lib2", {Var(L"libVar", L"BOOL"), Var(L"lastVar", L"USINT")}));
    // The user type: Motor with speed : INT and pos : Point, Point with x : REAL.
    auto types = std::make_unique<CPlcModule>(L"types");
    auto* point = new CPlcStruct(L"Point");
    point->AddMember(Var(L"x", L"REAL"));
    auto* motor = new CPlcStruct(L"Motor");
    motor->AddMember(Var(L"speed", L"INT"));
    // A member refers to its structure by type name, so resolving motor.pos.x goes from Motor to
    // Point and then to x, which is REAL.
    motor->AddMember(Var(L"pos", L"Point"));
    types->AddObject(point);
    types->AddObject(motor);
    pm.SetPlcTypesModule(std::move(types));

    const struct {
        const wchar_t* variable;
        const wchar_t* page;
        const wchar_t* type;
    } cases[] = {
        {L"", L"Main", L""},
        {L"*", L"Main", L""},
        {L"$PagIndex", L"Main", L"UINT"},
        {L"$PagNumber", nullptr, L"UINT"},
        {L"shared", L"Main", L"SINT"}, // the page's local first
        {L"shared", nullptr, L"DINT"}, // then the HMI globals
        {L"shared", L"Other", L"DINT"},
        {L"glob", L"Main", L"WORD"},     // globals before exported
        {L"exported", L"Main", L"REAL"}, // exported before the target's
        {L"sysTick", L"Main", L"UDINT"}, // the target's before the libraries
        {L"libVar", L"Main", L"STRING"}, // libraries in list order
        {L"lastVar", L"Main", L"USINT"},
        {L"arr[i].b", L"Main", L"INT"}, // typed as the variable in front
        {L"arr[3]", L"Main", L"INT"},
        {L"glob.member", L"Main", L"WORD"},
        {L"motor", L"Main", L"Motor"}, // a user type through the symbols of the PLC types
        {L"motor.speed", L"Main", L"INT"},
        {L"motor.pos.x", L"Main", L"REAL"},
        {L"motor.wheel", L"Main", L""},
        {L"nothing", L"Main", L""},
    };
    // What follows a dot matters just for a known structure: glob.member stays WORD because WORD
    // has no members to search, while motor.wheel gives an empty type because Motor is known and
    // lacks that member.
    for (const auto& c : cases)
        EXPECT_EQ(pm.GetVarType(c.variable, c.page), c.type)
            << qe::Utf8FromWide(c.variable) << " on " << (c.page ? qe::Utf8FromWide(c.page) : "no page");

    // Indexes follow the order of adding: shared 0, glob 1, motor 2. Both -1 and 3, the count
    // itself, are out of range and give null.
    EXPECT_EQ(pm.GetGlobalVarsNum(), 3);
    EXPECT_EQ(pm.GetGlobalVar(-1), nullptr);
    EXPECT_EQ(pm.GetGlobalVar(3), nullptr);
    ASSERT_NE(pm.GetGlobalVar(2), nullptr);
    EXPECT_EQ(pm.GetGlobalVar(2)->GetName(), L"motor");
    EXPECT_EQ(pm.GetGlobalVar(L"glob"), pm.GetGlobalVar(1));
    EXPECT_EQ(pm.GetPageLocalVarsNum(pm.GetPage(L"Main")), 2);
    // An object that is not a page counts as having no variables, rather than failing.
    EXPECT_EQ(pm.GetPageLocalVarsNum(pm.GetFrameset()), 0);
    EXPECT_EQ(pm.GetPageLocalVars(nullptr), nullptr);
    ASSERT_NE(pm.GetLocalVar(L"Main", L"arr"), nullptr);
    // Looks in the page's own variables and does not fall back to the globals, unlike GetVarType.
    EXPECT_EQ(pm.GetLocalVar(L"Main", L"glob"), nullptr);
    Modifications();
    // Creating a variable does not by itself notify the designer.
    EXPECT_NE(pm.CreateVar(L"tmp"), nullptr);
    EXPECT_EQ(Modifications(), 0);
}

} // namespace
