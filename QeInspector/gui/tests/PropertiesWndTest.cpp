// The property grid's window under Xvfb, driven as a user drives it (xdotool clicks and keys) over a fake page
// object: an edit typed into, a fixed list opened and chosen from (its screenshot compared with a reference), a
// colour picked from the palette, the column border dragged with its inverted line, F1. Screenshots are kept
// when QE_SAVE_SHOTS names a folder; QE_UPDATE_REFERENCE writes the reference anew.
#include <cstdlib>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/odcombo.h>
#include <wx/textctrl.h>

#include "../../tests/FakePropObject.h"
#include "QeInspector/gui/ColorWnd.h"
#include "QeInspector/gui/PropEditors.h"
#include "QeInspector/gui/PropertiesWnd.h"
#include "QeInspector/gui/QeColorPicker.h"
#include "QeTest/GuiTest.h"

using namespace skevora;

namespace {
// Turns a point in the window's client area into the "x y" text that xdotool's mousemove takes.
// With the client area at 24,43 on the screen, the point 100,11 gives "124 54".
std::string Screen(wxWindow* window, int x, int y)
{
    const wxPoint at = window->ClientToScreen(wxPoint(x, y));
    return std::to_string(at.x) + " " + std::to_string(at.y);
}

// The text goes to xdotool as it stands, so one call can chain several of its commands. The result
// is not looked at: input that missed its target shows only when the PumpUntil after it gives up.
void Xdo(const std::string& args)
{
    qetest::RunPumping("xdotool " + args);
}

void KeepShot(const qe::PixelImage& shot, const std::string& name)
{
    if (const char* folder = std::getenv("QE_SAVE_SHOTS"))
        qetest::WriteImage(shot, std::string(folder) + "/" + name + ".png");
}

// The screen's pixels of a rectangle in the window's client coordinates (popups over it included).
qe::PixelImage ScreenArea(wxWindow* window, const wxRect& area)
{
    // Paints still waiting are let through first, so that the capture shows the current state of
    // the window.
    qetest::Pump();
    const wxPoint at = window->ClientToScreen(area.GetPosition());
    const std::string geometry = std::to_string(area.width) + "x" + std::to_string(area.height) + "+" +
                                 std::to_string(at.x) + "+" + std::to_string(at.y);
    // The root window is captured because a popup is a window of its own and would be missing from
    // a picture of the grid. "rgb:-" with a depth of 8 writes bare bytes to the output, three to a
    // pixel and without a header, which is what the loop below counts on.
    const qetest::CommandResult r = qetest::RunPumping("import -window root -crop " + geometry + " +repage -depth 8 rgb:-");
    qe::PixelImage image(area.width, area.height, 0);
    // An area of 320x180 must bring 172800 bytes. Any other amount, as from a failed command or an
    // area partly off the screen, gives an empty image.
    if (r.output.size() != image.pixels.size() * 3)
        return {};
    // Each char is made a uint8_t before it is widened: where char is signed, a byte 0xFF would
    // otherwise become 0xFFFFFFFF and spill over the other channels. The bytes FF 80 00 become
    // 0x00FF8000.
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = (std::uint32_t(std::uint8_t(r.output[3 * i])) << 16) |
                          (std::uint32_t(std::uint8_t(r.output[3 * i + 1])) << 8) | std::uint8_t(r.output[3 * i + 2]);
    return image;
}

// Each test gets a shown grid over the same five properties. The object and the host are members
// of the fixture, so they outlive the frame and its grid, which go in TearDown.
class PropertiesWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order here fixes the item numbers used in the tests: Name 0, Align 1, Variable 2,
        // Fore 3, Back 4. A property put in between moves the rows that Value() and Item() are
        // asked for.
        object.Add({L"Name", kPropEdit, L"Motor1"});
        object.Add({L"Align", kPropFixedList, L"Left", 1, false, true, true, L"0,Left|1,Right|2,Center|"});
        object.Add({L"Variable", kPropBrowse, L"counter", 1, true});
        object.Add({L"Fore", kPropColour, L"255"});
        object.Add({L"Back", kPropColourTransparent, L"16777215"});
        // The last entry, 0x7F808080, has the high byte by which FakeHost knows a transparent
        // colour. It gets no pick button, but it is what the "Transparent" cell writes.
        host.palette = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 0x7F000000 | 0x808080};
        frame = new wxFrame(nullptr, wxID_ANY, "properties", wxPoint(20, 20), wxSize(340, 320));
        grid = new CPropertiesWnd;
        ASSERT_TRUE(grid->Create(0, wxRect(0, 0, 320, 300), frame, 4711));
        // Bound on the frame, since the grid reports to its parent. The code and the item of each
        // notification are kept in order of arrival, and the id must be the one given to Create.
        frame->Bind(wxEVT_PROP_GRID_NOTIFY, [this](wxCommandEvent& e) {
            notifications.emplace_back(e.GetInt(), int(e.GetExtraLong()));
            EXPECT_EQ(e.GetId(), 4711);
        });
        // The host and the group come before the object, because SetObject fills the list from the
        // group and makes the colour pickers with the host's palette.
        grid->SetPropGridIntf(&host);
        grid->SetGroupID(1);
        grid->SetObject(&object);
        frame->Show();
        ASSERT_TRUE(qetest::PumpUntil([&] { return grid->IsShownOnScreen(); }));
        // A condition that is never true makes this a plain wait during which events still run, so
        // the new window can settle before the first click.
        qetest::PumpUntil([] { return false; }, 100);
    }
    void TearDown() override
    {
        // The handler is static and outlives the window, while the one set in the edit test refers
        // to a local vector of that test. It has to be cleared before another test can press F1.
        CPropertiesWnd::SetHelpHandler(nullptr);
        // Destroy only queues a top-level window for deletion. The Pump after it lets the frame
        // and its grid go while the object and the host they use still exist.
        frame->Destroy();
        qetest::Pump();
    }
    // The middle of an item's value column, on the screen.
    std::string Value(int item, int dx = 60)
    {
        const CPropertiesItem* it = grid->Grid().Item(item);
        // Taken from the item's current area, so the point stays right when the column border has
        // moved. A row from 48 to 72 is clicked at y 60.
        return Screen(grid, it->valueArea.left + dx, (it->valueArea.top + it->valueArea.bottom) / 2);
    }

    test::FakePropObject object;
    test::FakeHost host;
    wxFrame* frame = nullptr;
    CPropertiesWnd* grid = nullptr;
    std::vector<std::pair<int, int>> notifications;
};
} // namespace

