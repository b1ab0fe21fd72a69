// File > Options' "Graphic Editor" page under a display: in the options sheet, the stored size and face shown,
// OK writing the record (a stored face this screen lacks kept), the picker disabled until a colour entry is
// chosen; an open graphic view repainted with the new grid background once the record reaches it.
#include <gtest/gtest.h>

#include <wx/bookctrl.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include "Dravonix/graph/GraphHints.h"
#include "Dravonix/graph/GraphManager.h"
#include "Dravonix/graph/gui/GraphView.h"
#include "Dravonix/languages/gui/FBDDoc.h"
#include "Dravonix/languages/gui/tests/GraphDocTestDoc.h"
#include "Dravonix/languages/gui/GraphOptionsPage.h"
#include "Dravonix/languages/tests/FBDFixtures.h"
#include "Dravonix/projectui/gui/ProjectDialogs.h"
#include "Dravonix/shell/core/ObjectDocPaths.h"
#include "QeTest/GuiTest.h"
#include "QeTranslator/PlcProgram.h"
#include "os/Profile.h"

namespace {
// Searches by the tab's title, then checks the class: the result is null both when no tab has that
// title and when the page under it is of another class, so callers must test it.
CFBDPPOption* GraphicPage(CPSOption& sheet)
{
    wxBookCtrlBase* book = sheet.GetBookCtrl();
    for (size_t i = 0; i < book->GetPageCount(); ++i)
        if (book->GetPageText(i) == "Graphic Editor")
            return dynamic_cast<CFBDPPOption*>(book->GetPage(i));
    return nullptr;
}

// Counts the pixels of one colour given as 0xRRGGBB. Settings hold red in the lowest byte instead,
// so a stored 0x3060A0 has to be asked for here as 0xA06030.
long PixelsOf(const qe::PixelImage& image, std::uint32_t rgb)
{
    long n = 0;
    for (std::uint32_t p : image.pixels)
        n += (p & 0xFFFFFF) == rgb;
    return n;
}

using ViewDoc = graphdoctest::PathsDoc<CFBDDoc>;
} // namespace

TEST(GraphOptionsPage, InTheOptionsSheetShowsAndStoresTheRecord)
{
    CFBDPPOption::Register();
    CFBDPPOption::Register(); // once per process
    qe::Profile& profile = qe::Profile::Application();
    // The record is stored before the sheet is built, as the page has to show these values. The
    // size 95 is expected as "9" in the list and comes back from OK as 90.
    profile.WriteInt(CGraphicSettings::kSection, CGraphicSettings::kFontDim, 95);
    profile.WriteString(CGraphicSettings::kSection, CGraphicSettings::kFontName, L"Arial");
    profile.WriteInt(CGraphicSettings::kSection, CGraphicSettings::kGridWidth, 150);
    // Loaded after the writes above, this copy is the base for checking that OK leaves the other
    // colours alone.
    CGraphicSettings before;
    before.Load(profile);

    auto* sheet = new CPSOption(nullptr, "Options");
    int pages = 0;
    // Counting the titles, instead of stopping at the first, shows that the second Register added
    // no second page.
    for (size_t i = 0; i < sheet->GetBookCtrl()->GetPageCount(); ++i)
        pages += sheet->GetBookCtrl()->GetPageText(i) == "Graphic Editor";
    EXPECT_EQ(pages, 1);
    CFBDPPOption* page = GraphicPage(*sheet);
    ASSERT_NE(page, nullptr);
    sheet->GetBookCtrl()->SetSelection(sheet->GetBookCtrl()->FindPage(page));
    EXPECT_EQ(page->SizeChoice()->GetStringSelection(), "9");
    EXPECT_EQ(page->GridWidthEdit()->GetValue(), "150");
    // Faces sorted without duplicates, the desktop's font among them.
    wxArrayString faces = page->FaceChoice()->GetStrings();
    EXPECT_NE(faces.Index("DejaVu Sans"), wxNOT_FOUND);
    // Comparing neighbours finds every duplicate only if the list is sorted; Lower() makes names
    // that differ just in case count as equal.
    for (size_t i = 1; i < faces.size(); ++i)
        EXPECT_NE(faces[i - 1].Lower(), faces[i].Lower());
    EXPECT_EQ(page->ColorList()->GetCount(), 17u);
    EXPECT_FALSE(page->Picker()->IsEnabled());
    page->ColorList()->SetSelection(12);
    // SetSelection sends no event in wxWidgets, so the page's handler is reached by sending the
    // list box event by hand.
    wxCommandEvent select(wxEVT_LISTBOX, page->ColorList()->GetId());
    select.SetInt(12);
    page->ColorList()->GetEventHandler()->ProcessEvent(select);
    EXPECT_TRUE(page->Picker()->IsEnabled());
    sheet->Show();
    ASSERT_TRUE(qetest::PumpUntil([&] { return sheet->IsShownOnScreen(); }, 3000));
    qetest::Pump();
    const wxRect rect = sheet->GetScreenRect();
    // The picture is only for looking at: the command's result is not checked, so a failed capture
    // does not fail the test.
    qetest::RunPumping("import -window root -crop " + std::to_string(rect.width) + "x" + std::to_string(rect.height) +
                       "+" + std::to_string(rect.x) + "+" + std::to_string(rect.y) + " '" + std::string(QE_BIN_DIR) +
                       "/../testhome/options-graphic.png'");
    // A colour chosen for "Block I/O element colors", then OK.
    wxColourPickerEvent picked(page->Picker(), page->Picker()->GetId(), wxColour(0x12, 0x34, 0x56));
    page->Picker()->GetEventHandler()->ProcessEvent(picked);
    std::vector<wxString> refusals;
    // The hook holds a reference to the local vector, so it is reset before the test ends.
    CFBDPPOption::s_messageHook = [&](const wxString& text) { refusals.push_back(text); };
    for (const char* text : {"", "0"}) {
        page->GridWidthEdit()->ChangeValue(text);
        EXPECT_FALSE(page->TransferDataFromWindow()) << "a grid width of \"" << text << "\" is refused";
    }
    EXPECT_EQ(refusals.size(), 2u);
    CFBDPPOption::s_messageHook = nullptr;
    page->GridWidthEdit()->ChangeValue("120");
    // The same order as wxDialog's own OK handling, validation first and then the transfer, but
    // without closing the sheet.
    ASSERT_TRUE(sheet->Validate());
    ASSERT_TRUE(sheet->TransferDataFromWindow());
    CGraphicSettings after;
    after.Load(profile);
    EXPECT_EQ(after.m_fontDim, 90);
    EXPECT_EQ(after.m_fontName, L"Arial"); // not on this screen, kept
    EXPECT_EQ(after.m_gridWidth, 120);
    // Red 0x12 goes into the lowest byte, green 0x34 into the middle and blue 0x56 above them,
    // which gives 0x563412.
    EXPECT_EQ(after.m_varColor, 0x563412u);
    // Entry by entry, all colours but the picked one must equal the copy taken before the sheet
    // opened.
    for (std::size_t i = 0; i < CGraphicSettings::kColorCount; ++i)
        if (CGraphicSettings::kColorKeys[i].member != &CGraphicSettings::m_varColor)
            EXPECT_EQ(after.ColorAt(i), before.ColorAt(i)) << i;
    sheet->Destroy();
    qetest::Pump();
    // The application profile outlives this test, so default settings replace the values written
    // here.
    CGraphicSettings defaults;
    defaults.Save(profile);
}

