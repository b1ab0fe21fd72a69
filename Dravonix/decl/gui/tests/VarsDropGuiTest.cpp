// Drag and drop between variables tables under Xvfb, driven by xdotool (the row margin dragged onto the other
// grid): a global dropped on a function block's table becomes VAR_EXTERNAL; rows dragged onto their own table
// are refused; a program's table refuses a global.
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/sizer.h>

#include "Dravonix/decl/core/tests/VarsTestSupport.h"
#include "Dravonix/decl/gui/PLCVarsView.h"
#include "QeCellGrid/gui/EditGrid.h"
#include "QeTest/GuiTest.h"

using namespace varstest;

namespace {
// Two views side by side in one frame: the global variables on the left as the drag source, the
// table of one POU on the right as the target. The right half is missing until the test calls
// Show.
class VarsDropGui : public VarsTest {
protected:
    void SetUp() override
    {
        VarsTest::SetUp();
        globals = ListDoc();
        window = new wxFrame(nullptr, wxID_ANY, "drop", wxPoint(0, 0), wxSize(1200, 320));
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        left = new CPLCVarsView(window, globals.get(), ide->manager.get());
        sizer->Add(left, 1, wxEXPAND);
        window->SetSizer(sizer);
        // Answers messages at once, since a real message box would wait for a user and stall the
        // drag script.
        CPLCVarsView::s_messageHook = [](const std::wstring&, long) { return int(wxOK); };
    }
    // Call it once per test and before any drag: it adds a view without removing an earlier one.
    // Layout and the wait for the window come before the test takes screen points, which depend on
    // the final positions.
    void Show(CPlcProgram* pou)
    {
        target = Doc(pou);
        right = new CPLCVarsView(window, target.get(), ide->manager.get());
        window->GetSizer()->Add(right, 1, wxEXPAND);
        window->Layout();
        window->Show();
        qetest::PumpUntil([&] { return window->IsShownOnScreen(); });
        qetest::Pump();
    }
    void TearDown() override
    {
        CPLCVarsView::s_messageHook = nullptr;
        // Destroying a frame is deferred to the event loop, so the pump lets the views go before
        // the documents they were given as raw pointers are released.
        window->Destroy();
        qetest::Pump();
        globals.reset();
        target.reset();
        VarsTest::TearDown();
    }
    // A point in the row label strip, where a drag of the whole row starts. The height comes from
    // the cell rectangle, which ignores scrolling, so the grid must be at its top.
    static wxPoint MarginPoint(CPLCVarsView* view, int row)
    {
        wxGrid* grid = view->Grid().GetWindow();
        const wxRect cell = grid->CellToRect(row, 0);
        return grid->GetGridRowLabelWindow()->ClientToScreen(wxPoint(10, cell.y + cell.height / 2));
    }
    // Like MarginPoint but inside a cell, 10 pixels from its left edge; here too the grid must not
    // be scrolled.
    static wxPoint CellPoint(CPLCVarsView* view, int row, int col)
    {
        wxGrid* grid = view->Grid().GetWindow();
        const wxRect cell = grid->CellToRect(row, col);
        return grid->GetGridWindow()->ClientToScreen(wxPoint(cell.x + 10, cell.y + cell.height / 2));
    }
    // Clicks the row's margin, then drags it to the point.
    static void Drag(wxPoint from, wxPoint to)
    {
        auto at = [](wxPoint p) { return std::to_string(p.x) + " " + std::to_string(p.y); };
        // The button stays down when this command ends; the moves and the release follow in the
        // second one.
        qetest::RunPumping("xdotool mousemove " + at(from) + " click 1 sleep 0.2 mousedown 1 sleep 0.2");
        std::string script = "xdotool";
        // Small moves with pauses give the grid a series of motion events to recognise a drag.
        // Multiplying before dividing makes the last step exact: from 100 to 205 the first stop is
        // 113 and the eighth is 205.
        for (int step = 1; step <= 8; ++step)
            script += " mousemove " + std::to_string(from.x + (to.x - from.x) * step / 8) + " " +
                      std::to_string(from.y + (to.y - from.y) * step / 8) + " sleep 0.08";
        qetest::RunPumping(script + " sleep 0.2 mouseup 1");
        qetest::Pump();
        qetest::RunPumping("sleep 0.2");
        qetest::Pump();
    }

    std::unique_ptr<CPLCVarsDocument> globals, target;
    wxFrame* window = nullptr;
    CPLCVarsView *left = nullptr, *right = nullptr;
};
} // namespace

TEST_F(VarsDropGui, AGlobalOnAFunctionBlockBecomesExternalAndOwnRowsAreRefused)
{
    Show(POU(L"Motor"));
    // Both are read before the drag: the count is the baseline, and the row index gives the margin
    // point, so a missing name must stop the test.
    const int rows = target->GetRowCount(), maxv = globals->FindRowByName(L"maxv");
    ASSERT_GE(maxv, 0);
    Drag(MarginPoint(left, maxv), CellPoint(right, 1, 2));
    ASSERT_TRUE(qetest::PumpUntil([&] { return target->GetRowCount() == rows + 1; }));
    // Looked up by name, so the test does not depend on where the drop inserts the row.
    const int row = target->FindRowByName(L"maxv");
    ASSERT_GE(row, 0);
    EXPECT_EQ(target->GetRows()[size_t(row)].section, VARSEC_EXTERNAL);
    EXPECT_EQ(right->Grid().GetNumRows(), rows + 1);
    EXPECT_TRUE(owner.modified);

    // The table's own rows dropped on itself: refused while its drag runs.
    Drag(MarginPoint(right, 0), CellPoint(right, 3, 2));
    // No wait for a change, because none is expected; Drag has already pumped the events of the
    // drop.
    EXPECT_EQ(target->GetRowCount(), rows + 1);
}

TEST_F(VarsDropGui, AProgramRefusesAGlobal)
{
    Show(POU(L"Main"));
    // The count is the whole check: a refused drop must leave the program's table as long as it
    // was.
    const int rows = target->GetRowCount();
    Drag(MarginPoint(left, globals->FindRowByName(L"maxv")), CellPoint(right, 1, 1));
    EXPECT_EQ(target->GetRowCount(), rows);
}