TEST_F(PropertiesWindow, AnEditTypedIntoReachesTheObjectOnEnter)
{
    Xdo("mousemove " + Value(0) + " click 1");
    // The editor may not exist before the click, hence the null check. The focus is waited for
    // too, because typed keys go to whatever has it.
    ASSERT_TRUE(qetest::PumpUntil([&] { return grid->Edit() && grid->Edit()->IsShown() && grid->Edit()->HasFocus(); }));
    EXPECT_EQ(grid->Edit()->GetValue(), "Motor1");
    // The typed text has to replace "Motor1", not follow it, so this also checks that the edit
    // opens with its text selected.
    Xdo("type --delay 30 Motor9");
    ASSERT_TRUE(qetest::PumpUntil([&] { return grid->Edit()->GetValue() == "Motor9"; }))
        << grid->Edit()->GetValue() << " shown " << grid->Edit()->IsShown();
    Xdo("key Return");
    ASSERT_TRUE(qetest::PumpUntil([&] { return object.Find(L"Name")->value == L"Motor9"; }));
    // Exactly one write: the edit loses the focus when it is hidden after Enter, and that must not
    // commit the value a second time.
    EXPECT_EQ(object.sets, (std::vector<std::pair<std::wstring, std::wstring>>{{L"Name", L"Motor9"}}));
    EXPECT_FALSE(grid->Edit()->IsShown());
    EXPECT_EQ(notifications, (std::vector<std::pair<int, int>>{{kNotifyValueCommitted, 0}}));

    // F1 on the grid: the object's help keyword with the command 256.
    std::vector<std::pair<std::wstring, unsigned>> help;
    CPropertiesWnd::SetHelpHandler([&](const std::wstring& keyword, unsigned command) {
        help.emplace_back(keyword, command);
        return true;
    });
    grid->SetFocus();
    ASSERT_TRUE(qetest::PumpUntil([&] { return grid->HasFocus(); }));
    Xdo("key F1");
    ASSERT_TRUE(qetest::PumpUntil([&] { return !help.empty(); }));
    EXPECT_EQ(help.front(), std::make_pair(std::wstring(L"PropertiesWndEdit"), 256u));

    // The right button: notification 4 with the current item, once.
    auto menus = [&] {
        return std::count_if(notifications.begin(), notifications.end(),
                             [](const auto& n) { return n.first == kNotifyContextMenu; });
    };
    Xdo("mousemove " + Value(2) + " click 3");
    ASSERT_TRUE(qetest::PumpUntil([&] { return menus() > 0; }));
    // One more round of events, so that a second notification for the same click would be in the
    // list before the count is checked.
    qetest::Pump();
    EXPECT_EQ(menus(), 1);
}

