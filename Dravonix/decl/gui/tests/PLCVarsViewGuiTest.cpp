// The variables grid view under Xvfb over the global list of a small project, driven as a user drives it
// (xdotool clicks and keys): a typed name reaches the model, Insert adds a row, a multi-row edit abandoned with
// Escape clears the multi-set flag; the shading of a mapped variable's Attribute and a retain variable's Init
// value.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/stattext.h>

#include "Dravonix/decl/core/tests/VarsTestSupport.h"
#include "Dravonix/decl/gui/MultipleVarsDialog.h"
#include "Dravonix/decl/gui/PLCVarsView.h"
#include "QeCellGrid/gui/EditGrid.h"
#include "QeTest/GuiTest.h"
#include "QeTranslator/PlcVar.h"

using namespace varstest;

namespace {
class VarsViewGui : public VarsTest {
protected:
    void SetUp() override
    {
        VarsTest::SetUp();
        doc = ListDoc();
        window = new wxFrame(nullptr, wxID_ANY, "variables", wxPoint(0, 0), wxSize(900, 300));
        view = new CPLCVarsView(window, doc.get(), ide->manager.get());
        window->Show();
        qetest::PumpUntil([&] { return window->IsShownOnScreen(); });
        qetest::Pump();
    }
    void TearDown() override
    {
        window->Destroy();
        qetest::Pump();
        doc.reset();
        VarsTest::TearDown();
    }
    // Clicks the cell of a document row and grid column.
    void Click(int row, int col, const std::string& modifiers = "")
    {
        wxGrid* grid = view->Grid().GetWindow();
        wxRect cell = grid->CellToRect(row, col);
        wxPoint at = grid->GetGridWindow()->ClientToScreen(
            grid->CalcScrolledPosition(wxPoint(cell.x + cell.width / 3, cell.y + cell.height / 2)));
        std::string command = "xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y);
        if (!modifiers.empty())
            command += " keydown " + modifiers;
        command += " click 1";
        if (!modifiers.empty())
            command += " keyup " + modifiers;
        qetest::RunPumping(command);
        qetest::Pump();
    }
    void Keys(const std::string& keys)
    {
        qetest::RunPumping("xdotool " + keys);
        qetest::Pump();
    }
    std::unique_ptr<CPLCVarsDocument> doc;
    wxFrame* window = nullptr;
    CPLCVarsView* view = nullptr;
};
} // namespace

TEST_F(VarsViewGui, TypedNameInsertAndEscapeClearingTheMultiSetFlag)
{
    const int name = Col(*doc, ColumnKind::Name);
    const int rows = doc->GetRowCount();
    ASSERT_EQ(view->Grid().GetNumRows(), rows);
    Click(0, name);
    Keys("type --delay 30 velocity");
    Keys("key Return");
    EXPECT_TRUE(qetest::PumpUntil([&] { return doc->GetVariableAtRow(0)->GetName() == L"velocity"; }));
    EXPECT_TRUE(owner.modified);
    // Insert on the grid adds a row, named by the data, with the cursor on it.
    Keys("key Insert");
    EXPECT_TRUE(qetest::PumpUntil([&] { return doc->GetRowCount() == rows + 1; }));
    EXPECT_EQ(view->Grid().GetNumRows(), rows + 1);
    EXPECT_EQ(view->Grid().SelectedRow(), rows);
    // Two rows selected, Set on multiple rows opens the cell with the flag; Escape ends it and clears the flag.
    Click(0, name);
    Click(1, name, "shift");
    EXPECT_TRUE(view->CanSetMultiple());
    view->OnSetMultiple();
    EXPECT_TRUE(doc->IsMultiSet());
    Keys("key Escape");
    EXPECT_TRUE(qetest::PumpUntil([&] { return !doc->IsMultiSet(); }));
}

