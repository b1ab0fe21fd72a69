/*
 * Drives a live grid window with simulated mouse and keyboard input and checks which calls reach
 * the view and the document. Build fills the fake document, creates frame and grid, and tells the
 * grid the row count; each test then acts, pumps events until the effect arrives, and compares.
 * Notifications are read from the view's call log, reads and writes from the document's counters.
 * Both accumulate within a test, so expected counts include earlier steps unless the log was
 * cleared.
 */
#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/uiaction.h>

#include "../../tests/FakeGridData.h"
#include "QeCellGrid/gui/EditGrid.h"
#include "QeTest/GuiTest.h"
#include "os/gui/ClipboardBridge.h"

using qetest::FakeGridData;

namespace {
// One logged notification. Equality compares all three members, so a call with one argument
// matches only while b stays -1, as in {"header", 1}.
struct Call {
    std::string what;
    int a = -1, b = -1;
    bool operator==(const Call&) const = default;
};
// GoogleTest finds this operator by the argument's namespace and uses it to print mismatches
// readably, for example dbl(2,1).
std::ostream& operator<<(std::ostream& os, const Call& c)
{
    return os << c.what << "(" << c.a << "," << c.b << ")";
}

// Logs every mouse notification in order of arrival and answers 0, except that OnCellButton
// returns buttonAnswer. GetCellTextColor is not logged.
class RecordingView : public CEditGridViewIntf {
public:
    std::vector<Call> calls;
    int buttonAnswer = 0;
    qe::COLORREF shade = 0;
    // With -1 no row matches, so GetCellTextColor returns 0 and leaves the colour untouched.
    int shadeRow = -1;
    int GetCellTextColor(int row, int col, qe::COLORREF& colour) override
    {
        if (row != shadeRow || col != 0)
            return 0;
        colour = shade;
        return 1;
    }
    int OnCellDblClick(int row, int col) override { return Add("dbl", row, col); }
    int OnHeaderClick(int col) override { return Add("header", col); }
    int OnCellButton(int row, int col) override
    {
        Add("button", row, col);
        return buttonAnswer;
    }
    int OnCellRightClick(int row, int col) override { return Add("right", row, col); }
    int OnContextMenu(int x, int y) override { return Add("menu", x, y); }
    int Add(const char* what, int a, int b = -1)
    {
        calls.push_back({what, a, b});
        return 0;
    }
    std::vector<Call> Named(const std::string& what) const
    {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.what == what)
                out.push_back(c);
        return out;
    }
};

// A document that answers a refused value with a message box, as the editors' views do.
class ComplainingData : public FakeGridData {
public:
    // The base class counts and records the call before the box opens. The box is modal, so the
    // setter returns only after it is closed and events run in the middle of a commit.
    int SetElemS(int row, int col, const std::wstring& text, int flag) override
    {
        const int answer = FakeGridData::SetElemS(row, col, text, flag);
        if (!answer)
            wxMessageBox("Invalid name", "Grid", wxOK | wxICON_ERROR);
        return answer;
    }
};

// The tests rely on these widths for mouse positions: the columns start at 0, 120, 220 and 300 and
// end at 400, which with the 35 wide margin fits the 640 wide frame without horizontal scrolling.
const EG_COLUMN kCols[] = {
    {120, 20, 0, 0, EG_TYC_TEXT, 0, L"Name"},
    {100, 10, 0, 0, EG_TYC_ENUM, 0, L"Class"},
    {80, 10, 0, 0, EG_TYC_BTN, 0, L"Address"},
    {100, 30, 0, 0, EG_TYC_TEXTBTN, 0, L"Type"},
};

struct GridFixture : ::testing::Test {
    ComplainingData data;
    RecordingView view;
    wxFrame* frame = nullptr;
    std::unique_ptr<CEditGrid> grid;
    wxUIActionSimulator sim;

