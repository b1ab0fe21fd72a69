// The watch pane under Xvfb, driven as a user drives it (xdotool clicks and keys): rows of every kind in the
// light and the dark theme (screenshots kept in <build>/testhome/debugwin), a value edited in place and forced,
// the commands enabled by state, moves, scrolling that enables only the rows on screen, the in-place edit's
// ends and growth, and the dialogs as they open. The items come from a scripted watch manager.
#include <filesystem>
#include <functional>
#include <map>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "Dravonix/debugwin/core/tests/ScriptedWatch.h"
#include "Dravonix/debugwin/gui/ListEditCtrl.h"
#include "Dravonix/debugwin/gui/SuperGridCtrl.h"
#include "Dravonix/debugwin/gui/WatchBar.h"
#include "Dravonix/debugwin/gui/WatchDialogs.h"
#include "Dravonix/debugwin/gui/WatchListView.h"
#include "QeTest/GuiTest.h"

namespace {
// The folder lies beside the parent level of QE_BIN_DIR, so the pictures outlive the run.
// create_directories does nothing when the folder exists, which lets Shot and the dialog test call
// this each time they write an image.
std::filesystem::path ShotFolder()
{
    const std::filesystem::path folder = std::filesystem::path(QE_BIN_DIR).parent_path() / "testhome" / "debugwin";
    std::filesystem::create_directories(folder);
    return folder;
}

// The arguments join the command line as they stand, so a caller quotes what must stay one word,
// as Build does with its title pattern. xdotool takes several commands in a row, which is how one
// call can both move the pointer and click.
std::string Xdo(const std::string& args)
{
    return qetest::RunPumping("xdotool " + args).output;
}

// The point is relative to the window, while xdotool's mousemove wants screen coordinates, hence
// the conversion. Pumping afterwards gives the window its click before the caller looks at the
// result.
void ClickAt(wxWindow* window, wxPoint point, int button = 1)
{
    const wxPoint at = window->ClientToScreen(point);
    Xdo("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click " + std::to_string(button));
    qetest::Pump();
}

// Build has to run before the other helpers, because the pointers are null until then. The bar is
// a child of the frame and goes away with it, so none of these pointers may be used after the
// frame is destroyed.
class WatchPane : public ::testing::Test {
protected:
    void Build(bool dark)
    {
        frame = new wxFrame(nullptr, wxID_ANY, dark ? "Watch dark" : "Watch", wxPoint(20, 20), wxSize(820, 380));
        if (dark)
            frame->SetBackgroundColour(wxColour(45, 45, 48));
        bar = new CWatchBar(frame);
        // The plain pointer is taken while the scripted manager is still held here, because
        // UseItems receives the ownership further down. The tests go on using it to set values and
        // to read what was written.
        auto scripted = std::make_unique<CScriptedItems>();
        items = scripted.get();
        items->AddPlain(L"cycles", 9, L"DINT");
        items->AddPlain(L"beltSpeed", 5, L"INT");
        items->AddPlain(L"BeltControl.accel", 15, L"REAL");
        items->AddPlain(L"pSpeed", 20, L"POINTER TO INT");
        items->AddArray(L"grid23", {2, 3});
        WatchSymbolInfo axis;
        axis.kind = WatchSymbolInfo::Kind::Block;
        axis.typeName = L"FB_Axis";
        axis.members = {L"enable", L"speed"};
        axis.bases = {{L"FB_Drive", L"", false, {L"reset"}, {}}};
        items->symbols[L"beltAxis"] = axis;
        list = bar->GetList();
        // The conditions are lambdas over the fixture's fields, so a test changes the state simply
        // by assigning open or connected; nothing has to be built again.
        list->UseItems(std::move(scripted), [this] { return connected; });
        if (dark)
            list->SetDark(true);
        bar->SetStateForTest([this] { return open; }, [this] { return connected; });
        frame->Show();
        // The window must be on screen before xdotool searches for it by title. The anchors in the
        // pattern keep the search for "Watch" from also finding "Watch dark". Activating the frame
        // matters because keys go to the active window.
        qetest::PumpUntil([&] { return list->IsShownOnScreen(); });
        Xdo(std::string("search --name '^") + (dark ? "Watch dark" : "Watch") + "$' windowactivate --sync");
        grid = &list->Grid();
    }
    // The frame is null when Build never ran or when a test destroyed the frame itself. A
    // top-level window is deleted later, from the event loop, so the pump is what lets the
    // deletion happen before the next test.
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        qetest::Pump();
    }
    // The order fixes the root indexes the tests count on: cycles 0, beltSpeed 1,
    // BeltControl.accel 2, beltAxis 3, grid23 4 and pSpeed 5. A new name belongs at the end, or
    // the rows addressed by number shift.
    void AddTheExampleRows()
    {
        for (const wchar_t* name : {L"cycles", L"beltSpeed", L"BeltControl.accel", L"beltAxis", L"grid23", L"pSpeed"})
            ASSERT_TRUE(list->AddWatch(name, L"")) << std::string(name, name + wcslen(name));
    }
    // The centre of a cell, in the rows window.
    wxPoint Cell(int row, int column) const
    {
        // Rows count from the top row, so the point is right after vertical scrolling too; x takes
        // no account of scrollX and holds while the pane is not scrolled sideways. With a row
        // height of 20 and top row 0, row 1 gives y = 20 + 10 = 30.
        const GridLook& look = grid->Look();
        const int x = ColumnLeft(*grid, column) + grid->Columns()[size_t(column)].width / 2;
        return wxPoint(x, (row - grid->GetTopRow()) * look.rowHeight + look.rowHeight / 2);
    }
    // The centre of the box that opens or closes a row, half an indent left of where the node's
    // level ends. With an indent of 20, level 1 gives x = 20 - 10 = 10 and level 2 gives 30.
    wxPoint Sign(int row) const
    {
        const GridLook& look = grid->Look();
        const int level = grid->GetNodeAt(row)->GetLevel();
        return wxPoint(level * look.indent - look.indent / 2, (row - grid->GetTopRow()) * look.rowHeight + look.rowHeight / 2);
    }
    // Tool states are normally refreshed in idle time. Asking for the update here makes the answer
    // follow the fields a test has just changed, not the state of the last idle pass.
    bool ToolEnabled(int id)
    {
        bar->GetToolBar()->UpdateWindowUI();
        return bar->GetToolBar()->GetToolEnabled(id);
    }
    // Plays one refresh: cycles gets the given value, the other items 7, and the list is handed
    // the refresh message directly, so a test decides when values arrive.
    void Values(double cycles)
    {
        for (ScriptedItem& item : items->items)
            item.value = item.expression == L"cycles" ? cycles : 7;
        list->OnMessage(watchmsg::WM_APP_WATCHREFRESH, 1, 0);
        qetest::Pump();
    }
    // Update paints what is still pending before the picture is taken; without it the image could
    // show the state before the last change. The image is returned as well as saved, for the tests
    // that check a pixel.
    qe::PixelImage Shot(const std::string& name)
    {
        grid->RowsWindow()->Update();
        const qe::PixelImage image = qetest::Screenshot(frame);
        qetest::WriteImage(image, (ShotFolder() / name).string());
        return image;
    }