TEST_F(VarsViewGui, MappedAttributeAndRetainInitAreShaded)
{
    const int level = doc->FindRowByName(L"level"), speed = doc->FindRowByName(L"speed");
    ASSERT_GE(level, 0);
    ASSERT_GE(speed, 0);
    doc->GetVariableAtRow(level)->SetMapped(true);
    doc->GetVariableAtRow(speed)->SetRetain(true);
    const int attribute = Col(*doc, ColumnKind::Attribute), init = Col(*doc, ColumnKind::Init);
    qe::COLORREF colour = 0;
    EXPECT_TRUE(view->GetCellTextColor(level, attribute, colour));
    EXPECT_EQ(colour, 0xC4C4C4u);
    colour = 0;
    // A retain variable's initial value is shaded only when the target has no IEC restart support (the test
    // target has it: then the cell is plain).
    const bool restart = ide->manager->HasIECRestartSupport();
    EXPECT_EQ(view->GetCellTextColor(speed, init, colour) != 0, !restart);
    EXPECT_EQ(colour, restart ? 0u : 0xC4C4C4u);
    EXPECT_FALSE(view->GetCellTextColor(level, init, colour));
    EXPECT_FALSE(view->GetCellTextColor(speed, attribute, colour));
    EXPECT_FALSE(view->GetCellTextColor(speed, Col(*doc, ColumnKind::Name), colour));
}