    // The cells must be filled before InsertRows, because the grid keeps its own row count and
    // rows has to agree with the document. Column 1 gets the text "0" because the fake document
    // stores choices as list indexes.
    void Build(int rows, bool header = true)
    {
        data.enumCol = 1;
        data.choices.Add(0, L"VAR");
        data.choices.Add(1, L"VAR_INPUT");
        for (int r = 0; r < rows; ++r)
            data.cells.push_back({L"name" + std::to_wstring(r), L"0", L"%IX" + std::to_wstring(r), L"INT"});
        frame = new wxFrame(nullptr, wxID_ANY, "grid", wxPoint(20, 20), wxSize(640, 400));
        grid = std::make_unique<CEditGrid>(false);
        grid->SetViewIntf(&view);
        grid->SetCols(kCols, 4);
        if (header)
            grid->AddHeader();
        grid->AddMargin(35);
        grid->Create(&data, frame);
        grid->InsertRows(rows);
        grid->EnableMultiSelection(true);
        grid->EnableSelection(true);
        frame->Show();
        // Simulated input goes to whatever window is on top at that screen point, so the frame
        // must be in front.
        frame->Raise();
        grid->Size(frame->GetClientSize().x, frame->GetClientSize().y);
        qetest::PumpUntil([&] { return frame->IsShownOnScreen(); });
        qetest::Pump();
    }
    void TearDown() override
    {
        // The grid goes before its parent frame. Destroy only schedules a frame for deletion, so
        // events are pumped afterwards to carry it out before the next test. The frame is null if
        // a test never called Build.
        grid.reset();
        if (frame)
            frame->Destroy();
        qetest::Pump();
    }
    wxGrid* Grid() { return grid->GetWindow(); }
    // Screen point inside a view cell; dx from its left edge (negative: from its right edge).
    wxPoint CellPoint(int row, int col, int dx = 10)
    {
        wxRect r = Grid()->CellToRect(row, col);
        // CellToRect gives unscrolled grid coordinates, so the scroll offset has to be applied
        // before converting to the screen. For column 3, dx -5 gives 300 + 100 - 5 = 395, five
        // pixels inside the right edge.
        const wxPoint at = Grid()->CalcScrolledPosition(r.GetTopLeft());
        const int x = dx >= 0 ? at.x + dx : at.x + r.width + dx;
        return Grid()->GetGridWindow()->ClientToScreen(wxPoint(x, at.y + r.height / 2));
    }
    void MoveTo(const wxPoint& p)
    {
        sim.MouseMove(p);
        qetest::Pump();
    }
    void Click(int row, int col, int dx = 10)
    {
        MoveTo(CellPoint(row, col, dx));
        sim.MouseClick();
        // The condition never holds, so events are pumped for the full time limit and late effects
        // of the click are handled too.
        qetest::PumpUntil([] { return false; }, 150);
    }
    void Type(const char* text)
    {
        // Events are pumped after each character because the first one opens the editor and the
        // following ones must land in it.
        for (const char* c = text; *c; ++c) {
            sim.Char(*c);
            qetest::Pump();
        }
        qetest::PumpUntil([] { return false; }, 100);
    }
};
} // namespace

