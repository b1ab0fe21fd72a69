// The project commands' windows under Xvfb, driven as a user drives them (xdotool keys and clicks): the new project
// dialog following the typed name, target selection enabling "Change", the archive's password dialog, and the
// device grid's in-list combo (a click opens it, a choice by keys is stored, Escape stores nothing). Screenshots are
// left in <build>/testhome/skevora/.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "Dravonix/debugwin/gui/SuperGridCtrl.h"
#include "QeScreenHub/PageManager.h"
#include "QeTest/GuiTest.h"
#include "QeTest/TempFolder.h"
#include "SkevoraStudio/resources/commands/gui/CommandDialogsWx.h"
#include "os/Utf8.h"

using namespace skevora;

namespace {
namespace fs = std::filesystem;

// Screenshots land beside the binary folder, in its parent's testhome/skevora. The folder is
// created on demand, which does nothing when it exists already, so a fresh build tree needs no
// preparation.
std::string ShotFile(const std::string& name)
{
    const fs::path folder = fs::path(QE_BIN_DIR) / ".." / "testhome" / "skevora";
    fs::create_directories(folder);
    return (folder / name).string();
}

// The keys and clicks are sent to windows of this same process, so the tool is started through
// RunPumping; a plain blocking call would leave nobody to handle the input.
void Xdo(const std::string& args)
{
    qetest::RunPumping("xdotool " + args);
}

// The point is in the window's client coordinates. xdotool moves the pointer over the whole
// screen, hence the conversion first.
void ClickAt(wxWindow* window, wxPoint at)
{
    at = window->ClientToScreen(at);
    Xdo("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
}

// Aims at the middle of the client area: a button of 80 by 24 is hit at (40, 12).
void Click(wxWindow* window)
{
    const wxSize size = window->GetClientSize();
    ClickAt(window, wxPoint(size.x / 2, size.y / 2));
}

// A fatal ASSERT only returns from the lambda it stands in, so ShowModal would go on waiting for a
// user. On the way out this guard ends the dialog with wxID_ABORT, and the test fails instead of
// hanging.
struct EndOnFailure {
    wxDialog& dialog;
    ~EndOnFailure()
    {
        if (::testing::Test::HasFatalFailure() && dialog.IsModal())
            dialog.EndModal(wxID_ABORT);
    }
};

// The modal dialog of that name once it is shown, or null.
wxDialog* ShownDialog(const wxString& name)
{
    // The match is on the window's name, not on its title. A dialog that exists but is not on the
    // screen yet is passed over, so a caller can ask again later.
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window);
            dialog && dialog->GetName() == name && dialog->IsShownOnScreen())
            return dialog;
    return nullptr;
}

class CommandWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(0, 0), wxSize(760, 560));
        parent->Show();
        qetest::PumpUntil([&] { return parent->IsShownOnScreen(); });
    }
    void TearDown() override
    {
        // Destroy only queues a top-level window for deletion; pumping the events lets that happen
        // before the next test opens its own owner.
        parent->Destroy();
        qetest::Pump();
    }
    wxFrame* parent = nullptr;
};
} // namespace

TEST_F(CommandWindows, NewProjectFolderFollowsTheTypedName)
{
    CNewProjectForm form;
    form.Open(L"/srv/w", {{L"P1", L"Conveyor operator panel 1.0", L""}, {L"P2", L"Hidden 1.0", L"no"}});
    CDlgNewProject dialog(parent, form);
    // Queued before ShowModal and run by its modal loop, which is how the script can act while the
    // test body is blocked there. The references it captures stay valid because the dialog ends
    // before the body does.
    dialog.CallAfter([&] {
        EndOnFailure guard{dialog};
        ASSERT_TRUE(qetest::PumpUntil([&] { return dialog.IsShownOnScreen(); }));
        auto* folder = static_cast<wxTextCtrl*>(dialog.FindWindow(IDC_PRJ_DIRECTORY));
        // Typed keys go to whichever window has the focus, so typing before the name field has it
        // would lose letters.
        ASSERT_TRUE(qetest::PumpUntil([&] { return wxWindow::FindFocus() == dialog.FindWindow(IDC_PRJ_NAME); }));
        Xdo("type --delay 30 Line1");
        // The opening folder "/srv/w" plus the typed "Line1" gives this path. Waiting for the full
        // text also ensures that the last key has been handled before OK is clicked.
        ASSERT_TRUE(qetest::PumpUntil([&] { return folder->GetValue() == "/srv/w/Line1"; }));
        qetest::WriteImage(qetest::Screenshot(&dialog), ShotFile("new-project.png"));
        Click(dialog.FindWindow(wxID_OK));
    });
    ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(form.Name(), L"Line1");
    EXPECT_EQ(form.SelectedTarget(), 0);
}

