// The designer's exports called by name as the IDE calls them, headless: the hosted start-up (its three
// toolbars made when first needed), the menu the host gets, a table of answers without a project, with wrong
// types and after a failed frame, and the host's refusal of calls with more arguments than an export takes.
#include <algorithm>

#include <gtest/gtest.h>

#include "FrameTestSupport.h"
#include "SkevoraStudio/shell/core/MenuModel.h"
#include "os/HandleTable.h"

using namespace skevora;
using namespace skevora::test;
using qe::Variant;

namespace skevora::test {
std::vector<std::vector<Variant>> g_selectOutputTab, g_toolbarAddButton;
}

namespace {
// The program functions the designer calls, as the IDE offers them; their calls are kept.
Variant SelectOutputTab(Variant tab)
{
    g_selectOutputTab.push_back({tab});
    return {};
}
QE_PROGRAM_EXPORT(SelectOutputTab, 1);

Variant ToolbarAddButton(Variant toolbar, Variant command, Variant position)
{
    g_toolbarAddButton.push_back({toolbar, command, position});
    return Variant::FromBool(true);
}
QE_PROGRAM_EXPORT(ToolbarAddButton, 3);

Variant I4(std::int32_t value)
{
    return Variant::FromInt(qe::VT_I4, value);
}
Variant Bool(bool value)
{
    return Variant::FromBool(value);
}
Variant Text(const wchar_t* text)
{
    return Variant(text);
}

// An export's answer as a word: "empty", "true", "false", "int:<n>", "uint", "text:<...>".
std::string Answer(const Variant& value)
{
    switch (value.Type()) {
    case qe::VT_EMPTY:
        return "empty";
    case qe::VT_BOOL:
        return value.GetBool() ? "true" : "false";
    case qe::VT_INT:
        return "int:" + std::to_string(value.GetInt());
    case qe::VT_UINT:
        return "uint";
    case qe::VT_BSTR:
        return "text:" + qe::Utf8FromWide(value.GetText());
    default:
        return "type " + std::to_string(value.Type());
    }
}

struct ExportCase {
    const char* why;
    const wchar_t* member;
    std::vector<Variant> args;
    const char* answer;
};

// Answers with no page project open (and no profile yet), right and wrong argument types.
const std::vector<ExportCase>& CasesWithoutProject()
{
    static const std::vector<ExportCase> cases = {
        {"no profile has the id: empty, not FALSE", L"IsHMIPrjProfileEnabled", {I4(99)}, "empty"},
        {"a profile id that is no I4", L"IsHMIPrjProfileEnabled", {Text(L"1")}, "false"},
        {"no current profile", L"GetCurrentHMIPrjProfile", {}, "empty"},
        {"no page project open", L"GetFullPrjName", {}, "empty"},
        {"a profile with a VT_I2 id", L"AddHMIPrjProfile",
         {Variant::FromInt(qe::VT_I2, 1), Text(L"P"), Text(L"HMI"), Text(L"K"), Text(L"T"), I4(0), Text(L"")},
         "false"},
        {"a profile with a text for flags", L"AddHMIPrjProfile",
         {I4(1), Text(L"P"), Text(L"HMI"), Text(L"K"), Text(L"T"), Text(L"2"), Text(L"")}, "false"},
        {"a new PLC project path that is no text", L"OnMessage_CreateNewProject", {I4(1)}, "false"},
        {"a new PLC project without a default profile", L"OnMessage_CreateNewProject", {Text(L"/p/a.plcprj")},
         "false"},
        {"nothing to compile", L"Compile", {Bool(true)}, "false"},
        {"nothing to compile and download", L"CompileAndDownload", {Bool(false), Bool(true)}, "false"},
        {"nothing to generate", L"GenerateIECCode", {Bool(false)}, "false"},
        {"not compiled", L"IsCompiled", {}, "false"},
        {"not generated", L"IsIECGenerated", {}, "false"},
        {"no task", L"IsBckOperationRunning", {}, "false"},
        {"merged mode off", L"GetMerged_HMI_PLC_Project", {}, "false"},
        {"a message with a wrong type answers nothing", L"OnMessage_SimulationMode", {I4(1)}, "empty"},
        {"configComm without a project", L"OnMessage_ConfigComm", {Text(L"TCP:1")}, "empty"},
        {"changeTarget without a project", L"OnMessage_ChangeTarget", {Text(L"ArmCortex")}, "empty"},
        {"a pane under a parent that is no host window", L"GetPrjObjWnd", {Variant::FromUInt(qe::VT_UINT, 12345)},
         "empty"},
    };
    return cases;
}
} // namespace