    wxFrame* frame = nullptr;
    CWatchBar* bar = nullptr;
    CWatchListView* list = nullptr;
    CSuperGridCtrl* grid = nullptr;
    CScriptedItems* items = nullptr;
    bool open = true;
    bool connected = true;
};
} // namespace

TEST_F(WatchPane, RowsOfEveryKindLightAndDark)
{
    for (bool dark : {false, true}) {
        Build(dark);
        AddTheExampleRows();
        // Open the block and the array with the mouse on their sign boxes.
        ClickAt(grid->RowsWindow(), Sign(3));
        ASSERT_EQ(grid->GetNodeAt(3)->Data().text, L"beltAxis");
        ASSERT_FALSE(grid->GetNodeAt(3)->IsCollapsed());
        // Opening beltAxis has put its child rows above the array, so the row is no longer 4 and
        // is asked from the node.
        const int array = grid->GetCurIndex(grid->Roots()[4].get());
        ClickAt(grid->RowsWindow(), Sign(array));
        // The last index runs fastest: the 2 by 3 array fills the six rows below its own with
        // [0,0], [0,1], [0,2], [1,0], [1,1] and [1,2].
        EXPECT_EQ(grid->GetNodeAt(array + 1)->Data().text, L"[0,0]");
        EXPECT_EQ(grid->GetNodeAt(array + 6)->Data().text, L"[1,2]");
        // The rows on screen are enabled (and the thread runs again) 150 ms after the expansions.
        ASSERT_TRUE(qetest::PumpUntil([&] { return !items->paused; }));
        // Two refreshes are needed, since the row image compares a value with the one before: 41
        // after 20 shows as Increased.
        Values(20);
        Values(41);
        EXPECT_EQ(grid->GetNodeAt(0)->Data().GetSubItem(0), L"41");
        EXPECT_EQ(grid->GetNodeAt(0)->Data().image, int(RowImageKind::Increased));
        grid->SelectRow(1);
        const qe::PixelImage shot = Shot(dark ? "watch-pane-dark.png" : "watch-pane-light.png");
        ASSERT_GT(shot.width, 0);
        // The rows area's background is the theme's.
        const wxPoint rows = grid->RowsWindow()->GetScreenPosition() - frame->GetClientAreaOrigin() -
                             frame->GetScreenPosition();
        const wxSize area = grid->RowsWindow()->GetClientSize();
        // Samples near the lower right corner of the rows area. The minimum keeps the point inside
        // the image, for instance at x = 818 at most when the shot is 820 wide.
        const std::uint32_t pixel = shot.At(std::min(shot.width - 2, rows.x + area.x - 20),
                                            std::min(shot.height - 2, rows.y + area.y - 5));
        if (dark) {
            // The dark background is compared exactly, with the same 45, 45, 48 that Build gives
            // the frame. The light one is left to the desktop theme, so a low byte above 200 is
            // enough.
            EXPECT_EQ(pixel, qe::PixelOf(qe::RGB(45, 45, 48)));
        } else {
            EXPECT_GT((pixel & 0xFF), 200u);
        }
        // The next round builds a new frame. Clearing the pointer keeps TearDown from destroying
        // this one a second time if that round stops early.
        frame->Destroy();
        frame = nullptr;
        qetest::Pump();
    }
}

