// The page editor's window under Xvfb on the HMI example's page Main: opened by its pseudo path through a document
// manager, "Insert new edit" and a click on the page (xdotool) insert an edit box that shows on the screen, undo
// and redo put it away and back, and closing writes the copy back into the project. The screenshot is left in
// <build>/testhome/skevora/page_editor.png.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include <wx/docview.h>
#include <wx/frame.h>
#include <wx/print.h>

#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiTest/HmiExampleProject.h"
#include "QeScreenWidgets/gui/PageWnd.h"
#include "QeShell/gui/DocWindows.h"
#include "QeTest/GuiTest.h"
#include "os/gui/PrintToPdf.h"
#include "os/gui/ToolPlaces.h"
#include "SkevoraStudio/shell/core/DocumentPaths.h"
#include "SkevoraStudio/shell/gui/PageBuilderView.h"

using namespace skevora;

namespace {

struct SilentWindow : qe::MessageTarget {
    std::vector<qe::UINT> messages;
    bool Post(qe::UINT message, qe::WPARAM, qe::LPARAM) override
    {
        messages.push_back(message);
        return true;
    }
    qe::LRESULT Send(qe::UINT message, qe::WPARAM, qe::LPARAM) override
    {
        messages.push_back(message);
        return 0;
    }
    bool SendNotify(qe::UINT message, qe::WPARAM, qe::LPARAM) override { return Post(message, 0, 0); }
};

class PageEditorWindow : public HmiExampleProject {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateProject());
        pm = Open();
        saved = PageEditorServices();
        PageEditorServices() = {
            [this] { return pm.get(); },
            [this] { return static_cast<qe::MessageTarget*>(&main); },
            [this](const std::wstring& path) { return paths.Resolve(path, 0); },
            [](const std::wstring&, unsigned) { return 1; },
            [] { return static_cast<IPageValueDialogs*>(nullptr); },
        };
        // The host's document manager: templates by the pseudo path's suffix.
        manager = std::make_unique<qe::shell::CQeDocManager>();
        // Visible: a document manager creates nothing while it has no visible template (the host has its own).
        new wxDocTemplate(manager.get(), "Page", "*.$$PAG$$", "", "$$PAG$$", "Page", "Page",
                          CLASSINFO(CPageBuilderDocWx), CLASSINFO(CPageBuilderViewWx));
    }
    void TearDown() override
    {
        if (manager)
            manager->CloseDocuments(true);
        qetest::Pump();
        manager.reset();
        PageEditorServices() = saved;
        pm.reset();
    }

    // The page's editor opened through the document manager as the host opens it, its window shown; null (and a
    // failure) when any step fails.
    CPageBuilderViewWx* OpenPageView(CPageCodeWnd* page)
    {
        wxDocument* document = manager->CreateDocument(paths.MakeDocumentPath(L"/prj/", page, 0), wxDOC_SILENT);
        EXPECT_NE(document, nullptr);
        auto* view = document ? dynamic_cast<CPageBuilderViewWx*>(document->GetFirstView()) : nullptr;
        EXPECT_NE(view, nullptr);
        if (view && !qetest::PumpUntil([&] { return view->FrameWindow()->IsShownOnScreen(); })) {
            ADD_FAILURE() << "the page editor's window is not shown";
            return nullptr;
        }
        return view;
    }

    std::unique_ptr<CPageManager> pm;
    SilentWindow main;
    CDocumentPaths paths;
    PageEditorServiceSet saved;
    std::unique_ptr<wxDocManager> manager;
};

void Xdo(const std::string& args)
{
    qetest::RunPumping("xdotool " + args);
}

std::string ShotFile(const std::string& name)
{
    const std::filesystem::path folder = std::filesystem::path(QE_BIN_DIR) / ".." / "testhome" / "skevora";
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

} // namespace

