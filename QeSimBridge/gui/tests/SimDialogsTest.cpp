// The simulator bridge's dialogs under Xvfb, driven as a user drives them (xdotool clicks and keys): the
// instance dialog's grey rows that cannot be selected (a pixel probe of the screen), the workspace dialog's
// files chosen elsewhere, vanished files and a new workspace typed in. Screenshots are kept when QE_SAVE_SHOTS
// names a folder.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "QeSimBridge/gui/DlgKalvaniInstances.h"
#include "QeSimBridge/gui/DlgSimWorkspaces.h"
#include "QeTest/GuiTest.h"
#include "QeTest/TempFolder.h"

namespace {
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

void Xdo(const std::string& args)
{
    qetest::RunPumping("xdotool " + args);
}

void Click(wxWindow* window)
{
    Xdo("mousemove " + Center(window) + " click 1");
}

void KeepShot(const qe::PixelImage& shot, const std::string& name)
{
    if (const char* folder = std::getenv("QE_SAVE_SHOTS"))
        qetest::WriteImage(shot, std::string(folder) + "/" + name + ".png");
}

bool Near(std::uint32_t pixel, int r, int g, int b, int tolerance)
{
    return std::abs(int((pixel >> 16) & 0xFF) - r) <= tolerance && std::abs(int((pixel >> 8) & 0xFF) - g) <= tolerance &&
           std::abs(int(pixel & 0xFF) - b) <= tolerance;
}

// Whether the area of the screenshot holds a pixel of the colour.
bool HasColour(const qe::PixelImage& shot, const wxRect& area, int r, int g, int b, int tolerance)
{
    for (int y = std::max(0, area.y); y < std::min(shot.height, area.GetBottom() + 1); ++y)
        for (int x = std::max(0, area.x); x < std::min(shot.width, area.GetRight() + 1); ++x)
            if (Near(shot.At(x, y), r, g, b, tolerance))
                return true;
    return false;
}

bool Selected(wxListCtrl* list, long row)
{
    return list->GetItemState(row, wxLIST_STATE_SELECTED) != 0;
}

struct RecordingUser : CSimDialogUser {
    bool AskOkCancel(const std::wstring& text) override
    {
        questions.push_back(text);
        return true;
    }
    void ShowError(const std::wstring& text) override { errors.push_back(text); }
    std::vector<std::wstring> questions, errors;
};

class SimDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(0, 0), wxSize(600, 500));
        parent->Show();
        qetest::PumpUntil([&] { return parent->IsShownOnScreen(); });
    }
    void TearDown() override
    {
        CDlgSimWorkspaces::SetFileChooser(nullptr);
        parent->Destroy();
        qetest::Pump();
    }
    wxFrame* parent = nullptr;
};
} // namespace

TEST_F(SimDialogs, OnlyFittingInstancesCanBeChosenAndForeignOnesAreGrey)
{
    const std::vector<CSimInstanceData> instances{
        {L"plant.WKSX", L"SIMTEST.1", true}, {L"other.WKSX", L"OTHER.2", false}, {L"", L"SIMTEST.1", true}};
    CDlgKalvaniInstances dialog(instances, parent);
    int chosen = -99;
    dialog.CallAfter([&] {
        wxListCtrl* list = dialog.List();
        ASSERT_TRUE(qetest::PumpUntil([&] { return dialog.IsShownOnScreen(); }));
        EXPECT_FALSE(list->IsEnabled()) << "a new instance is the first choice";
        EXPECT_EQ(list->GetItemCount(), 3);
        EXPECT_EQ(list->GetItemText(2, 0), "-- No workspace --");
        EXPECT_EQ(list->GetItemText(2, 1), "");
        EXPECT_EQ(list->GetItemText(1, 1), "OTHER.2");

        // "Attach to existing simulator instance": the list is enabled, its first row selected.
        Click(dialog.FindWindow(CDlgKalvaniInstances::IDC_SIM_ATTACH_INSTANCE));
        ASSERT_TRUE(qetest::PumpUntil([&] { return list->IsEnabled() && Selected(list, 0); }));

        // The foreign row is drawn grey; the fitting one is not.
        wxRect row0, row1;
        list->GetItemRect(0, row0);
        list->GetItemRect(1, row1);
        const qe::PixelImage shot = qetest::Screenshot(list);
        KeepShot(qetest::Screenshot(&dialog), "kalvani-instances");
        const wxRect text1(row1.x + 4, row1.y, 100, row1.height);
        const wxRect text0(row0.x + 4, row0.y, 100, row0.height);
        EXPECT_TRUE(HasColour(shot, text1, 168, 168, 168, 6)) << "the foreign row's text is RGB(168,168,168)";
        EXPECT_FALSE(HasColour(shot, text0, 168, 168, 168, 6)) << "a fitting row is not grey";

        // A click on the foreign row takes the selection from row 0 and leaves it on nothing.
        Xdo("mousemove " + Point(list, row1.x + 30, row1.y + row1.height / 2) + " click 1");
        ASSERT_TRUE(qetest::PumpUntil([&] { return !Selected(list, 0); }));
        qetest::Pump();
        EXPECT_FALSE(Selected(list, 1));

        // OK without a selected instance keeps the dialog open.
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        dialog.ProcessWindowEvent(ok);
        EXPECT_TRUE(dialog.IsModal());

        // The fitting instance without a workspace is chosen and OK clicked.
        wxRect row2;
        list->GetItemRect(2, row2);
        Xdo("mousemove " + Point(list, row2.x + 30, row2.y + row2.height / 2) + " click 1");
        ASSERT_TRUE(qetest::PumpUntil([&] { return Selected(list, 2); }));
        Click(dialog.FindWindow(wxID_OK));
    });
    chosen = dialog.RunChooser();
    EXPECT_EQ(chosen, 2);
    EXPECT_EQ(dialog.GetMode(), CDlgKalvaniInstances::kAttach);

    // Cancel: the bridge's "cancelled".
    CDlgKalvaniInstances again(instances, parent);
    again.CallAfter([&] {
        ASSERT_TRUE(qetest::PumpUntil([&] { return again.IsShownOnScreen(); }));
        Click(again.FindWindow(wxID_CANCEL));
    });
    EXPECT_EQ(again.RunChooser(), CSimulationManager::kCancelled);
}