TEST_F(WatchPane, EditingAValueCellForcesIt)
{
    Build(false);
    AddTheExampleRows();
    grid->SetFocusColumn(1);
    // This click only selects the row. The wait that follows has a condition that is never true,
    // so it pumps events for its full 700 ms and the two clicks stay apart.
    ClickAt(grid->RowsWindow(), Cell(1, 1));
    // Not a double click: the second click on the selected cell edits it.
    qetest::PumpUntil([] { return false; }, 700);
    ClickAt(grid->RowsWindow(), Cell(1, 1));
    ASSERT_TRUE(qetest::PumpUntil([&] { return grid->GetEdit() != nullptr; }));
    Xdo("key ctrl+a type 40");
    Xdo("key Return");
    qetest::Pump();
    EXPECT_EQ(items->forced, std::vector<std::wstring>{L"beltSpeed=40"});
    EXPECT_EQ(grid->GetEdit(), nullptr);
}

TEST_F(WatchPane, KeysAndDoubleClicksWriteAValueAndTheToolbarForcesIt)
{
    Build(false);
    AddTheExampleRows();
    // The Symbol cell has the focus: typing on the row still edits its value, starting with what was typed
    // (keys one by one: xdotool's "type" reaches only the toolkit's text fields here).
    ClickAt(grid->RowsWindow(), Cell(1, 0));
    ASSERT_EQ(grid->GetSelectedRow(), 1);
    // The minus key opens the edit and the 5 has to land in the edit just opened. The test
    // therefore waits for the whole "-5" before it sends Return.
    Xdo("key minus 5");
    ASSERT_TRUE(qetest::PumpUntil([&] { return grid->GetEdit() != nullptr; }));
    ASSERT_TRUE(qetest::PumpUntil([&] { return grid->GetEdit()->GetValue() == "-5"; }));
    Xdo("key Return");
    ASSERT_TRUE(qetest::PumpUntil([&] { return grid->GetEdit() == nullptr; }));
    EXPECT_EQ(items->forced, std::vector<std::wstring>{L"beltSpeed=-5"});
    EXPECT_EQ(grid->GetNodeAt(1)->Data().GetSubItem(0), L"-5") << "the value read back";
    // F2 and Enter open the cell with its value; a refused value writes nothing and does not stay.
    for (const char* key : {"F2", "Return"}) {
        Xdo(std::string("key ") + key);
        ASSERT_TRUE(qetest::PumpUntil([&] { return grid->GetEdit() != nullptr; })) << key;
        EXPECT_EQ(grid->GetEdit()->GetValue(), "-5") << key;
        Xdo("key ctrl+a type wrong");
        Xdo("key Return");
        ASSERT_TRUE(qetest::PumpUntil([&] { return grid->GetEdit() == nullptr; })) << key;
        // The count is still 1 from the -5 written above, so neither round's refused text reached
        // the manager.
        EXPECT_EQ(items->forced.size(), 1u) << key;
        EXPECT_EQ(grid->GetNodeAt(1)->Data().GetSubItem(0), L"-5") << key;
    }
    // A double click on a variable's row edits its value; on a row with children it opens the row.
    Xdo("mousemove " + std::to_string(grid->RowsWindow()->ClientToScreen(Cell(0, 0)).x) + " " +
        std::to_string(grid->RowsWindow()->ClientToScreen(Cell(0, 0)).y) + " click --repeat 2 --delay 80 1");
    // Both clicks came from a single xdotool run, 80 ms apart, so they count as a double click,
    // unlike the pair in the test above.
    ASSERT_TRUE(qetest::PumpUntil([&] { return grid->GetEdit() != nullptr; }));
    Xdo("key ctrl+a type 77");
    Xdo("key Return");
    ASSERT_TRUE(qetest::PumpUntil([&] { return grid->GetEdit() == nullptr; }));
    EXPECT_EQ(items->forced.back(), L"cycles=77");

    // The toolbar's Force holds the selected value: it shows forced and is written at every refresh.
    grid->SelectRow(1);
    EXPECT_TRUE(ToolEnabled(watchcmd::kForce));
    EXPECT_FALSE(ToolEnabled(watchcmd::kReleaseAll));
    // The command goes straight to the bar's handler, as a press on the tool would send it, so the
    // test need not know where the button lies.
    wxCommandEvent force(wxEVT_MENU, watchcmd::kForce);
    bar->GetEventHandler()->ProcessEvent(force);
    EXPECT_TRUE(ToolEnabled(watchcmd::kReleaseAll));
    bar->GetToolBar()->UpdateWindowUI();
    EXPECT_TRUE(bar->GetToolBar()->GetToolState(watchcmd::kForce));
    EXPECT_EQ(grid->GetNodeAt(1)->Data().image, int(RowImageKind::Forced));
    // Values gives beltSpeed a 7, yet the write that follows must again be the held -5, and there
    // must be exactly one more than before.
    const std::size_t writes = items->forced.size();
    Values(3);
    EXPECT_EQ(items->forced.size(), writes + 1);
    EXPECT_EQ(items->forced.back(), L"beltSpeed=-5");
    // Moves the selection off row 1, so that the pixel read below shows the forced colour and not
    // that of a selected row.
    grid->SelectRow(0);
    const qe::PixelImage shot = Shot("watch-pane-forced.png");
    const wxPoint value = grid->RowsWindow()->GetScreenPosition() - frame->GetScreenPosition() -
                          frame->GetClientAreaOrigin() + Cell(1, 1) + wxPoint(-30, 0);
    EXPECT_EQ(shot.At(value.x, value.y), qe::PixelOf(watchlist::kForcedColour)) << "the forced value's cell";
    // Release all: nothing is held any more.
    wxCommandEvent release(wxEVT_MENU, watchcmd::kReleaseAll);
    bar->GetEventHandler()->ProcessEvent(release);
    Values(4);
    // The count still includes the one write made while the value was held; the refresh by
    // Values(4) added none.
    EXPECT_EQ(items->forced.size(), writes + 1);
    EXPECT_FALSE(ToolEnabled(watchcmd::kReleaseAll));
}

