// The framework's windows in-process: the pane container's geometry and services, toolbars by id, the command
// chain, the main window's messages, pseudo paths, the text request and the framework help. The scripted
// checks (gui_checks.sh) drive the whole test application from outside.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <thread>

#include <wx/artprov.h>
#include <wx/aui/auibar.h>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/weakref.h>
#include <wx/treectrl.h>

#include "QeAssist/HelpMng.h"
#include "QeLexicon/DictionaryMng.h"
#include "QeShell/gui/FormWnd.h"
#include "QeShell/gui/AboutDlg.h"
#include "QeShell/gui/CommandImages.h"
#include "QeShell/gui/DocWindows.h"
#include "QeShell/gui/DockContainerWnd.h"
#include "QeShell/gui/FrameworkApp.h"
#include "QeShell/gui/MainFrame.h"
#include "QeTest/GuiTest.h"
#include "QeTest/TempFolder.h"
#include "os/Profile.h"
#include "os/Shell.h"

using namespace qe;
using namespace qe::shell;

namespace {
// The framework application beside the test executable's own wx application (which stays wx's instance).
class ShellApp : public CQeFrameworkApp {
public:
    ShellApp()
    {
        FrameworkParameters p;
        p.showSplash = false;
        SetParameters(p);
    }
};

// Records where a command went, in order.
struct Trail {
    std::vector<std::string> steps;
};

class Registered : public IRegisteredFrame {
public:
    explicit Registered(Trail& trail) : m_trail(trail) {}
    LRESULT OnFrameMessage(UINT message, WPARAM wParam, LPARAM) override
    {
        messages.push_back(message);
        threads.push_back(std::this_thread::get_id());
        return static_cast<LRESULT>(wParam * 2);
    }
    bool OnFrameCommand(UINT command) override
    {
        m_trail.steps.push_back("registered " + std::to_string(command));
        return command == 40001 || command == 40002;
    }
    bool OnFrameCommandState(UINT command, bool& enabled, bool& checked) override
    {
        if (command != 40002)
            return false;
        enabled = false;
        checked = true;
        return true;
    }
    std::vector<UINT> messages;
    std::vector<std::thread::id> threads;

private:
    Trail& m_trail;
};

class PageDoc : public CPseudoDocument {
    wxDECLARE_DYNAMIC_CLASS(PageDoc);
};
wxIMPLEMENT_DYNAMIC_CLASS(PageDoc, CPseudoDocument);

Trail* g_trail = nullptr;

class PageView : public wxView {
public:
    bool OnCreate(wxDocument* doc, long) override
    {
        auto* frame = new wxDocChildFrameAny<wxAuiMDIChildFrame, wxAuiMDIParentFrame>(
            doc, this, CQeFrameworkApp::Get()->GetMainFrame(), wxID_ANY, "page");
        page = new wxWindow(frame, wxID_ANY);
        SetFrame(frame);
        frame->Show();
        Bind(wxEVT_MENU, [](wxCommandEvent& e) {
            g_trail->steps.push_back("view " + std::to_string(e.GetId()));
            e.Skip();
        });
        return true;
    }
    void OnDraw(wxDC*) override {}
    wxWindow* page = nullptr;
    wxDECLARE_DYNAMIC_CLASS(PageView);
};
wxIMPLEMENT_DYNAMIC_CLASS(PageView, wxView);

class ShellGui : public testing::Test {
protected:
    void SetUp() override
    {
        // Making and deleting a wx application object changes wx's instance: the test's own stays it.
        static wxAppConsole* const wxInstance = wxApp::GetInstance();
        app = std::make_unique<ShellApp>();
        wxApp::SetInstance(wxInstance);
        ASSERT_TRUE(app->OnInit());
        frame = new CFWMainFrame_MDI;
        ASSERT_TRUE(frame->Create(*app, app->GetDocManager(), "ShellGuiTest", wxPoint(0, 0), wxSize(900, 700)));
        frame->SetMenuBar(new wxMenuBar);
        frame->OnCreate();
        frame->Show();
        qetest::Pump();
    }
    void TearDown() override
    {
        app->GetDocManager()->CloseDocuments(true);
        frame->Destroy();
        qetest::Pump();
        app->GetExtensionMng().TerminateAll();
        wxAppConsole* wxInstance = wxApp::GetInstance();
        app.reset();
        wxApp::SetInstance(wxInstance);
    }

    std::unique_ptr<ShellApp> app;
    CFWMainFrame_MDI* frame = nullptr;
};

wxRect Rect(wxWindow* w)
{
    return wxRect(w->GetPosition(), w->GetSize());
}

// Shows a frame and waits until it has been drawn once. Measures taken before may still count a notebook's tabs as
// the toolkit sized them before its style was applied (a few pixels more): the toolkit applies styles in the
// frame's first layout, which a loaded machine can hold back past several turns of the event loop.
bool ShowAndWaitUntilDrawn(wxFrame* top)
{
    auto paints = std::make_shared<int>(0); // the handler stays bound as long as the frame lives
    top->Bind(wxEVT_PAINT, [paints](wxPaintEvent& e) {
        ++*paints;
        e.Skip();
    });
    top->Show();
    return qetest::PumpUntil([&] { return *paints > 0; });
}
} // namespace

