// Where a toolbar's tools stand on the screen: a click there (xdotool, as a user clicks) runs that tool.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

#include "QeTest/GuiTest.h"
#include "os/gui/ToolPlaces.h"

TEST(ToolPlaces, AClickAtEachToolsPlaceRunsThatTool)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "tools", wxPoint(40, 40), wxSize(500, 200));
    auto* bar = new wxToolBar(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_FLAT);
    const wxBitmap picture(16, 16);
    // Tools with separators between them and a wide text tool: the places are the toolkit's, not a fixed pitch.
    bar->AddTool(101, "first", picture);
    bar->AddSeparator();
    bar->AddTool(102, "second", picture);
    bar->AddCheckTool(103, "third", picture);
    bar->AddSeparator();
    bar->AddSeparator();
    bar->AddTool(104, "fourth", picture);
    bar->Realize();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(bar, 0, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Show();
    ASSERT_TRUE(qetest::PumpUntil([&] { return qe::ToolScreenRect(*bar, 104).width > 1; }, 5000));
    EXPECT_TRUE(qe::ToolScreenRect(*bar, 999).IsEmpty()) << "no such tool";

    int ran = 0;
    bar->Bind(wxEVT_TOOL, [&](wxCommandEvent& event) { ran = event.GetId(); });
    wxRect previous;
    for (int id : {101, 102, 103, 104}) {
        const wxRect place = qe::ToolScreenRect(*bar, id);
        ASSERT_FALSE(place.IsEmpty()) << id;
        EXPECT_TRUE(bar->GetScreenRect().Contains(place)) << id;
        if (!previous.IsEmpty()) {
            EXPECT_GE(place.x, previous.GetRight()) << id;
        }
        previous = place;
        ran = 0;
        const wxPoint middle(place.x + place.width / 2, place.y + place.height / 2);
        qetest::RunPumping("xdotool mousemove --sync " + std::to_string(middle.x) + " " + std::to_string(middle.y) +
                           " click 1");
        EXPECT_TRUE(qetest::PumpUntil([&] { return ran == id; }, 5000)) << id << " ran " << ran;
    }
    frame->Destroy();
    qetest::Pump();
}