TEST_F(WatchPane, CommandsFollowTheStateAndMoveRows)
{
    Build(false);
    AddTheExampleRows();
    grid->SelectRow(0);
    EXPECT_TRUE(ToolEnabled(watchcmd::kValueFormat));
    EXPECT_TRUE(ToolEnabled(watchcmd::kMoveDown));
    wxCommandEvent down(wxEVT_MENU, watchcmd::kMoveDown);
    bar->GetEventHandler()->ProcessEvent(down);
    // cycles went from index 0 to 1, and the selection is checked by node because it has to travel
    // with the row, not stay at its old index.
    EXPECT_EQ(grid->Roots()[1]->Data().text, L"cycles");
    EXPECT_EQ(grid->GetSelectedNode()->Data().text, L"cycles");
    connected = false;
    EXPECT_FALSE(ToolEnabled(watchcmd::kValueFormat));
    EXPECT_FALSE(ToolEnabled(watchcmd::kInsertItem));
    EXPECT_FALSE(ToolEnabled(watchcmd::kMoveUp));
    EXPECT_TRUE(ToolEnabled(watchcmd::kRemoveAll)) << "Remove all stays enabled while disconnected";
    open = false;
    EXPECT_FALSE(ToolEnabled(watchcmd::kRemoveAll));
    // Both conditions are restored before Remove all is sent, since the checks above left the pane
    // closed and disconnected.
    open = connected = true;
    wxCommandEvent clear(wxEVT_MENU, watchcmd::kRemoveAll);
    bar->GetEventHandler()->ProcessEvent(clear);
    EXPECT_EQ(grid->GetRowCount(), 0);
    EXPECT_TRUE(items->items.empty());
    // Start/Stop suspends the value display and checks its button.
    wxCommandEvent stop(wxEVT_MENU, watchcmd::kStartStop);
    bar->GetEventHandler()->ProcessEvent(stop);
    EXPECT_TRUE(list->IsSuspended());
    bar->GetToolBar()->UpdateWindowUI();
    EXPECT_TRUE(bar->GetToolBar()->GetToolState(watchcmd::kStartStop));
}

