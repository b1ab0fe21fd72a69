// The order dialogs under Xvfb, driven as a user drives them (xdotool clicks and keys), with screenshots kept
// when QE_SAVE_SHOTS names a folder; and the variables' copy as the desktop clipboard shows it (xclip).
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listbox.h>

#include "Dravonix/decl/core/PLCVarsDocument.h"
#include "Dravonix/decl/gui/OrderDialogs.h"
#include "QeTest/GuiTest.h"
#include "QeTranslator/PlcProgram.h"
#include "os/gui/ClipboardBridge.h"

namespace {
// The result is the "x y" pair that xdotool mousemove takes. The position is read at call time, so
// the window must already be shown and laid out; the tests therefore call this from inside
// CallAfter.
std::string Point(wxWindow* window, int x, int y)
{
    const wxPoint at = window->ClientToScreen(wxPoint(x, y));
    return std::to_string(at.x) + " " + std::to_string(at.y);
}

std::string Center(wxWindow* window)
{
    const wxSize size = window->GetClientSize();
    return Point(window, size.x / 2, size.y / 2);
}

// Returns a shell fragment ending in "; " so it can stand directly before another command. Without
// QE_SAVE_SHOTS it is empty and the command around it runs unchanged.
std::string ShotCommand(const std::string& name)
{
    const char* folder = std::getenv("QE_SAVE_SHOTS");
    return folder ? "import -window root '" + std::string(folder) + "/" + name + ".png'; " : std::string();
}

// The rows hold plain pointers into vars. Because vars stores unique_ptr, a growing vector moves
// only the pointers and the variables keep their addresses. The struct must outlive the dialog
// that is given its rows.
struct PinRows {
    std::vector<std::unique_ptr<CPlcVar>> vars;
    std::vector<CPlcVarData> rows;
    void Add(const wchar_t* name, int section, int pin)
    {
        vars.push_back(std::make_unique<CPlcVar>(name, L"INT"));
        rows.push_back(CPlcVarData{section, pin, 0, 0, vars.back().get()});
    }
};

class OrderDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(0, 0), wxSize(500, 400));
        parent->Show();
        qetest::PumpUntil([&] { return parent->IsShownOnScreen(); });
    }
    void TearDown() override
    {
        parent->Destroy();
        // Destroy on a top-level window only queues the deletion; pumping events lets it happen
        // before the next test starts.
        qetest::Pump();
    }
    wxFrame* parent = nullptr;
};
} // namespace

