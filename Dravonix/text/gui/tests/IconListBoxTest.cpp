// The icon list box driven by the mouse: a click selects the row, its value comes back from the item data, the
// highlight leaves the image area out.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/settings.h>

#include "QeTest/GuiTest.h"
#include "text/gui/IconListBox.h"
#include "text/model/IconListItems.h"

namespace {
bool NearColour(std::uint32_t pixel, const wxColour& colour, int tolerance = 24)
{
    // The pixel is packed with red in bits 16 to 23, green in 8 to 15 and blue in the lowest byte,
    // and the tolerance applies to each channel by itself.
    const int r = int(pixel >> 16 & 0xFF), g = int(pixel >> 8 & 0xFF), b = int(pixel & 0xFF);
    return std::abs(r - colour.Red()) <= tolerance && std::abs(g - colour.Green()) <= tolerance &&
           std::abs(b - colour.Blue()) <= tolerance;
}

// The view box is as large as the default size, so one unit in a shape is one pixel of the
// unscaled image.
wxBitmapBundle Svg(const char* shape)
{
    const std::string svg =
        std::string("<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16' viewBox='0 0 16 16'>") + shape +
        "</svg>";
    return wxBitmapBundle::FromSVG(svg.c_str(), wxSize(16, 16));
}
} // namespace

TEST(IconListBox, AClickSelectsARowWhoseHighlightLeavesTheImageOut)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Icon list", wxPoint(60, 60), wxSize(260, 160));
    auto* list = new CIconListBox(frame, wxID_ANY);
    list->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX));
    list->SetImages({Svg("<path d='M2 4h8l4 4-4 4H2Z' fill='#1565c0'/>"),
                     Svg("<circle cx='8' cy='8' r='5' fill='#2e7d32'/>")});
    // The item data carries the image index first and the value second; the checks below read both
    // back through the list.
    list->Append(L"Start", iconlist::PackItemData(0, 11));
    list->Append(L"Stop", iconlist::PackItemData(1, 22));
    list->Append(L"no\timage", iconlist::PackItemData(iconlist::kNoImage, 33));
    frame->Show();
    qetest::PumpUntil([&] { return list->IsShownOnScreen(); });
    qetest::Pump();
    EXPECT_EQ(list->GetItemValue(1), 22);
    EXPECT_EQ(list->GetItemImage(2), iconlist::kNoImage);
    EXPECT_EQ(list->GetItemValue(7), 0) << "out of range";
    // This has to give the row height that the list itself uses, since the click and the pixel
    // probes are placed by it.
    const int height = std::max(iconlist::kItemHeight, list->GetCharHeight() + 2);
    // Half a row below the top of the third row: with a height of 20 this is y = 50, and x = 80
    // lies well right of the image.
    const wxPoint row2 = list->ClientToScreen(wxPoint(80, 2 * height + height / 2));
    qetest::RunPumping("xdotool mousemove " + std::to_string(row2.x) + " " + std::to_string(row2.y) + " click 1");
    qetest::PumpUntil([&] { return list->GetSelection() == 2; });
    EXPECT_EQ(list->GetSelection(), 2);
    EXPECT_EQ(list->GetItemValue(list->GetSelection()), 33);
    // The condition stays false, so this pumps events for the full 200 ms and the new selection is
    // painted before the screenshot.
    qetest::PumpUntil([] { return false; }, 200);
    const qe::PixelImage shot = qetest::Screenshot(list);
    ASSERT_GT(shot.width, 100);
    if (const char* folder = std::getenv("QE_SAVE_SHOTS"))
        qetest::WriteImage(shot, std::string(folder) + "/icon_list.png");
    const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    // Two pixels under the row's top edge, so that the probe at x = 120 meets the background
    // rather than a letter.
    const int y = 2 * height + 2;
    EXPECT_TRUE(NearColour(shot.At(120, y), highlight)) << std::hex << shot.At(120, y);
    EXPECT_FALSE(NearColour(shot.At(6, y), highlight)) << "the image area stays unhighlighted";
    // The first row's image is drawn at the left edge: blue ink there.
    const std::uint32_t icon = shot.At(8, height / 2);
    // The fill 1565c0 has blue 192 and red 21, a lead of 171, while a white or grey background has
    // equal channels and fails.
    EXPECT_GT(int(icon & 0xFF), int(icon >> 16 & 0xFF) + 40) << std::hex << icon;
    frame->Destroy();
    qetest::Pump();
}