TEST_F(WatchPane, ScrollingEnablesOnlyTheRowsOnScreen)
{
    Build(false);
    items->AddArray(L"big", {1000});
    ASSERT_TRUE(list->AddWatch(L"big", L""));
    ClickAt(grid->RowsWindow(), Sign(0));
    // The array's own row plus its 1000 elements.
    ASSERT_EQ(grid->GetRowCount(), 1001);
    // Button 5 is a wheel step down. The pointer still rests on the sign box just clicked, so the
    // steps reach the rows window without another move.
    for (int i = 0; i < 10; ++i)
        Xdo("click 5");
    ASSERT_GT(grid->GetTopRow(), 0);
    // The rows on screen are enabled 150 ms after the last scroll.
    qetest::PumpUntil([&] {
        const auto* first = static_cast<CTreeItem*>(items->items.back().userData);
        return !items->items.empty() && !items->items.front().enabled && first;
    });
    qetest::PumpUntil([] { return false; }, 300);
    const int top = grid->GetTopRow();
    const int page = grid->GetRowsPerPage();
    int enabled = 0;
    for (const ScriptedItem& item : items->items) {
        // Each item carries its tree node in userData, which leads back to its row. The range
        // includes top + page because one more row may be partly visible at the bottom: with top
        // 30 and a page of 15, rows 30 to 45 are enabled, 16 in all.
        const int row = grid->GetCurIndex(static_cast<CTreeItem*>(item.userData));
        EXPECT_EQ(item.enabled, row >= top && row <= top + page) << row;
        enabled += item.enabled;
    }
    // The lower bound makes sure the loop above did not pass merely because nothing was enabled.
    EXPECT_GT(enabled, 5);
    EXPECT_LE(enabled, page + 1);
}

TEST_F(WatchPane, ANarrowPaneScrollsToTheFocusColumn)
{
    Build(false);
    frame->SetClientSize(320, 300);
    qetest::Pump();
    ASSERT_TRUE(list->AddWatch(L"cycles", L""));
    ClickAt(grid->RowsWindow(), Cell(0, 0));
    for (int i = 0; i < 4; ++i)
        Xdo("key Right");
    EXPECT_EQ(grid->GetFocusColumn(), 4);
    EXPECT_GT(grid->Look().scrollX, 0) << "the description column is scrolled into view";
    // The left edge of column 5 is the right edge of column 4, the focused one. Less the scroll
    // offset it is a position in the window, and it must not lie beyond the client width.
    const int right = ColumnLeft(*grid, 5) - grid->Look().scrollX;
    EXPECT_LE(right, grid->RowsWindow()->GetClientSize().GetWidth());
    for (int i = 0; i < 4; ++i)
        Xdo("key Left");
    EXPECT_EQ(grid->Look().scrollX, 0);
}