TEST_F(SimDialogs, WorkspacesAreChosenElsewhereDroppedWhenVanishedAndCreatedByName)
{
    TempFolder project;
    project.Write("a.WKSX", "<Workspace/>");
    project.Write("sub/c.WKSX", "<Workspace/>");
    std::vector<std::wstring> workspaces{L"a.WKSX", L"gone.WKSX"};
    CDlgSimWorkspaces::SetFileChooser(
        [&](wxWindow*, const std::wstring& folder) -> std::optional<std::wstring> {
            EXPECT_EQ(folder, project(std::string()));
            return project(std::string("sub/c.WKSX"));
        });
    RecordingUser user;
    CDlgSimWorkspaces dialog(workspaces, project(std::string()), parent);
    dialog.SetUser(&user);
    CSimWorkspaceChoice choice;
    dialog.CallAfter([&] {
        wxListBox* list = dialog.List();
        auto* name = static_cast<wxTextCtrl*>(dialog.FindWindow(CDlgSimWorkspaces::IDC_SIM_WORKSPACE_NAME));
        ASSERT_TRUE(qetest::PumpUntil([&] { return dialog.IsShownOnScreen(); }));
        // A listed workspace opens: its list is enabled, the first line selected, the name field not.
        EXPECT_TRUE(list->IsEnabled());
        EXPECT_EQ(list->GetSelection(), 0);
        EXPECT_FALSE(name->IsEnabled());
        KeepShot(qetest::Screenshot(&dialog), "sim-workspaces");

        // "Choose other...": the file picked joins the list at its head, selected.
        Click(dialog.FindWindow(CDlgSimWorkspaces::IDC_SIM_CHOOSE_OTHER));
        ASSERT_TRUE(qetest::PumpUntil([&] { return list->GetCount() == 3; }));
        EXPECT_EQ(list->GetString(0), "sub/c.WKSX");
        EXPECT_EQ(list->GetSelection(), 0);

        // A listed workspace whose file has vanished: told, its line removed, the dialog open.
        list->SetSelection(2);
        Click(dialog.FindWindow(wxID_OK));
        ASSERT_TRUE(qetest::PumpUntil([&] { return list->GetCount() == 2; }));
        EXPECT_EQ(user.errors, (std::vector<std::wstring>{L"Workspace " + project(std::string("gone.WKSX")) +
                                                          L"\nnot found, will be removed from the list"}));
        EXPECT_TRUE(dialog.IsModal());

        // A new workspace: its radio button, a name typed, Return.
        Click(dialog.FindWindow(CDlgSimWorkspaces::IDC_SIM_CREATE_WORKSPACE));
        ASSERT_TRUE(qetest::PumpUntil([&] { return name->IsEnabled() && name->HasFocus(); }));
        EXPECT_FALSE(list->IsEnabled());
        Xdo("type --delay 30 line2");
        ASSERT_TRUE(qetest::PumpUntil([&] { return name->GetValue() == "line2"; }));
        Xdo("key Return");
    });
    ASSERT_TRUE(dialog.RunChooser(choice));
    EXPECT_TRUE(choice.create);
    EXPECT_EQ(choice.relativeName, L"line2.WKSX");
    EXPECT_EQ(choice.fullPath, project(std::string()) + L"/line2.WKSX");
    EXPECT_EQ(workspaces, (std::vector<std::wstring>{L"sub/c.WKSX", L"a.WKSX"}));
}

TEST_F(SimDialogs, AnEmptyListStartsOnANewWorkspaceInTheProjectFolder)
{
    TempFolder project;
    std::vector<std::wstring> workspaces;
    CDlgSimWorkspaces dialog(workspaces, project(std::string()), parent);
    dialog.CallAfter([&] {
        ASSERT_TRUE(qetest::PumpUntil([&] { return dialog.IsShownOnScreen(); }));
        auto* directory = static_cast<wxTextCtrl*>(dialog.FindWindow(CDlgSimWorkspaces::IDC_SIM_WORKSPACE_DIRECTORY));
        EXPECT_EQ(directory->GetValue().ToStdWstring(), project(std::string()));
        EXPECT_TRUE(static_cast<wxRadioButton*>(dialog.FindWindow(CDlgSimWorkspaces::IDC_SIM_CREATE_WORKSPACE))->GetValue());
        EXPECT_FALSE(dialog.FindWindow(CDlgSimWorkspaces::IDC_SIM_DELETE_WORKSPACE)->IsEnabled());
        Click(dialog.FindWindow(wxID_CANCEL));
    });
    CSimWorkspaceChoice choice;
    EXPECT_FALSE(dialog.RunChooser(choice));
    EXPECT_TRUE(workspaces.empty());
}