// The start-up order and the menu the host gets; the three toolbars (page 5105, project 5223, profiles 5721) are
// handed over once, when first needed.
TEST_F(DesignerHost, InitRegistersTheFrameAndHandsTheHostThreeToolBarsWhenFirstNeeded)
{
    ASSERT_TRUE(Load());
    // The panes and toolbars stay hidden until a page project opens: the toolbars are not made at the start.
    std::vector<std::wstring> expected{L"GetProgramFolder",       L"GetCatalogFolder", L"frame",
                                       L"extfunct.GetUseLastPort", L"RegisterFrame",    L"ShowExtensionBars:0"};
    expected.insert(expected.end(), 11, L"AddDocTemplate");
    expected.push_back(L"extfunct.AddExternalPrjSaveFunc");
    EXPECT_EQ(app.log, expected);
    EXPECT_TRUE(ui->toolBars.empty());
    // Merged mode adds a button to the project toolbar: the three are made first, in order, and only once.
    for (bool merged : {true, false}) {
        app.log.clear();
        Call(L"SetMerged_HMI_PLC_Project", {Bool(merged), Text(L"HMI_SUM")});
        const std::vector<std::wstring> made{L"AddToolBar:HMI Page", L"AddToolBar:HMI Project",
                                             L"AddToolBar:HMI Profiles"};
        const bool any = std::find(app.log.begin(), app.log.end(), made[0]) != app.log.end();
        EXPECT_EQ(any, merged) << merged;
        if (merged)
            EXPECT_TRUE(std::equal(made.begin(), made.end(), app.log.begin())) << "the toolbars before the button";
        EXPECT_EQ(ui->toolBars, (std::vector<unsigned>{5105, 5223, 5721}));
    }
    // The recording host answers GetUseLastPort with TRUE.
    EXPECT_TRUE(Manager().GetUseLastPort());
    EXPECT_FALSE(Manager().IsOpen());
    // The messages of the IDE's main window reach the frame: the page manager's notification 4 is answered 1.
    EXPECT_EQ(SendFromTask(WM_PAGEMNG_NOTIFY, PGMEVT_QUERY_CLOSE, 0), 1);
}