TEST(ListEditCtrl, EnterEscapeFocusLossAndGrowth)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "List edit check", wxPoint(40, 40), wxSize(500, 200));
    auto* panel = new wxPanel(frame);
    // Takes the focus away from the edit in the third case.
    auto* other = new wxTextCtrl(panel, wxID_ANY, "", wxPoint(10, 120), wxSize(100, -1));
    frame->Show();
    qetest::PumpUntil([&] { return panel->IsShownOnScreen(); });
    // The keys go to the focused window of the X server: this frame's.
    Xdo("search --name '^List edit check$' windowactivate --sync");
    qetest::PumpUntil([&] { return frame->IsActive(); });
    // The keys hold xdotool commands separated by line breaks, run one after the other. kept tells
    // whether the edit reports a text at its end or a null pointer, which means cancelled.
    struct Case {
        const char* why;
        const char* keys;
        bool focusAway;
        bool kept;
        std::wstring text;
    } cases[] = {
        {"Enter keeps the text", "type 77\nkey Return", false, true, L"16#77"},
        {"Escape cancels", "type 77\nkey Escape", false, false, L""},
        {"focus loss keeps the text", "type 5", true, true, L"16#5"},
    };
    for (const Case& c : cases) {
        int ends = 0;
        bool kept = false;
        std::wstring text;
        // The 3 is where the selection starts, after "16#". Typing 77 therefore replaces only FF
        // and gives 16#77, with the prefix intact.
        auto* edit = new CListEditCtrl(panel, 4660, 2, 1, wxRect(10, 10, 60, 24), L"16#FF", 3,
                                       [&](int, int, const std::wstring* value) {
                                           ++ends;
                                           kept = value != nullptr;
                                           if (value)
                                               text = *value;
                                       });
        qetest::PumpUntil([&] { return edit->HasFocus(); });
        qetest::PumpUntil([] { return false; }, 300);
        long from = 0, to = 0;
        edit->GetSelection(&from, &to);
        EXPECT_EQ(from, 3) << c.why << ": the digits after the prefix are selected";
        std::string keys = c.keys;
        // Cuts the keys at the line breaks. "type 77\nkey Return" has its break at 7: the first
        // round runs characters 0 to 6, the second starts at 8 and, finding no further break, runs
        // to the end.
        for (size_t at = 0, next; at < keys.size(); at = next + 1) {
            next = keys.find('\n', at);
            if (next == std::string::npos)
                next = keys.size();
            Xdo(keys.substr(at, next - at));
        }
        if (c.focusAway) {
            other->SetFocus();
            qetest::Pump();
        }
        qetest::PumpUntil([&] { return ends > 0; });
        // Exactly one end is required: closing the edit after Enter or Escape also takes its focus
        // away, and that must not be reported as a second end.
        EXPECT_EQ(ends, 1) << c.why;
        EXPECT_EQ(kept, c.kept) << c.why;
        EXPECT_EQ(text, c.text) << c.why;
        qetest::Pump();
    }
    int ends = 0;
    auto* growing = new CListEditCtrl(panel, 4660, 0, 1, wxRect(10, 10, 40, 24), L"", 0,
                                      [&](int, int, const std::wstring*) { ++ends; });
    const int before = growing->GetSize().GetWidth();
    growing->SetValue("a long text that does not fit into forty pixels");
    qetest::Pump();
    EXPECT_GT(growing->GetSize().GetWidth(), before);
    // Growth stops at the panel's right edge, so a long text scrolls inside the edit instead of
    // widening it out of sight.
    EXPECT_LE(growing->GetPosition().x + growing->GetSize().GetWidth(), panel->GetClientSize().GetWidth());
    frame->Destroy();
    qetest::Pump();
}

