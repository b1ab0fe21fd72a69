// The main frame's dialogs under Xvfb, driven as a user drives them (xdotool keys and clicks): "Build/Download
// Events" typed and confirmed or cancelled, "Fix script errors" with a line typed into the script, and "HMI
// Project profiles" whose current and default profiles cannot be unchecked. Screenshots are left in
// <build>/testhome/skevora/.
#include <gtest/gtest.h>

#include <filesystem>

#include <wx/checklst.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "QeTest/GuiTest.h"
#include "SkevoraStudio/resources/DesignerDialogs.h"

using namespace skevora;

namespace {
std::string ShotFile(const std::string& name)
{
    const std::filesystem::path folder = std::filesystem::path(QE_BIN_DIR) / ".." / "testhome" / "skevora";
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

void Xdo(const std::string& args)
{
    qetest::RunPumping("xdotool " + args);
}

void Click(wxWindow* window)
{
    const wxSize size = window->GetClientSize();
    const wxPoint at = window->ClientToScreen(wxPoint(size.x / 2, size.y / 2));
    Xdo("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
}

// Clicks the check box of a row of a check list (the box sits at the row's left end).
void ClickCheck(wxCheckListBox* list, int row)
{
    for (int y = 1; y < list->GetClientSize().y; ++y)
        if (list->HitTest(wxPoint(12, y)) == row) {
            const wxPoint at = list->ClientToScreen(wxPoint(12, y + 6));
            Xdo("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
            return;
        }
    ADD_FAILURE() << "no row " << row;
}

// Keys to the dialog's focused control (the modal dialog has the keyboard).
void Keys(wxDialog&, const std::string& keys)
{
    Xdo("key --delay 40 " + keys);
}

void Type(wxDialog&, const std::string& text)
{
    Xdo("type --delay 30 '" + text + "'");
}

// Ends a dialog the checks left open after a fatal failure, so that ShowModal returns and the failure shows.
struct EndOnFailure {
    wxDialog& dialog;
    ~EndOnFailure()
    {
        if (::testing::Test::HasFatalFailure() && dialog.IsModal())
            dialog.EndModal(wxID_ABORT);
    }
};

class FrameDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(0, 0), wxSize(700, 560));
        parent->Show();
        qetest::PumpUntil([&] { return parent->IsShownOnScreen(); });
    }
    void TearDown() override
    {
        parent->Destroy();
        qetest::Pump();
    }
    wxFrame* parent = nullptr;
};
} // namespace