TEST(DockContainer, ToolbarOnTopContentBelowForEveryClientSize)
{
    auto* top = new wxFrame(nullptr, wxID_ANY, "container", wxPoint(0, 0), wxSize(500, 400));
    struct Case {
        int w, h;
        bool toolbar;
    };
    const Case cases[] = {{300, 200, true}, {300, 200, false}, {640, 26, true}, {90, 10, true}, {1, 1, false}};
    for (const Case& c : cases) {
        auto* box = new CDockContainerWnd();
        ASSERT_TRUE(box->Create(top));
        EXPECT_FALSE(box->IsShown()); // made hidden
        auto* content = new wxWindow(box, wxID_ANY);
        box->SetContent(content, true);
        wxWindow* bar = nullptr;
        if (c.toolbar) {
            bar = new wxWindow(box, wxID_ANY);
            box->SetToolBar(bar, true);
        }
        box->Show();
        box->SetClientSize(c.w, c.h);
        box->Relayout();
        const int y = c.toolbar ? kDockToolbarHeight : 0;
        // Below a scroll bar's room (32 pixels) the windows keep that much, clipped by the container: the toolkit
        // lays a window out at negative sizes below its least size. The content never hides.
        constexpr int least = 32;
        if (bar) {
            EXPECT_EQ(Rect(bar), wxRect(0, 0, std::max(c.w, least), kDockToolbarHeight)) << c.w << "x" << c.h;
        }
        EXPECT_TRUE(content->IsShown()) << c.w << "x" << c.h;
        EXPECT_EQ(Rect(content), wxRect(0, y, std::max(c.w, least), std::max(least, c.h - y))) << c.w << "x" << c.h;
        // Given room again, it fills it.
        box->SetClientSize(300, 200);
        box->Relayout();
        EXPECT_EQ(Rect(content), wxRect(0, y, 300, 200 - y)) << c.w << "x" << c.h;
        EXPECT_EQ(box->ContentLeast(), wxSize(least, y + least)) << c.w << "x" << c.h;
        box->Destroy();
    }
    top->Destroy();
    qetest::Pump();
}

// A content the toolkit needs more room for (a notebook's tab strip above a page of controls) is placed at that
// least size in a pane given less, clipped and shown, and fills a pane given more; what the container reports it
// needs is that size.
TEST(DockContainer, AContentKeepsWhatTheToolkitNeedsOfIt)
{
    auto* top = new wxFrame(nullptr, wxID_ANY, "container", wxPoint(0, 0), wxSize(500, 400));
    auto* box = new CDockContainerWnd();
    ASSERT_TRUE(box->Create(top));
    auto* book = new wxNotebook(box, wxID_ANY);
    auto* page = new wxPanel(book);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    for (int i = 0; i < 4; ++i)
        sizer->Add(new wxButton(page, wxID_ANY, "A button"), 0, wxALL, 4);
    page->SetSizer(sizer);
    book->AddPage(page, "Page");
    box->SetContent(book, true);
    box->Show();
    ASSERT_TRUE(ShowAndWaitUntilDrawn(top));
    box->SetClientSize(300, 300);
    box->Relayout();
    const wxSize need = box->ContentLeast();
    EXPECT_GT(need.y, 4 * 20); // the tabs and four buttons
    for (const wxSize& room : {wxSize(300, 20), wxSize(20, 300), wxSize(0, 0), need, need + wxSize(50, 70)}) {
        box->SetClientSize(room);
        box->Relayout();
        EXPECT_TRUE(book->IsShown()) << room.x << "x" << room.y;
        EXPECT_EQ(book->GetSize(), wxSize(std::max(room.x, need.x), std::max(room.y, need.y)))
            << room.x << "x" << room.y;
    }
    top->Destroy();
    qetest::Pump();
}

