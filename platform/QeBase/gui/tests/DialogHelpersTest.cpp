/*
 * Runs the dialog helpers against real wxWidgets windows: resizing and the remembered size, the
 * folder dialog, and the list with alternating row colours. TestDialog builds the same small
 * dialog afresh for each step, so a size that differs from its layout must come from the test or
 * the profile. The profile and the folder chooser are shared by the whole process, so the tests
 * that change them put them back at the end.
 */
#include <gtest/gtest.h>
#include <wx/dirdlg.h>
#include <wx/testing.h>

#include "QeBase/gui/FolderDialog.h"
#include "QeBase/gui/ListCtrlEx.h"
#include "QeBase/gui/ResizeDialogHelper.h"
#include "QeTest/GuiTest.h"
#include "os/Profile.h"

using namespace qe;

namespace {
constexpr int kTemplateId = 4711;
constexpr int kListId = 1001;

// A dialog laid out at a 300x200 client size: a list that stretches, OK in the bottom right corner.
struct TestDialog {
    wxDialog* dialog;
    CGFResizeDialogHelper helper;
    TestDialog()
    {
        dialog = new wxDialog(nullptr, wxID_ANY, "resizable", wxDefaultPosition, wxDefaultSize,
                              wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        dialog->SetClientSize(300, 200);
        new wxListBox(dialog, kListId, wxPoint(10, 10), wxSize(280, 140));
        new wxButton(dialog, wxID_OK, "OK", wxPoint(200, 165), wxSize(90, 28));
        helper.Init(dialog, kTemplateId);
        helper.AddCtrl(kListId, 0, 0, 0);
        helper.AddCtrl(wxID_OK, 10, 1, 1);
        // The handler holds this, so a TestDialog must stay where it was built and not be copied.
        // Skip lets the dialog's own size handling run as well.
        dialog->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
            helper.OnSize();
            e.Skip();
        });
    }
    // The dialog takes its child controls with it. It goes before the helper member does, so a
    // size event during its destruction still finds a live helper.
    ~TestDialog() { delete dialog; }
    wxRect Ok() const { return dialog->FindWindow(wxID_OK)->GetRect(); }
};
} // namespace

TEST(ResizeDialogHelper, ResizingTheDialogMovesOkAndStretchesTheList)
{
    TestDialog t;
    EXPECT_FALSE(t.helper.AddCtrl(999, 0, 1, 1)) << "no control with that id";
    t.dialog->SetClientSize(400, 260);
    qetest::Pump();
    // The client area grew by 100x60. OK keeps its size and moves by all of it, from 200,165 to
    // 300,225; the list keeps its corner and grows from 280x140 to 380x200.
    EXPECT_EQ(t.Ok(), wxRect(300, 225, 90, 28));
    EXPECT_EQ(t.dialog->FindWindow(kListId)->GetSize(), wxSize(380, 200));
    const CSize min = t.helper.GetMinMaxInfo();
    EXPECT_EQ(wxSize(min.cx, min.cy), t.dialog->GetMinSize());
}

TEST(ResizeDialogHelper, SizeGoesThroughTheApplicationProfile)
{
    Profile& profile = Profile::Application();
    if (const char* home = std::getenv("XDG_CONFIG_HOME")) { // set by ctest to a folder of the build
        // Ends the test before it writes anything if the profile lies outside that folder.
        ASSERT_EQ(profile.File().parent_path().parent_path().string(), std::string(home));
    }
    {
        TestDialog t;
        t.dialog->SetSize(520, 380);
        t.helper.ReadWriteToINI(false);
    }
    {
        // This dialog starts at its layout size again, so 520x380 can only have come from the
        // profile.
        TestDialog t;
        t.helper.ReadWriteToINI(true);
        EXPECT_EQ(t.dialog->GetSize(), wxSize(520, 380));
    }
    profile.WriteString(L"DialogSizes", L"4711.cx", L"5000");
    profile.WriteString(L"DialogSizes", L"4711.cy", L"5000");
    {
        TestDialog t;
        t.helper.ReadWriteToINI(true);
        const wxSize size = t.dialog->GetSize();
        EXPECT_LE(size.x, 1280);
        EXPECT_LE(size.y, 1024);
        EXPECT_GT(size.x, 1000) << "clamped to the work area, not dropped";
    }
    // Only the width is unreadable and the height still says 5000, yet neither may be applied: the
    // size counts as a pair.
    profile.WriteString(L"DialogSizes", L"4711.cx", L"abc");
    {
        TestDialog t;
        const wxSize before = t.dialog->GetSize();
        t.helper.ReadWriteToINI(true);
        EXPECT_EQ(t.dialog->GetSize(), before);
    }
    profile.DeleteSection(L"DialogSizes");
}

TEST(FolderDialog, CancelGivesNothingAndOkGivesTheFolder)
{
    CFolderDialog cancelled(nullptr, L"Folder");
    // Filled beforehand, so an empty result can only come from DoModal.
    std::optional<std::wstring> result = std::wstring(L"not touched");
    wxTEST_DIALOG(result = cancelled.DoModal(), wxExpectDismissableModal<wxDirDialog>(wxID_CANCEL));
    EXPECT_FALSE(result.has_value());

    auto previous = CFolderDialog::SetChooser([](wxWindow*, const std::wstring& title, const std::wstring& initial) {
        return std::optional<std::wstring>(initial + L"/sub");
    });
    CFolderDialog chosen(nullptr, L"Folder", L"/tmp");
    EXPECT_EQ(chosen.DoModal(), L"/tmp/sub");
    CFolderDialog::SetChooser(previous);
}

TEST(ListCtrlEx, AlternatingRowsKeepTheirColoursAndData)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "list");
    auto* list = new CListCtrlEx(frame, wxID_ANY);
    list->InsertColumn(0, "Name");
    list->SetBothColors(RGB(255, 255, 255), RGB(230, 240, 255));
    for (int i = 0; i < 4; ++i) {
        long item = list->InsertItem(i, wxString::Format("row %d", i));
        list->SetItemData(item, std::uintptr_t(100 + i));
    }
    // Removes the row with data 101, so the row with 102 moves up from index 2 to 1. Its data must
    // move with it, while its colour must change to the one for odd rows.
    list->DeleteItem(1);
    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(list->GetItemData(1), 102u);
    for (long i = 0; i < 3; ++i)
        EXPECT_EQ(list->GetItemBackgroundColour(i), ToWxColour(list->GetRowColor(i))) << i;
    EXPECT_EQ(list->GetItemBackgroundColour(1), wxColour(230, 240, 255));
    list->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    EXPECT_EQ(list->GetSelectedItem(), 2);
    delete frame;
}