// The hosted menu: Project, Page and Build, the host's numbers, none of the five it has no place for, no key. New
// project and Open project stay the designer's (the host's would replace the open PLC project).
TEST(HostedMenu, HoldsThreePopupsWithTheHostsNumbersAndNoAccelerator)
{
    const Menu menu = HostedMainMenu();
    ASSERT_EQ(menu.size(), 3u);
    EXPECT_EQ(menu[0].text, L"&Project");
    EXPECT_EQ(menu[1].text, L"P&age");
    EXPECT_EQ(menu[2].text, L"&Build");
    const MenuItem* newProject = FindCommand(menu, ID_NEW_PROJECT);
    ASSERT_NE(newProject, nullptr);
    EXPECT_EQ(newProject->text, L"&New project");
    EXPECT_NE(FindCommand(menu, ID_OPEN_PROJECT), nullptr);
    for (int gone : {36142, 36055, 36139, 36074, 36153, 32794, 32777, 36011})
        EXPECT_EQ(FindCommand(menu, gone), nullptr) << gone;
    EXPECT_NE(FindCommand(menu, ID_PROFILES), nullptr) << "Configure profiles stays the designer's";
    std::function<void(const Menu&)> noKeys = [&](const Menu& items) {
        for (const MenuItem& item : items) {
            EXPECT_EQ(item.text.find(L'\t'), std::wstring::npos) << qe::Utf8FromWide(item.text);
            noKeys(item.items);
        }
    };
    noKeys(menu);
    // Window mode keeps the keys of table 5103 and adds View with "Tool windows".
    const Menu own = MainMenu(true);
    ASSERT_EQ(own.size(), 4u);
    EXPECT_EQ(FindCommand(own, ID_NEW_PROJECT)->text, L"&New project\tCtrl+N");
    EXPECT_NE(FindCommand(own, ID_TOOL_WINDOWS), nullptr);
    EXPECT_EQ(FindCommand(own, ID_PROFILES), nullptr);
}

TEST_F(DesignerHost, ExportsAnswerTheirNegativeValueWithoutAProjectOrWithWrongTypes)
{
    ASSERT_TRUE(Load());
    for (const ExportCase& c : CasesWithoutProject()) {
        bool called = false;
        EXPECT_EQ(Answer(Call(c.member, c.args, &called)), c.answer) << c.why;
        EXPECT_TRUE(called) << c.why;
    }
    // A profile of the right types is appended (no check for a repeated id), and found.
    const std::vector<Variant> profile = {I4(7), Text(L"Panel"), Text(L"HMI\\"), Text(L"HMI_PRJ"),
                                          Text(L"ConveyorPanel"), I4(2), Text(L"")};
    EXPECT_EQ(Answer(Call(L"AddHMIPrjProfile", profile)), "true");
    EXPECT_EQ(Answer(Call(L"AddHMIPrjProfile", profile)), "true");
    ASSERT_EQ(Frame().Profiles().size(), 2u);
    EXPECT_EQ(Frame().Profiles()[0].folder, L"HMI") << "the folder without its closing separator";
    EXPECT_EQ(Answer(Call(L"IsHMIPrjProfileEnabled", {I4(7)})), "false") << "the host holds no value yet";
    app.GetExtensionMng().SetValue(L"HMI_PRJ", Variant(L"HMI\\line.pajx"));
    EXPECT_EQ(Answer(Call(L"IsHMIPrjProfileEnabled", {I4(7)})), "true");

    // Merged mode: the flag and the key kept, the host's toolbar 5223 gets button 32775 at 12.
    g_toolbarAddButton.clear();
    EXPECT_EQ(Answer(Call(L"SetMerged_HMI_PLC_Project", {Bool(true), Text(L"HMI_SUM")})), "empty");
    EXPECT_EQ(Answer(Call(L"GetMerged_HMI_PLC_Project")), "true");
    EXPECT_EQ(Frame().MergedKey(), L"HMI_SUM");
    ASSERT_EQ(g_toolbarAddButton.size(), 1u);
    EXPECT_EQ(g_toolbarAddButton[0][0].Type(), qe::VT_INT);
    EXPECT_EQ(g_toolbarAddButton[0][0].GetInt(), 5223);
    EXPECT_EQ(g_toolbarAddButton[0][1].GetInt(), 32775);
    EXPECT_EQ(g_toolbarAddButton[0][2].GetInt(), 12);
    // Only a VT_BOOL that is not zero counts as true.
    Call(L"SetMerged_HMI_PLC_Project", {I4(1), Text(L"HMI_SUM")});
    EXPECT_EQ(Answer(Call(L"GetMerged_HMI_PLC_Project")), "false");

    // A window export under the host's own parent answers a live handle of the plug-in.
    int parentWindow = 0;
    const qe::Handle32 parent =
        qe::HandleTable::Process().Register(&parentWindow, qe::shell::kHostModule, qe::shell::kKindWindow);
    const Variant pane = Call(L"GetPrjObjWnd", {Variant::FromUInt(qe::VT_UINT, parent)});
    ASSERT_EQ(pane.Type(), qe::VT_UINT);
    EXPECT_EQ(qe::HandleTable::Process().Resolve(static_cast<qe::Handle32>(pane.GetUInt()), kExtensionModule,
                                                 qe::shell::kKindWindow),
              &ui->panes[PaneKind::ProjectTree]);
    // A second call replaces the first pane: its handle goes.
    const Variant again = Call(L"GetPrjObjWnd", {Variant::FromUInt(qe::VT_UINT, parent)});
    ASSERT_EQ(again.Type(), qe::VT_UINT);
    EXPECT_EQ(qe::HandleTable::Process().Resolve(static_cast<qe::Handle32>(pane.GetUInt()), kExtensionModule,
                                                 qe::shell::kKindWindow),
              nullptr);
    qe::HandleTable::Process().Unregister(parent);
}