TEST_F(FrameDialogs, BuildDownloadEventsAreTypedAndConfirmedOrCancelled)
{
    CDlgBuildDown dialog(parent);
    dialog.m_events = {L"gen.sh", L"", L"pre.sh", L"post.sh"};
    dialog.CallAfter([&] {
        EndOnFailure guard{dialog};
        ASSERT_TRUE(qetest::PumpUntil([&] { return dialog.IsShownOnScreen(); }));
        auto* postBuild = static_cast<wxTextCtrl*>(dialog.FindWindow(IDC_POST_BUILD));
        EXPECT_EQ(static_cast<wxTextCtrl*>(dialog.FindWindow(IDC_POST_CODEGEN))->GetValue(), "gen.sh");
        // Tab from the first command to the second, typed into, and the keys' OK.
        Keys(dialog, "Tab");
        ASSERT_TRUE(qetest::PumpUntil([&] { return wxWindow::FindFocus() == postBuild; }));
        Type(dialog, "make install");
        ASSERT_TRUE(qetest::PumpUntil([&] { return postBuild->GetValue() == "make install"; }));
        const qe::PixelImage shot = qetest::Screenshot(&dialog);
        qetest::WriteImage(shot, ShotFile("build-download-events.png"));
        EXPECT_GT(shot.width, 400);
        Click(dialog.FindWindow(wxID_OK));
    });
    ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(dialog.m_events, (BuildEvents{L"gen.sh", L"make install", L"pre.sh", L"post.sh"}));

    // Escape: the caller's values stay.
    CDlgBuildDown cancelled(parent);
    cancelled.m_events = {L"a", L"b", L"c", L"d"};
    cancelled.CallAfter([&] {
        EndOnFailure guard{cancelled};
        ASSERT_TRUE(qetest::PumpUntil([&] { return cancelled.IsShownOnScreen(); }));
        Type(cancelled, "changed");
        Keys(cancelled, "Escape");
    });
    EXPECT_EQ(cancelled.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(cancelled.m_events, (BuildEvents{L"a", L"b", L"c", L"d"}));
}

TEST_F(FrameDialogs, TheScriptIsCorrectedLineByLine)
{
    CDlgFixScript dialog(parent, L"error 2001: unknown name 'y'\nerror 2002: missing ';'\n",
                         L"VAR x : INT; END_VAR\nx := y\n");
    dialog.CallAfter([&] {
        EndOnFailure guard{dialog};
        ASSERT_TRUE(qetest::PumpUntil([&] { return dialog.IsShownOnScreen(); }));
        auto* errors = static_cast<wxTextCtrl*>(dialog.FindWindow(IDC_SCRIPT_ERRORS));
        auto* script = static_cast<wxTextCtrl*>(dialog.FindWindow(IDC_SCRIPT_TEXT));
        EXPECT_FALSE(errors->IsEditable());
        EXPECT_EQ(script->GetNumberOfLines(), 3) << "one line per line of the script, and the empty last one";
        ASSERT_TRUE(qetest::PumpUntil([&] { return wxWindow::FindFocus() == script; }));
        Keys(dialog, "ctrl+End");
        Type(dialog, "y := 1;");
        Keys(dialog, "Return");
        Type(dialog, "x := y;");
        ASSERT_TRUE(qetest::PumpUntil([&] { return script->GetValue().EndsWith("x := y;"); }));
        qetest::WriteImage(qetest::Screenshot(&dialog), ShotFile("fix-script.png"));
        Click(dialog.FindWindow(wxID_OK));
    });
    ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(dialog.GetScript(), L"VAR x : INT; END_VAR\nx := y\ny := 1;\nx := y;");
}

TEST_F(FrameDialogs, TheCurrentAndTheDefaultProfileStayChecked)
{
    const std::vector<ProfileChoice> rows = {{L"Panel (current)", true, true},
                                             {L"Line (default)", true, true},
                                             {L"Remote", true, false},
                                             {L"Service", false, false}};
    CDlgHMIPrjProfiles dialog(parent, rows);
    dialog.CallAfter([&] {
        EndOnFailure guard{dialog};
        ASSERT_TRUE(qetest::PumpUntil([&] { return dialog.IsShownOnScreen(); }));
        wxCheckListBox* list = dialog.List();
        ASSERT_EQ(list->GetCount(), 4u);
        ASSERT_TRUE(qetest::PumpUntil([&] { return wxWindow::FindFocus() == list; }));
        // A click on the current profile's box: checked again at once.
        ClickCheck(list, 0);
        qetest::Pump();
        EXPECT_TRUE(list->IsChecked(0));
        // The third unchecked, the fourth checked.
        ClickCheck(list, 2);
        ClickCheck(list, 3);
        ASSERT_TRUE(qetest::PumpUntil([&] { return !list->IsChecked(2) && list->IsChecked(3); }));
        EXPECT_TRUE(list->IsChecked(0));
        EXPECT_TRUE(list->IsChecked(1));
        qetest::WriteImage(qetest::Screenshot(&dialog), ShotFile("profiles.png"));
        Click(dialog.FindWindow(wxID_OK));
    });
    ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    ASSERT_EQ(dialog.Rows().size(), 4u);
    EXPECT_TRUE(dialog.Rows()[0].checked);
    EXPECT_TRUE(dialog.Rows()[1].checked);
    EXPECT_FALSE(dialog.Rows()[2].checked);
    EXPECT_TRUE(dialog.Rows()[3].checked);
}