// What a pane's content needs is what the toolkit needs of its controls, not the size they were last given (wx
// asks the toolkit for each native control's size as it places it): the need measured in a wide pane and in a
// narrow one is the same, and less than the wide pane.
TEST(DockContainer, AContentsNeedDoesNotFollowItsSize)
{
    auto* top = new wxFrame(nullptr, wxID_ANY, "container", wxPoint(0, 0), wxSize(1000, 700));
    auto* box = new CDockContainerWnd();
    ASSERT_TRUE(box->Create(top));
    auto* book = new wxNotebook(box, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNB_BOTTOM);
    book->AddPage(new wxTextCtrl(book, wxID_ANY, "Build output", wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE),
                  "Build");
    book->AddPage(new wxPanel(book), "Find");
    box->SetContent(book, true);
    auto* bar = new wxToolBar(box, wxID_ANY);
    bar->AddTool(1, "Open", wxArtProvider::GetBitmap(wxART_FILE_OPEN, wxART_TOOLBAR, wxSize(16, 16)));
    bar->Realize();
    box->SetToolBar(bar, true);
    box->Show();
    ASSERT_TRUE(ShowAndWaitUntilDrawn(top));
    std::vector<wxSize> needs;
    for (const wxSize& room : {wxSize(300, 200), wxSize(300, 200), wxSize(900, 600), wxSize(300, 200)}) {
        box->SetClientSize(room);
        box->Relayout();
        qetest::Pump();
        needs.push_back(box->ContentLeast());
    }
    EXPECT_EQ(needs[2], needs[1]) << needs[2].x << "x" << needs[2].y << " in a pane of 900 by 600";
    EXPECT_EQ(needs[3], needs[1]);
    EXPECT_LT(needs[1].x, 300);
    EXPECT_LT(needs[1].y, 200);
    top->Destroy();
    qetest::Pump();
}