TEST_F(PageEditorWindow, InsertAnEditBoxByToolAndClickUndoRedoAndWriteBack)
{
    CPageCodeWnd* page = pm->GetPage(L"Main");
    ASSERT_NE(page, nullptr);
    // A white page with black text, so that what is inserted shows.
    page->m_backColour = 0xFFFFFF;
    page->m_colour = 0x000000;
    const wxString path = paths.MakeDocumentPath(L"/prj/", page, 0);
    wxDocument* document = manager->CreateDocument(path, wxDOC_SILENT);
    ASSERT_NE(document, nullptr);
    auto* doc = dynamic_cast<CPageBuilderDocWx*>(document);
    ASSERT_NE(doc, nullptr);
    auto* view = dynamic_cast<CPageBuilderViewWx*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    wxWindow* frame = view->FrameWindow();
    ASSERT_TRUE(qetest::PumpUntil([&] { return frame->IsShownOnScreen(); }));
    frame->Raise();
    CPageWnd* pageWnd = view->PageWindow();
    ASSERT_NE(pageWnd, nullptr);
    ASSERT_TRUE(qetest::PumpUntil([&] { return pageWnd->IsShownOnScreen() && pageWnd->GetSize().x > 100; }));
    const std::size_t objects = pageWnd->Core().GetObjList().size();

    // "Insert new edit" on the toolbar is enabled; chosen, it stays checked until the click.
    wxToolBar* bar = view->ToolBar();
    ASSERT_NE(bar->FindById(ID_INSERT_EDIT), nullptr);
    wxCommandEvent tool(wxEVT_TOOL, ID_INSERT_EDIT);
    tool.SetEventObject(bar);
    bar->GetEventHandler()->ProcessEvent(tool);
    EXPECT_EQ(view->Core()->GetPendingKind(), 2048);
    bar->UpdateWindowUI();
    EXPECT_TRUE(bar->GetToolState(ID_INSERT_EDIT));

    // Zoom 4 (whatever the profile kept), then the user clicks the page where there was only white and the grid.
    pageWnd->Core().SetGridDimension({4, 4});
    view->UpdateScrollSizes();
    qetest::Pump();
    const int grid = 4;
    const wxPoint at = pageWnd->ClientToScreen(wxPoint(60 * grid, 144 * grid));
    auto darkBelowClick = [&](const qe::PixelImage& shot) {
        const wxPoint inFrame = frame->ScreenToClient(at);
        int dark = 0;
        for (int y = inFrame.y; y < inFrame.y + 10 * grid && y < shot.height; ++y)
            for (int x = inFrame.x; x < inFrame.x + 20 * grid && x < shot.width; ++x)
                dark += (shot.At(x, y) & 0xFF) < 0x60;
        return dark;
    };
    // Only the grid's dots are dark there before.
    const int before = darkBelowClick(qetest::Screenshot(frame));
    Xdo("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
    ASSERT_TRUE(qetest::PumpUntil([&] { return pageWnd->Core().GetObjList().size() == objects + 1; }, 5000));
    CPageObj* edit = view->Core()->GetAnnouncedObject();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetType(), 2048);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(doc->GetTitle().EndsWith("*"));
    bar->UpdateWindowUI();
    EXPECT_FALSE(bar->GetToolState(ID_INSERT_EDIT));
    EXPECT_TRUE(bar->GetToolEnabled(ID_EDIT_UNDO));

    // On the screen: the edit box's border and sample in the page's text colour where there was only white.
    const qe::PixelImage shot = qetest::Screenshot(frame);
    qetest::WriteImage(shot, ShotFile("page_editor.png"));
    EXPECT_GT(darkBelowClick(shot), before + 8);

    // Undo takes it away, redo brings it back.
    wxCommandEvent undo(wxEVT_TOOL, ID_EDIT_UNDO);
    bar->GetEventHandler()->ProcessEvent(undo);
    EXPECT_EQ(pageWnd->Core().GetObjList().size(), objects);
    wxCommandEvent redo(wxEVT_TOOL, ID_EDIT_REDO);
    bar->GetEventHandler()->ProcessEvent(redo);
    EXPECT_EQ(pageWnd->Core().GetObjList().size(), objects + 1);

    // Closing writes the copy back into the project's page.
    const std::size_t edits = page->m_editList.GetCount();
    ASSERT_TRUE(manager->CloseDocuments(true));
    EXPECT_EQ(page->m_editList.GetCount(), edits + 1);
}

// The bars stay enabled once their tools' states are updated, so that a click on a tool (xdotool, as a user clicks)
// runs it: "Insert new edit" waits for the click on the page, "Grid" hides the grid.
TEST_F(PageEditorWindow, AClickOnAToolRunsIt)
{
    CPageCodeWnd* page = pm->GetPage(L"Main");
    ASSERT_NE(page, nullptr);
    CPageBuilderViewWx* view = OpenPageView(page);
    ASSERT_NE(view, nullptr);
    wxWindow* frame = view->FrameWindow();
    frame->Raise();
    wxToolBar* bar = view->ToolBar();
    ASSERT_TRUE(qetest::PumpUntil([&] { return qe::ToolScreenRect(*bar, ID_PAGE_GRID).width > 1; }, 5000));
    // The idle time's updates, the bar's own among them.
    frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    qetest::Pump();
    EXPECT_TRUE(bar->IsEnabled());
    EXPECT_TRUE(view->ToolBar()->GetParent()->IsEnabled());

    auto click = [](const wxRect& place) {
        qetest::RunPumping("xdotool mousemove --sync " + std::to_string(place.x + place.width / 2) + " " +
                           std::to_string(place.y + place.height / 2) + " click 1");
    };
    click(qe::ToolScreenRect(*bar, ID_INSERT_EDIT));
    EXPECT_TRUE(qetest::PumpUntil([&] { return view->Core()->GetPendingKind() == 2048; }, 5000));
    const bool grid = view->PageWindow()->Core().IsGridVisible();
    click(qe::ToolScreenRect(*bar, ID_PAGE_GRID));
    EXPECT_TRUE(qetest::PumpUntil([&] { return view->PageWindow()->Core().IsGridVisible() != grid; }, 5000));
}

