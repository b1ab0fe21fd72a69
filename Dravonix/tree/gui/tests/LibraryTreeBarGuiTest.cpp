// The library tree pane under Xvfb: its tree window is built when the first libraries show (a project without
// libraries keeps only the hint); once built it takes the hint's place below the toolbar, gets the look and
// project manager set before, and gives the place back when the libraries go.
#include "Dravonix/tree/gui/LibraryTreeBar.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

#include "Dravonix/tree/gui/WorkspaceObj.h"
#include "QeTest/GuiTest.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcModule.h"

namespace {

class LibraryTreeBarTest : public testing::Test {
protected:
    wxFrame* frame = nullptr;
    CLibraryTreeBar* bar = nullptr;

    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Library tree", wxPoint(40, 40), wxSize(300, 420));
        bar = new CLibraryTreeBar(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(bar, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        qetest::PumpUntil([&] { return frame->IsShownOnScreen(); });
        qetest::Pump();
    }
    void TearDown() override
    {
        frame->Destroy();
        qetest::Pump();
    }
    wxWindow* Hint() const { return wxWindow::FindWindowByName("emptyPane", bar); }
    // The hint or the tree fills the pane below the toolbar.
    void ExpectFillsThePane(wxWindow* window)
    {
        bar->Layout();
        qetest::Pump();
        const wxRect tools = bar->GetToolBar()->GetRect();
        EXPECT_EQ(window->GetPosition().y, tools.GetBottom() + 1);
        EXPECT_EQ(window->GetSize().x, bar->GetClientSize().x);
        EXPECT_EQ(window->GetRect().GetBottom(), bar->GetClientSize().y - 1);
    }
};

TEST_F(LibraryTreeBarTest, TheTreeWindowIsBuiltWhenTheFirstLibrariesShow)
{
    // No project, or one without libraries: the hint alone.
    ASSERT_NE(Hint(), nullptr);
    EXPECT_TRUE(Hint()->IsShown());
    EXPECT_EQ(bar->GetTree(), nullptr);
    bar->Clear();
    EXPECT_EQ(bar->GetTree(), nullptr);
    ExpectFillsThePane(Hint());

    // Set before the tree exists, the look reaches it when it is built.
    bar->SetDark(true);
    CPlcModule library{L"MotionLib"};
    library.AddObject(new CPlcFunctionBlock(L"Axis", TYSRC_ST));
    bar->LoadModules({&library});
    CWorkspaceObj* tree = bar->GetTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(tree->IsShown());
    EXPECT_FALSE(Hint()->IsShown());
    EXPECT_EQ(tree->GetId(), 1008);
    EXPECT_EQ(tree->GetName(), "libraryTreeView");
    EXPECT_TRUE(tree->FindItem(L"MotionLib").IsOk());
    EXPECT_EQ(tree->GetBackgroundColour(), wxColour(0x2D, 0x2D, 0x30));
    ExpectFillsThePane(tree);

    // The libraries gone, the hint is back; the same window shows the next ones.
    bar->Clear();
    EXPECT_FALSE(tree->IsShown());
    EXPECT_TRUE(Hint()->IsShown());
    EXPECT_EQ(tree->GetCount(), 0u);
    ExpectFillsThePane(Hint());
    bar->LoadModules({&library});
    EXPECT_EQ(bar->GetTree(), tree);
    EXPECT_TRUE(tree->IsShown());
    EXPECT_TRUE(tree->FindItem(L"MotionLib").IsOk());
    bar->Clear();
}

} // namespace