// A list of columns in a pane is given its header and a page of rows at least, whatever room the pane has: a list
// with no page takes every key it is sent (the menus' shortcuts too) to report that it has none. Lists empty and
// filled, below a label as in a pane of reports.
TEST(DockContainer, AListOfColumnsKeepsAPageOfRows)
{
    for (const int rows : {0, 3}) {
        SCOPED_TRACE(rows);
        auto* top = new wxFrame(nullptr, wxID_ANY, "container", wxPoint(0, 0), wxSize(600, 500));
        auto* box = new CDockContainerWnd();
        ASSERT_TRUE(box->Create(top));
        auto* panel = new wxPanel(box);
        auto* list = new wxListCtrl(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
        for (const char* column : {"Name", "Type", "Value"})
            list->AppendColumn(column, wxLIST_FORMAT_LEFT, 120);
        for (int row = 0; row < rows; ++row)
            list->InsertItem(row, wxString::Format("Speed%d", row));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(new wxStaticText(panel, wxID_ANY, "Drive"));
        sizer->Add(list, 1, wxEXPAND);
        panel->SetSizer(sizer);
        box->SetContent(panel, true);
        box->Show();
        top->Show();
        box->SetClientSize(wxSize(200, 300));
        box->Relayout();
        qetest::Pump();
        const wxSize least = box->ContentLeast();
        const int roomy = list->GetSize().y;
        box->SetClientSize(wxSize(200, 40)); // far less than the list needs: the content keeps its least, clipped
        box->Relayout();
        EXPECT_TRUE(qetest::PumpUntil([&] { return list->GetSize().y < roomy; }));
        EXPECT_GT(panel->GetSize().y, 40);
        EXPECT_GE(list->GetCountPerPage(), 1) << "list " << list->GetSize().y << " high in a least of " << least.y;
        top->Destroy();
        qetest::Pump();
    }
}

TEST(DockContainer, ContentItDoesNotOwnOutlivesIt)
{
    auto* top = new wxFrame(nullptr, wxID_ANY, "container");
    wxTheApp->SetTopWindow(top);
    auto* box = new CDockContainerWnd();
    ASSERT_TRUE(box->Create(top));
    auto* borrowed = new wxWindow(top, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "borrowed");
    box->SetContent(borrowed, false);
    EXPECT_EQ(borrowed->GetParent(), box);
    delete box;
    // Handed back to the main window, hidden, still alive.
    EXPECT_EQ(top->FindWindow("borrowed"), borrowed);
    EXPECT_EQ(borrowed->GetParent(), top);
    EXPECT_FALSE(borrowed->IsShown());
    // Content its owner destroys is forgotten by the container.
    auto* other = new CDockContainerWnd();
    ASSERT_TRUE(other->Create(top));
    other->SetContent(borrowed, false);
    delete borrowed;
    EXPECT_EQ(other->GetContent(), nullptr);
    other->Relayout();
    wxTheApp->SetTopWindow(nullptr);
    top->Destroy();
    qetest::Pump();
}

TEST_F(ShellGui, PaneContainerAnswersHelpAndForwardsToolTips)
{
    int frameHelp = 0;
    frame->Bind(wxEVT_HELP, [&](wxHelpEvent&) { ++frameHelp; });
    wxString asked;
    frame->Bind(QE_EVT_TOOLTIP_TEXT, [&](wxCommandEvent& e) {
        asked << e.GetId();
        e.SetString("tip");
    });
    PaneSpec spec;
    spec.id = 7;
    spec.caption = "Seven";
    CDockContainerWnd* pane = frame->CreatePane(spec);
    ASSERT_TRUE(pane);
    auto* child = new wxWindow(pane, 4711);
    pane->SetContent(child, true);
    wxHelpEvent help(wxEVT_HELP, child->GetId());
    help.SetEventObject(child);
    EXPECT_TRUE(child->GetEventHandler()->ProcessEvent(help)); // handled by the container
    EXPECT_EQ(frameHelp, 0);
    EXPECT_EQ(pane->RequestToolTip(child), "tip");
    EXPECT_EQ(asked, "4711");
}

TEST_F(ShellGui, PanesNotifyFirstShowResizeAndKeepTheActivePane)
{
    struct Frame : CFWMainFrame_MDI {
        std::vector<std::pair<int, int>> notes;
        bool OnPaneNotify(int code, int id, CDockContainerWnd* pane) override
        {
            notes.emplace_back(code, id);
            if (code == kPaneNotifyShow)
                pane->SetContent(new wxWindow(pane, wxID_ANY), true);
            return code == kPaneNotifyShow;
        }
    };
    // A frame of its own: the notification is the deriving frame's.
    auto* f = new Frame;
    ASSERT_TRUE(f->Create(*app, app->GetDocManager(), "panes", wxPoint(0, 0), wxSize(800, 600)));
    f->Show();
    PaneSpec left{.id = 1, .caption = "Left", .size = wxSize(200, 200), .side = DockSide::Left};
    PaneSpec right{.id = 2, .caption = "Right", .size = wxSize(200, 200), .side = DockSide::Right};
    f->CreatePane(left);
    f->CreatePane(right);
    EXPECT_FALSE(f->IsPaneOpen(1));
    f->ShowPane(1);
    qetest::Pump();
    EXPECT_TRUE(f->IsPaneOpen(1));
    ASSERT_FALSE(f->notes.empty());
    EXPECT_EQ(f->notes.front(), std::make_pair(kPaneNotifyShow, 1));
    EXPECT_EQ(f->GetActivePane(), 1);
    // Shown once with content: no second show notification.
    f->ClosePane(1);
    EXPECT_EQ(f->GetActivePane(), 0);
    f->notes.clear();
    f->TogglePane(1);
    qetest::Pump();
    EXPECT_EQ(std::count(f->notes.begin(), f->notes.end(), std::make_pair(kPaneNotifyShow, 1)), 0);
    f->notes.clear();
    f->GetAuiManager().GetPane(f->GetPane(1)).BestSize(300, 300);
    f->GetPane(1)->SetSize(310, 320);
    qetest::Pump();
    EXPECT_NE(std::count(f->notes.begin(), f->notes.end(), std::make_pair(kPaneNotifyResize, 1)), 0);
    f->Destroy();
    qetest::Pump();
    app->SetMainFrame(frame);
    app->SetShellGui(frame);
}

// Hiding a pane and showing it again gives every dock and pane the place it had: the neighbour that takes the whole
// row meanwhile gives it back (its content's need did not grow with it), and a dock the pane leaves empty comes back
// as deep as the pane was (not at the pane's first size).
TEST_F(ShellGui, HidingAndShowingAPaneGivesTheLayoutBack)
{
    struct Frame : CFWMainFrame_MDI {
        bool OnPaneNotify(int code, int, CDockContainerWnd* pane) override
        {
            if (code != kPaneNotifyShow || pane->GetContent())
                return false;
            // An output pane's tabs below a text.
            auto* book = new wxNotebook(pane, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNB_BOTTOM);
            book->AddPage(new wxTextCtrl(book, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE),
                          "Build");
            book->AddPage(new wxPanel(book), "Find in project");
            pane->SetContent(book, true);
            return true;
        }
    };
    auto* f = new Frame;
    ASSERT_TRUE(f->Create(*app, app->GetDocManager(), "panes", wxPoint(0, 0), wxSize(1000, 700)));
    f->Show();
    f->CreatePane({.id = 1, .caption = "Blocks", .size = wxSize(200, 200), .side = DockSide::Bottom});
    f->CreatePane({.id = 2, .caption = "Output", .size = wxSize(200, 200), .side = DockSide::Left, .neighbour = 1});
    f->CreatePane({.id = 3, .caption = "Tree", .size = wxSize(200, 200), .side = DockSide::Right});
    for (int id : {1, 2, 3})
        f->ShowPane(id, false);
    // The layout once the frame's idle work is done: the same rectangles twice running.
    const auto settled = [&] {
        std::vector<wxRect> last;
        qetest::PumpUntil([&] {
            std::vector<wxRect> now;
            for (int id : {1, 2, 3})
                now.push_back(f->IsPaneOpen(id) ? Rect(f->GetPane(id)) : wxRect());
            const bool same = now == last;
            last = now;
            return same;
        });
        return last;
    };
    // The tree's dock made deeper than the pane's first size, as by the sash.
    wxAuiManager& aui = f->GetAuiManager();
    settled();
    wxString layout = aui.SavePerspective();
    const wxString tree = wxString::Format("dock_size(%d,", int(wxAUI_DOCK_RIGHT));
    const int at = layout.Find(tree);
    ASSERT_NE(at, wxNOT_FOUND) << layout;
    const int size = layout.find('=', at) + 1, end = layout.find('|', size);
    layout = layout.Left(size) + "280" + layout.Mid(end);
    aui.LoadPerspective(layout, true);
    const std::vector<wxRect> before = settled();
    ASSERT_GT(before[2].width, 250);
    for (int id : {1, 2, 3}) {
        f->TogglePane(id);
        const std::vector<wxRect> hidden = settled();
        EXPECT_NE(hidden, before) << "pane " << id << " hidden";
        if (id == 1) { // the output takes the row, and needs no more than before
            EXPECT_LT(f->GetPaneContentNeed(2).x, before[1].width);
        }
        f->TogglePane(id);
        const std::vector<wxRect> again = settled();
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(again[i], before[i]) << "pane " << i + 1 << " after pane " << id << " was hidden and shown";
    }
    f->Destroy();
    qetest::Pump();
    app->SetMainFrame(frame);
    app->SetShellGui(frame);
}

TEST_F(ShellGui, ToolbarButtonsByCommandIdTakeTheRegisteredImage)
{
    wxImage red(16, 16);
    red.SetRGB(wxRect(0, 0, 16, 16), 255, 0, 0);
    CCommandImages::Get().Set(32775, wxBitmap(red), "Red");
    wxAuiToolBar* bar = frame->CreateToolBar(5223, "Layout", {33300, 0, 33301});
    ASSERT_TRUE(bar);
    EXPECT_EQ(frame->FindToolBar(5223), bar);
    EXPECT_FALSE(frame->CreateToolBar(5223, "again", {})); // ids are unique
    EXPECT_FALSE(frame->FindToolBar(9999));
    EXPECT_FALSE(frame->ToolbarAddButton(9999, 32775, 1));
    EXPECT_FALSE(frame->ToolbarRemoveButton(9999, 32775));
    EXPECT_FALSE(frame->ToolbarRemoveButton(5223, 32775)); // not there

    ASSERT_TRUE(frame->ToolbarAddButton(5223, 32775, 1));
    EXPECT_EQ(bar->GetToolIndex(32775), 1);
    const wxImage shown = bar->FindTool(32775)->GetBitmapBundle().GetBitmap(wxSize(16, 16)).ConvertToImage();
    EXPECT_EQ(shown.GetRed(8, 8), 255);
    EXPECT_EQ(shown.GetGreen(8, 8), 0);
    EXPECT_EQ(bar->FindTool(32775)->GetShortHelp(), "Red");
    ASSERT_TRUE(frame->ToolbarRemoveButton(5223, 32775));
    EXPECT_EQ(bar->GetToolCount(), 3u);
    EXPECT_EQ(bar->FindToolByIndex(1)->GetKind(), wxITEM_SEPARATOR);
    // Past the end appends.
    ASSERT_TRUE(frame->ToolbarAddButton(5223, 32775, 99));
    EXPECT_EQ(bar->GetToolIndex(32775), 3);
}

// view -> document -> child frame -> main frame -> registered frames -> application.
TEST_F(ShellGui, CommandsAndUpdatesFollowTheChain)
{
    Trail trail;
    g_trail = &trail;
    Registered registered(trail);
    frame->RegisterFrame(&registered);
    new wxDocTemplate(app->GetDocManager(), "Page", "*.$$PG$$", "", "$$PG$$", "Page Doc", "Page View",
                      CLASSINFO(PageDoc), CLASSINFO(PageView));
    auto* manager = static_cast<CQeDocManager*>(app->GetDocManager());
    TempFolder folder;
    const wxString path = wxString(folder.path().string()) + "/17.$$pg$$"; // the suffix in other letter case
    ASSERT_TRUE(manager->OpenPath(path));
    qetest::Pump();
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "17.$$pg$$"));
    EXPECT_EQ(manager->GetHistoryFilesCount(), 0u);
    app->AddToRecentFileList(path.ToStdWstring());
    EXPECT_EQ(manager->GetHistoryFilesCount(), 0u);
    EXPECT_TRUE(app->IsDocumentPathOpen(path.Upper().ToStdWstring()));

    frame->Bind(
        wxEVT_MENU, [&](wxCommandEvent& e) { trail.steps.push_back("frame " + std::to_string(e.GetId())); }, 40003);
    // The application of the chain is wx's (the test executable's).
    auto onApp = [&](wxCommandEvent& e) { trail.steps.push_back("app " + std::to_string(e.GetId())); };
    wxTheApp->Bind(wxEVT_MENU, onApp);
    auto send = [&](int id) {
        wxCommandEvent e(wxEVT_MENU, id);
        e.SetEventObject(frame);
        frame->ProcessWindowEvent(e);
    };
    send(40001); // the registered frame takes it
    send(40003); // the frame's own handler takes it first
    send(40004); // nobody but the application
    const std::vector<std::string> expected = {"view 40001", "registered 40001", "view 40003", "frame 40003",
                                               "view 40004", "registered 40004", "app 40004"};
    EXPECT_EQ(trail.steps, expected);

    wxUpdateUIEvent update(40002);
    update.SetEventObject(frame);
    EXPECT_TRUE(frame->ProcessWindowEvent(update));
    EXPECT_TRUE(update.GetSetEnabled());
    EXPECT_FALSE(update.GetEnabled());
    EXPECT_TRUE(update.GetChecked());
    wxTheApp->Unbind(wxEVT_MENU, onApp);
    frame->UnregisterFrame(&registered);
    app->GetDocManager()->CloseDocuments(true);
    g_trail = nullptr;
}

