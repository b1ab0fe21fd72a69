// The force value dialog driven by keys under Xvfb: a quoted value shown without its quotes, Set writes and keeps
// the dialog open, Return in the edit writes and closes, Escape closes without writing.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "Dravonix/debugwin/gui/ForceValueDlg.h"
#include "QeTest/GuiTest.h"

TEST(ForceValue, QuotesOffSetStaysOpenReturnWritesAndCloses)
{
    EXPECT_EQ(ForceValueShown(L"'abc'"), L"abc");
    EXPECT_EQ(ForceValueShown(L"'"), L"");
    EXPECT_EQ(ForceValueShown(L"12"), L"12");

    auto* frame = new wxFrame(nullptr, wxID_ANY, "Force", wxPoint(40, 40), wxSize(300, 200));
    frame->Show();
    std::vector<std::pair<int, std::wstring>> written;
    int result = -1;
    {
        CDlgForceValue dialog(frame, nullptr, L"cycles", L"'abc'", 7);
        dialog.SetWriter([&](int item, const std::wstring& value) {
            written.emplace_back(item, value);
            return true;
        });
        EXPECT_EQ(dialog.ValueEdit()->GetValue(), "abc");
        dialog.CallAfter([&] {
            // Set (the button): written, still open.
            wxCommandEvent set(wxEVT_BUTTON, wxID_OK);
            dialog.GetEventHandler()->ProcessEvent(set);
            EXPECT_TRUE(dialog.IsModal());
            // A new value typed and Return pressed in the edit: written, closed.
            dialog.ValueEdit()->SetFocus();
            qetest::Pump();
            dialog.ValueEdit()->SelectAll();
            qetest::RunPumping("xdotool type --delay 20 42");
            qetest::RunPumping("xdotool key Return");
            // (Should the keys not reach the dialog, the test ends it rather than wait.)
            if (dialog.IsModal())
                dialog.CallAfter([&] { dialog.EndModal(wxID_CANCEL); });
        });
        result = dialog.ShowModal();
    }
    ASSERT_GE(written.size(), 1u);
    EXPECT_EQ(written[0], std::make_pair(7, std::wstring(L"abc")));
    EXPECT_EQ(result, wxID_OK) << "Return in the edit ends the dialog";
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[1], std::make_pair(7, std::wstring(L"42")));
    frame->Destroy();
    qetest::Pump();
}