TEST_F(CommandWindows, ChangeIsEnabledByAnotherTarget)
{
    CSelectTargetForm form;
    // P1 is the project's current target, so the list opens with nothing to change; one Down
    // reaches P2 and makes the button available.
    form.Open({{L"P1", L"Panel one 1.0", L""}, {L"P2", L"Panel two 1.0", L""}}, L"P1");
    CDlgPrjSelTarget dialog(parent, form);
    dialog.CallAfter([&] {
        EndOnFailure guard{dialog};
        ASSERT_TRUE(qetest::PumpUntil([&] { return dialog.IsShownOnScreen(); }));
        wxWindow* change = dialog.FindWindow(wxID_OK);
        EXPECT_FALSE(change->IsEnabled()) << "disabled when the dialog opens";
        ASSERT_TRUE(qetest::PumpUntil([&] { return wxWindow::FindFocus() == dialog.FindWindow(IDC_TARGET_LIST); }));
        Xdo("key --delay 40 Down");
        ASSERT_TRUE(qetest::PumpUntil([&] { return change->IsEnabled(); }));
        qetest::WriteImage(qetest::Screenshot(&dialog), ShotFile("select-target.png"));
        Click(change);
    });
    ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    int index = -1;
    std::wstring id;
    ASSERT_TRUE(form.Change(index, id));
    EXPECT_EQ(id, L"P2");
}

TEST_F(CommandWindows, ArchivePasswordIsAskedWhenTheBoxIsSet)
{
    CRsmForm form(L"counter_05032024140709.rsm");
    CDlgRsm dialog(parent, form);
    dialog.CallAfter([&] {
        EndOnFailure guard{dialog};
        ASSERT_TRUE(qetest::PumpUntil([&] { return dialog.IsShownOnScreen(); }));
        // The password dialog runs inside the check box's click: a timer plays it once it shows.
        wxTimer player;
        // Each tick looks for the password dialog and returns while there is none, so the script
        // needs no knowledge of when the nested modal loop starts.
        player.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            wxDialog* password = ShownDialog("password");
            if (!password)
                return;
            // Stopped before the steps below pump events; otherwise another tick could enter this
            // handler again in the middle of the typing.
            player.Stop();
            EXPECT_TRUE(password->FindWindow(IDC_PWD_CONFIRM)->IsEnabled());
            // Without the focus the password dialog is cancelled, since its nested modal loop
            // would otherwise keep the outer script from going on.
            if (!qetest::PumpUntil([&] { return wxWindow::FindFocus() == password->FindWindow(IDC_PWD_PASSWORD); })) {
                password->EndModal(wxID_CANCEL);
                return;
            }
            // Blanks surround the first entry but not the second: the two must still count as
            // equal, and the form must receive "abcd".
            Xdo("type --delay 30 ' abcd '");
            Xdo("key --delay 40 Tab");
            Xdo("type --delay 30 abcd");
            qetest::WriteImage(qetest::Screenshot(password), ShotFile("password.png"));
            Xdo("key --delay 40 Return");
        });
        player.Start(50);
        Click(dialog.FindWindow(IDC_RSM_PROTECT));
        // This wait has its own limit because it spans the whole password entry, key delays
        // included.
        ASSERT_TRUE(qetest::PumpUntil([&] { return form.Checked(); }, 10000));
        qetest::WriteImage(qetest::Screenshot(&dialog), ShotFile("rsm.png"));
        Click(dialog.FindWindow(wxID_OK));
    });
    ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(form.Password(), L"abcd") << "trimmed";
}