TEST_F(ShellGui, FrameMessagesReachTheRegisteredFrameOnTheUiThread)
{
    Trail trail;
    Registered registered(trail);
    app->GetExtensionMng().SetRegisteredFrame(&registered);
    MessageTarget& target = frame->GetMessageTarget();
    LRESULT sent = 0;
    std::thread worker([&] {
        target.Post(0x2B20, 1, 0);
        sent = target.Send(0x2B21, 21, 0); // waits for the UI thread
    });
    ASSERT_TRUE(qetest::PumpUntil([&] { return registered.messages.size() == 2; }));
    worker.join();
    // A send from another thread may overtake the post queued before it.
    std::sort(registered.messages.begin(), registered.messages.end());
    EXPECT_EQ(registered.messages, (std::vector<UINT>{0x2B20, 0x2B21}));
    for (std::thread::id id : registered.threads)
        EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_EQ(sent, 42);
    EXPECT_EQ(target.Send(0x2B10, 4, 0), 8); // a send on the UI thread is a direct call
    app->GetExtensionMng().SetRegisteredFrame(nullptr);
}

TEST_F(ShellGui, StartPageAnswersTheTextRequestForFlaggedElements)
{
    TempFolder folder;
    {
        std::ofstream page(folder.path() / "Welcome.pct");
        page << "<resources><page name=\"a\" flags=\"131072\" text=\"Alpha\"/><page name=\"b\" flags=\"1\" "
                "text=\"Beta\"/><page name=\"c\" flags=\"131073\">Gamma</page></resources>";
    }
    app->SetFolders(folder.path().wstring(), app->GetProgramFolder());
    ASSERT_TRUE(app->ShowStartPage());
    qetest::Pump();
    const std::vector<std::wstring> paths = app->GetOpenDocumentPaths();
    EXPECT_NE(std::find(paths.begin(), paths.end(), L"$$QeFrameworkWindow:Start,1"), paths.end());
    auto* child = dynamic_cast<CFrameworkChildFrame*>(frame->GetActiveChild());
    ASSERT_TRUE(child);
    auto* view = dynamic_cast<CFrameworkView*>(child->GetView());
    ASSERT_TRUE(view);
    pugi::xml_node root = app->GetFrameworkDocBase()->Root();
    struct Case {
        const char* name;
        const wchar_t* text; // null: 0
    };
    for (const Case& c : {Case{"a", L"Alpha"}, Case{"b", nullptr}, Case{"c", L"Gamma"}}) {
        ASSERT_TRUE(view->SelectElement(root.find_child_by_attribute("name", c.name)));
        LRESULT answer = frame->GetMessageTarget().Send(kTextRequestMessage, 0, 0);
        if (c.text)
            EXPECT_STREQ(reinterpret_cast<const wchar_t*>(answer), c.text) << c.name;
        else
            EXPECT_EQ(answer, 0) << c.name;
    }
}