TEST_F(PropertiesWindow, AFixedListOpensAndItsChoiceIsStored)
{
    Xdo("mousemove " + Value(1) + " click 1");
    ASSERT_TRUE(qetest::PumpUntil([&] { return grid->List(false) && grid->List(false)->IsShown(); }));
    CComboProp* list = grid->List(false);
    EXPECT_EQ(list->GetSelection(), 0) << "the entry of the value";
    // The list's button at its right end drops the entries.
    const wxSize size = list->GetClientSize();
    Xdo("mousemove " + Screen(list, size.x - 6, size.y / 2) + " click 1");
    ASSERT_TRUE(qetest::PumpUntil([&] { return list->IsPopupShown(); }));
    // Being shown does not mean being drawn; the wait gives the dropped list time to paint before
    // it is captured.
    qetest::PumpUntil([] { return false; }, 200);
    const qe::PixelImage shot = ScreenArea(grid, wxRect(0, 0, 320, 180));
    KeepShot(shot, "properties-open-list");
    const std::string reference = std::string(QE_TEST_DATA) + "/properties-open-list.png";
    // With the variable set, the comparison below reads back the picture just written, so such a
    // run renews the reference and does not test against the old one.
    if (std::getenv("QE_UPDATE_REFERENCE"))
        qetest::WriteImage(shot, reference);
    const qe::PixelImage expected = qetest::ReadImage(reference, shot.width, shot.height);
    ASSERT_FALSE(expected.pixels.empty()) << reference;
    const long differing = qetest::ImageDifference(shot, expected);
    EXPECT_GE(differing, 0);
    // One pixel in fifty may differ: of 320 x 180 = 57600 pixels, fewer than 1152. An empty shot
    // makes the limit 0, which no count from 0 up can meet, so a failed capture does not pass.
    EXPECT_LT(differing, long(shot.pixels.size() / 50));

    // "Center", the third entry, chosen with the keys.
    Xdo("key Down Down Return");
    ASSERT_TRUE(qetest::PumpUntil([&] { return object.Find(L"Align")->value == L"Center"; }));
    ASSERT_TRUE(qetest::PumpUntil([&] { return !list->IsShown(); }));
    ASSERT_FALSE(notifications.empty());
    // The cast makes both pairs a pair of ints; with the bare enumerator the types would differ
    // and not compare.
    EXPECT_EQ(notifications.back(), std::make_pair(int(kNotifyValueCommitted), 1));
}

// The browse button clicked as a user clicks it: the click gives it the focus before it ends (the toolkit does not
// tell the edit where the focus went), and the chooser takes the focus while it runs; the edit waits for the
// chooser's answer, which is stored.
TEST_F(PropertiesWindow, TheBrowseButtonsChoiceIsStored)
{
    auto* elsewhere = new wxTextCtrl(frame, wxID_ANY, "", wxPoint(0, 300), wxSize(100, 20));
    Xdo("mousemove " + Value(2) + " click 1");
    ASSERT_TRUE(qetest::PumpUntil([&] { return grid->BrowseEdit() && grid->BrowseEdit()->IsShown(); }));
    CEditMix* mix = grid->BrowseEdit();
    ASSERT_TRUE(qetest::PumpUntil([&] { return mix->Edit()->HasFocus(); }));
    bool shownWhileChoosing = false;
    object.browseAnswer = L"speed";
    // Runs inside BrowseValue, so the click on the button is still being handled while these
    // events are pumped. If losing the focus hid or committed the edit, shownWhileChoosing or the
    // list of writes below would tell.
    object.onBrowse = [&] {
        // The chooser's window has the keys.
        elsewhere->SetFocus();
        qetest::PumpUntil([&] { return elsewhere->HasFocus(); });
        shownWhileChoosing = mix->IsShown();
    };
    const wxSize button = mix->Button()->GetClientSize();
    // With --sync xdotool waits until the pointer has really moved, so the press cannot land on
    // the place it came from.
    Xdo("mousemove --sync " + Screen(mix->Button(), button.x / 2, button.y / 2) + " click 1");
    ASSERT_TRUE(qetest::PumpUntil([&] { return object.Find(L"Variable")->value == L"speed"; }))
        << "browses " << object.browses << ", value " << object.Find(L"Variable")->value;
    EXPECT_EQ(object.browses, 1);
    EXPECT_TRUE(shownWhileChoosing);
    // Only the chooser's answer is written; "counter", the text in the edit when the focus left
    // it, is not stored on the way.
    EXPECT_EQ(object.sets, (std::vector<std::pair<std::wstring, std::wstring>>{{L"Variable", L"speed"}}));
    ASSERT_TRUE(qetest::PumpUntil([&] { return !mix->IsShown(); }));
}

