// The designer's small windows under Xvfb, driven as a user drives them (xdotool clicks) and judged on the screen:
// the output window fed from a worker thread (double click on a line and below the text), the hyperlink (a stub
// xdg-open runs only for a click over the text), the tab art's colours, the HTML document window, the fixed-pitch
// font list and the templates' toolkit parts. Screenshots are left in <build>/testhome/skevora/.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <wx/aui/auibook.h>
#include <wx/aui/tabmdi.h>
#include <wx/docview.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "QeTest/GuiTest.h"
#include "QeTest/TempFolder.h"
#include "SkevoraStudio/shell/gui/DesignerArts.h"
#include "SkevoraStudio/shell/gui/DockOutputWnd.h"
#include "SkevoraStudio/shell/gui/FixedPitchFonts.h"
#include "SkevoraStudio/shell/gui/HtmlChildWnd.h"
#include "SkevoraStudio/shell/gui/HyperlinkStatic.h"
#include "SkevoraStudio/shell/gui/PageBuilderAppGUI.h"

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

void DoubleClick(wxWindow* window, const wxPoint& client)
{
    const wxPoint at = window->ClientToScreen(client);
    Xdo("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click --repeat 2 --delay 60 1");
}

void Click(wxWindow* window, const wxPoint& client)
{
    const wxPoint at = window->ClientToScreen(client);
    Xdo("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
}

std::uint32_t Pixel(theme::Colour colour)
{
    return theme::Red(colour) << 16 | theme::Green(colour) << 8 | theme::Blue(colour);
}

int Count(const qe::PixelImage& image, int y, std::uint32_t colour)
{
    int count = 0;
    for (int x = 0; x < image.width; ++x)
        count += image.pixels[std::size_t(y) * image.width + x] == colour;
    return count;
}

struct Frame {
    explicit Frame(const wxString& title, const wxSize& size = wxSize(640, 360))
        : window(new wxFrame(nullptr, wxID_ANY, title, wxPoint(20, 20), size))
    {}
    ~Frame()
    {
        window->Destroy();
        qetest::Pump();
    }
    void Show()
    {
        window->Show();
        window->Raise();
        qetest::PumpUntil([this] { return window->IsShownOnScreen(); });
    }
    wxFrame* window;
};
} // namespace

// Lines and progress texts from a worker thread reach the window; a double click on a line selects it (without the
// line break) and notifies, one below the last line does nothing.
TEST(DockOutputWnd, WorkerLinesAndDoubleClicks)
{
    Frame frame("Output");
    auto* output = new CDockOutputWnd(frame.window, 1009);
    std::vector<int> notified;
    output->SetNotify([&](int code, int id) {
        notified.push_back(code);
        EXPECT_EQ(id, 1009);
    });
    frame.Show();
    std::thread worker([&] {
        COutputText& text = output->Output();
        text.AppendText(L"Generating code of Main\n");
        for (int percent = 0; percent <= 100; percent += 10)
            text.AppendText(L"\rDownloading " + std::to_wstring(percent) + L"%");
        text.AppendText(L"\nCompiled: 0 errors, 0 warnings\n");
    });
    worker.join();
    ASSERT_TRUE(qetest::PumpUntil(
        [&] { return output->GetValue() == L"Generating code of Main\nDownloading 100%\nCompiled: 0 errors, 0 warnings\n"; }))
        << output->GetValue();
    qetest::WriteImage(qetest::Screenshot(frame.window), ShotFile("output.png"));

    const wxPoint second = output->PositionToCoords(output->XYToPosition(3, 1));
    DoubleClick(output, wxPoint(second.x, second.y + output->GetCharHeight() / 2));
    ASSERT_TRUE(qetest::PumpUntil([&] { return !notified.empty(); }));
    EXPECT_EQ(notified, std::vector<int>{kNmDblClk});
    EXPECT_EQ(output->GetStringSelection(), "Downloading 100%");
    EXPECT_EQ(output->Output().GetSelectedText(), L"Downloading 100%");

    // Below the text: nothing is selected anew and nothing notified. A double click on the first line afterwards
    // shows that the one below was handled (clicks arrive in order).
    DoubleClick(output, wxPoint(40, output->GetClientSize().y - 10));
    const wxPoint first = output->PositionToCoords(output->XYToPosition(2, 0));
    DoubleClick(output, wxPoint(first.x, first.y + output->GetCharHeight() / 2));
    ASSERT_TRUE(qetest::PumpUntil([&] { return notified.size() >= 2; }));
    qetest::PumpUntil([] { return false; }, 200);
    EXPECT_EQ(notified, (std::vector<int>{kNmDblClk, kNmDblClk})) << "the double click below the text notified";
    EXPECT_EQ(output->Output().GetSelectedText(), L"Generating code of Main");

    output->Output().Clear();
    ASSERT_TRUE(qetest::PumpUntil([&] { return output->GetValue().empty(); }));
    EXPECT_EQ(output->Output().GetSelectedText(), L"");
}