TEST_F(ShellGui, FrameworkHelpAsksTheFocusedWindowForItsContext)
{
    TempFolder docs;
    std::ofstream(docs.path() / "DRManual.pdf") << "%PDF-1.4";
    {
        std::ofstream items(docs.path() / "items.xml");
        items << "<helpitems><item topic=\"1234\" page=\"12\"/><item topic=\"TriggerDlg\" page=\"30\"/></helpitems>";
    }
    CHelpMng help(docs.path().wstring(), L"DRManual.pdf", L"en", L"Help");
    ASSERT_TRUE(help.LoadHelpItems((docs.path() / "items.xml").wstring()));
    ASSERT_EQ(help.ItemCount(), 2u);
    app->SetHelp(&help);
    ShellRecorder shell;
    PaneSpec spec{.id = 3, .caption = "Pane"};
    CDockContainerWnd* pane = frame->CreatePane(spec);
    auto* inPane = new wxWindow(pane, wxID_ANY);
    pane->SetContent(inPane, true);
    frame->ShowPane(3);
    auto* context = new wxWindow(frame->GetClientWindow(), wxID_ANY);
    auto* inner = new wxWindow(context, wxID_ANY);
    struct Case {
        wxWindow* focus;
        const char* helpText;   // on `context`
        const wchar_t* address; // null: nothing opened
    };
    const Case cases[] = {
        {inner, "1234", L"DRManual.pdf#page=12"},
        {inner, "TriggerDlg", L"DRManual.pdf#page=30"},
        {inner, "", L"DRManual.pdf"},
        {inPane, "1234", nullptr},
    };
    for (const Case& c : cases) {
        shell.Clear();
        context->SetHelpText(c.helpText);
        c.focus->SetFocus();
        qetest::Pump();
        if (wxWindow::FindFocus() != c.focus)
            GTEST_SKIP() << "the window system gave the focus elsewhere";
        frame->OnFrameworkHelp();
        const std::vector<ShellRequest> requests = shell.Requests();
        if (!c.address) {
            EXPECT_TRUE(requests.empty()) << c.helpText;
            continue;
        }
        ASSERT_EQ(requests.size(), 1u) << c.helpText;
        EXPECT_TRUE(requests[0].target.starts_with(L"file://")) << c.helpText;
        EXPECT_TRUE(requests[0].target.ends_with(c.address)) << std::string(wxString(requests[0].target).utf8_str());
    }
    app->SetHelp(nullptr);
}