TEST(GraphOptionsPage, AnOpenViewRepaintsWithTheNewGridBackground)
{
    CObjectDocPaths paths;
    CPlcProgram pou{L"Main", TYSRC_FBD};
    pou.SetSourceText(fbdtest::EveryKindBody(true)->Serialize(false, false));
    auto* frame = new wxFrame(nullptr, wxID_ANY, "view", wxDefaultPosition, wxSize(600, 300));
    auto* doc = new ViewDoc;
    auto* view = new CGraphView;
    doc->paths = &paths;
    doc->varsPou = &pou;
    view->SetDocument(doc);
    view->Attach(frame);
    frame->Show();
    doc->OnOpenDocument(paths.Path(L"/work/p/", &pou));
    ASSERT_TRUE(qetest::PumpUntil([&] { return frame->IsShownOnScreen(); }, 3000));
    // Two grid backgrounds in turn, each handed over as the page's OK hands its record on.
    CGraphicSettings record = doc->GetEngine()->GetSettings();
    long counts[2] = {0, 0};
    const std::uint32_t colours[2] = {0x3060A0, 0x20C0F0}; // 0xA06030 and 0xF0C020 on the screen
    const std::uint32_t screen[2] = {0xA06030, 0xF0C020};
    // The second round shows that a later record replaces the first: its colour must appear and
    // the earlier one must be gone.
    for (int round = 0; round < 2; ++round) {
        record.m_bkgndGridColor = colours[round];
        auto* holder = new wxFrame(nullptr, wxID_ANY, "page");
        // The record travels as an address inside an integer parameter, so the canvas is called
        // directly, while the record still exists.
        auto* page = new CFBDPPOption(holder, &record, [view](CGraphicSettings& settings) {
            view->GetCanvas()->OnFrameMessage(graphmsg::WM_APP_APPLYGRAPHOPTIONS, 0,
                                              reinterpret_cast<std::intptr_t>(&settings));
        });
        ASSERT_TRUE(page->TransferDataFromWindow());
        holder->Destroy();
        // The canvas repaints in the new colour (later on a loaded machine).
        qetest::PumpUntil([&] {
            const qe::PixelImage shot = qetest::Screenshot(view->GetCanvas());
            counts[0] = PixelsOf(shot, screen[0]);
            counts[1] = PixelsOf(shot, screen[1]);
            return counts[round] > 1000 && counts[1 - round] == 0;
        });
        EXPECT_GT(counts[round], 1000) << round;
        EXPECT_EQ(counts[1 - round], 0) << round;
    }
    EXPECT_EQ(doc->GetEngine()->GetSettings().m_bkgndGridColor, 0x20C0F0u);
    // The order matters: the networks go first, then the idle pass carries out the frame's delayed
    // destruction, and the view is deleted only after its window.
    doc->GetEngine()->DeleteAllNetworks();
    frame->Destroy();
    wxTheApp->ProcessIdle();
    delete view;
}