TEST_F(PropertiesWindow, AColourIsPickedFromThePalette)
{
    const CPropertiesItem* fore = grid->Grid().Item(3);
    ASSERT_NE(fore->picker, nullptr);
    Xdo("mousemove " + Value(3, 30) + " click 1");
    CQeColorPicker* picker = nullptr;
    // The grid's children include editors and the pickers of other items. The one wanted is told
    // by its type and by its top edge, which is that of the item's value area.
    for (wxWindow* child : grid->GetChildren())
        if (auto* p = dynamic_cast<CQeColorPicker*>(child); p && p->GetPosition().y == fore->valueArea.top)
            picker = p;
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(qetest::PumpUntil([&] { return picker->Popup() && picker->Popup()->IsShownOnScreen(); }));
    CQeColorPopup* popup = picker->Popup();
    // Type 8: no first cell; the palette without its transparent colour; more colours.
    ASSERT_EQ(popup->Cells().size(), 6u);
    EXPECT_EQ(popup->Cells().front().kind, CQeColorPopup::CellKind::Palette);
    KeepShot(ScreenArea(grid, wxRect(0, 0, 320, 260)), "properties-colour-popup");
    // Without a first cell the cells follow the palette, so cell 2 is 0x00FF00, stored as the
    // decimal text 65280. The rectangle is copied because the popup may close on the click.
    const wxRect green = popup->Cells()[2].rect;
    Xdo("mousemove " + Screen(popup, green.x + green.width / 2, green.y + green.height / 2) + " click 1");
    ASSERT_TRUE(qetest::PumpUntil([&] { return object.Find(L"Fore")->value == L"65280"; }));
    // A colour change is reported with -1 in place of the item's number, unlike a committed value.
    EXPECT_EQ(notifications.back(), std::make_pair(int(kNotifyColourChanged), -1));
    EXPECT_EQ(picker->GetColour(), 0x00FF00u);

    // Type 128 on a target with transparency: "Transparent" first, writing the palette's transparent colour.
    const CPropertiesItem* back = grid->Grid().Item(4);
    Xdo("mousemove " + Value(4, 30) + " click 1");
    CQeColorPicker* backPicker = nullptr;
    for (wxWindow* child : grid->GetChildren())
        if (auto* p = dynamic_cast<CQeColorPicker*>(child); p && p->GetPosition().y == back->valueArea.top)
            backPicker = p;
    ASSERT_NE(backPicker, nullptr);
    ASSERT_TRUE(qetest::PumpUntil([&] { return backPicker->Popup() && backPicker->Popup()->IsShownOnScreen(); }));
    const CQeColorPopup::Cell first = backPicker->Popup()->Cells().front();
    ASSERT_EQ(first.kind, CQeColorPopup::CellKind::First);
    Xdo("mousemove " + Screen(backPicker->Popup(), first.rect.x + 10, first.rect.y + 5) + " click 1");
    // The stored text is the signed decimal form of 0x7F808080, that is 2139127936.
    ASSERT_TRUE(qetest::PumpUntil(
        [&] { return object.Find(L"Back")->value == std::to_wstring(std::int32_t(0x7F000000 | 0x808080)); }));
}