TEST(FormWnd, KeepsItsTemplateAndIsTranslatedWhenMade)
{
    TempFolder folder;
    std::ofstream(folder.path() / "lang-de.dict") << "#language\tDeutsch\nSettings\tEinstellungen\n";
    CDictionaryMng dictionary(folder.path());
    ASSERT_TRUE(dictionary.LoadLanguage(L"de"));
    struct Form : CQeFormWnd {
        Form() : CQeFormWnd(836) {}
        void CreateControls() override { label = new wxStaticText(this, wxID_ANY, "Settings"); }
        wxStaticText* label = nullptr;
    };
    auto* top = new wxFrame(nullptr, wxID_ANY, "form");
    auto* form = new Form;
    ASSERT_TRUE(form->Create(top));
    EXPECT_EQ(form->GetTemplateId(), 836);
    EXPECT_EQ(form->label->GetLabel(), "Einstellungen");
    dictionary.Unload();
    auto* plain = new Form;
    ASSERT_TRUE(plain->Create(top)); // without a dictionary the texts stay
    EXPECT_EQ(plain->label->GetLabel(), "Settings");
    top->Destroy();
    qetest::Pump();
}

TEST(AboutDlg, SplashClosesItselfAndTheAddressOpensThroughTheShell)
{
    ShellRecorder shell;
    auto* splash = new CAboutDlg(nullptr, true, 50, "Build: x", "https://example.invalid/a");
    wxWeakRef<wxWindow> alive(splash);
    splash->ShowSplash();
    EXPECT_TRUE(splash->IsShown());
    EXPECT_TRUE(qetest::PumpUntil([&] { return !alive; }, 3000)); // gone after its time
    CAboutDlg about(nullptr, false, 3000, "Build: Dec 12 2026 11:00:00", "https://example.invalid/a");
    EXPECT_EQ(about.GetBuildControl()->GetLabel(), "Build: Dec 12 2026 11:00:00");
    EXPECT_TRUE(about.OpenWebAddress());
    ASSERT_EQ(shell.Requests().size(), 1u);
    EXPECT_EQ(shell.Requests()[0].target, L"https://example.invalid/a");
    // Without an address there is no link and nothing to open.
    CAboutDlg bare(nullptr, false, 3000, "Build", "");
    EXPECT_EQ(bare.GetLinkControl(), nullptr);
    EXPECT_FALSE(bare.OpenWebAddress());
}

// A stored layout that lacks a pane the frame has now is of another version of the program: not applied.
TEST_F(ShellGui, LayoutWithoutAPaneOfTheFrameIsNotApplied)
{
    const wxString section = "ShellGuiTestLayout";
    frame->CreatePane(PaneSpec{.id = 1, .caption = "One"});
    frame->CreatePane(PaneSpec{.id = 2, .caption = "Two", .side = DockSide::Right});
    frame->ShowPane(1);
    frame->SaveState(section);
    frame->ClosePane(1);
    EXPECT_TRUE(frame->LoadState(section));
    EXPECT_TRUE(frame->IsPaneOpen(1));
    EXPECT_FALSE(frame->IsPaneOpen(2));
    EXPECT_EQ(frame->GetAuiManager().GetPane(frame->GetPane(1)).caption, "One"); // captions are not stored
    EXPECT_TRUE(frame->GetAuiManager().GetPane("documents").IsShown());
    frame->CreatePane(PaneSpec{.id = 3, .caption = "Three"});
    frame->ShowPane(3);
    EXPECT_FALSE(frame->LoadState(section));
    EXPECT_TRUE(frame->IsPaneOpen(3)); // untouched
    // After a reset nothing is stored again.
    frame->SetBarLayoutReset();
    Profile::Application().Update([](IniFile& f) { return DeleteBarLayoutSections(f) > 0; });
    frame->SaveState(section);
    EXPECT_FALSE(frame->LoadState(section));
    std::remove(CMainFrameBase::GetBarStateFileName(section).utf8_str().data());
}