TEST_F(CommandWindows, TheDeviceGridsComboStoresAChoiceAndEscapeStoresNothing)
{
    TempFolder folder;
    CPageManager manager(folder(), nullptr, nullptr, L"");
    manager.SetWorkingDir(folder());
    ASSERT_EQ(manager.GetTargetDef().Open(qe::WideFromUtf8(QE_COMMANDS_DATA "/devtarget.def")), CTargetDef::openOk);
    std::vector<std::wstring> boxes;
    // Stands in for the message boxes: each text is recorded and answered with 1, and the test
    // ends by expecting that none was asked for.
    CParManage model(manager, {}, [&](const std::wstring& text, unsigned) {
        boxes.push_back(text);
        return 1;
    });
    // The device is loaded before the dialog is built, so the grid has its single row from the
    // start.
    ASSERT_NE(manager.GetDevices().CreateOrLoadDeviceParamFromFile(qe::WideFromUtf8(QE_COMMANDS_DATA "/Drive.parx"),
                                                                   L"Drive", folder(), L"%f", -1),
              nullptr);
    CDlgParManage dialog(parent, model);
    CDeviceParam& drive = *manager.GetDevices().GetDeviceByName(L"Drive");
    dialog.CallAfter([&] {
        EndOnFailure guard{dialog};
        ASSERT_TRUE(qetest::PumpUntil([&] { return dialog.IsShownOnScreen(); }));
        CSuperGridCtrl& grid = dialog.Grid();
        ASSERT_EQ(grid.GetRowCount(), 1);
        // Looked up anew on each call, because the combo exists only during an edit; a pointer
        // kept from the first click would dangle after Return.
        auto combo = [&] { return dynamic_cast<wxComboBox*>(grid.RowsWindow()->FindWindow(IDC_DEV_COMBO)); };
        const wxRect cell = grid.CellRect(0, 3);
        ClickAt(grid.RowsWindow(), cell.GetPosition() + wxPoint(8, cell.height / 2));
        ASSERT_TRUE(qetest::PumpUntil([&] { return combo() && wxWindow::FindFocus() == combo(); }));
        EXPECT_EQ(combo()->GetCount(), 3u) << "the target's ids 0, 2, 3";
        qetest::WriteImage(qetest::Screenshot(&dialog), ShotFile("parameters-combo.png"));
        Xdo("key --delay 40 Down Down");
        // Both Downs must have been handled before Return ends the edit, or an earlier entry would
        // be stored.
        ASSERT_TRUE(qetest::PumpUntil([&] { return combo()->GetSelection() == 2; }));
        Xdo("key --delay 40 Return");
        ASSERT_TRUE(qetest::PumpUntil([&] { return drive.GetCommDeviceProtocolId() == COMM_PROTOCOL_MODBUS_TCP; }));
        ASSERT_TRUE(qetest::PumpUntil([&] { return combo() == nullptr; }));
        EXPECT_EQ(grid.GetNodeAt(0)->Data().GetSubItem(2), L"Remote ModbusTCP node");

        // Another point of the cell: a click at the first one's place soon after it is the toolkit's double click.
        ClickAt(grid.RowsWindow(), cell.GetPosition() + wxPoint(std::min(20, cell.width - 4), cell.height / 2));
        ASSERT_TRUE(qetest::PumpUntil([&] { return combo() && wxWindow::FindFocus() == combo(); }));
        // Moves the selection off the stored protocol first. Escape alone would prove nothing, as
        // storing the unchanged choice would look the same.
        Xdo("key --delay 40 Up");
        Xdo("key --delay 40 Escape");
        ASSERT_TRUE(qetest::PumpUntil([&] { return combo() == nullptr; }));
        EXPECT_EQ(drive.GetCommDeviceProtocolId(), COMM_PROTOCOL_MODBUS_TCP) << "Escape: a null text, nothing stored";
        EXPECT_TRUE(dialog.IsShown()) << "Escape ended the combo, not the dialog";
        Click(dialog.FindWindow(wxID_CANCEL));
    });
    dialog.ShowModal();
    EXPECT_TRUE(boxes.empty());
}