TEST_F(GridFixture, MouseNotificationsCarryDocumentRowsAlsoWhenSorted)
{
    Build(5);
    MoveTo(CellPoint(2, 1));
    sim.MouseDblClick();
    qetest::PumpUntil([&] { return !view.Named("dbl").empty(); });
    EXPECT_EQ(view.Named("dbl"), (std::vector<Call>{{"dbl", 2, 1}}));

    // The column header is a window of its own that starts right of the margin, so x = 170 lies 50
    // pixels into column 1.
    const wxPoint header = Grid()->GetGridColLabelWindow()->ClientToScreen(wxPoint(120 + 50, 8));
    MoveTo(header);
    sim.MouseClick();
    qetest::PumpUntil([&] { return !view.Named("header").empty(); });
    EXPECT_EQ(view.Named("header"), (std::vector<Call>{{"header", 1}}));

    // Sorted descending, view row v shows document row 4 - v: view row 0 must report 4, and view
    // row 1 must report 3.
    grid->SortByColumn(0, true, nullptr); // name4 ... name0
    view.calls.clear();
    MoveTo(CellPoint(0, 0));
    sim.MouseDblClick();
    qetest::PumpUntil([&] { return !view.Named("dbl").empty(); });
    EXPECT_EQ(view.Named("dbl"), (std::vector<Call>{{"dbl", 4, 0}}));

    view.calls.clear();
    const wxPoint at = CellPoint(1, 3);
    MoveTo(at);
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    // One right click gives two notifications in a fixed order: first the cell in document rows,
    // then the menu with the screen position of the mouse. It also moves the cursor to the clicked
    // row.
    qetest::PumpUntil([&] { return view.calls.size() >= 2; });
    ASSERT_EQ(view.calls.size(), 2u);
    EXPECT_EQ(view.calls[0], (Call{"right", 3, 3}));
    EXPECT_EQ(view.calls[1], (Call{"menu", at.x, at.y}));
    EXPECT_EQ(grid->SelectedRow(), 3);

    view.calls.clear();
    view.buttonAnswer = 1;
    // Five pixels from the right edge hits the button, while ten from the left hits the text,
    // which must not report a button call.
    Click(2, 3, -5); // the "..." button of the Type cell
    EXPECT_EQ(view.Named("button"), (std::vector<Call>{{"button", 2, 3}}));
    view.calls.clear();
    Click(2, 3, 10); // the text part of the cell
    EXPECT_TRUE(view.Named("button").empty());
}

TEST_F(GridFixture, TypingCommitsOnceAndRefusalsAreNotWrittenTwice)
{
    Build(4);
    Click(1, 0);
    Type("abc");
    ASSERT_TRUE(grid->IsEditing());
    EXPECT_TRUE(grid->IsWndChild(wxWindow::FindFocus()));
    sim.Char(WXK_RETURN);
    qetest::PumpUntil([&] { return data.setS > 0; });
    qetest::Pump();
    EXPECT_EQ(data.setS, 1);
    EXPECT_EQ(data.lastRow, 1);
    EXPECT_EQ(data.lastCol, 0);
    EXPECT_EQ(data.lastText, L"abc");
    EXPECT_EQ(data.lastFlag, 0);
    EXPECT_FALSE(grid->IsEditing());

    // From here the document refuses writes: the setter still counts the call but leaves the cell
    // as it was.
    data.setAnswer = 0;
    Click(2, 0);
    Type("x");
    ASSERT_TRUE(grid->IsEditing());
    // The message box opens inside StoreEditData and would block the test, so the macro answers it
    // with OK. The count must go from 1 to exactly 2, although the box takes the focus from the
    // editor during the commit.
    wxTEST_DIALOG(grid->StoreEditData(), wxExpectModal<wxMessageDialog>(wxID_OK));
    qetest::Pump();
    EXPECT_EQ(data.setS, 2);
    EXPECT_FALSE(grid->IsEditing());
    EXPECT_EQ(Grid()->GetCellValue(2, 0), "name2");

    // Escape writes nothing.
    data.setAnswer = 1;
    Click(3, 0);
    Type("q");
    ASSERT_TRUE(grid->IsEditing());
    sim.Char(WXK_ESCAPE);
    qetest::PumpUntil([&] { return !grid->IsEditing(); });
    EXPECT_EQ(data.setS, 2);
}

TEST_F(GridFixture, EditingStartsOnlyWhereAllowed)
{
    Build(3);
    Click(0, 2); // type 4: a button only
    Type("x");
    EXPECT_FALSE(grid->IsEditing());
    Click(0, 0);
    Click(0, 0); // a second click of the current cell opens nothing
    EXPECT_FALSE(grid->IsEditing());
    data.allowEdit = 0;
    // Rereads all rows after allowEdit has changed, before the next attempt to edit.
    grid->Update(-1, -1, true, true);
    Type("x");
    EXPECT_FALSE(grid->IsEditing());
    grid->EditMode(true, 0);
    EXPECT_FALSE(grid->IsEditing());
    data.allowEdit = 1;
    grid->Update(-1, -1, true, true);
    grid->EditMode(true, 0);
    EXPECT_TRUE(grid->IsEditing());
    EXPECT_FALSE(grid->IsWndChild(frame));
    grid->EditMode(false, 0);
    // The sum covers both setters over the whole test, including the editor just opened and closed
    // without a change.
    EXPECT_EQ(data.setS + data.setI, 0) << "an unchanged value writes nothing";
}