// The link opens its target through the desktop's opener only for a click over its text.
TEST(HyperlinkStatic, OpensOnlyOverItsText)
{
    TempFolder temp;
    const std::string marker = temp.path().string() + "/opened";
    temp.Write("bin/xdg-open", "#!/bin/sh\necho \"$@\" >> '" + marker + "'\n");
    std::filesystem::permissions(temp.path() / "bin/xdg-open", std::filesystem::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (temp.path().string() + "/bin:" + path).c_str(), 1);

    Frame frame("Documentation", wxSize(420, 120));
    auto* panel = new wxPanel(frame.window);
    auto* link = new CHyperlinkStatic(panel, wxID_ANY, "Open the documentation", wxPoint(10, 30), wxSize(380, 24));
    link->SetLinkTarget("/tmp/doc/index.html");
    frame.Show();
    const wxRect text = link->HitArea();
    ASSERT_GT(text.x, 40) << "the text is narrower than the control";
    // Over the text the link turns red.
    const wxPoint over(text.x + text.width / 2, text.y + 8);
    const wxPoint beside = over + wxPoint(0, 0) - wxPoint(text.width / 2 + 20, 0);
    // Into the control beside the text, then over the text: two motions the control sees.
    const wxPoint from = link->ClientToScreen(beside), screen = link->ClientToScreen(over);
    Xdo("mousemove 900 900 sleep 0.1 mousemove " + std::to_string(from.x) + " " + std::to_string(from.y) +
        " sleep 0.1 mousemove " + std::to_string(screen.x) + " " + std::to_string(screen.y));
    const bool hovering = qetest::PumpUntil([&] { return link->IsHovering(); });
    if (!hovering)
        qetest::RunPumping("import -window root '" + ShotFile("hyperlink-fail.png") + "'");
    ASSERT_TRUE(hovering)
        << "text " << text.x << "+" << text.width << ", pointer at " << screen.x << "," << screen.y;
    qetest::WriteImage(qetest::Screenshot(frame.window), ShotFile("hyperlink.png"));

    Click(link, beside);
    Click(link, over);
    ASSERT_TRUE(qetest::PumpUntil([&] { return std::filesystem::exists(marker); }, 10000));
    qetest::PumpUntil([] { return false; }, 200);
    std::ifstream opened(marker);
    std::string line, all;
    int lines = 0;
    while (std::getline(opened, line)) {
        all += line;
        ++lines;
    }
    EXPECT_EQ(lines, 1) << "the click beside the text opened something: " << all;
    EXPECT_EQ(all, "/tmp/doc/index.html");
    ::setenv("PATH", path.c_str(), 1);
}

// The pane tabs: the unselected tab in TAB_BKG_COL, the selected one white, the strip in TAB_SPLITTER_BKG_COL.
TEST(DesignerArts, TabColoursComeFromTheStyle)
{
    DesignerStyle style;
    style.tabBackground = theme::Rgb(200, 40, 40);
    style.tabSplitterBackground = theme::Rgb(40, 160, 40);
    style.paneSelected = theme::Rgb(40, 40, 200);
    Frame frame("Tabs", wxSize(480, 240));
    auto* tabs = new wxAuiNotebook(frame.window, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxAUI_NB_TOP);
    tabs->SetArtProvider(new CDesignerTabArt(style));
    tabs->AddPage(new wxPanel(tabs), "Properties", true);
    tabs->AddPage(new wxPanel(tabs), "Events", false);
    frame.Show();
    const qe::PixelImage shot = qetest::Screenshot(frame.window);
    ASSERT_GT(shot.width, 0);
    qetest::WriteImage(shot, ShotFile("tabs.png"));
    // The row through the middle of the tabs.
    const int row = tabs->GetPage(0)->GetPosition().y / 2;
    ASSERT_GT(row, 2);
    EXPECT_GT(Count(shot, row, Pixel(style.tabBackground)), 20) << "the unselected tab";
    EXPECT_GT(Count(shot, row, 0xFFFFFF), 20) << "the selected tab";
    EXPECT_GT(Count(shot, row, Pixel(style.tabSplitterBackground)), 20) << "the strip beside the tabs";
}