TEST_F(PropertiesWindow, TheColumnBorderIsDraggedWithAnInvertedLine)
{
    const int border = grid->Grid().NameColumnWidth();
    // The button goes down one pixel left of the border, within the zone where it can be taken,
    // and stays down after the command ends. The pauses keep the moves apart, so the line is drawn
    // at 100 and has to be taken away there before it appears at 70.
    Xdo("mousemove " + Screen(grid, border - 1, 10) + " sleep 0.2 mousedown 1 sleep 0.2 mousemove " + Screen(grid, 100, 11) +
        " sleep 0.1 mousemove " + Screen(grid, 70, 12) + " sleep 0.2");
    ASSERT_TRUE(qetest::PumpUntil([&] { return grid->Grid().IsDraggingColumn() && grid->Grid().DragX() == 70; }))
        << "border " << border << " dragging " << grid->Grid().IsDraggingColumn() << " x " << grid->Grid().DragX();
    // The line inverts the white background under it.
    const qe::PixelImage during = ScreenArea(grid, wxRect(60, 0, 20, 100));
    KeepShot(during, "properties-column-drag");
    EXPECT_EQ(during.At(10, 90) & 0xFFFFFF, 0x000000u) << "the inverted line at x 70";
    EXPECT_EQ(during.At(4, 90) & 0xFFFFFF, 0xFFFFFFu);
    Xdo("mouseup 1");
    ASSERT_TRUE(qetest::PumpUntil([&] { return !grid->Grid().IsDraggingColumn(); }));
    EXPECT_EQ(grid->Grid().NameColumnWidth(), 70);
    qetest::PumpUntil([] { return false; }, 100);
    const qe::PixelImage after = ScreenArea(grid, wxRect(60, 0, 20, 100));
    // Only "not black" is asked for, because the new border now lies here and its own grid line is
    // drawn close by.
    EXPECT_NE(after.At(10, 90) & 0xFFFFFF, 0x000000u) << "the line taken away";
}

TEST(PropertiesWindowClass, IsMadeByItsName)
{
    wxObject* made = wxCreateDynamicObject("CPropertiesWnd");
    // A name that is not registered gives null, and the cast of null is null, so this one check
    // covers both a missing class and a wrong one.
    ASSERT_NE(dynamic_cast<CPropertiesWnd*>(made), nullptr);
    delete made;
}

TEST(ColourWindow, SevenColoursInTwoRowsOfSix)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(0, 0), wxSize(200, 100));
    auto* colours = new CColorWnd;
    ASSERT_TRUE(colours->Create(frame, 77));
    EXPECT_FALSE(colours->IsShown());
    // The first six colours are 0x00 to 0x50 in steps of 0x10. The seventh has the high byte 0x7F
    // of a transparent colour and is the one that opens the second row.
    for (unsigned i = 0; i < 7; ++i)
        colours->AddColor(i, i == 6 ? 0x7F00FF00 : 0x10 * i);
    long width = 0, height = 0;
    colours->GetDimension(width, height);
    // The sizes fit a step of 17 pixels and a margin of 2: 6 x 17 + 2 = 104 across, 2 x 17 + 2 =
    // 36 down. The seventh cell therefore starts at 2, 2 + 17 = 19.
    EXPECT_EQ(width, 104);
    EXPECT_EQ(height, 36);
    EXPECT_EQ(colours->Rows(), 2);
    EXPECT_EQ(colours->Columns(), 6);
    EXPECT_EQ(colours->Cells()[6]->GetId(), 206);
    EXPECT_EQ(colours->Cells()[6]->GetPosition(), wxPoint(2, 19));
    colours->DisplayTransparentColor(true);
    colours->OnColorSelect(colours->Cells()[6]);
    EXPECT_EQ(colours->GetSelectedColor(), 0x7F00FF00u);
    EXPECT_EQ(colours->GetSelectedColorIdx(), 6u);
    // Choosing another cell must take the mark off the one before, as only one is selected at a
    // time.
    colours->OnColorSelect(colours->Cells()[1]);
    EXPECT_FALSE(colours->Cells()[6]->IsSelected());
    EXPECT_TRUE(colours->Cells()[1]->IsSelected());
    colours->Reset();
    EXPECT_TRUE(colours->Cells().empty());
    colours->Destroy();
    frame->Destroy();
    qetest::Pump();
}