TEST_F(GridFixture, InCellCopyReachesTheDesktop)
{
    qe::InstallClipboardBridge();
    Build(2);
    grid->Move(1, 0);
    grid->EditMode(true, 0);
    ASSERT_TRUE(grid->IsEditing());
    EXPECT_TRUE(grid->CopyEditData());
    // An X11 selection is delivered by its owner on request, so events must go on being handled
    // while xclip waits for the text.
    const auto out = qetest::RunPumping("xclip -selection clipboard -o");
    EXPECT_EQ(out.output, "name1");
    grid->EditMode(false, 0);
    qe::RemoveClipboardBridge();
}

TEST_F(GridFixture, RowDragAsksTheDocumentOnceAndReleases)
{
    Build(4);
    // The row's top edge comes from a cell of that row, since margin and cells scroll together
    // vertically; x = 10 lies within the 35 wide margin.
    const wxPoint margin = Grid()->GetGridRowLabelWindow()->ClientToScreen(
        wxPoint(10, Grid()->CalcScrolledPosition(Grid()->CellToRect(1, 0).GetTopLeft()).y + 10));
    MoveTo(margin);
    sim.MouseDown();
    qetest::PumpUntil([] { return false; }, 100);
    // Pressing the button in the margin already selects the row, before any movement.
    ASSERT_EQ(data.GetSelectedRows(), (std::vector<int>{1}));
    // The drag runs a loop of its own; the button comes up from outside.
    std::system("(sleep 0.6; xdotool mouseup 1) >/dev/null 2>&1 &");
    // Moves away in small steps, up to 24 by 36 pixels, so that the movement is recognised as a
    // drag, and stops once the document's data has been released.
    for (int i = 1; i <= 6 && data.released == 0; ++i) {
        sim.MouseMove(margin + wxPoint(4 * i, 6 * i));
        qetest::Pump();
    }
    qetest::PumpUntil([&] { return data.released > 0; }, 3000);
    sim.MouseUp();
    qetest::Pump();
    // One drag asks for the data source once and gives it back once.
    EXPECT_EQ(data.dataSource, 1);
    EXPECT_EQ(data.released, 1);
}

TEST_F(GridFixture, ColumnWidthsAndScrollStateReadBack)
{
    Build(2000);
    Grid()->SetColSize(3, 155);
    // SetColSize sends no event when called from code, so the test sends the one that a user's
    // resize would produce.
    wxGridSizeEvent size(Grid()->GetId(), wxEVT_GRID_COL_SIZE, Grid(), 3);
    Grid()->ProcessWindowEvent(size);
    const std::vector<EG_COLUMN> defs = grid->GetColDefs(true);
    ASSERT_EQ(defs.size(), 4u);
    EXPECT_EQ(defs[3].width, 155);
    EXPECT_EQ(defs[0].width, 120);
    grid->MoveRows(500);
    qetest::Pump();
    // GetVisibleRows gives the first visible row, not a number of rows, so it reads back what
    // MoveRows was given.
    EXPECT_EQ(grid->GetVisibleRows(), 500);
    grid->SetFont(L"DejaVu Sans", 180); // a larger face keeps one row per scroll step
    grid->MoveRows(700);
    qetest::Pump();
    EXPECT_EQ(grid->GetVisibleRows(), 700);
    EXPECT_GT(Grid()->GetDefaultRowSize(), 25);
}