// The welcome page's window: the page shows in the client area's document, and closing the window tells its owner.
TEST(HtmlChildWnd, ShowsThePageAndTellsWhenItGoes)
{
    TempFolder temp;
    temp.Write("templates/welcome.html",
               "<html><body bgcolor='#2060c0'><h1><font color='#ffffff'>Welcome</font></h1>"
               "<p><font color='#ffffff'>HMI designer</font></p></body></html>");
    auto* parent = new wxAuiMDIParentFrame(nullptr, wxID_ANY, "Designer", wxPoint(20, 20), wxSize(640, 420));
    bool gone = false;
    auto* child = new CHtmlChildWnd(parent, "Welcome");
    child->SetOnGone([&] { gone = true; });
    ASSERT_TRUE(child->Navigate(temp("templates/welcome.html")));
    parent->Show();
    qetest::PumpUntil([&] { return child->Browser()->IsShownOnScreen(); });
    const qe::PixelImage shot = qetest::Screenshot(child->Browser());
    qetest::WriteImage(qetest::Screenshot(parent), ShotFile("welcome.png"));
    ASSERT_GT(shot.width, 100);
    EXPECT_GT(shot.width, 300) << "the page fills the document window";
    EXPECT_EQ(shot.pixels[std::size_t(shot.height - 5) * shot.width + shot.width / 2], 0x2060C0u);
    child->Close();
    ASSERT_TRUE(qetest::PumpUntil([&] { return gone; }));
    parent->Destroy();
    qetest::Pump();
}

TEST(FixedPitchFonts, OnlyFixedPitchFaces)
{
    EXPECT_FALSE(FillFixedPitchFonts(nullptr));
    Frame frame("Fonts");
    auto* list = new wxListBox(frame.window, wxID_ANY);
    ASSERT_TRUE(FillFixedPitchFonts(list));
    ASSERT_GT(list->GetCount(), 0u);
    EXPECT_NE(list->FindString("DejaVu Sans Mono"), wxNOT_FOUND);
    EXPECT_EQ(list->FindString("DejaVu Sans"), wxNOT_FOUND) << "a proportional face";
}

// A template joins the document manager it is made for and leaves it when deleted; its own popups become toolkit
// menus for the host's menu bar, without a second File, Edit, View or Window.
TEST(DesignerDocTemplate, JoinsTheDocumentManagerAndGivesItsOwnMenus)
{
    // The system's command numbers lie above the range the toolkit's menus check for (the framework's application
    // passes over that check; this test's plain one is told to).
    const wxAssertHandler_t previous = wxSetAssertHandler(nullptr);
    wxDocManager manager;
    const DocTemplateSpec* strings = SpecOfKind(DOCKIND_STRINGTABLE);
    ASSERT_NE(strings, nullptr);
    auto* docTemplate = new CDesignerDocTemplate(*strings, &manager);
    EXPECT_TRUE(manager.GetTemplates().Member(docTemplate));
    EXPECT_EQ(docTemplate->GetDefaultExtension(), "$$STR$$");
    EXPECT_EQ(docTemplate->GetDocumentName(), "STRCode");
    EXPECT_FALSE(docTemplate->IsVisible());
    const auto menus = docTemplate->MakeOwnMenus();
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].second, "&String");
    EXPECT_NE(menus[0].first->FindItem(36021), nullptr);
    EXPECT_EQ(menus[0].first->GetMenuItemCount(), 2u);
    for (const auto& menu : menus)
        delete menu.first;
    delete docTemplate;
    EXPECT_FALSE(manager.GetTemplates().Member(docTemplate));
    wxSetAssertHandler(previous);
}