// The host asks each export for its number of arguments: too few are passed as omitted (a wrong type, so the
// negative answer), too many are refused before the export runs.
TEST_F(DesignerHost, TheHostNeverCallsAnExportWithAnotherNumberOfArguments)
{
    ASSERT_TRUE(Load());
    bool called = false;
    EXPECT_EQ(Answer(Call(L"AddHMIPrjProfile", {I4(1), Text(L"P")}, &called)), "false");
    EXPECT_TRUE(called);
    EXPECT_TRUE(Frame().Profiles().empty());
    EXPECT_EQ(Answer(Call(L"CompileAndDownload", {Bool(true)}, &called)), "false");
    EXPECT_TRUE(called);
    Call(L"IsCompiled", {Bool(true)}, &called);
    EXPECT_FALSE(called) << "an argument IsCompiled does not take";
    Call(L"NoSuchExport", {}, &called);
    EXPECT_FALSE(called);
}

// Init answers 1 when the frame cannot be made; every export then answers its negative value.
TEST_F(DesignerHost, AfterAFailedFrameEveryExportAnswersItsNegativeValue)
{
    failFrame = true;
    ASSERT_TRUE(Load());
    EXPECT_EQ(exports::Frame(), nullptr);
    const std::vector<std::pair<const wchar_t*, std::vector<Variant>>> calls = {
        {L"AddHMIPrjProfile", {I4(1), Text(L"P"), Text(L"HMI"), Text(L"K"), Text(L"T"), I4(2), Text(L"")}},
        {L"IsHMIPrjProfileEnabled", {I4(1)}},
        {L"OnMessage_CreateNewProject", {Text(L"/p/a.plcprj")}},
        {L"Compile", {Bool(false)}},
        {L"CompileAndDownload", {Bool(false), Bool(false)}},
        {L"GenerateIECCode", {Bool(false)}},
        {L"IsCompiled", {}},
        {L"IsIECGenerated", {}},
        {L"IsBckOperationRunning", {}},
        {L"GetMerged_HMI_PLC_Project", {}},
    };
    for (const auto& [member, args] : calls)
        EXPECT_EQ(Answer(Call(member, args)), "false") << qe::Utf8FromWide(member);
    for (const wchar_t* member : {L"GetCurrentHMIPrjProfile", L"GetFullPrjName", L"OnClose", L"OnMessage_AfterSave",
                                  L"OnMessage_ReloadLibraries"})
        EXPECT_EQ(Answer(Call(member)), "empty") << qe::Utf8FromWide(member);
    EXPECT_EQ(Answer(Call(L"GetPrjObjWnd", {Variant::FromUInt(qe::VT_UINT, 1)})), "empty");
    EXPECT_EQ(Answer(Call(L"OnLoad", {Text(L"/p/a.plcprj")})), "empty");
}