// The value format of an INT item: the dialog opens on its chosen format, Signed (not on OK); Down moves the
// choice to Unsigned, Alt+T (Octal's mnemonic) to Octal, Return is OK. No two labels share a mnemonic.
TEST(WatchDialogs, ValueFormatOpensOnItsChoiceAndTakesKeys)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Dialogs", wxPoint(40, 40), wxSize(300, 200));
    frame->Show();
    {
        CDlgWatchFormat dialog(frame, 0, L"%d", 5);
        std::map<wchar_t, wxString> letters;
        // A std::function rather than a plain lambda, because it calls itself for the children of
        // each child.
        std::function<void(wxWindow*)> collect = [&](wxWindow* parent) {
            for (wxWindow* child : parent->GetChildren()) {
                const wxString label = child->GetLabel();
                // What a text field holds is input, so an ampersand in it marks no mnemonic.
                const int at = dynamic_cast<wxTextCtrl*>(child) ? wxNOT_FOUND : label.Find('&');
                if (at != wxNOT_FOUND && size_t(at) + 1 < label.size()) {
                    // Letters are compared in lower case, as mnemonics ignore case. When a letter
                    // is already taken, emplace adds nothing and returns the first label, so the
                    // message names both.
                    const auto [it, added] = letters.emplace(wchar_t(wxTolower(label[at + 1])), label);
                    EXPECT_TRUE(added) << label << " and " << it->second;
                }
                collect(child);
            }
        };
        collect(&dialog);
        EXPECT_GE(letters.size(), 10u) << "eight formats, the decimals, OK and Cancel";
        auto* signedButton = dialog.Button(watchdlg::FormatButton::Signed);
        auto* unsignedButton = dialog.Button(watchdlg::FormatButton::Unsigned);
        auto* octal = dialog.Button(watchdlg::FormatButton::Octal);
        // ShowModal returns only when the dialog ends, so the keys are queued beforehand and sent
        // from inside its event loop.
        dialog.CallAfter([&] {
            // The keys go to the dialog (with no window manager the pointer's window would have them).
            dialog.Raise();
            EXPECT_TRUE(qetest::PumpUntil([&] { return dialog.IsActive(); }));
            EXPECT_TRUE(qetest::PumpUntil([&] { return wxWindow::FindFocus() == signedButton; }));
            Xdo("key Down");
            EXPECT_TRUE(qetest::PumpUntil([&] { return unsignedButton->GetValue(); })) << "Down chooses Unsigned";
            Xdo("key alt+t");
            EXPECT_TRUE(qetest::PumpUntil([&] { return octal->GetValue(); })) << "Alt+T chooses Octal";
            Xdo("key Return");
            // If Return has not closed the dialog after five seconds, this ends it with Cancel;
            // the check on wxID_OK then fails instead of the test hanging.
            if (!qetest::PumpUntil([&] { return !dialog.IsModal(); }, 5000))
                dialog.EndModal(wxID_CANCEL);
        });
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
        EXPECT_EQ(dialog.GetFormat(), L"8#%o");
    }
    frame->Destroy();
    qetest::Pump();
}

TEST(WatchDialogs, OpenAsTheirRulesSay)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Dialogs", wxPoint(40, 40), wxSize(300, 200));
    frame->Show();
    {
        CDlgWatchFormat real(frame, 0, L"%#.3f", 15);
        EXPECT_TRUE(real.Button(watchdlg::FormatButton::Float)->GetValue());
        EXPECT_EQ(real.DecimalsEdit()->GetValue(), "3");
        EXPECT_FALSE(real.Button(watchdlg::FormatButton::Signed)->IsEnabled());
        CDlgWatchFormat text(frame, 0, L"%s", 17);
        // Adds up the enabled buttons over the whole list of formats, so a format wrongly offered
        // for a string changes the sum.
        int enabled = 0;
        for (watchdlg::FormatButton button : watchdlg::kFormatButtons)
            enabled += text.Button(button)->IsEnabled();
        EXPECT_EQ(enabled, 2) << "a string offers only the two string formats";
        real.Show();
        const qe::PixelImage shot = qetest::Screenshot(&real);
        qetest::WriteImage(shot, (ShotFolder() / "value-format.png").string());
        real.Hide();
    }
    {
        CSelWatchDlg choose(frame, {L"MAIN.B2.X", L"MAIN.B1.X"}, L"X");
        // Queued before Choose opens the dialog, so that it is cancelled from within its own event
        // loop.
        choose.CallAfter([&] { choose.EndModal(wxID_CANCEL); });
        EXPECT_EQ(choose.Choose(), -1) << "Cancel gives -1";
        EXPECT_EQ(choose.List()->GetString(0), "MAIN.B1.X") << "sorted";
    }
    {
        CSelIndexDlg indexes(frame, {L"#1", L"#2"}, L"grid23[#1,#2]");
        // The blanks around the numbers are part of the check: the values come back as "1" and
        // "2", one for each placeholder.
        indexes.Edit()->SetValue(" 1 , 2 ");
        indexes.CallAfter([&] {
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            indexes.GetEventHandler()->ProcessEvent(ok);
        });
        std::vector<std::wstring> values;
        EXPECT_EQ(indexes.Ask(values), 1);
        EXPECT_EQ(values, (std::vector<std::wstring>{L"1", L"2"}));
    }
    {
        CAddWatchDlg add(frame, nullptr);
        add.SymbolEdit()->SetValue("  cycles ");
        EXPECT_EQ(add.Symbol(), L"cycles");
        EXPECT_EQ(add.Location(), L"");
    }
    frame->Destroy();
    qetest::Pump();
}