// Only the pin numbers change, while the rows keep their places in the vector. The inputs start as
// run 0, target 1, gain 2; gain moved up twice gives gain 0, run 1, target 2, so rows[2] is
// checked for 0.
TEST_F(OrderDialogs, PinsDialogReordersByKeysAndOkRenumbers)
{
    PinRows p;
    p.Add(L"run", VARSEC_INPUT, 0);
    p.Add(L"target", VARSEC_INPUT, 1);
    p.Add(L"gain", VARSEC_INPUT, 2);
    p.Add(L"busy", VARSEC_OUTPUT, 0);
    p.Add(L"done", VARSEC_OUTPUT, 1);
    p.Add(L"acc", VARSEC_INOUT, 0);
    CDlgPins dialog(parent, PLCOBJ_FUNCTIONBLOCK, VARSEC_INPUT, L"");
    dialog.SetRows(&p.rows);
    // A user clicks the first input, goes down twice to "gain", moves it up twice (Alt+U) and clicks OK.
    qetest::DialogUser user;
    // Queued before ShowModal and run by the modal loop, when the dialog is up and its controls
    // have screen positions to click.
    dialog.CallAfter([&] {
        wxListBox* list = dialog.ShownList();
        EXPECT_EQ(dialog.SectionBox()->GetCount(), 3u);
        EXPECT_EQ(dialog.SectionBox()->GetStringSelection(), "VAR_INPUT");
        EXPECT_EQ(list->GetCount(), 3u);
        EXPECT_FALSE(dialog.FindWindow(IDC_PINS_OUTPUTS)->IsShown());
        // The point (30, 8) falls on the first item, and two Down keys then reach index 2, "gain".
        // The sleeps give the dialog time to handle each key before the next, and the parentheses
        // make the redirection cover the whole sequence.
        user.Does("(" + ShotCommand("pins_dialog") + "xdotool mousemove " + Point(list, 30, 8) +
                  " click 1 sleep 0.3 key Down sleep 0.2 key Down sleep 0.2 key alt+u sleep 0.3 key alt+u sleep 0.3; " +
                  ShotCommand("pins_dialog_moved") + "xdotool mousemove " + Center(dialog.FindWindow(wxID_OK)) +
                  " click 1) >/dev/null 2>&1");
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_TRUE(dialog.GetResult());
    EXPECT_EQ(p.rows[2].pin, 0) << "gain first";
    EXPECT_EQ(p.rows[0].pin, 1);
    EXPECT_EQ(p.rows[1].pin, 2);
    EXPECT_EQ(p.rows[3].pin, 0) << "outputs renumbered in their own order";
    EXPECT_EQ(p.rows[4].pin, 1);
}

TEST_F(OrderDialogs, PinsDialogSwitchesSectionsAndCancelKeepsPins)
{
    PinRows p;
    p.Add(L"a", VARSEC_INPUT, 0);
    p.Add(L"o1", VARSEC_OUTPUT, 0);
    p.Add(L"o2", VARSEC_OUTPUT, 1);
    // The name is given as "O2" while the variable is "o2", so the preselection has to ignore
    // case.
    CDlgPins dialog(parent, PLCOBJ_FUNCTIONBLOCK, VARSEC_OUTPUT, L"O2");
    dialog.SetRows(&p.rows);
    dialog.CallAfter([&] {
        EXPECT_EQ(dialog.SectionBox()->GetStringSelection(), "VAR_OUTPUT");
        EXPECT_EQ(dialog.ShownList()->GetSelection(), 1) << "the given name";
        const qe::PixelImage shot = qetest::Screenshot(&dialog);
        EXPECT_GT(shot.width, 0);
        // The top item up: nothing changes.
        dialog.ShownList()->SetSelection(0);
        // These events are built by hand and handled before ProcessWindowEvent returns, so the
        // list can be checked on the very next line.
        wxCommandEvent up(wxEVT_BUTTON, IDC_MOVE_UP);
        dialog.ProcessWindowEvent(up);
        EXPECT_EQ(dialog.ShownList()->GetString(0), "o1");
        EXPECT_FALSE(dialog.Model().IsChanged());
        // Down moves it; Cancel then leaves the rows.
        wxCommandEvent down(wxEVT_BUTTON, IDC_MOVE_DOWN);
        dialog.ProcessWindowEvent(down);
        EXPECT_EQ(dialog.ShownList()->GetString(0), "o2");
        dialog.SectionBox()->SetSelection(0);
        // SetSelection on a wxChoice sends no event, so the section change has to be announced
        // separately. Sent to the box, the command event travels up to the dialog.
        wxCommandEvent choice(wxEVT_CHOICE, IDC_PINS_SECTION);
        choice.SetEventObject(dialog.SectionBox());
        dialog.SectionBox()->ProcessWindowEvent(choice);
        EXPECT_TRUE(dialog.FindWindow(IDC_PINS_INPUTS)->IsShown());
        EXPECT_FALSE(dialog.FindWindow(IDC_PINS_OUTPUTS)->IsShown());
        dialog.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_FALSE(dialog.GetResult());
    // o2 stood above o1 in the list when Cancel came, yet the pins are still 0 and 1: the moves
    // stay in the dialog until OK.
    EXPECT_EQ(p.rows[1].pin, 0);
    EXPECT_EQ(p.rows[2].pin, 1);

    // The same rows still contain outputs, but a function is offered only the VAR_INPUT section.
    CDlgPins function(parent, PLCOBJ_FUNCTION, VARSEC_INPUT, L"");
    function.SetRows(&p.rows);
    function.CallAfter([&] {
        EXPECT_EQ(function.SectionBox()->GetCount(), 1u);
        EXPECT_EQ(function.SectionBox()->GetString(0), "VAR_INPUT");
        function.EndModal(wxID_CANCEL);
    });
    function.ShowModal();
}

TEST_F(OrderDialogs, MemberDialogMovesWithTheKeyboard)
{
    std::vector<std::unique_ptr<CPlcVar>> members;
    std::vector<CStructPosRow> rows;
    // Only the first element spells out std::pair; the element type is deduced from it and the
    // braced ones convert to it.
    for (auto [name, pos] : {std::pair{L"x", 0}, {L"y", 1}, {L"z", 2}}) {
        members.push_back(std::make_unique<CPlcVar>(name, L"REAL"));
        rows.push_back({pos, members.back().get()});
    }
    CDlgPosStruct dialog(parent);
    dialog.SetRows(&rows);
    qetest::DialogUser user;
    dialog.CallAfter([&] {
        EXPECT_EQ(dialog.List()->GetCount(), 3u);
        // Alt+D twice takes x from the top to the bottom, giving y, z, x and so the positions y 0,
        // z 1, x 2.
        user.Does("(xdotool mousemove " + Point(dialog.List(), 30, 8) +
                  " click 1 sleep 0.3 key alt+d sleep 0.3 key alt+d sleep 0.3; " + ShotCommand("member_dialog") +
                  "xdotool mousemove " + Center(dialog.FindWindow(wxID_OK)) + " click 1) >/dev/null 2>&1");
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_TRUE(dialog.IsChanged());
    EXPECT_EQ(rows[0].pos, 2) << "x went to the bottom";
    EXPECT_EQ(rows[1].pos, 0);
    EXPECT_EQ(rows[2].pos, 1);
}

// The copy of variables offers their names as text: the desktop clipboard shows them.
TEST_F(OrderDialogs, CopiedVariablesReachTheDesktopClipboardAsText)
{
    // Connects the process clipboard to the desktop's; needed before the first SetDataObject for
    // xclip to see the copy.
    qe::InstallClipboardBridge();
    CPlcProgram pou(L"P", TYSRC_ST);
    pou.AddVariable(new CPlcVar(L"alpha", L"INT"), PLCVARLIST_LOCAL);
    pou.AddVariable(new CPlcVar(L"beta", L"BOOL"), PLCVARLIST_LOCAL);
    CPLCVarsDocument doc(nullptr, nullptr);
    ASSERT_TRUE(doc.LoadFromPOU(&pou, false));
    doc.AddRowSelection(0);
    qe::Clipboard::Process().SetDataObject(doc.BuildCopyData());
    qetest::Pump();
    // On X11 the owner of the selection must answer each paste request, so events have to keep
    // running here while xclip waits for the text.
    EXPECT_EQ(qetest::RunPumping("xclip -selection clipboard -o").output, "alpha");
    doc.ResetRowSelection();
    // Row 1 is selected before row 0, and the text comes out as beta, alpha: the copy follows the
    // order of selection, not of the rows. The reset is needed because row 0 is still selected
    // from the first copy.
    doc.AddRowSelection(1);
    doc.AddRowSelection(0);
    qe::Clipboard::Process().SetDataObject(doc.BuildCopyData());
    qetest::Pump();
    EXPECT_EQ(qetest::RunPumping("xclip -selection clipboard -o").output, "beta\nalpha");
    qe::RemoveClipboardBridge();
}