TEST_F(VarsViewGui, CreateMultipleFromTheDialogTypedByKeys)
{
    const int rows = doc->GetRowCount();
    // The user fills prefix, suffix, type and the counter with the keyboard (Tab between the fields) and OKs.
    window->CallAfter([&] {
        // The dialog among the top-level windows once it shows (the call may come before it is mapped).
        CDlgCreateMultipleVars* dialog = nullptr;
        qetest::PumpUntil([&] {
            for (wxWindow* top : wxTopLevelWindows)
                if (auto* found = dynamic_cast<CDlgCreateMultipleVars*>(top); found && found->IsShownOnScreen())
                    dialog = found;
            return dialog != nullptr;
        }, 5000);
        ASSERT_NE(dialog, nullptr);
        qetest::RunPumping("sleep 0.3");
        EXPECT_EQ(dialog->Example()->GetLabel(), "");
        // Without a window manager the keyboard follows a click: the prefix edit is clicked first.
        const wxSize size = dialog->PrefixEdit()->GetClientSize();
        const wxPoint at = dialog->PrefixEdit()->ClientToScreen(wxPoint(size.x / 2, size.y / 2));
        Keys("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
        Keys("type --delay 20 a");
        Keys("key Tab");
        Keys("type --delay 20 _x");
        Keys("key Tab");
        Keys("type --delay 20 DINT");
        Keys("key Tab Tab ctrl+a");
        Keys("type --delay 20 8");
        Keys("key Tab ctrl+a");
        Keys("type --delay 20 12");
        Keys("key Tab ctrl+a");
        Keys("type --delay 20 2");
        qetest::PumpUntil([&] { return dialog->Model().step == 2; });
        EXPECT_EQ(dialog->Example()->GetLabel(), "a8_x a10_x a12_x ");
        if (dialog->Model().step != 2) {
            dialog->EndModal(wxID_CANCEL); // keys lost: nothing more to drive
            return;
        }
        if (const char* folder = std::getenv("QE_SAVE_SHOTS"))
            qetest::RunPumping("import -window root '" + std::string(folder) + "/create_multiple.png'");
        Keys("key Return");
    });
    view->OnVariablesCreateMultiple();
    EXPECT_EQ(doc->GetRowCount(), rows + 3);
    EXPECT_EQ(view->Grid().GetNumRows(), rows + 3);
    for (const wchar_t* name : {L"a8_x", L"a10_x", L"a12_x"})
        EXPECT_GE(doc->FindRowByName(name), 0) << std::string(wxString(name).utf8_str());
}

// A program's pane with a mapped and a retained variable: the mapped variable's Attribute text is drawn in
// 0xC4C4C4 on the screen, the three tab icons stand on the right; the grid names its selected variable for go to
// definition.
TEST_F(VarsTest, ProgramPaneShadingTabIconsAndTheSelectedSymbol)
{
    auto doc = Doc(POU(L"Main"));
    auto* window = new wxFrame(nullptr, wxID_ANY, "program", wxPoint(0, 0), wxSize(900, 260));
    auto* view = new CPLCVarsView(window, doc.get(), ide->manager.get());
    const int a = doc->FindRowByName(L"a"), b = doc->FindRowByName(L"b");
    ASSERT_TRUE(a >= 0 && b >= 0);
    doc->GetVariableAtRow(a)->SetMapped(true);
    doc->GetVariableAtRow(b)->SetRetain(true);
    window->Show();
    qetest::PumpUntil([&] { return window->IsShownOnScreen(); });
    view->Grid().Update(-1, -1);
    qe::PixelImage shot;
    wxRect cell;
    wxPoint at;
    wxGrid* grid = view->Grid().GetWindow();
    // The text's ink in the cell: grey near 0xC4C4C4 (antialiased), no darker ink; the row below is dark.
    auto ink = [&](int top, bool wantGrey) {
        int count = 0;
        for (int y = top + 2; y < top + cell.height - 2 && y < shot.height; ++y)
            for (int x = at.x + 2; x < at.x + cell.width - 2 && x < shot.width; ++x) {
                const std::uint32_t p = shot.At(x, y);
                const int r = int(p >> 16) & 0xFF, g = int(p >> 8) & 0xFF, bl = int(p) & 0xFF;
                const bool dark = r < 0x90 && g < 0x90 && bl < 0x90;
                const bool grey = std::abs(r - 0xC4) < 0x20 && std::abs(g - 0xC4) < 0x20 && std::abs(bl - 0xC4) < 0x20;
                count += wantGrey ? grey : dark;
            }
        return count;
    };
    // Coloured tab icons in the strip on the right.
    auto colouredIcons = [&] {
        int coloured = 0;
        for (int y = 0; y < shot.height; ++y)
            for (int x = std::max(0, shot.width - 50); x < shot.width; ++x) {
                const std::uint32_t p = shot.At(x, y);
                const int r = int(p >> 16) & 0xFF, g = int(p >> 8) & 0xFF, bl = int(p) & 0xFF;
                coloured += std::max({r, g, bl}) - std::min({r, g, bl}) > 60 ? 1 : 0;
            }
        return coloured;
    };
    // The window is laid out and painted after it shows, later on a loaded machine: its pictures are taken until
    // the cell and the icons are drawn (or the wait's time is up, and the checks below say what is missing).
    qetest::PumpUntil([&] {
        shot = qetest::Screenshot(window);
        cell = grid->CellToRect(a, Col(*doc, ColumnKind::Attribute));
        at = window->ScreenToClient(grid->GetGridWindow()->ClientToScreen(grid->CalcScrolledPosition(cell.GetTopLeft())));
        return shot.width > 0 && ink(at.y, true) > 0 && colouredIcons() > 30;
    });
    ASSERT_GT(shot.width, 0);
    if (const char* folder = std::getenv("QE_SAVE_SHOTS"))
        qetest::WriteImage(shot, std::string(folder) + "/program_pane.png");
    EXPECT_GT(ink(at.y, true), 0) << "the mapped variable's Attribute in 0xC4C4C4";
    EXPECT_EQ(ink(at.y, false), 0);
    EXPECT_GT(ink(at.y + cell.height, false), 0) << "a plain row's Attribute in the text colour";
    EXPECT_GT(colouredIcons(), 30) << "the tab icons";

    view->Grid().Move(a, Col(*doc, ColumnKind::Name));
    std::wstring name, expression;
    CPlcObject* scope = nullptr;
    EXPECT_TRUE(view->GetSymbolAtCaret(name, scope, expression));
    EXPECT_EQ(name, L"a");
    EXPECT_EQ(scope, POU(L"Main"));
    window->Destroy();
    qetest::Pump();
}
