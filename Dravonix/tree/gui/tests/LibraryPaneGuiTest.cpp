// The "Operators and blocks" pane under Xvfb over a fixture target, driven as a user drives it: the tabs a
// target's contents give (and the one empty tab a closed project leaves), folder mode chosen from the context
// menu with group folders opened by a double click and left by Backspace, the Type column clicked twice,
// hidden objects nowhere, the list style's column width, "Copy (name)" from the context menu read back with
// xclip, F1 to a recording help, the toolbar, and a drag's data. Screenshots of the light and dark look are
// kept when QE_SAVE_SHOTS names a folder.
#include "Dravonix/tree/gui/LibraryPane.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include <wx/frame.h>
#include <wx/sizer.h>

#include "QeTest/GuiTest.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcVar.h"
#include "os/Clipboard.h"
#include "os/HandleTable.h"

namespace {
std::string Xdo(const std::string& args)
{
    return qetest::RunPumping("xdotool " + args).output;
}

std::string Xclip(const std::string& args)
{
    return qetest::RunPumping("xclip -selection clipboard " + args).output;
}

void Keep(const qe::PixelImage& image, const std::string& name)
{
    if (const char* folder = std::getenv("QE_SAVE_SHOTS"))
        qetest::WriteImage(image, std::string(folder) + "/" + name + ".png");
}

void IgnoreMenuIdCheck(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    if (!cond.Contains("itemid < 0x7fff"))
        std::fprintf(stderr, "wx check failed: %s(%d) %s: %s %s\n", file.utf8_str().data(), line,
                     func.utf8_str().data(), cond.utf8_str().data(), msg.utf8_str().data());
}

// A target: operators and functions, global variables in groups that differ only in case (one hidden), a
// function and a function block, and data types.
struct Target {
    CPlcObjList operators{false, L"operators"};
    CPlcObjList functions{false, L"functions"};
    CPlcObjList variables{false, L"variables"};
    CPlcObjList blocks{false, L"blocks"};
    CPlcObjList fbs{false, L"fbs"};
    CPlcObjList structs{false, L"structs"};
    // The lists own their objects.
    template <class T>
    T* Keep(T* object, CPlcObjList& list)
    {
        list.AddTail(object);
        return object;
    }
    CPlcVar* Var(const wchar_t* name, const wchar_t* group, bool hidden = false)
    {
        auto* var = Keep(new CPlcVar(name, L"INT"), variables);
        var->SetGroupName(group);
        var->SetHidden(hidden);
        return var;
    }
    Target()
    {
        Keep(new CPlcOperator(L"ADD", 0), operators);
        Keep(new CPlcOperator(L"AND", 0), operators);
        Keep(new CPlcOperator(L"SECRET_OP", 0), operators)->SetHidden(true);
        Keep(new CPlcFunction(L"ABS"), functions);
        Keep(new CPlcFunction(L"TO_INT"), functions);
        Var(L"speed", L"Motor");
        Var(L"torque", L"motor");
        Var(L"alarm", L"");
        Var(L"secret", L"Hidden", true);
        Var(L"conveyorBeltEmergencyStopLatch", L"");
        Keep(new CPlcFunction(L"Scale"), blocks);
        Keep(new CPlcFunctionBlock(L"Ramp"), fbs);
        Keep(new CPlcStruct(L"MotorData"), structs);
    }
    LibraryContents Contents(bool withVars, bool withBlocks)
    {
        LibraryContents c;
        c.operators = {&operators, &functions};
        static CPlcObjList none{false, L"none"};
        c.targetVariables = withVars ? &variables : &none;
        c.hasFunctionsOrBlocks = withBlocks;
        c.targetBlocks = {withBlocks ? &blocks : &none, withBlocks ? &fbs : &none, &structs};
        c.targetId = L"ARM7";
        return c;
    }
};

std::vector<std::wstring> Captions(CLibraryWnd* tabs)
{
    std::vector<std::wstring> out;
    for (std::size_t i = 0; i < tabs->GetPageCount(); ++i)
        out.push_back(tabs->GetPageText(i).ToStdWstring());
    return out;
}

std::vector<std::wstring> Shown(CLibraryListView* view)
{
    std::vector<std::wstring> out;
    for (long i = 0; i < view->GetItemCount(); ++i) {
        wxString text = view->GetItemText(i);
        text.Trim(); // list style pads the labels to the column's width
        out.push_back(text.ToStdWstring());
    }
    return out;
}

class LibraryPaneTest : public testing::Test {
protected:
    Target target;
    wxFrame* frame = nullptr;
    CLibraryBar* pane = nullptr;