TEST_F(GridFixture, OnlyShownCellsAreRead)
{
    Build(100000);
    int paints = 0;
    Grid()->GetGridWindow()->Bind(wxEVT_PAINT, [&](wxPaintEvent& e) {
        ++paints;
        e.Skip();
    });
    qetest::Pump();
    // The extra row accounts for one cut off at the bottom: a height of 340 with rows of 20 gives
    // 18.
    const int shownRows = Grid()->GetGridWindow()->GetClientSize().y / Grid()->GetDefaultRowSize() + 1;
    const int page = shownRows;
    for (int i = 0; i < 50; ++i) {
        const int before = data.getS;
        paints = 0;
        // These start values lie beyond any real row, so the first read replaces both; a maximum
        // still at -1 means that nothing was read.
        data.minRowAsked = 1 << 30;
        data.maxRowAsked = -1;
        // Virtual key 0x22 is Page Down.
        grid->ProcessKey(0x22);
        Grid()->Update();
        qetest::Pump();
        const int first = grid->GetVisibleRows();
        if (data.maxRowAsked >= 0) {
            EXPECT_GE(data.minRowAsked, first - page) << "page " << i;
            EXPECT_LE(data.maxRowAsked, first + 2 * page) << "page " << i;
        }
        // Allows two screenfuls of the four columns for each paint, 144 reads for 18 rows, and
        // counts at least one paint.
        EXPECT_LE(data.getS - before, 2 * shownRows * 4 * std::max(1, paints)) << "page " << i;
    }
    data.minRowAsked = 1 << 30;
    grid->ProcessKey(0x23); // End
    Grid()->Update();
    qetest::Pump();
    // The jump to the end must not read the rows it passes over.
    EXPECT_GE(data.minRowAsked, 100000 - 2 * page);
    EXPECT_EQ(grid->SelectedRow(), 99999);
}

TEST_F(GridFixture, KeysThroughTheViewAndChoiceCells)
{
    Build(3);
    EXPECT_EQ(grid->ProcessKey(0x2E), 0) << "Delete is the view's";
    EXPECT_EQ(grid->ProcessKey(0x28), 1);
    EXPECT_EQ(grid->SelectedRow(), 1);
    qetest::Pump();
    EXPECT_EQ(data.GetSelectedRows(), (std::vector<int>{1})) << "the selection follows the keyboard";

    // GetCellEditor hands over a counted reference, which the smart pointer releases. The returned
    // entry belongs to the editor and is usable only once the editor's window exists, so the tests
    // open the editor first.
    auto entry = [&] {
        wxGridCellEditorPtr editor(Grid()->GetCellEditor(Grid()->GetGridCursorRow(), Grid()->GetGridCursorCol()));
        return editor ? dynamic_cast<wxTextEntry*>(editor->GetWindow()) : nullptr;
    };
    EXPECT_EQ(grid->ProcessKey(0x71), 1); // F2
    ASSERT_TRUE(grid->IsEditing());
    // ChangeValue sends no text event, so a commit has to notice the change from the entry's
    // content.
    entry()->ChangeValue("changed");
    EXPECT_EQ(grid->ProcessKey(0x1B), 1); // Escape
    EXPECT_FALSE(grid->IsEditing());
    EXPECT_EQ(data.setS, 0);

    grid->EditMode(true, 0);
    entry()->ChangeValue("kept");
    EXPECT_EQ(grid->ProcessKey(0x0D), 1); // Enter
    EXPECT_EQ(data.setS, 1);
    EXPECT_EQ(data.lastText, L"kept");

    // A choice cell shows the list text and writes the chosen index.
    grid->Move(2, 1);
    EXPECT_EQ(Grid()->GetCellValue(2, 1), "VAR");
    grid->EditMode(true, 0);
    ASSERT_TRUE(grid->IsEditing());
    // A combo box is also a text entry, so the same helper reaches it and the cast recovers the
    // list.
    auto* combo = dynamic_cast<wxComboBox*>(entry());
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->GetCount(), 2u);
    combo->SetSelection(1);
    grid->StoreEditData();
    // The choice goes through SetElemI as index 1, stored as the text "1", while the cell shows
    // the matching list text.
    EXPECT_EQ(data.setI, 1);
    EXPECT_EQ(data.lastRow, 2);
    EXPECT_EQ(data.cells[2][1], L"1");
    EXPECT_EQ(Grid()->GetCellValue(2, 1), "VAR_INPUT");
}