// The user closes the editor's window: the view and the document go, the page's copy is written back first.
TEST_F(PageEditorWindow, ClosingTheWindowByHandWritesTheCopyBack)
{
    CPageCodeWnd* page = pm->GetPage(L"Main");
    ASSERT_NE(page, nullptr);
    CPageBuilderViewWx* view = OpenPageView(page);
    ASSERT_NE(view, nullptr);
    wxWindow* frame = view->FrameWindow();
    view->Core()->StartInsert(128);
    ASSERT_NE(view->Core()->OnObjClick(1, 40, 40, nullptr), nullptr);
    const std::size_t statics = page->m_staticList.GetCount();
    ASSERT_TRUE(frame->Close());
    ASSERT_TRUE(qetest::PumpUntil([&] { return manager->GetDocumentsVector().empty(); }));
    EXPECT_EQ(page->m_staticList.GetCount(), statics + 1);
}

// File > Print: one page, and on it the red of an edit box's background (pdfinfo and pdftoppm judge); the grid's
// dots and the selection's marks stay on the screen: the selected box on a page with its grid prints as the same box
// unselected on the page without its grid, and the selection is kept.
TEST_F(PageEditorWindow, PrintingGivesOnePageWithTheEditBox)
{
    CPageCodeWnd* page = pm->GetPage(L"Main");
    ASSERT_NE(page, nullptr);
    page->m_backColour = 0xFFFFFF;
    CPageBuilderViewWx* view = OpenPageView(page);
    ASSERT_NE(view, nullptr);
    auto& core = view->PageWindow()->Core();
    core.SetGridDimension({3, 3});
    view->UpdateScrollSizes();
    view->Core()->StartInsert(2048);
    CPageObj* edit = view->Core()->OnObjClick(1, 150, 150, nullptr);
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->SetPropertyValue(L"Number of chars", L"12"));
    ASSERT_TRUE(edit->SetPropertyValue(L"Background color", L"255"));
    core.ViewGrid(true);
    view->PageWindow()->Refresh();
    view->PageWindow()->Update();
    qetest::Pump();
    // Selected as the window draws it (not waiting for a paint: leaving the view takes the selection).
    core.SelectObject(edit, false);
    view->PageWindow()->Refresh();
    view->PageWindow()->Update();
    ASSERT_TRUE(edit->IsSelected());

    auto print = [&](const char* name) {
        std::unique_ptr<wxPrintout> printout(view->OnCreatePrintout());
        EXPECT_TRUE(printout);
        if (!printout)
            return std::string();
        const std::filesystem::path pdf = ShotFile(name);
        std::string error;
        EXPECT_TRUE(qe::PrintToPdf(*printout, pdf, &error)) << error;
        const auto info = qetest::RunPumping("pdfinfo '" + pdf.string() + "'");
        EXPECT_TRUE(std::regex_search(info.output, std::regex("Pages:\\s+1\\n"))) << info.output;
        return qetest::RunPumping("pdftoppm -r 150 '" + pdf.string() + "' | convert ppm:- -depth 8 rgb:-").output;
    };
    const std::string marked = print("page_editor.pdf");
    EXPECT_TRUE(edit->IsSelected());
    int red = 0;
    for (std::size_t i = 0; i + 2 < marked.size(); i += 3)
        red += std::uint8_t(marked[i]) > 150 && std::uint8_t(marked[i + 1]) < 100 && std::uint8_t(marked[i + 2]) < 100;
    EXPECT_GT(red, 0);

    edit->Select(false, false);
    core.ViewGrid(false);
    view->PageWindow()->Refresh();
    view->PageWindow()->Update();
    qetest::Pump();
    const std::string plain = print("page_editor_plain.pdf");
    ASSERT_EQ(marked.size(), plain.size());
    EXPECT_TRUE(marked == plain) << "the grid or the selection marks were printed";
}