    void SetUp() override
    {
        wxSetAssertHandler(&IgnoreMenuIdCheck);
        frame = new wxFrame(nullptr, wxID_ANY, "Operators and blocks", wxPoint(40, 40), wxSize(760, 300));
        pane = new CLibraryBar(frame, "Operator and standard blocks");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(pane, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        frame->Raise();
        qetest::PumpUntil([&] { return frame->IsShownOnScreen(); });
        qetest::Pump();
    }
    void TearDown() override
    {
        CLibraryListView::s_helpHook = nullptr;
        CLibraryListView::s_varDescription = nullptr;
        frame->Destroy();
        qetest::Pump();
    }
    CLibraryListView* Select(int kind)
    {
        CLibraryListView* view = pane->Tabs()->ViewOfKind(kind);
        if (view)
            pane->Tabs()->SetSelection(static_cast<std::size_t>(pane->Tabs()->GetPageIndex(view)));
        qetest::Pump();
        return view;
    }
    // The screen point in the middle of a row's icon and first letters.
    wxPoint At(CLibraryListView* view, long item)
    {
        wxRect rect;
        EXPECT_TRUE(view->GetItemRect(item, rect, wxLIST_RECT_BOUNDS));
        return view->ClientToScreen(rect.GetPosition() + wxSize(24, rect.height / 2));
    }
    void Click(CLibraryListView* view, long item, const std::string& button = "1", int repeat = 1)
    {
        // Apart from the last clicks, so that a double click after another is no triple click.
        const wxPoint p = At(view, item);
        Xdo("sleep 0.6 mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " click --repeat " +
            std::to_string(repeat) + " --delay 80 " + button);
        qetest::Pump();
    }
    // The right button on a row, then the keys in its popup (the menu's loop runs while this pumps).
    void Popup(CLibraryListView* view, long item, const std::string& keys)
    {
        const wxPoint p = At(view, item);
        EXPECT_TRUE(qetest::WhileMenuOpen("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 3",
                                          [&] { qetest::Run("xdotool key " + keys); }))
            << "no menu opened";
    }
    long Find(CLibraryListView* view, const std::wstring& name)
    {
        const std::vector<std::wstring> shown = Shown(view);
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (shown[i] == name)
                return static_cast<long>(i);
        return -1;
    }
};
} // namespace

TEST_F(LibraryPaneTest, TabsFollowTheTargetAndAClosedProjectLeavesOneEmptyTab)
{
    struct Case {
        bool vars, blocks;
        std::vector<std::wstring> captions;
    };
    const Case cases[] = {
        // Data types alone give no blocks tab; no tab stands at a missing index.
        {false, false, {L"Operator and standard blocks"}},
        {true, false, {L"Operator and standard blocks", L"Target variables"}},
        {false, true, {L"Operator and standard blocks", L"Target blocks"}},
        {true, true, {L"Operator and standard blocks", L"Target variables", L"Target blocks"}},
    };
    for (const Case& c : cases) {
        pane->Reload(target.Contents(c.vars, c.blocks));
        qetest::Pump();
        EXPECT_EQ(Captions(pane->Tabs()), c.captions) << c.vars << c.blocks;
        EXPECT_EQ(pane->Tabs()->GetSelection(), 0);
        for (std::size_t i = 0; i < pane->Tabs()->GetPageCount(); ++i)
            EXPECT_TRUE(pane->Tabs()->GetPageBitmap(i).IsOk()) << "tab " << i << " has its picture";
    }
    // Hidden objects are nowhere: not as rows, not as folders.
    EXPECT_EQ(Shown(pane->Tabs()->ViewOfKind(libpane::kTabOperators)),
              (std::vector<std::wstring>{L"ABS", L"ADD", L"AND", L"TO_INT"}));
    CLibraryListView* vars = pane->Tabs()->ViewOfKind(libpane::kTabTargetVars);
    EXPECT_EQ(Shown(vars), (std::vector<std::wstring>{L"alarm", L"conveyorBeltEmergencyStopLatch", L"speed",
                                                       L"torque"}));
    EXPECT_EQ(vars->Model().FolderNames(), (std::vector<std::wstring>{L"Motor", L"motor"}));
    EXPECT_EQ(Shown(pane->Tabs()->ViewOfKind(libpane::kTabTargetBlocks)),
              (std::vector<std::wstring>{L"MotorData", L"Ramp", L"Scale"}));
    Keep(qetest::Screenshot(frame), "library-pane-tabs");

    pane->ResetTabs();
    qetest::Pump();
    EXPECT_EQ(Captions(pane->Tabs()), (std::vector<std::wstring>{L"Operator and standard blocks"}));
    EXPECT_EQ(pane->Tabs()->ViewOfKind(libpane::kTabOperators)->GetItemCount(), 0);
    EXPECT_EQ(pane->GetCurrentObject(), nullptr);
    // Cleared again (the frame does at its start): the empty tab stays as it is.
    CLibraryListView* empty = pane->Tabs()->ViewOfKind(libpane::kTabOperators);
    pane->ResetTabs();
    EXPECT_EQ(pane->Tabs()->ViewOfKind(libpane::kTabOperators), empty);
    EXPECT_EQ(Captions(pane->Tabs()), (std::vector<std::wstring>{L"Operator and standard blocks"}));
}

TEST_F(LibraryPaneTest, FolderModeFromTheMenuOpensGroupsAndBackspaceLeavesThem)
{
    pane->Reload(target.Contents(true, true));
    CLibraryListView* vars = Select(libpane::kTabTargetVars);
    ASSERT_NE(vars, nullptr);
    // Context menu, "View &folder": every tab switches; the top level shows the case-sensitive group folders
    // first, then the objects without a group.
    Popup(vars, 0, "f");
    ASSERT_TRUE(qetest::PumpUntil([&] { return pane->GetFolderView(); }));
    EXPECT_TRUE(pane->Tabs()->ViewOfKind(libpane::kTabOperators)->Model().GetFolderMode());
    EXPECT_EQ(Shown(vars), (std::vector<std::wstring>{L"Motor", L"motor", L"alarm", L"conveyorBeltEmergencyStopLatch"}));
    EXPECT_EQ(vars->Rows()[0].icon, libpane::kIconFolder);
    // A double click opens "motor": ".." and its one variable.
    Click(vars, Find(vars, L"motor"), "1", 2);
    ASSERT_TRUE(qetest::PumpUntil([&] { return vars->Model().GetCurrentFolder() == L"motor"; }));
    EXPECT_EQ(Shown(vars), (std::vector<std::wstring>{L"..", L"torque"}));
    // A folder row is no object: no copy, no drag.
    vars->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    EXPECT_EQ(vars->GetSelectedObject(), nullptr);
    EXPECT_EQ(vars->MakeDragData(), nullptr);
    Xdo("key BackSpace");
    ASSERT_TRUE(qetest::PumpUntil([&] { return vars->Model().GetCurrentFolder().empty(); }));
    EXPECT_EQ(Shown(vars).size(), 4u);
    // ".." leads back as well.
    Click(vars, Find(vars, L"Motor"), "1", 2);
    ASSERT_TRUE(qetest::PumpUntil([&] { return vars->Model().GetCurrentFolder() == L"Motor"; }));
    EXPECT_EQ(Shown(vars), (std::vector<std::wstring>{L"..", L"speed"}));
    Keep(qetest::Screenshot(frame), "library-pane-folder");
    Click(vars, 0, "1", 2);
    ASSERT_TRUE(qetest::PumpUntil([&] { return vars->Model().GetCurrentFolder().empty(); }));
    // The menu again: folder mode off.
    Popup(vars, 0, "f");
    ASSERT_TRUE(qetest::PumpUntil([&] { return !pane->GetFolderView(); }));
    EXPECT_EQ(Shown(vars).size(), 4u);
}

TEST_F(LibraryPaneTest, TheTypeColumnSortsBothWaysWithFolderRowsFirst)
{
    pane->Reload(target.Contents(true, true));
    CLibraryListView* ops = Select(libpane::kTabOperators);
    ASSERT_NE(ops, nullptr);
    // "View &details" from the context menu: every tab takes the columns.
    Popup(ops, 0, "d");
    ASSERT_TRUE(qetest::PumpUntil([&] { return pane->GetView() == 1 && ops->IsDetailsStyle(); }));
    EXPECT_TRUE(pane->Tabs()->ViewOfKind(libpane::kTabTargetVars)->IsDetailsStyle());
    ASSERT_EQ(ops->GetColumnCount(), 4);
    // The details columns keep their widths (Name 160, Type 80, Group 80, Description 200).
    EXPECT_EQ(ops->GetColumnWidth(0), 160);
    EXPECT_EQ(ops->GetColumnWidth(1), 80);
    // A click on the Type header: operators (the larger kind) first; a second click: functions first.
    auto clickHeader = [&](int column) {
        int x = 0;
        for (int c = 0; c < column; ++c)
            x += ops->GetColumnWidth(c);
        // The header sits at the top of the list window; apart from the last click so that it is no double click.
        const wxPoint p = ops->ClientToScreen(wxPoint(x + 20, 10));
        Xdo("sleep 0.6 mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1");
        qetest::Pump();
    };
    clickHeader(1);
    ASSERT_TRUE(qetest::PumpUntil([&] { return ops->Model().GetSortColumn() == 1; }));
    EXPECT_EQ(Shown(ops), (std::vector<std::wstring>{L"ADD", L"AND", L"ABS", L"TO_INT"}));
    clickHeader(1);
    ASSERT_TRUE(qetest::PumpUntil([&] { return ops->Model().GetSortDirection() == 2; }));
    EXPECT_EQ(Shown(ops), (std::vector<std::wstring>{L"TO_INT", L"ABS", L"AND", L"ADD"}));
    // With folders the folder rows stay first in both directions.
    CLibraryListView* vars = pane->Tabs()->ViewOfKind(libpane::kTabTargetVars);
    pane->SetFolderView(true);
    vars->Model().ClickColumn(1);
    vars->SortItems();
    EXPECT_EQ(Shown(vars)[0], L"Motor");
    vars->Model().ClickColumn(1);
    vars->SortItems();
    EXPECT_EQ(Shown(vars)[0], L"motor");
    EXPECT_EQ(Shown(vars)[1], L"Motor");
    EXPECT_EQ(vars->Rows()[2].icon, libpane::kIconVariable);
    Keep(qetest::Screenshot(frame), "library-pane-details");
}

TEST_F(LibraryPaneTest, ListStyleColumnsTakeTheLongestNamePlusFifty)
{
    pane->Reload(target.Contents(true, true));
    CLibraryListView* vars = Select(libpane::kTabTargetVars);
    ASSERT_NE(vars, nullptr);
    ASSERT_FALSE(vars->IsDetailsStyle());
    const int longest = vars->GetTextExtent("conveyorBeltEmergencyStopLatch").x;
    const int width = libpane::CLibraryListModel::ListColumnWidth(longest);
    EXPECT_EQ(vars->GetListColumnWidth(), longest + 50);
    // Each item is as wide as the column (within a space's width), so the columns stand at even steps.
    const int space = vars->GetTextExtent("x x").x - vars->GetTextExtent("xx").x;
    std::set<int> lefts;
    for (long i = 0; i < vars->GetItemCount(); ++i) {
        wxRect rect;
        ASSERT_TRUE(vars->GetItemRect(i, rect, wxLIST_RECT_BOUNDS));
        EXPECT_GE(rect.width, width - 6 - space - 2) << i;
        EXPECT_LE(rect.width, width + 2) << i;
        lefts.insert(rect.x);
    }
    // Short names only: at least 100.
    CLibraryListView* ops = pane->Tabs()->ViewOfKind(libpane::kTabOperators);
    EXPECT_EQ(ops->GetListColumnWidth(), 100);
    // The columns of a list that needs several stand one column width apart.
    frame->SetSize(wxSize(760, 120));
    qetest::Pump();
    vars->ShowFolder();
    qetest::Pump();
    lefts.clear();
    for (long i = 0; i < vars->GetItemCount(); ++i) {
        wxRect rect;
        vars->GetItemRect(i, rect, wxLIST_RECT_BOUNDS);
        lefts.insert(rect.x);
    }
    ASSERT_GE(lefts.size(), 2u) << "the list wraps into columns";
    const int step = *std::next(lefts.begin()) - *lefts.begin();
    EXPECT_GE(step, width - space - 2);
    EXPECT_LE(step, width + 10);
    Keep(qetest::Screenshot(frame), "library-pane-list");
    // Folder mode keeps the width last set.
    pane->SetFolderView(true);
    EXPECT_EQ(vars->GetListColumnWidth(), width);
}

TEST_F(LibraryPaneTest, CopyNameHelpAndDragCarryTheRowsObject)
{
    pane->Reload(target.Contents(true, true));
    CLibraryListView* vars = Select(libpane::kTabTargetVars);
    ASSERT_NE(vars, nullptr);
    const long speed = Find(vars, L"speed");
    Click(vars, speed);
    ASSERT_TRUE(qetest::PumpUntil([&] { return vars->GetSelectedObject() != nullptr; }));
    EXPECT_EQ(vars->GetSelectedObject()->GetName(), L"speed");
    EXPECT_EQ(pane->GetCurrentObject(), vars->GetSelectedObject());

    // Context menu "&Copy (name)": the desktop's clipboard gives the name.
    Xclip("-i /dev/null >/dev/null 2>&1");
    Popup(vars, speed, "c");
    EXPECT_TRUE(qetest::PumpUntil([&] { return Xclip("-o") == "speed"; })) << Xclip("-o");

    // F1: the target's help keyword.
    std::vector<std::wstring> asked;
    CLibraryListView::s_helpHook = [&](const std::wstring& keyword) { asked.push_back(keyword); };
    Xdo("key F1");
    ASSERT_TRUE(qetest::PumpUntil([&] { return !asked.empty(); }));
    EXPECT_EQ(asked[0], L":ARM7.speed");
    // The operators tab has no target id: the name alone.
    CLibraryListView* ops = Select(libpane::kTabOperators);
    Click(ops, 0);
    ASSERT_TRUE(qetest::PumpUntil([&] { return ops->GetSelectedObject() != nullptr; }));
    Xdo("key F1");
    ASSERT_TRUE(qetest::PumpUntil([&] { return asked.size() == 2; }));
    EXPECT_EQ(asked[1], ops->GetSelectedObject()->GetName());

    // The drag data: a handle of the object, the name as text, and a variable's declaration through the hook.
    std::vector<std::wstring> described;
    CLibraryListView::s_varDescription = [&](CPlcVar* var, qe::DataObject* data) {
        described.push_back(var->GetName());
        data->SetText(qe::RegisterClipboardFormat(L"ClpFormatXML"), L"<PLCVar name=\"" + var->GetName() + L"\"/>");
    };
    std::shared_ptr<qe::DataObject> data = ops->MakeDragData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(described.empty()) << "an operator carries no declaration";
    Select(libpane::kTabTargetVars);
    data = vars->MakeDragData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(described, (std::vector<std::wstring>{L"speed"}));
    EXPECT_EQ(data->GetText(qe::CF_UNICODETEXT).value_or(L""), L"speed");
    EXPECT_EQ(data->GetText(qe::RegisterClipboardFormat(L"ClpFormatXML")).value_or(L""), L"<PLCVar name=\"speed\"/>");
    const qe::Handle32 handle = data->GetHandle(qe::RegisterClipboardFormat(L"ClpPlcObj")).value_or(0);
    EXPECT_EQ(qe::HandleTable::Process().Resolve(handle, L"Dravonix", L"ClpPlcObj"), vars->GetSelectedObject());
    // The next drag retires the handle of the last.
    std::shared_ptr<qe::DataObject> next = vars->MakeDragData();
    EXPECT_EQ(qe::HandleTable::Process().Resolve(handle, L"Dravonix", L"ClpPlcObj"), nullptr);
}

TEST_F(LibraryPaneTest, ToolbarSwitchesTheViewAndTheDarkLookRepaintsTabsAndRows)
{
    pane->Reload(target.Contents(true, true));
    CLibraryListView* vars = Select(libpane::kTabTargetVars);
    wxAuiToolBar* bar = pane->ToolBar();
    ASSERT_NE(bar, nullptr);
    for (int id : {kLibViewList, kLibViewDetails, kLibViewFolder, kLibCopyName, kLibObjectProperties})
        EXPECT_NE(bar->FindTool(id), nullptr) << id;
    EXPECT_TRUE(bar->GetToolToggled(kLibViewList));
    // A click on the details tool.
    const wxRect details = bar->GetToolRect(kLibViewDetails);
    const wxPoint p = bar->ClientToScreen(details.GetPosition() + wxSize(details.width / 2, details.height / 2));
    Xdo("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1");
    ASSERT_TRUE(qetest::PumpUntil([&] { return pane->GetView() == 1; }));
    EXPECT_TRUE(vars->IsDetailsStyle());
    EXPECT_TRUE(bar->GetToolToggled(kLibViewDetails));
    EXPECT_FALSE(bar->GetToolToggled(kLibViewList));
    // Copy and properties wait for a selected object.
    EXPECT_FALSE(bar->GetToolEnabled(kLibCopyName));
    Click(vars, Find(vars, L"speed"));
    ASSERT_TRUE(qetest::PumpUntil([&] {
        bar->UpdateWindowUI(wxUPDATE_UI_FROMIDLE);
        return bar->GetToolEnabled(kLibCopyName);
    }));
    EXPECT_TRUE(bar->GetToolEnabled(kLibObjectProperties));

    const qe::PixelImage light = qetest::Screenshot(frame);
    Keep(light, "library-pane-light");
    pane->ApplyDarkTheme();
    qetest::Pump();
    EXPECT_TRUE(pane->Tabs()->IsDark());
    // The list's paper turns dark: most of the window's pixels change (once repainted, later on a loaded machine).
    qe::PixelImage dark;
    qetest::PumpUntil([&] {
        dark = qetest::Screenshot(frame);
        return qetest::ImageDifference(light, dark) > static_cast<long>(light.pixels.size() / 3);
    });
    Keep(dark, "library-pane-dark");
    EXPECT_GT(qetest::ImageDifference(light, dark), static_cast<long>(light.pixels.size() / 3));
    pane->ApplyTabTheme();
    qetest::Pump();
    EXPECT_FALSE(pane->Tabs()->IsDark());
    EXPECT_TRUE(bar->GetToolEnabled(kLibCopyName)) << "the selection stays";
    Keep(qetest::Screenshot(frame), "library-pane-light-again");
}

// A list of columns wider than the pane shows its scroll bar below the rows (not only while it scrolls), and
// the mouse wheel scrolls it sideways a column a notch: the columns beyond the pane's edge are reachable.
TEST_F(LibraryPaneTest, AListWiderThanThePaneShowsItsScrollBarAndTheWheelScrollsIt)
{
    pane->Reload(target.Contents(true, true));
    frame->SetSize(wxSize(330, 120));
    qetest::Pump();
    CLibraryListView* vars = Select(libpane::kTabTargetVars);
    ASSERT_NE(vars, nullptr);
    vars->ShowFolder();
    qetest::Pump();
    wxRect last;
    ASSERT_TRUE(vars->GetItemRect(vars->GetItemCount() - 1, last, wxLIST_RECT_BOUNDS));
    ASSERT_GT(last.GetRight(), vars->GetClientSize().x) << "the last column lies beyond the pane's edge";

    // The bar: a line near the list's bottom edge whose pixels are mostly of one colour other than the rows'
    // white paper (the trough), across the list's width.
    // The toolkit shows the bar once it has laid the list out again, which a loaded machine can put off.
    const wxRect list(frame->ScreenToClient(vars->GetScreenPosition()), vars->GetSize());
    qe::PixelImage shot;
    const auto barShown = [&] {
        shot = qetest::Screenshot(frame);
        for (int y = std::max(0, list.GetBottom() - 20); y <= list.GetBottom() && y < shot.height; ++y) {
            std::map<std::uint32_t, int> counts;
            for (int x = list.GetLeft(); x <= list.GetRight() && x < shot.width; ++x)
                ++counts[shot.At(x, y)];
            for (const auto& [colour, count] : counts)
                if (colour != 0xFFFFFF && count * 10 >= list.width * 6)
                    return true;
        }
        return false;
    };
    const bool bar = qetest::PumpUntil(barShown);
    Keep(shot, "library-pane-scrollbar");
    EXPECT_TRUE(bar) << "no scroll bar below the rows";

    // The wheel turned down over the rows scrolls right by a column; up comes back.
    wxRect first;
    ASSERT_TRUE(vars->GetItemRect(0, first, wxLIST_RECT_BOUNDS));
    const int left = first.x;
    const wxPoint p = vars->ClientToScreen(wxPoint(first.x + 30, first.y + first.height / 2));
    Xdo("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 5");
    qetest::PumpUntil([&] { return vars->GetItemRect(0, first, wxLIST_RECT_BOUNDS) && first.x < left; });
    EXPECT_LT(first.x, left - vars->GetListColumnWidth() / 2) << "the wheel scrolls by about a column";
    Xdo("click 4");
    qetest::PumpUntil([&] { return vars->GetItemRect(0, first, wxLIST_RECT_BOUNDS) && first.x == left; });
    EXPECT_EQ(first.x, left);
}