// An extension's toolbar made on first use after the layout was loaded: a session that never made it keeps its
// stored place, and it takes that place when it is made.
TEST_F(ShellGui, AToolbarMadeLaterKeepsItsStoredPlaceThroughASaveWithoutIt)
{
    const wxString section = "ShellGuiTestLateBar";
    const auto makeBar = [this](int id) {
        auto* bar = new wxAuiToolBar(frame, id);
        bar->AddTool(wxID_OPEN, "Open", wxArtProvider::GetBitmap(wxART_FILE_OPEN, wxART_TOOLBAR));
        frame->AddToolBar(L"ext", bar, L"Late", 0);
        return bar;
    };
    wxAuiToolBar* made = makeBar(7101);
    frame->GetAuiManager().GetPane(made).Row(3);
    frame->SaveState(section);
    // The stored layout also places toolbar 7102, which this frame does not have yet.
    const auto stored = [&section]() -> std::optional<BarRecord> {
        auto profile = IniFile::Load(Profile::Application().File());
        std::optional<BarLayout> layout = profile ? ReadBarLayout(*profile, section.ToStdWstring()) : std::nullopt;
        if (layout)
            for (const BarRecord& r : layout->bars)
                if (r.Name() == L"bar7102")
                    return r;
        return std::nullopt;
    };
    Profile::Application().Update([&section](IniFile& file) {
        std::optional<BarLayout> layout = ReadBarLayout(file, section.ToStdWstring());
        if (!layout)
            return false;
        for (BarRecord r : std::vector<BarRecord>(layout->bars))
            if (r.Name() == L"bar7101") {
                for (auto& [key, value] : r.fields)
                    if (key == L"name")
                        value = L"bar7102";
                layout->bars.push_back(r);
            }
        WriteBarLayout(file, section.ToStdWstring(), *layout);
        return true;
    });
    ASSERT_TRUE(stored());
    ASSERT_TRUE(frame->LoadState(section));
    frame->SaveState(section);
    const std::optional<BarRecord> kept = stored();
    ASSERT_TRUE(kept) << "the record of a toolbar not made in this session is lost";
    ASSERT_NE(kept->Find(L"row"), nullptr);
    EXPECT_EQ(*kept->Find(L"row"), L"3");
    ASSERT_TRUE(frame->LoadState(section));
    const wxAuiPaneInfo& late = frame->GetAuiManager().GetPane(makeBar(7102));
    ASSERT_TRUE(late.IsOk());
    EXPECT_TRUE(late.IsToolbar());
    EXPECT_EQ(late.dock_row, 3) << "a toolbar added without a record goes to row 1";
    EXPECT_EQ(late.dock_direction, wxAUI_DOCK_TOP);
    Profile::Application().Update([](IniFile& f) { return DeleteBarLayoutSections(f) > 0; });
    std::remove(CMainFrameBase::GetBarStateFileName(section).utf8_str().data());
}

TEST_F(ShellGui, WindowPlacementIsStoredAndRestored)
{
    Profile& profile = Profile::Application();
    frame->SetSize(10, 20, 600, 400);
    qetest::Pump();
    const wxRect placed = frame->GetRect();
    frame->SaveWindowPlacement();
    EXPECT_EQ(profile.GetInt(L"Settings", L"WinPos", 0), kShowNormal);
    EXPECT_EQ(profile.GetInt(L"Settings", L"Left", -1), placed.x);
    EXPECT_EQ(profile.GetInt(L"Settings", L"Bottom", -1), placed.y + placed.height);
    frame->SetSize(50, 60, 300, 200);
    EXPECT_EQ(frame->RestoreWindowPlacement(kShowNormal), kShowNormal); // "WinPos" decides for a normal start
    // The display applies sizes when it gets to them: wait for the size, within bounds.
    qetest::PumpUntil([&] { return frame->GetSize() == placed.GetSize(); });
    EXPECT_EQ(frame->GetSize(), placed.GetSize());
    // A rectangle outside the screen keeps the frame where it is.
    profile.WriteInt(L"Settings", L"Right", 100000);
    // Let the display deliver the sizes it still owes before the frame is sized again.
    qetest::PumpUntil([] { return false; }, 300);
    frame->SetSize(50, 60, 300, 200);
    qetest::PumpUntil([] { return false; }, 300);
    frame->RestoreWindowPlacement(kShowNormal);
    qetest::Pump();
    EXPECT_EQ(frame->GetSize(), wxSize(300, 200));
    // With the suppress flag nothing is written.
    frame->m_suppressPlacementSave = true;
    frame->SaveWindowPlacement();
    EXPECT_EQ(profile.GetInt(L"Settings", L"Right", 0), 100000);
    profile.DeleteSection(L"Settings");
}
