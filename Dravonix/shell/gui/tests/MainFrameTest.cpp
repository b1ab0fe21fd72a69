// The main frame in-process: its first layout, the output tabs fed from other threads (line ends, order,
// double click, clear-all, the tabs asked for by name), the command route through a focused tree, the close
// decision, the documents of a plain file and of a pseudo path, the messages window and the settings.
// dravonix_checks.py drives the whole program from outside.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <memory>
#include <set>
#include <fstream>
#include <regex>
#include <thread>

#include <wx/docview.h>
#include <wx/listbox.h>
#include <wx/propdlg.h>
#include <wx/bookctrl.h>
#include <wx/textctrl.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>

#include "Dravonix/projectui/core/PrsDefFile.h"
#include "Dravonix/projectui/gui/ProjectDialogs.h"
#include "Dravonix/shell/gui/ChildFrames.h"
#include "Dravonix/shell/gui/DocumentBases.h"
#include "Dravonix/shell/gui/Documents.h"
#include "Dravonix/shell/core/WindowCommands.h"
#include "Dravonix/shell/gui/FrameMessageWindow.h"
#include "Dravonix/shell/gui/FrameServices.h"
#include "Dravonix/decl/gui/PLCVarsView.h"
#include "Dravonix/shell/gui/GlobalVarsDocument.h"
#include "Dravonix/shell/gui/tests/FrameTestSupport.h"
#include "QeShell/core/ExtensionMng.h"
#include "os/ProgramFolder.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "Dravonix/tree/gui/DlgObjBrowser.h"
#include "QeBase/gui/ListCtrlEx.h"
#include "Dravonix/shell/gui/Resources.h"
#include "Dravonix/shell/gui/ResourcesDocument.h"
#include "Dravonix/tree/core/TreeItems.h"
#include "Dravonix/tree/gui/WorkspaceObj.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeBase/XmlHelpers.h"
#include "QeProjectCore/manager/PrjEvents.h"
#include "QeProjectCore/watch/WatchManager.h"
#include "Dravonix/debugwin/gui/WatchBar.h"
#include "Dravonix/debugwin/gui/WatchListView.h"
#include "QeShell/core/FrameworkDoc.h"
#include "QeTest/RunCommand.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcMacro.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcSource.h"
#include "QeTranslator/PlcTask.h"
#include "QeTranslator/PlcResource.h"
#include <pugixml.hpp>
#include "QeShell/gui/DockContainerWnd.h"
#include "QeSyntax/SourceRef.h"
#include "QeShell/gui/FrameworkApp.h"
#include "QeTest/GuiTest.h"
#include "QeTest/TempFolder.h"
#include "os/Profile.h"
#include "Dravonix/tree/gui/ProjectToolDialogs.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "Dravonix/tree/gui/ExportLibDialogs.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "os/Utf8.h"
#include "os/Library.h"
#include "os/ClassRegistry.h"
#include "text/core/TextCommands.h"
#include "text/gui/EditViewWnd.h"

using namespace qe::shell;

namespace {
using frametest::TestApp;

// A copy of the example project in the folder; the path of its project file.
std::filesystem::path CopyExample(const std::filesystem::path& folder, const char* name)
{
    const std::filesystem::path target = folder / name;
    // QE_TEST_DATA is Dravonix/shell/gui/tests/data (which need not exist).
    const std::filesystem::path example =
        (std::filesystem::path(QE_TEST_DATA) / ".." / ".." / ".." / ".." / ".." / "examples" / "conveyor")
            .lexically_normal();
    std::filesystem::copy(example, target, std::filesystem::copy_options::recursive);
    return target / "conveyor.plcprj";
}

// The path as the main window's private messages carry it: a heap copy the receiver frees with free().
qe::WPARAM HeapPath(const std::filesystem::path& path)
{
    const std::wstring text = path.wstring();
    auto* copy = static_cast<wchar_t*>(std::malloc((text.size() + 1) * sizeof(wchar_t)));
    std::wcscpy(copy, text.c_str());
    return reinterpret_cast<qe::WPARAM>(copy);
}

class MainFrameTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(frametest::StartFrame(app, frame));
    }
    void TearDown() override
    {
        app->answer = kIdNo;
        app->GetDocManager()->CloseDocuments(true);
        frame->SetPrintPreview(false);
        frame->SetAutomationLocks(0);
        frametest::StopFrame(app, frame);
    }
    CDockOutputWnd& Build() { return *frame->GetOutputText(ids::kOutBuild); }
    bool Enabled(int command)
    {
        wxUpdateUIEvent update(command);
        update.SetEventObject(frame);
        frame->ProcessWindowEvent(update);
        return update.GetSetEnabled() ? update.GetEnabled() : true;
    }
    // Opens the project file and waits until it is preprocessed (the tree filled).
    bool OpenAndWait(const std::filesystem::path& path)
    {
        CPrjManager& manager = *frame->GetPrjManager();
        return frame->OpenProject(path.wstring()) &&
               qetest::PumpUntil([&] { return manager.IsPreProcessed(); }, 30000);
    }

    std::unique_ptr<TestApp> app;
    CMainFrame* frame = nullptr;
};
} // namespace

TEST_F(MainFrameTest, FirstStartShowsTheDefaultLayout)
{
    const std::set<int> open = {ids::kPaneProject, ids::kPaneOutput, ids::kPaneOperatorsBlocks, ids::kPaneLibraryTree};
    EXPECT_EQ(frame->GetPaneIds().size(), 11u);
    for (int id : frame->GetPaneIds())
        EXPECT_EQ(frame->IsPaneOpen(id), open.count(id) == 1) << id;
    for (int bar : {ids::kBarMain, ids::kBarProject, ids::kBarDebug})
        EXPECT_TRUE(frame->IsToolBarVisible(bar)) << bar;
    for (int bar : {ids::kBarFbd, ids::kBarSfc, ids::kBarLd, ids::kBarNetwork})
        EXPECT_FALSE(frame->IsToolBarVisible(bar)) << bar;
    // Panes shown get their content; the force-I/O pane never has any, so its toggle stays disabled.
    EXPECT_NE(frame->GetPaneContent(ids::kPaneProject), nullptr);
    EXPECT_EQ(frame->GetPaneContent(ids::kPaneWatch), nullptr);
    EXPECT_FALSE(Enabled(ids::kViewForceIO));
    EXPECT_TRUE(Enabled(ids::kViewWatch));
    frame->ProcessCommand(ids::kViewWatch);
    qetest::Pump();
    EXPECT_TRUE(frame->IsPaneOpen(ids::kPaneWatch));
    EXPECT_NE(frame->GetPaneContent(ids::kPaneWatch), nullptr);
    // The pane lists through the frame's watch manager, and answers its questions.
    auto* watch = dynamic_cast<CWatchBar*>(frame->GetPaneContent(ids::kPaneWatch));
    ASSERT_NE(watch, nullptr);
    EXPECT_EQ(watch->GetWatchManager(), frame->GetWatchManager());
    EXPECT_EQ(frame->OnWindowMessage(ids::WM_WATCH_CHOOSESYMBOL, 0, 0), -1);
    EXPECT_EQ(frame->OnWindowMessage(ids::WM_WATCH_ASKINDEXES, 0, 0), -1);
    frame->ProcessCommand(ids::kViewForceIO);
    EXPECT_FALSE(frame->IsPaneOpen(ids::kPaneForceIO));
    EXPECT_FALSE(Enabled(ids::kViewForceIO));
}

TEST_F(MainFrameTest, OutputTabsTakeCrLfAsOneLineEndAndLetALoneCrOverwrite)
{
    struct Case {
        const char* name;
        std::vector<std::wstring> pieces;
        const char* shown;
    };
    const Case cases[] = {
        {"external command output", {L"a\r\nb\r\n"}, "a\nb\n"},
        {"progress, CR, progress", {L"Transferring 10%", L"\rTransferring 20%"}, "Transferring 20%"},
        {"CR LF cut between writes", {L"one\r", L"\ntwo"}, "one\ntwo"},
        {"text without line end continues the line", {L"Compiling", L" MAIN", L"...\n"}, "Compiling MAIN...\n"},
        {"tabs stay", {L"x\ty\n"}, "x\ty\n"},
    };
    for (const Case& c : cases) {
        Build().Clear();
        for (const std::wstring& piece : c.pieces)
            Build().AddText(piece);
        qetest::Pump();
        EXPECT_EQ(Build().GetValue(), wxString(c.shown)) << c.name;
    }
}

TEST_F(MainFrameTest, TextFromWorkerThreadsKeepsItsOrder)
{
    constexpr int kLines = 3000;
    std::thread worker([this] {
        for (int i = 0; i < kLines; ++i)
            Build().AddText(L"line " + std::to_wstring(i) + L"\r\n");
    });
    // The window follows while the worker writes.
    qetest::PumpUntil([&] { return Build().GetNumberOfLines() > kLines; }, 10000);
    worker.join();
    qetest::Pump();
    ASSERT_EQ(Build().GetNumberOfLines(), kLines + 1);
    for (int i = 0; i < kLines; i += 97)
        ASSERT_EQ(Build().GetLineText(i), wxString::Format("line %d", i));
}

TEST_F(MainFrameTest, DoubleClickSelectsTheLineAndBelowTheTextNotifiesNothing)
{
    frame->ShowPane(ids::kPaneOutput);
    Build().AddText(L"first\r\nsecond error\r\nthird\r\n");
    qetest::Pump();
    std::vector<int> notified;
    Build().SetNotify([&](int id, OutputNotify code, const wxPoint&) {
        if (code == OutputNotify::DoubleClick)
            notified.push_back(id);
    });
    const wxPoint below(5, Build().GetClientSize().y - 3);
    EXPECT_FALSE(Build().SelectLineAt(below));
    EXPECT_TRUE(notified.empty());
    const wxPoint second = Build().PositionToCoords(Build().XYToPosition(2, 1));
    ASSERT_TRUE(Build().SelectLineAt(second));
    EXPECT_EQ(Build().GetStringSelection(), "second error");
    EXPECT_EQ(Build().GetSelectedLine(), L"second error");
    EXPECT_EQ(notified, std::vector<int>{ids::kOutBuild});
}

TEST_F(MainFrameTest, ClearAllSparesTheResourcesTabsAndEachNamedTabIsMadeOnce)
{
    wxWindow* hmi = frame->GetOutputTab("outputHMI");
    ASSERT_NE(hmi, nullptr);
    EXPECT_EQ(frame->GetOutputTab("outputHMI"), hmi);
    wxWindow* resources = frame->GetOutputTab("output");
    ASSERT_NE(resources, nullptr);
    EXPECT_EQ(frame->GetOutputTab("something"), nullptr);
    COutputBar& bar = *frame->GetOutputBar();
    EXPECT_EQ(bar.GetPageCount(), 5u);
    EXPECT_EQ(bar.GetPage(3), resources);
    EXPECT_EQ(bar.GetPage(4), hmi);
    EXPECT_EQ(bar.GetPageText(4), "HMI Output");
    for (int id : {ids::kOutBuild, ids::kOutFind, ids::kOutDebug})
        frame->GetOutputText(id)->AddText(L"text\n");
    qetest::Pump();
    bar.ClearAll();
    qetest::Pump();
    for (int id : {ids::kOutBuild, ids::kOutFind, ids::kOutDebug})
        EXPECT_TRUE(frame->GetOutputText(id)->IsEmpty()) << id;
    EXPECT_EQ(bar.FindTab(ids::kOutResources), resources);
    EXPECT_EQ(bar.FindTab(ids::kOutHmi), hmi);
}

TEST_F(MainFrameTest, ACommandReachesTheFocusedProjectTreeFirst)
{
    constexpr int kDelete = 57632;
    std::vector<std::string> trail;
    frame->Bind(
        wxEVT_MENU, [&](wxCommandEvent&) { trail.push_back("frame"); }, kDelete);
    // The tree window is there once a project shows.
    TempFolder folder;
    ASSERT_TRUE(OpenAndWait(CopyExample(folder.path(), "routing")));
    CWorkspaceObj* tree = frame->GetProjectTree();
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(tree->IsShown());
    tree->SetFocus();
    qetest::PumpUntil([&] { return frame->GetActivePane() == ids::kPaneProject; });
    ASSERT_EQ(frame->GetActivePane(), ids::kPaneProject);
    auto send = [&] {
        wxCommandEvent command(wxEVT_MENU, kDelete);
        command.SetEventObject(frame);
        frame->ProcessWindowEvent(command);
    };
    bool treeTakes = true;
    tree->SetRoutedCommandHandler([&](int command) {
        trail.push_back("tree " + std::to_string(command));
        return treeTakes;
    });
    send();
    EXPECT_EQ(trail, (std::vector<std::string>{"tree 57632"}));
    trail.clear();
    treeTakes = false;
    send();
    EXPECT_EQ(trail, (std::vector<std::string>{"tree 57632", "frame"}));
    // Without the focus in the tree the frame's handler alone runs.
    trail.clear();
    frame->GetOutputText(ids::kOutBuild)->SetFocus();
    qetest::Pump();
    send();
    EXPECT_EQ(trail, (std::vector<std::string>{"frame"}));
    tree->SetRoutedCommandHandler({});
    EXPECT_TRUE(frame->CloseProject(true));
}

// The project opens with its preprocessing on a worker thread that fills the project's modules: the tree (and
// the library tabs) must not read them before the preprocessing's end (reading them meanwhile crashed the IDE
// now and then at start-up). Until the end has been handled here the preprocessing counts as running.
TEST_F(MainFrameTest, TheTreeIsFilledOnlyOnceThePreprocessingHasEnded)
{
    TempFolder folder;
    const std::filesystem::path path = CopyExample(folder.path(), "opening");
    CPrjManager& manager = *frame->GetPrjManager();
    ASSERT_TRUE(frame->OpenProject(path.wstring()));
    ASSERT_TRUE(manager.IsPreprocessing());
    CWorkspaceObj* tree = frame->GetProjectTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetCount(), 0u);
    ASSERT_TRUE(qetest::PumpUntil([&] { return manager.IsPreProcessed() && !manager.IsPreprocessing(); }, 30000));
    EXPECT_GT(tree->GetCount(), 10u);
    EXPECT_TRUE(frame->CloseProject(true));
}

TEST_F(MainFrameTest, CloseIsIgnoredDuringPreviewAndOnlyHidesUnderAutomationLocks)
{
    frame->SetPrintPreview(true);
    frame->Close();
    qetest::Pump();
    EXPECT_TRUE(frame->IsShown());
    frame->SetPrintPreview(false);
    frame->SetAutomationLocks(1);
    frame->Close();
    qetest::Pump();
    EXPECT_FALSE(frame->IsShown());
    EXPECT_FALSE(frame->IsBeingDeleted());
}

TEST_F(MainFrameTest, APlainFileOpensInTheTextTemplateAndAPseudoPathInItsEditorsTemplate)
{
    TempFolder folder;
    const std::filesystem::path file = folder.path() / "notes.txt";
    std::ofstream(file, std::ios::binary) << "first line\nzweite Zeile \xE4\n";
    CreateTextTemplate(*app->GetDocManager());
    CreateEditorTemplates(*app->GetDocManager());
    auto* manager = dynamic_cast<CQeDocManager*>(app->GetDocManager());
    ASSERT_NE(manager, nullptr);
    auto* doc = dynamic_cast<CDravonixDoc*>(manager->OpenPath(wxString(file.string())));
    ASSERT_NE(doc, nullptr);
    qetest::Pump();
    // The text buffer's rules: code page 1252, the line ends of the file.
    EXPECT_EQ(doc->Buffer().GetLineText(1), L"zweite Zeile \u00E4");
    EXPECT_EQ(doc->Buffer().GetCRLFMode(), CCrystalTextBuffer::LF);
    EXPECT_FALSE(doc->IsModified());
    // An object's document: the template by the path's suffix, in any case; nothing is read. A number that
    // names no live object opens nothing.
    EXPECT_EQ(manager->OpenPath("1234.$$st$$"), nullptr);
    EXPECT_EQ(manager->GetDocumentsVector().size(), 1u);
    CPlcProgram main(L"Main", 3);
    wxDocument* pseudo = manager->OpenPath(wxString(frame->DocPaths().Path(L"", &main, L".$$st$$")));
    ASSERT_NE(pseudo, nullptr);
    EXPECT_EQ(pseudo->GetDocumentTemplate()->GetDocumentName(), "CSTDocument");
    EXPECT_EQ(pseudo->GetTitle(), "Main");
    // The object goes before the test ends: its document with it.
    EXPECT_TRUE(manager->CloseDocument(pseudo, true));
    frame->DocPaths().Drop(&main);
}

TEST_F(MainFrameTest, ThePlainFilesEditViewTakesTheEditMenuAndFillsTheStatusBarIndicators)
{
    TempFolder folder;
    const std::filesystem::path file = folder.path() / "plain.txt";
    std::ofstream(file, std::ios::binary) << "alpha\r\nbeta\r\n";
    CreateTextTemplate(*app->GetDocManager());
    // Without a text view the Edit menu's text commands are off.
    EXPECT_FALSE(Enabled(ID_EDIT_FIND));
    EXPECT_FALSE(Enabled(ID_EDIT_SELECT_ALL));
    auto* doc = dynamic_cast<CDravonixDoc*>(
        dynamic_cast<CQeDocManager*>(app->GetDocManager())->OpenPath(wxString(file.string())));
    ASSERT_NE(doc, nullptr);
    qetest::Pump();
    auto* view = dynamic_cast<CDravonixView*>(doc->GetFirstView());
    ASSERT_TRUE(view && view->Window());
    EXPECT_EQ(view->GetFrame(), frame->GetActiveChild());
    auto command = [&](int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(frame);
        return frame->ProcessWindowEvent(event);
    };
    EXPECT_TRUE(Enabled(ID_EDIT_FIND));
    EXPECT_TRUE(Enabled(ID_EDIT_REPLACE));
    EXPECT_FALSE(Enabled(ID_EDIT_UNDO));
    EXPECT_FALSE(Enabled(ID_EDIT_GOTO_NEXT_BOOKMARK));

    // Typing, then the frame's Undo and Redo reach the view.
    view->Window()->SetFocus();
    for (wchar_t c : std::wstring(L"xy"))
        view->Window()->View().OnChar(c);
    EXPECT_EQ(doc->Buffer().GetLineText(0), L"xyalpha");
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(Enabled(ID_EDIT_UNDO));
    EXPECT_TRUE(command(ID_EDIT_UNDO));
    EXPECT_EQ(doc->Buffer().GetLineText(0), L"alpha");
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(command(ID_EDIT_REDO));
    EXPECT_EQ(doc->Buffer().GetLineText(0), L"xyalpha");
    // Bookmarks through the menu's ids.
    EXPECT_TRUE(command(ID_EDIT_TOGGLE_BOOKMARK));
    EXPECT_TRUE(Enabled(ID_EDIT_GOTO_NEXT_BOOKMARK));

    // The status bar's panes after the frame's own: line and column, line ends, read-only, overwrite.
    wxStatusBar* status = frame->GetStatusBar();
    ASSERT_EQ(status->GetFieldsCount(), 8);
    wxIdleEvent idle;
    frame->ProcessWindowEvent(idle);
    EXPECT_EQ(status->GetStatusText(4), "Ln 1, Col 3");
    EXPECT_EQ(status->GetStatusText(5), "DOS");
    EXPECT_EQ(status->GetStatusText(6), "");
    EXPECT_EQ(status->GetStatusText(7), "");
    view->Window()->DoCommand(ID_EDIT_SWITCH_OVRMODE);
    frame->ProcessWindowEvent(idle);
    EXPECT_EQ(status->GetStatusText(7), "OVR");

    // Saved byte for byte; closed, the panes and the text commands go blank.
    ASSERT_TRUE(doc->Save());
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "xyalpha\r\nbeta\r\n");
    ASSERT_TRUE(app->GetDocManager()->CloseDocument(doc, true));
    qetest::Pump();
    frame->ProcessWindowEvent(idle);
    EXPECT_EQ(status->GetStatusText(4), "");
    EXPECT_FALSE(Enabled(ID_EDIT_FIND));
}

TEST_F(MainFrameTest, QuietOrEmptyMessagesShowNoBox)
{
    EXPECT_EQ(frame->ShowMessage(L"", 0), -1);
    frame->SetQuiet(true);
    EXPECT_EQ(frame->ShowMessage(L"Connection lost", 0x10), -1);
}

TEST_F(MainFrameTest, SettingsAreReadAgainWhenApplied)
{
    qe::Profile::Application().WriteInt(L"Settings", L"AutosaveTime", 5);
    frame->ApplySettings();
    EXPECT_EQ(frame->GetAutosavePeriod(), 300000);
    EXPECT_EQ(frame->GetCommandPrompt(ids::kOptions), "Change the environment options");
}

TEST_F(MainFrameTest, ARefusedCloseKeepsTheModifiedProjectUnderTheOpenRequestAndTheFrameClose)
{
    TempFolder folder;
    const std::filesystem::path first = CopyExample(folder.path(), "first");
    const std::filesystem::path second = CopyExample(folder.path(), "second");
    CPrjManager& manager = *frame->GetPrjManager();
    ASSERT_TRUE(frame->OpenProject(first.wstring()));
    ASSERT_TRUE(qetest::PumpUntil([&] { return manager.IsPreProcessed(); }, 30000));
    manager.SetModifiedFlag(true);
    auto openPath = [&] { return std::filesystem::path(manager.GetWorkspace().GetPathName()); };

    // Cancel at the save question: the open project stays, the other one is not opened.
    app->answer = kIdCancel;
    frame->GetMessageTarget().Send(ids::WM_OPEN_PROJECT, HeapPath(second), 1);
    qetest::Pump();
    EXPECT_EQ(app->asked.size(), 1u);
    EXPECT_TRUE(manager.IsOpen());
    EXPECT_TRUE(std::filesystem::equivalent(openPath(), first));
    EXPECT_TRUE(manager.IsModified());

    // Closing the frame asks the same and stays.
    frame->Close();
    qetest::Pump();
    EXPECT_EQ(app->asked.size(), 2u);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_TRUE(manager.IsOpen());

    // No: the project closes unsaved and the requested one opens.
    app->answer = kIdNo;
    frame->GetMessageTarget().Send(ids::WM_OPEN_PROJECT, HeapPath(second), 1);
    ASSERT_TRUE(qetest::PumpUntil([&] { return manager.IsOpen() && manager.IsPreProcessed(); }, 30000));
    EXPECT_TRUE(std::filesystem::equivalent(openPath(), second));
    EXPECT_EQ(frame->GetTitle(), "conveyor - Dravonix"); // the project name, "%s - %s"
}

// ---- the event hub, the project commands and the object documents on real project files

namespace {
const wchar_t* const kMainWithMethod = LR"(VAR_GLOBAL
	speed : INT;
END_VAR
FUNCTION_BLOCK Motor
VAR_INPUT
	run : BOOL;
END_VAR
METHOD Start : BOOL
{CODE:ST}
Start := run;
END_METHOD
{CODE:ST}
run := run;
END_FUNCTION_BLOCK
PROGRAM Main
VAR
	m : Motor;
END_VAR
{CODE:ST}
m(run := TRUE);
END_PROGRAM
)";

// A copy of the example whose main source holds a function block with a method.
std::filesystem::path CopyExampleWithMethod(const std::filesystem::path& folder)
{
    const std::filesystem::path path = CopyExample(folder, "withMethod");
    CPlcModule module(L"MAIN");
    CPlcErrors errors;
    CPPlcModule reader(&module, nullptr, nullptr, &errors);
    if (!reader.PreProcessModule(kMainWithMethod, L"main.plc"))
        return {};
    CPlcSource writer(true);
    pugi::xml_document doc;
    CWorkspaceFileSystem wks;
    wks.Init(path.wstring());
    std::wstring message;
    if (!wks.LoadWorkspace(message, nullptr))
        return {};
    wks.SetSourceContent(XmlGetFormattedString(writer.XMLSaveModule(module, nullptr, doc), true, true));
    if (!wks.SaveWorkspace(nullptr, message, true, L""))
        return {};
    return path;
}

// A window that writes down the frame's broadcasts.
class RecordingWindow : public wxWindow, public IFrameMessageWindow {
public:
    explicit RecordingWindow(wxWindow* parent) : wxWindow(parent, wxID_ANY) {}
    std::intptr_t OnFrameMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override
    {
        seen.push_back({message, wParam, lParam});
        if (nested)
            nested();
        return 0;
    }
    struct Seen {
        unsigned message;
        std::uintptr_t wParam;
        std::intptr_t lParam;
    };
    std::vector<Seen> seen;
    std::function<void()> nested;
};
} // namespace

TEST_F(MainFrameTest, EventsReachTheWindowsWithLParamZeroExceptTheWatcherCodes)
{
    auto* window = new RecordingWindow(frame);
    frame->OnPrjEvent(prj::PRJEVT_XREF_RELOADED, 77);
    frame->OnPrjEvent(prj::PRJEVT_CONNECTION_CHANGED, 0);
    ASSERT_EQ(window->seen.size(), 1u);
    EXPECT_EQ(window->seen[0].message, ids::PRJ_EVENT_MESSAGE);
    EXPECT_EQ(window->seen[0].wParam, prj::PRJEVT_XREF_RELOADED);
    EXPECT_EQ(window->seen[0].lParam, 0);
    // A broadcast started inside a broadcast does nothing.
    window->nested = [&] { frame->BroadcastMessage(0x8009, 0, 0); };
    frame->BroadcastMessage(0x8008, 0, 0);
    EXPECT_EQ(window->seen.size(), 2u);
    EXPECT_EQ(frame->OnPrjEvent(prj::PRJEVT_DOWNLOAD_CONFIRM, 0), 0);
    window->Destroy();
}

TEST_F(MainFrameTest, ProjectCommandsAskAndCloseOnRealFiles)
{
    TempFolder folder;
    const std::filesystem::path first = CopyExample(folder.path(), "first");
    CPrjManager& manager = *frame->GetPrjManager();
    std::vector<std::wstring> boxes;
    int answer = kIdCancel;
    frame->SetBoxHook([&](const std::wstring& text, unsigned) {
        boxes.push_back(text);
        return answer;
    });
    auto command = [&](int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        frame->ProcessWindowEvent(event);
        qetest::Pump();
    };
    EXPECT_EQ(frame->GetTitle(), "No name - Dravonix");
    ASSERT_TRUE(frame->OpenProject(first.wstring()));
    ASSERT_TRUE(qetest::PumpUntil([&] { return manager.IsPreProcessed(); }, 30000));
    EXPECT_EQ(frame->GetTitle(), "conveyor - Dravonix");
    EXPECT_TRUE(Enabled(ids::kClosePrj));
    EXPECT_FALSE(Enabled(ids::kSavePrj));

    // An extension's unsaved data: Cancel keeps the project open, nothing is saved.
    // (Its state outlives the test's body: the pair stays registered until the application goes.)
    struct External {
        int saves = 0;
        bool unsaved = true;
    };
    auto external = std::make_shared<External>();
    int& externalSaves = external->saves;
    frame->AddExternalPrjSaveFunc([external] { return external->unsaved; }, [external] {
        ++external->saves;
        external->unsaved = false;
        return true;
    });
    EXPECT_TRUE(Enabled(ids::kSavePrj));
    command(ids::kClosePrj);
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"Save current project ?"});
    EXPECT_TRUE(manager.IsOpen());
    EXPECT_EQ(externalSaves, 0);
    // Yes: the extension saves, the project closes, the start title comes back.
    answer = kIdYes;
    command(ids::kClosePrj);
    EXPECT_EQ(externalSaves, 1);
    EXPECT_FALSE(manager.IsOpen());
    EXPECT_EQ(frame->GetTitle(), "No name - Dravonix");
    // The pair stays with the manager for the next project.
    EXPECT_EQ(app->GetExtensionMng().ExternalSaveCount(), 1u);

    // A modified project: No closes it unsaved; command 33042 closes as 32776.
    ASSERT_TRUE(frame->OpenProject(first.wstring()));
    ASSERT_TRUE(qetest::PumpUntil([&] { return manager.IsPreProcessed(); }, 30000));
    manager.SetModifiedFlag(true);
    boxes.clear();
    answer = kIdNo;
    command(ids::kClosePrjAlways);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(manager.IsOpen());

    // A failed write (the project's folder is gone): one message, the close stops.
    const std::filesystem::path gone = CopyExample(folder.path(), "gone");
    ASSERT_TRUE(frame->OpenProject(gone.wstring()));
    ASSERT_TRUE(qetest::PumpUntil([&] { return manager.IsPreProcessed(); }, 30000));
    manager.SetModifiedFlag(true);
    std::filesystem::remove_all(gone.parent_path());
    boxes.clear();
    answer = kIdYes;
    EXPECT_FALSE(frame->CloseProject(true));
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"Save current project ?", L"Failed to save project"}));
    EXPECT_TRUE(manager.IsOpen());
    answer = kIdNo;
    EXPECT_TRUE(frame->CloseProject(true));
}

TEST_F(MainFrameTest, SaveAsWritesANewFolderAndOpensIt)
{
    TempFolder folder;
    const std::filesystem::path first = CopyExample(folder.path(), "first");
    CPrjManager& manager = *frame->GetPrjManager();
    ASSERT_TRUE(frame->OpenProject(first.wstring()));
    ASSERT_TRUE(qetest::PumpUntil([&] { return manager.IsPreProcessed(); }, 30000));
    std::filesystem::create_directories(folder.path() / "base" / "Taken");
    const std::wstring base = (folder.path() / "base").wstring();
    auto saveAs = [&](const wchar_t* name) {
        frame->m_saveAsDialogHook = [&, name](CDlgSaveAsProject& dialog) {
            dialog.m_baseDirectory = base;
            dialog.m_pathName = prjcmd::SaveAsPathName(base, name, L".plcprj");
            return true;
        };
        wxCommandEvent event(wxEVT_MENU, ids::kSaveAsPrj);
        frame->ProcessWindowEvent(event);
        qetest::PumpUntil([&] { return manager.IsPreProcessed(); }, 30000);
    };
    // Into an existing folder: nothing happens.
    saveAs(L"Taken");
    EXPECT_TRUE(std::filesystem::equivalent(manager.GetWorkspace().GetPathName(), first));
    EXPECT_TRUE(std::filesystem::is_empty(folder.path() / "base" / "Taken"));
    saveAs(L"Copy");
    const std::filesystem::path copy = folder.path() / "base" / "Copy" / "Copy.plcprj";
    ASSERT_TRUE(std::filesystem::exists(copy));
    EXPECT_TRUE(std::filesystem::equivalent(manager.GetWorkspace().GetPathName(), copy));
    EXPECT_EQ(qe::Profile::Application().GetString(L"Settings", L"Lastdir", L""), base);
}

TEST_F(MainFrameTest, ObjectDocumentsOpenOnceByPseudoPath)
{
    TempFolder folder;
    const std::filesystem::path path = CopyExampleWithMethod(folder.path());
    ASSERT_FALSE(path.empty());
    CreateEditorTemplates(*app->GetDocManager());
    CPrjManager& manager = *frame->GetPrjManager();
    ASSERT_TRUE(OpenAndWait(path));
    CPlcModule* module = manager.GetMainModule();
    ASSERT_NE(module, nullptr);
    auto* motor = dynamic_cast<CPlcFunctionBlock*>(module->GetFunctionBlocks().FindEl(L"Motor"));
    auto* main = module->GetPrograms().FindEl(L"Main");
    ASSERT_TRUE(motor && main);
    ASSERT_EQ(motor->GetMethods().GetCount(), 1u);
    CPlcObject* start = motor->GetMethods().GetAt(0);
    wxDocManager& docs = *app->GetDocManager();

    // A second open activates the first document.
    wxDocument* first = frame->OpenObjectDocument(main);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(frame->OpenObjectDocument(main), first);
    EXPECT_EQ(docs.GetDocumentsVector().size(), 1u);
    EXPECT_EQ(first->GetDocumentTemplate()->GetDocumentName(), "CSTDocument");
    // A method opens its function block first.
    wxDocument* method = frame->OpenObjectDocument(start);
    ASSERT_NE(method, nullptr);
    EXPECT_TRUE(frame->IsDocumentPathOpen(frame->GetObjectDocPath(motor)));
    EXPECT_EQ(docs.GetDocumentsVector().size(), 3u);
    // A made-up number opens nothing; so does a number dropped since.
    const std::wstring prjPath = manager.GetWorkspace().GetPrjPath();
    EXPECT_EQ(frame->OpenPseudoPathForTests(prjPath + L"987654.$$ST$$"), nullptr);

    // Bases: " *" and WM_DOC_MODIFIED once; a locked document stays read-only.
    auto* doc = dynamic_cast<CPOUDocument*>(first);
    ASSERT_NE(doc, nullptr);
    doc->SetModifiedFlag(true);
    doc->SetModifiedFlag(true);
    EXPECT_EQ(doc->FrameLabel(), L"Main *");
    EXPECT_EQ(doc->GetFirstView()->GetFrame()->GetLabel(), "Main *");
    EXPECT_TRUE(frame->AreDocumentsModified());
    doc->SetLocked(true);
    doc->SetReadOnly(false);
    EXPECT_TRUE(doc->IsReadOnly());
    doc->SetModifiedFlag(false);
    EXPECT_EQ(doc->FrameLabel(), L"Main");

    // Closing the function block with an unsaved method asks; Cancel keeps both open.
    std::vector<std::wstring> boxes;
    frame->SetBoxHook([&](const std::wstring& text, unsigned) {
        boxes.push_back(text);
        return kIdCancel;
    });
    auto* motorDoc = dynamic_cast<CPOUDocument*>(docs.FindDocumentByPath(frame->GetObjectDocPath(motor)));
    ASSERT_NE(motorDoc, nullptr);
    dynamic_cast<CPOUDocument*>(method)->SetModifiedFlag(true);
    EXPECT_FALSE(motorDoc->Close());
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(docs.GetDocumentsVector().size(), 3u);

    // Language 7 and encrypted POUs open nothing.
    auto* program = dynamic_cast<CPlcProgram*>(main);
    program->SetLanguage(7);
    frame->CloseDocumentByPath(std::filesystem::path(frame->GetObjectDocPath(main)).stem().wstring());
    EXPECT_EQ(frame->OpenObjectDocument(main), nullptr);
    program->SetLanguage(3);
    program->setEncoded(true);
    EXPECT_EQ(frame->OpenObjectDocument(main), nullptr);
    program->setEncoded(false);

    // Event 18 closes the deleted object's editor and its number is dropped.
    ASSERT_NE(frame->OpenObjectDocument(main), nullptr);
    const std::wstring mainPath = frame->GetObjectDocPath(main);
    frame->OnPrjEvent(prj::PRJEVT_OBJECT_DELETE_DONE, reinterpret_cast<std::intptr_t>(main));
    qetest::Pump();
    EXPECT_EQ(docs.FindDocumentByPath(mainPath), nullptr);
    EXPECT_EQ(frame->OpenPseudoPathForTests(mainPath), nullptr);
    frame->SetBoxHook(nullptr);
    dynamic_cast<CPOUDocument*>(method)->SetModifiedFlag(false);
}

TEST_F(MainFrameTest, MacroEditorsSitInASplitterChild)
{
    CreateEditorTemplates(*app->GetDocManager());
    CPlcMacro macro(L"Blink", 3);
    wxDocument* doc = frame->OpenPseudoPathForTests(frame->DocPaths().Path(L"", &macro));
    ASSERT_NE(doc, nullptr);
    qetest::Pump();
    auto* view = dynamic_cast<CMacroStandInView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    CMDISplitterChild* child = view->GetSplitterChild();
    wxSplitterWindow* splitter = SplitterOf(child);
    ASSERT_NE(splitter, nullptr);
    const int client = splitter->GetClientSize().y;
    ASSERT_GT(client, 100);
    // A height above 90% of the client gives 90%; 0xFFFF changes nothing.
    SplitterChildMessage(child, WM_APP_SETSPLITTERPOS, 5000, 0);
    EXPECT_EQ(splitter->GetSashPosition(), client * 9 / 10);
    SplitterChildMessage(child, WM_APP_SETSPLITTERPOS, 40, 0);
    EXPECT_EQ(splitter->GetSashPosition(), 40);
    SplitterChildMessage(child, WM_APP_SETSPLITTERPOS, 0xFFFF, 0);
    EXPECT_EQ(splitter->GetSashPosition(), 40);
    int saved = 0;
    EXPECT_EQ(SplitterChildMessage(child, WM_APP_GETSPLITTERPOS, 0, reinterpret_cast<std::intptr_t>(&saved)), 43947);
    EXPECT_EQ(saved, -1);
    SplitterChildMessage(child, WM_APP_SAVESPLITTERPOS, 0, 0);
    SplitterChildMessage(child, WM_APP_GETSPLITTERPOS, 0, reinterpret_cast<std::intptr_t>(&saved));
    EXPECT_EQ(saved, 40);
    EXPECT_TRUE(app->GetDocManager()->CloseDocument(doc, true));
    frame->DocPaths().Drop(&macro);
}

TEST_F(MainFrameTest, ViewProjectOpensReadOnlyAndNamesItInTheTitle)
{
    TempFolder folder;
    const std::filesystem::path first = CopyExample(folder.path(), "first");
    CPrjManager& manager = *frame->GetPrjManager();
    frame->m_openDialogHook = [&] { return first.wstring(); };
    wxCommandEvent view(wxEVT_MENU, ids::kViewPrj);
    frame->ProcessWindowEvent(view);
    ASSERT_TRUE(qetest::PumpUntil([&] { return manager.IsPreProcessed(); }, 30000));
    EXPECT_TRUE(manager.IsReadOnly());
    EXPECT_EQ(frame->GetTitle(), "conveyor(READ ONLY) - Dravonix");
    EXPECT_FALSE(Enabled(ids::kSavePrj));
    // Open project (the same dialog) opens it writable.
    EXPECT_TRUE(frame->CloseProject(true));
    wxCommandEvent open(wxEVT_MENU, ids::kOpenPrj);
    frame->ProcessWindowEvent(open);
    ASSERT_TRUE(qetest::PumpUntil([&] { return manager.IsPreProcessed(); }, 30000));
    EXPECT_FALSE(manager.IsReadOnly());
    EXPECT_EQ(frame->GetTitle(), "conveyor - Dravonix");
}

// Language 6 opens only what the project's symbols know as a function or function block of that name.
TEST_F(MainFrameTest, LanguageSixOpensOnlyWhenTheLookupFindsIt)
{
    TempFolder folder;
    const std::filesystem::path path = CopyExampleWithMethod(folder.path());
    ASSERT_FALSE(path.empty());
    CreateEditorTemplates(*app->GetDocManager());
    CPrjManager& manager = *frame->GetPrjManager();
    ASSERT_TRUE(OpenAndWait(path));
    CPlcModule* module = manager.GetMainModule();
    auto* motor = dynamic_cast<CPlcProgram*>(module->GetFunctionBlocks().FindEl(L"Motor"));
    auto* main = dynamic_cast<CPlcProgram*>(module->GetPrograms().FindEl(L"Main"));
    ASSERT_TRUE(motor && main);
    motor->SetLanguage(6);
    main->SetLanguage(6);
    wxDocument* block = frame->OpenObjectDocument(motor);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->GetDocumentTemplate()->GetDocumentName(), "CSTDocument");
    EXPECT_EQ(frame->OpenObjectDocument(main), nullptr); // a program: the lookup of blocks and functions misses
    motor->SetLanguage(3);
    main->SetLanguage(3);
}

// The frame's services on a POU document: its variables data with the snapshot, a discard that puts the POU back
// (the document then edits the restored copy), and a changed definition's document closed.
TEST_F(MainFrameTest, APOUDocumentsDiscardPutsItsVariablesBack)
{
    TempFolder folder;
    const std::filesystem::path path = CopyExample(folder.path(), "vars");
    CreateEditorTemplates(*app->GetDocManager());
    CPrjManager& manager = *frame->GetPrjManager();
    ASSERT_TRUE(frame->OpenProject(path.wstring()));
    ASSERT_TRUE(qetest::PumpUntil([&] { return manager.IsPreProcessed(); }, 30000));
    CPlcModule* module = manager.GetMainModule();
    CPlcObject* program = module->GetPrograms().FindEl(L"BeltControl");
    ASSERT_NE(program, nullptr);
    auto* doc = dynamic_cast<CPOUDocument*>(frame->OpenObjectDocument(program));
    ASSERT_NE(doc, nullptr);
    CPLCVarsDocument* vars = doc->GetVarsData();
    ASSERT_NE(vars, nullptr);
    ASSERT_EQ(vars->GetRows().front().var->GetName(), L"state");
    ASSERT_EQ(vars->SetElemS(0, 0, L"phase", 0), 1);
    EXPECT_TRUE(doc->IsModified()) << "the variables mark their document";
    frame->SetBoxHook([](const std::wstring&, unsigned) { return kIdNo; });
    EXPECT_TRUE(doc->OnSaveModified());
    frame->SetBoxHook(nullptr);
    CPlcObject* restored = module->GetPrograms().FindEl(L"BeltControl");
    EXPECT_NE(restored, program);
    EXPECT_EQ(doc->GetPLCObject(), restored);
    EXPECT_EQ(vars->GetRows().front().var->GetName(), L"state");
    EXPECT_EQ(app->GetDocManager()->FindDocumentByPath(frame->GetObjectDocPath(restored)), doc);
    // Not built: no symbol table, no PLCVar text.
    EXPECT_EQ(frame->Services().CopyVarToClipboard(vars->GetRows().front().var, nullptr), L"");
    EXPECT_EQ(frame->Services().MakeUniqueName(L"state", restored), L"state1");

    CPlcObject* axis = module->GetStructs().FindEl(L"Axis");
    ASSERT_NE(axis, nullptr);
    ASSERT_NE(frame->OpenObjectDocument(axis), nullptr);
    const std::wstring axisPath = frame->GetObjectDocPath(axis);
    EXPECT_TRUE(frame->Services().NotifyObjectChanged(axis));
    qetest::Pump();
    EXPECT_EQ(app->GetDocManager()->FindDocumentByPath(axisPath), nullptr);
    EXPECT_FALSE(frame->Services().NotifyObjectChanged(nullptr));
}

// The global variables document: Save is enabled only while it may save; a read-only project closes it without
// asking; No on close puts the list back and the tree follows.
TEST_F(MainFrameTest, GlobalVariablesDocumentSaveRulesAndNoRestores)
{
    TempFolder folder;
    const std::filesystem::path path = CopyExample(folder.path(), "globals");
    CreateEditorTemplates(*app->GetDocManager());
    CPrjManager& manager = *frame->GetPrjManager();
    ASSERT_TRUE(frame->OpenProject(path.wstring()));
    ASSERT_TRUE(qetest::PumpUntil([&] { return manager.IsPreProcessed(); }, 30000));
    auto* doc = dynamic_cast<CPLCVarsDoc*>(
        reinterpret_cast<wxDocument*>(frame->OnWindowMessage(ids::WM_OPEN_GLOBAL_VARS, 0, 0)));
    ASSERT_NE(doc, nullptr);
    qetest::Pump();
    CPLCVarsDocument* vars = doc->GetVarsData();
    ASSERT_NE(vars, nullptr);
    int name = 0;
    while (vars->GetColumnKind(name) != int(ColumnKind::Name))
        ++name;
    const std::wstring before = vars->GetRows().front().var->GetName();
    auto saveEnabled = [&] {
        wxUpdateUIEvent update(ids::kFileSave);
        update.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(update);
        return update.GetEnabled();
    };
    EXPECT_FALSE(saveEnabled()) << "not modified";
    ASSERT_EQ(vars->SetElemS(0, name, L"renamedVar", 0), 1);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(saveEnabled());

    std::vector<std::wstring> boxes;
    frame->SetBoxHook([&](const std::wstring& text, unsigned) {
        boxes.push_back(text);
        return kIdNo;
    });
    manager.GetWorkspace().SetReadOnly(true);
    EXPECT_FALSE(doc->CanSave());
    EXPECT_FALSE(saveEnabled());
    EXPECT_TRUE(doc->OnSaveModified());
    EXPECT_TRUE(boxes.empty()) << "a read-only project closes without asking";
    manager.GetWorkspace().SetReadOnly(false);

    EXPECT_TRUE(doc->OnSaveModified());
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(vars->GetRows().front().var->GetName(), before) << "No puts the list back";
    EXPECT_NE(manager.GetMainModule()->GetGlobalVars().FindVar(before), nullptr);
    frame->SetBoxHook(nullptr);

    // Edit > Variables > Insert from the frame's menu reaches the active document's grid.
    const int rows = vars->GetRowCount();
    wxCommandEvent insert(wxEVT_MENU, ID_VARIABLES_INSERT);
    frame->GetEventHandler()->ProcessEvent(insert);
    EXPECT_EQ(vars->GetRowCount(), rows + 1);
    EXPECT_TRUE(doc->IsModified());
}

// ---- child frames, frame messages, the resources document and closing

// A POU editor's child opens maximised and lends its local-variables view to the local variables pane while it
// is active; the global variables open in their own child, once, also from a variable; the posted focus
// request reaches the opened editor.
TEST_F(MainFrameTest, ChildFramesCarryTheLocalVariablesAndTheGlobalVariables)
{
    TempFolder folder;
    const std::filesystem::path path = CopyExampleWithMethod(folder.path());
    ASSERT_FALSE(path.empty());
    CreateEditorTemplates(*app->GetDocManager());
    CPrjManager& manager = *frame->GetPrjManager();
    ASSERT_TRUE(OpenAndWait(path));
    CPlcModule* module = manager.GetMainModule();
    CPlcObject* main = module->GetPrograms().FindEl(L"Main");
    CPlcObject* motor = module->GetFunctionBlocks().FindEl(L"Motor");
    ASSERT_TRUE(main && motor);
    EXPECT_FALSE(frame->IsPaneOpen(ids::kPaneLocalVars));

    wxDocument* mainDoc = frame->OpenObjectDocument(main);
    ASSERT_NE(mainDoc, nullptr);
    qetest::Pump();
    auto* mainChild = dynamic_cast<CPOUChild*>(mainDoc->GetFirstView()->GetFrame());
    ASSERT_NE(mainChild, nullptr);
    EXPECT_TRUE(mainChild->OpenedMaximised());
    EXPECT_EQ(frame->GetActiveChild(), mainChild); // WM_FOCUS_VIEW_LATER activated it
    ASSERT_TRUE(frame->IsPaneOpen(ids::kPaneLocalVars));
    EXPECT_EQ(frame->GetLocalVarsView(), mainChild->GetLocalVarsView());
    EXPECT_EQ(frame->GetPaneContent(ids::kPaneLocalVars), mainChild->GetLocalVarsView());
    // Above the editors only: the project tree beside it keeps its place and its full height.
    wxWindow* localPane = frame->GetPane(ids::kPaneLocalVars);
    wxWindow* projectPane = frame->GetPane(ids::kPaneProject);
    ASSERT_TRUE(localPane && projectPane);
    const wxRect localRect = localPane->GetScreenRect();
    EXPECT_GE(localRect.GetLeft(), projectPane->GetScreenRect().GetRight()) << "beside the tree, not over it";
    EXPECT_GE(localRect.GetHeight(), 150) << "eight rows of the grid";

    // The second POU's child takes the pane over; closing it gives it back to the first.
    wxDocument* motorDoc = frame->OpenObjectDocument(motor);
    ASSERT_NE(motorDoc, nullptr);
    qetest::Pump();
    auto* motorChild = dynamic_cast<CPOUChild*>(motorDoc->GetFirstView()->GetFrame());
    ASSERT_NE(motorChild, nullptr);
    EXPECT_EQ(frame->GetActiveChild(), motorChild);
    EXPECT_EQ(frame->GetLocalVarsView(), motorChild->GetLocalVarsView());
    EXPECT_NE(motorChild->GetLocalVarsView(), mainChild->GetLocalVarsView());
    // The first child's view is back with it, hidden.
    EXPECT_EQ(mainChild->GetLocalVarsView()->GetParent(), mainChild);
    EXPECT_FALSE(mainChild->GetLocalVarsView()->IsShown());
    // Live debug values: only the active child is live.
    frame->BroadcastMessage(WM_APP_LIVEDEBUG, 0, 1);
    EXPECT_TRUE(motorChild->IsLive());
    EXPECT_FALSE(mainChild->IsLive());
    EXPECT_EQ(mainChild->OnFrameMessage(WM_APP_LIVEDEBUG, 0, 1), 1);
    frame->BroadcastMessage(WM_APP_LIVEDEBUG, 0, 0);
    EXPECT_FALSE(motorChild->IsLive());
    // The documents' debug helpers: the full path, the root name, no instances without debug symbols.
    auto* motorPou = dynamic_cast<CPOUDocument*>(motorDoc);
    ASSERT_NE(motorPou, nullptr);
    EXPECT_EQ(motorPou->GetFullPath(), L"Motor");
    EXPECT_EQ(motorPou->GetRootObjectName(), CPlcObject::CaseTransformString(L"Motor"));
    EXPECT_TRUE(motorPou->GetFuncBlockInstances().empty());
    motorPou->SetInstancePath(L"MAIN.m");
    std::wstring owner = L"unchanged", variable;
    EXPECT_EQ(motorPou->GetInstancePath(&owner, &variable), L"MAIN.m");
    EXPECT_EQ(owner, L"unchanged"); // not split without debug symbols
    EXPECT_EQ(motorPou->FrameLabel(), L"Motor - MAIN.m");
    EXPECT_EQ(motorPou->GetWatchExpression(L"run"), CPlcObject::CaseTransformString(L"MAIN.m.run"));
    EXPECT_EQ(dynamic_cast<CPOUDocument*>(mainDoc)->GetWatchExpression(L"m"), L""); // no debug symbols
    motorPou->SetInstancePath(L"");

    // The global variables: one document for the message and for a variable, in its own child; no local
    // variables then.
    qe::LRESULT answer = frame->OnWindowMessage(ids::WM_OPEN_GLOBAL_VARS, 0, 0);
    auto* vars = reinterpret_cast<wxDocument*>(answer);
    ASSERT_NE(vars, nullptr);
    qetest::Pump();
    EXPECT_EQ(vars->GetDocumentTemplate()->GetDocumentName(), "CPLCVarsDoc");
    EXPECT_EQ(vars->GetTitle(), "Global variables");
    auto* varsChild = dynamic_cast<CPLCVarsMDIChild*>(vars->GetFirstView()->GetFrame());
    ASSERT_NE(varsChild, nullptr);
    EXPECT_EQ(varsChild->GetActiveDocument(), vars);
    // The local variables pane keeps its place and says the editor has none (the editors do not jump).
    ASSERT_TRUE(frame->IsPaneOpen(ids::kPaneLocalVars));
    EXPECT_EQ(frame->GetPaneContent(ids::kPaneLocalVars)->GetName(), "localVariablesNone");
    EXPECT_EQ(frame->GetLocalVarsView(), nullptr);
    EXPECT_EQ(localPane->GetScreenRect(), localRect);
    CPlcObject* globalVar = module->GetGlobalVars().FindEl(L"speed");
    ASSERT_NE(globalVar, nullptr);
    EXPECT_EQ(frame->OpenObjectDocument(globalVar), vars);
    // Without user folders a group's variables are the project's global variables too.
    ASSERT_GT(module->GetGlobalVars().GetGroupCount(), 0u);
    EXPECT_EQ(frame->OpenObjectDocument(module->GetGlobalVars().GetGroup(std::size_t{0})), vars);
    EXPECT_EQ(frame->OnWindowMessage(ids::WM_OPEN_GLOBAL_VARS, 0, 0), answer);

    // Debug marks: events 29 (debug point removed) and 58 (run resumed) redraw the marks of every open editor,
    // the module name first.
    class HintView : public wxView {
    public:
        void OnDraw(wxDC*) override {}
        void OnUpdate(wxView*, wxObject* hint) override
        {
            if (auto* docHint = dynamic_cast<CDocHint*>(hint); docHint && (docHint->hint == 34 || docHint->hint == 41))
                seen.push_back(docHint->hint == 34 ? *static_cast<std::wstring*>(docHint->data) : L"41");
        }
        std::vector<std::wstring> seen;
    };
    auto* hints = new HintView;
    motorDoc->AddView(hints);
    frame->OnPrjEvent(prj::PRJEVT_DEBUG_POINT_REMOVED, 0);
    frame->OnPrjEvent(prj::PRJEVT_RUN_RESUMED, 0);
    EXPECT_EQ(hints->seen, (std::vector<std::wstring>{L"Motor", L"41"}));
    motorDoc->RemoveView(hints);
    delete hints;

    // A found place: the object's editor opens; the view that shows the place answers 1 and takes the focus.
    class PlaceWindow : public wxWindow, public IFrameMessageWindow {
    public:
        using wxWindow::wxWindow;
        std::intptr_t OnFrameMessage(unsigned message, std::uintptr_t, std::intptr_t) override
        {
            return message == ids::WM_APP_SHOWFOUNDOBJ ? 1 : 0;
        }
    };
    CSourceRef place;
    place.SetObject(main);
    place.SetLine(2);
    // The stand-in editor shows no place: the document opens (it is open already) but the answer is 0.
    EXPECT_EQ(frame->OnWindowMessage(ids::WM_APP_SHOWFOUNDOBJ, 0, reinterpret_cast<qe::LPARAM>(&place)), 0);
    auto* placeWindow = new PlaceWindow(motorChild, wxID_ANY);
    place.SetObject(motor);
    EXPECT_EQ(frame->ShowFoundObject(&place), motorDoc);
    EXPECT_EQ(frame->OnPrjEvent(prj::PRJEVT_GOTO_LINK, reinterpret_cast<std::intptr_t>(&place)), 1);
    placeWindow->Destroy();
    place.SetObject(nullptr);
    EXPECT_EQ(frame->ShowFoundObject(&place), nullptr);

    // A focus request for a document that closed meanwhile does nothing.
    frame->GetMessageTarget().Post(ids::WM_FOCUS_VIEW_LATER, 0, reinterpret_cast<qe::LPARAM>(motorDoc));
    EXPECT_TRUE(app->GetDocManager()->CloseDocument(motorDoc, true));
    qetest::Pump();
    EXPECT_EQ(frame->GetActiveChild(), vars->GetFirstView()->GetFrame());
    EXPECT_TRUE(frame->CloseProject(true));
    EXPECT_FALSE(frame->IsPaneOpen(ids::kPaneLocalVars));
    EXPECT_EQ(frame->GetLocalVarsView(), nullptr);
    EXPECT_TRUE(app->GetDocManager()->GetDocumentsVector().empty());
}

// The resources document opens with the project without a window; View > Resources shows it; a change of the
// resources is a modified document, saved into the project file; closing the project closes the framework's
// document.
TEST_F(MainFrameTest, TheResourcesDocumentFollowsTheProject)
{
    TempFolder folder;
    const std::filesystem::path path = CopyExample(folder.path(), "res");
    {
        // The project's resources: the first element under the project's last "resources".
        std::ifstream in(path);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::size_t at = text.rfind("<resources></resources>");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, 23, "<resources><resources><screens/></resources></resources>");
        std::ofstream(path, std::ios::binary) << text;
    }
    CPrjManager& manager = *frame->GetPrjManager();
    ASSERT_TRUE(frame->OpenProject(path.wstring()));
    ASSERT_TRUE(qetest::PumpUntil([&] { return manager.IsPreProcessed(); }, 30000));
    qetest::Pump();
    CDRFrameworkDoc* resources = FindResourcesDocument(*app->GetDocManager());
    ASSERT_NE(resources, nullptr);
    EXPECT_EQ(resources->GetFirstView(), nullptr);
    ASSERT_NE(app->GetFrameworkDocBase(), nullptr);
    EXPECT_TRUE(std::filesystem::equivalent(app->GetFrameworkDocBase()->GetPathName(), path));
    EXPECT_TRUE(Enabled(ids::kViewResources));
    wxCommandEvent show(wxEVT_MENU, ids::kViewResources);
    frame->ProcessWindowEvent(show);
    qetest::Pump();
    ASSERT_NE(resources->GetFirstView(), nullptr);
    EXPECT_NE(dynamic_cast<CDRFrameworkMDIChild*>(resources->GetFirstView()->GetFrame()), nullptr);
    // The framework's title (the IDE's application names it "Resources").
    EXPECT_EQ(resources->GetTitle(), wxString(app->GetFrameworkDocBase()->GetTitle()));

    // An extension adds an element: the document is modified once, the project with it.
    std::vector<std::wstring> boxes;
    frame->SetBoxHook([&](const std::wstring& text, unsigned) {
        boxes.push_back(text);
        return kIdYes;
    });
    app->GetFrameworkDocBase()->Root().append_child("screen").append_attribute("name") = "Belt";
    EXPECT_TRUE(resources->IsModified());
    EXPECT_TRUE(frame->AreDocumentsModified());
    EXPECT_TRUE(frame->IsPrjModified());
    wxCommandEvent save(wxEVT_MENU, ids::kSavePrj);
    frame->ProcessWindowEvent(save);
    qetest::Pump();
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(resources->IsModified());
    EXPECT_FALSE(frame->IsPrjModified());
    std::ifstream written(path);
    const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<screen name=\"Belt\""), std::string::npos);

    EXPECT_TRUE(frame->CloseProject(true));
    EXPECT_EQ(FindResourcesDocument(*app->GetDocManager()), nullptr);
    EXPECT_EQ(app->GetFrameworkDocBase(), nullptr);
    EXPECT_FALSE(Enabled(ids::kViewResources));

    // A project without resources opens none; View > Resources gives it an empty element to fill.
    const std::filesystem::path plain = CopyExample(folder.path(), "plain");
    ASSERT_TRUE(frame->OpenProject(plain.wstring()));
    ASSERT_TRUE(qetest::PumpUntil([&] { return manager.IsPreProcessed(); }, 30000));
    qetest::Pump();
    EXPECT_EQ(FindResourcesDocument(*app->GetDocManager()), nullptr);
    frame->ProcessWindowEvent(show);
    qetest::Pump();
    resources = FindResourcesDocument(*app->GetDocManager());
    ASSERT_NE(resources, nullptr);
    EXPECT_NE(resources->GetFirstView(), nullptr);
    EXPECT_FALSE(resources->IsModified());
    EXPECT_TRUE(frame->CloseProject(true));
    frame->SetBoxHook(nullptr);
}

// Closing: a read-only project keeps its workspace status file (the writing itself is the project tree's
// store); a project's own layout gives way to the program's; the watch manager stands beside the hub.
TEST_F(MainFrameTest, ClosingKeepsAReadOnlyProjectsWorkspaceStatusAndLeavesItsLayout)
{
    TempFolder folder;
    const std::filesystem::path path = CopyExample(folder.path(), "status");
    const std::filesystem::path status = path.parent_path() / "conveyor.wkpx";
    CPrjManager& manager = *frame->GetPrjManager();
    ASSERT_NE(frame->GetWatchManager(), nullptr);
    EXPECT_EQ(frame->GetWatchManager()->GetProjectManager(), &manager);

    std::ofstream(status, std::ios::binary) << "earlier status";
    frame->m_openDialogHook = [&] { return path.wstring(); };
    wxCommandEvent view(wxEVT_MENU, ids::kViewPrj);
    frame->ProcessWindowEvent(view);
    ASSERT_TRUE(qetest::PumpUntil([&] { return manager.IsPreProcessed(); }, 30000));
    ASSERT_TRUE(manager.IsReadOnly());
    EXPECT_TRUE(frame->CloseProject(true));
    std::ifstream kept(status);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()), "earlier status");

    ASSERT_TRUE(frame->OpenProject(path.wstring()));
    ASSERT_TRUE(qetest::PumpUntil([&] { return manager.IsPreProcessed(); }, 30000));
    frame->SaveState("conveyor layout");
    EXPECT_EQ(frame->GetBarStateSection(), "conveyor layout");
    EXPECT_TRUE(frame->CloseProject(true));
    EXPECT_EQ(frame->GetBarStateSection(), "BarState");
}

// WM_TRIGGERS_INVALID asks only for a read-only project or one in debug mode, and never twice at once;
// WM_APP_PINPATH sends the path to the chosen debug window, and nothing after Cancel.
TEST_F(MainFrameTest, InvalidTriggersAndPinnedPaths)
{
    TempFolder folder;
    const std::filesystem::path path = CopyExample(folder.path(), "pin");
    CPrjManager& manager = *frame->GetPrjManager();
    std::vector<std::wstring> boxes;
    frame->SetBoxHook([&](const std::wstring& text, unsigned) {
        boxes.push_back(text);
        frame->OnWindowMessage(ids::WM_TRIGGERS_INVALID, 0, 0); // a repeat while the question is open
        return kIdNo;
    });
    ASSERT_TRUE(frame->OpenProject(path.wstring()));
    ASSERT_TRUE(qetest::PumpUntil([&] { return manager.IsPreProcessed(); }, 30000));
    frame->OnWindowMessage(ids::WM_TRIGGERS_INVALID, 0, 0);
    EXPECT_TRUE(boxes.empty()); // writable and not debugging
    EXPECT_TRUE(frame->CloseProject(false));
    frame->m_openDialogHook = [&] { return path.wstring(); };
    wxCommandEvent view(wxEVT_MENU, ids::kViewPrj);
    frame->ProcessWindowEvent(view);
    ASSERT_TRUE(qetest::PumpUntil([&] { return manager.IsPreProcessed(); }, 30000));
    frame->OnWindowMessage(ids::WM_TRIGGERS_INVALID, 0, 0);
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"Trigger on target is invalid.\nReinstall ?"});

    frame->ShowPane(ids::kPaneWatch, false);
    qetest::Pump();
    wxWindow* watch = frame->GetPaneContent(ids::kPaneWatch);
    ASSERT_NE(watch, nullptr);
    auto* receiver = new RecordingWindow(watch);
    std::vector<std::wstring> texts; // the path lives during the call only
    receiver->nested = [&] {
        if (receiver->seen.back().message == ids::WM_APP_PINPATH)
            texts.push_back(reinterpret_cast<const wchar_t*>(receiver->seen.back().lParam));
    };
    std::vector<wxString> offered;
    int choice = -1;
    frame->m_debugWindowChoiceHook = [&](const std::vector<wxString>& names) {
        offered = names;
        return choice;
    };
    const std::wstring pinned = L"Main.m.run";
    frame->OnWindowMessage(ids::WM_APP_PINPATH, 0, reinterpret_cast<qe::LPARAM>(pinned.c_str()));
    EXPECT_EQ(offered, (std::vector<wxString>{"Watch", "Oscilloscope"}));
    EXPECT_TRUE(receiver->seen.empty());
    choice = 0;
    frame->OnWindowMessage(ids::WM_APP_PINPATH, 7, reinterpret_cast<qe::LPARAM>(pinned.c_str()));
    ASSERT_EQ(receiver->seen.size(), 1u);
    EXPECT_EQ(receiver->seen[0].message, ids::WM_APP_PINPATH);
    EXPECT_EQ(receiver->seen[0].wParam, 7u);
    EXPECT_EQ(texts, std::vector<std::wstring>{pinned});
    // WM_CREATE_PROJECT takes its record (freed here); a target the catalogue lacks creates nothing.
    boxes.clear();
    frame->SetBoxHook([&](const std::wstring& text, unsigned) {
        boxes.push_back(text);
        return kIdOk;
    });
    auto* record = new ids::CreateProjectRecord{L"Made", folder.path().wstring(), L"NoSuchTarget", false};
    frame->GetMessageTarget().Post(ids::WM_CREATE_PROJECT, reinterpret_cast<qe::WPARAM>(record), 0);
    qetest::Pump();
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"Error while creating new project"});
    EXPECT_TRUE(manager.IsOpen()); // the open project stays
    // The debug context goes to the debug windows.
    frame->OnWindowMessage(ids::WM_APP_ACTIVEPOU, 0, reinterpret_cast<qe::LPARAM>(L"Main"));
    EXPECT_EQ(frame->GetDebugContext(), L"Main");
    EXPECT_EQ(receiver->seen.back().message, ids::WM_APP_ACTIVEPOU);
    // The option pages' messages reach every window unchanged.
    frame->OnWindowMessage(ids::WM_APP_APPLYTEXTOPTIONS, 3, 4);
    EXPECT_EQ(receiver->seen.back().message, ids::WM_APP_APPLYTEXTOPTIONS);
    EXPECT_EQ(receiver->seen.back().lParam, 4);
    frame->SetBoxHook(nullptr);
    receiver->nested = nullptr;
    receiver->Destroy();
}

// Project > Generate source module: the archive in the project folder under the proposed name (unzip lists
// it); a module that cannot be written shows an error naming its path.
TEST_F(MainFrameTest, SourceModuleIsWrittenOrItsPathNamedInTheError)
{
    TempFolder folder;
    const std::filesystem::path project = CopyExample(folder.path(), "rsm");
    ASSERT_TRUE(OpenAndWait(project));
    std::wstring proposed;
    frame->m_rsmDialogHook = [&](CDlgRsm& dialog) {
        proposed = dialog.m_moduleName;
        return true;
    };
    std::vector<std::wstring> boxes;
    frame->SetBoxHook([&](const std::wstring& text, unsigned) {
        boxes.push_back(text);
        return 1;
    });
    ASSERT_TRUE(Enabled(ids::kGenRsm));
    // The proposed name carries the clock as `date` prints it (read before and after, for a second boundary).
    const auto clock = [] {
        std::string text = RunCommand("date +%d%m%Y%H%M%S");
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        return "conveyor_" + text + ".rsm";
    };
    const std::string before = clock();
    wxCommandEvent generate(wxEVT_MENU, ids::kGenRsm);
    frame->ProcessWindowEvent(generate);
    const std::string after = clock();
    const std::string name(proposed.begin(), proposed.end());
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(conveyor_\d{8}\d{6}\.rsm)"))) << name;
    EXPECT_TRUE(name == before || name == after) << name << " " << before << " " << after;
    const std::filesystem::path written = project.parent_path() / proposed;
    ASSERT_TRUE(std::filesystem::exists(written));
    EXPECT_TRUE(boxes.empty());
    const std::string listing = RunCommand("unzip -l '" + written.string() + "'");
    EXPECT_NE(listing.find("conveyor.plcprj"), std::string::npos) << listing;

    frame->m_rsmDialogHook = [&](CDlgRsm& dialog) {
        dialog.m_moduleName = L"no-such-folder/module.rsm";
        return true;
    };
    frame->ProcessWindowEvent(generate);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(L"no-such-folder/module.rsm"), std::wstring::npos);
    frame->SetBoxHook(nullptr);
}

// The task commands on the example's tree: a program added to the selected task through the chooser, moved up
// and removed again through the frame's commands, as the tree's popups and keys post them; the project is
// modified and the tree follows the task's list.
TEST_F(MainFrameTest, TaskCommandsEditTheSelectedTasksPrograms)
{
    TempFolder folder;
    ASSERT_TRUE(OpenAndWait(CopyExample(folder.path(), "tasks")));
    CPlcTask* fast = frame->GetPrjManager()->GetTaskConfiguration()->FindTask(L"Fast");
    ASSERT_NE(fast, nullptr);
    CWorkspaceObj* tree = frame->GetProjectTree();
    auto programs = [&] {
        std::wstring text;
        for (const std::wstring& p : fast->GetPrograms())
            text += (text.empty() ? L"" : L",") + p;
        return text;
    };
    auto select = [&](const std::wstring& text, const std::wstring& parent) {
        for (wxTreeItemId id = tree->FindItem(parent); id.IsOk();) {
            wxTreeItemIdValue cookie;
            for (wxTreeItemId child = tree->GetFirstChild(id, cookie); child.IsOk();
                 child = tree->GetNextChild(id, cookie))
                if (tree->GetItemText(child) == text) {
                    tree->SelectItem(child);
                    return true;
                }
            break;
        }
        return false;
    };
    auto run = [&](int command) {
        wxCommandEvent event(wxEVT_MENU, command);
        frame->ProcessWindowEvent(event);
        qetest::Pump();
    };
    // The object browser offers the programs only; the user picks Lift.
    std::vector<wxString> offered;
    CDlgObjBrowser::s_modalHook = [&](CDlgObjBrowser& browser) {
        offered.clear();
        for (const objbrowse::Row& row : browser.Model().Rows()) {
            offered.push_back(row.object->GetName());
            if (row.object->GetName() == L"Lift")
                browser.SelectedObject = row.object;
        }
        return browser.SelectedObject ? int(wxID_OK) : int(wxID_CANCEL);
    };
    tree->SelectItem(tree->FindItem(L"Fast"));
    ASSERT_TRUE(Enabled(33024));
    run(33024);
    EXPECT_EQ(offered, (std::vector<wxString>{"BeltControl", "Lift", "Sorter", "Starter", "Stepper"}));
    EXPECT_EQ(programs(), L"BeltControl,Lift");
    EXPECT_TRUE(frame->IsPrjModified());
    ASSERT_TRUE(select(L"Lift", L"Fast")) << "the task's item shows the added program";
    run(33026);
    EXPECT_EQ(programs(), L"Lift,BeltControl");
    ASSERT_TRUE(select(L"Lift", L"Fast"));
    run(33025);
    EXPECT_EQ(programs(), L"BeltControl");
    EXPECT_FALSE(select(L"Lift", L"Fast"));
    CDlgObjBrowser::s_modalHook = nullptr;
}

// The frame's object and debug point messages: WM_IS_PRJ_OPEN clears the buffer only with a project open,
// WM_DUPLICATE_MACRO adds nothing for an object that is no macro, WM_DELETE_OBJECT deletes a program.
TEST_F(MainFrameTest, ObjectAndDebugPointMessages)
{
    wchar_t text[] = L"abc";
    std::pair<wchar_t*, std::size_t> buffer{text, 3};
    qe::LRESULT result = 7;
    ASSERT_TRUE(frame->OnFrameMessage(ids::WM_IS_PRJ_OPEN, 0, reinterpret_cast<qe::LPARAM>(&buffer), result));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(std::wstring(text), L"abc");
    TempFolder folder;
    ASSERT_TRUE(OpenAndWait(CopyExample(folder.path(), "messages")));
    ASSERT_TRUE(frame->OnFrameMessage(ids::WM_IS_PRJ_OPEN, 0, reinterpret_cast<qe::LPARAM>(&buffer), result));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(text[0], L'\0');

    CPrjManager& manager = *frame->GetPrjManager();
    CPlcObject* lift = manager.GetMainModule()->FindObject(L"Lift", PLCOBJ_PROGRAM);
    ASSERT_NE(lift, nullptr);
    const std::size_t programs = manager.GetMainModule()->GetPrograms().GetCount();
    ASSERT_TRUE(frame->OnFrameMessage(ids::WM_DUPLICATE_MACRO, 0, reinterpret_cast<qe::LPARAM>(lift), result));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(manager.GetMainModule()->GetPrograms().GetCount(), programs);
    ASSERT_TRUE(frame->OnFrameMessage(ids::WM_DEBUGPOINT_REMOVED, 0, 0, result));
    EXPECT_FALSE(manager.GetDebugState());
    ASSERT_TRUE(frame->OnFrameMessage(ids::WM_DELETE_OBJECT, 0, reinterpret_cast<qe::LPARAM>(lift), result));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(manager.GetMainModule()->GetPrograms().GetCount(), programs - 1);
    qetest::Pump();
}

// Project > View all POUs opens the object browser over the programs, blocks and functions; Open source opens the
// chosen one's editor. View all global vars lists the variables of every group; Object Browser every kind.
TEST_F(MainFrameTest, TheObjectOverviewsListAndOpen)
{
    TempFolder folder;
    CreateEditorTemplates(*app->GetDocManager());
    ASSERT_TRUE(OpenAndWait(CopyExample(folder.path(), "overview")));
    std::vector<std::wstring> rows;
    std::wstring section;
    CDlgObjBrowser::s_modalHook = [&](CDlgObjBrowser& dialog) {
        rows.clear();
        section = dialog.Model().ProfileSection();
        for (const objbrowse::Row& row : dialog.Model().Rows())
            rows.push_back(row.object->GetName() + L" (" + row.kind->rowText + L")");
        const auto belt = std::find(rows.begin(), rows.end(), L"BeltControl (Programs)");
        if (belt != rows.end()) {
            dialog.List()->SetItemState(long(belt - rows.begin()), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            wxCommandEvent open(wxEVT_BUTTON, 511);
            dialog.ProcessWindowEvent(open);
        }
        return int(wxID_CANCEL);
    };
    ASSERT_TRUE(Enabled(33080));
    const std::size_t documents = app->GetDocManager()->GetDocumentsVector().size();
    wxCommandEvent pous(wxEVT_MENU, 33080);
    frame->ProcessWindowEvent(pous);
    EXPECT_EQ(section, L"DlgObjBrowser_40007");
    for (const wchar_t* row : {L"BeltControl (Programs)", L"Lift (Programs)", L"Sorter (Programs)", L"Ramp (Function blocks)",
                               L"Clamp (Functions)"})
        EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end()) << row;
    qetest::Pump();
    EXPECT_EQ(app->GetDocManager()->GetDocumentsVector().size(), documents + 1) << "Open opens the editor";
    wxCommandEvent vars(wxEVT_MENU, 33081);
    frame->ProcessWindowEvent(vars);
    EXPECT_NE(std::find(rows.begin(), rows.end(), L"cycles (Variables)"), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), L"beltSpeed (Variables)"), rows.end());
    ASSERT_TRUE(Enabled(32837));
    wxCommandEvent browser(wxEVT_MENU, 32837);
    frame->ProcessWindowEvent(browser);
    EXPECT_EQ(section, L"DlgObjBrowser_4030F");
    CDlgObjBrowser::s_modalHook = nullptr;
}

// Project > Download options opens the project sheet at its Download page; the commands typed there go to the
// project, which is then modified; Cancel changes nothing.
TEST_F(MainFrameTest, DownloadOptionsEditTheDownloadCommands)
{
    TempFolder folder;
    ASSERT_TRUE(OpenAndWait(CopyExample(folder.path(), "options")));
    int shownPage = -1;
    int answer = wxID_OK;
    frame->m_projectOptionsHook = [&](wxPropertySheetDialog& sheet) {
        shownPage = sheet.GetBookCtrl()->GetSelection();
        if (auto* after = dynamic_cast<wxTextCtrl*>(sheet.FindWindow("postDownload")))
            after->SetValue("echo done");
        return answer;
    };
    ASSERT_TRUE(Enabled(33043));
    wxCommandEvent options(wxEVT_MENU, 33043);
    answer = wxID_CANCEL;
    frame->ProcessWindowEvent(options);
    EXPECT_EQ(shownPage, 3);
    EXPECT_EQ(frame->GetPrjManager()->GetWorkspace().GetPostDownload(), L"");
    EXPECT_FALSE(frame->IsPrjModified());
    answer = wxID_OK;
    frame->ProcessWindowEvent(options);
    EXPECT_EQ(frame->GetPrjManager()->GetWorkspace().GetPostDownload(), L"echo done");
    EXPECT_TRUE(frame->IsPrjModified());
    wxCommandEvent first(wxEVT_MENU, 32929);
    frame->ProcessWindowEvent(first);
    EXPECT_EQ(shownPage, 0);
    frame->m_projectOptionsHook = nullptr;
}

// The watch pane's list goes into the workspace status file when the project closes (with the workspace's
// "save the watch list" setting on), as the opaque text the status keeps. Off line the list read at opening waits
// for the target's symbols: the pane, emptied meanwhile, does not empty it (the process checks show a list
// changed on line written back).
TEST_F(MainFrameTest, TheWatchListIsWrittenWithTheWorkspaceStatus)
{
    TempFolder folder;
    const std::filesystem::path path = CopyExample(folder.path(), "watchlist");
    const std::filesystem::path status = path.parent_path() / "conveyor.wkpx";
    std::ofstream(status, std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<WorkspaceSettings><VariableEditors>"
           "<VariableEditor name=\"Starter\" type=\"POU\"/></VariableEditors>"
           "<WatchList><WatchItem name=\"OLDITEM\"/></WatchList></WorkspaceSettings>\n";
    CPrjManager& manager = *frame->GetPrjManager();
    ASSERT_TRUE(frame->OpenProject(path.wstring()));
    ASSERT_TRUE(qetest::PumpUntil([&] { return manager.IsPreProcessed(); }, 30000));
    ASSERT_FALSE(manager.IsReadOnly());
    manager.GetWorkspace().Set_AutoSaveWatchList(true);
    frame->ProcessCommand(ids::kViewWatch);
    qetest::Pump();
    auto* watch = dynamic_cast<CWatchBar*>(frame->GetPaneContent(ids::kPaneWatch));
    ASSERT_NE(watch, nullptr);
    watch->GetList()->RemoveAllItems();
    qetest::Pump();
    ASSERT_FALSE(watch->GetWorkspaceXml().empty());
    EXPECT_TRUE(frame->CloseProject(true));
    std::ifstream written(status, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    EXPECT_NE(text.find("<watchlist"), std::string::npos) << text;
    EXPECT_NE(text.find("olditem"), std::string::npos) << text;
}

// The session a project is left in comes back when it opens again: its two editors (the one worked in last in
// front), the project tree's expanded items and the watch list kept in the status file (kept off line until
// a connection brings the target's symbols); the tree keeps its expanded items across a rebuild; File lists the project in its recent
// projects, and choosing it opens it again.
TEST_F(MainFrameTest, TheSessionComesBackWhenTheProjectOpensAgain)
{
    TempFolder folder;
    const std::filesystem::path path = CopyExample(folder.path(), "session");
    CreateEditorTemplates(*app->GetDocManager());
    ASSERT_TRUE(OpenAndWait(path));
    CPrjManager& manager = *frame->GetPrjManager();
    CPlcModule* module = manager.GetMainModule();
    wxDocument* belt = frame->OpenObjectDocument(module->GetPrograms().FindEl(L"BeltControl"));
    wxDocument* ramp = frame->OpenObjectDocument(module->GetFunctionBlocks().FindEl(L"Ramp"));
    ASSERT_TRUE(belt && ramp);
    qetest::Pump();
    dynamic_cast<wxAuiMDIChildFrame*>(belt->GetFirstView()->GetFrame())->Activate();
    qetest::Pump();
    CTreeItems& items = frame->GetProjectTree()->Tree().Items();
    const auto holding = [&](const wchar_t* child) {
        return items.Find(items.Root(), [&](TreeItem item) {
            for (TreeItem c : items.Children(item))
                if (items.Text(c) == child)
                    return true;
            return false;
        });
    };
    const TreeItem programs = holding(L"BeltControl");
    ASSERT_NE(programs, 0u);
    const std::wstring programsText = items.Text(programs);
    items.SetExpanded(programs, true);
    frame->OnPrjEvent(prj::PRJEVT_PREPROCESS_END, 0); // a rebuild of the tree keeps it
    EXPECT_TRUE(items.IsExpanded(holding(L"BeltControl")));
    EXPECT_TRUE(frame->CloseProject(true));
    EXPECT_TRUE(app->GetDocManager()->GetDocumentsVector().empty());
    // The watch list a session on line left in the status file (TheWatchListIsWrittenWithTheWorkspaceStatus).
    const std::filesystem::path status = path.parent_path() / "conveyor.wkpx";
    std::string text;
    {
        std::ifstream in(status, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_NE(text.find("<Session>"), std::string::npos) << text;
    const std::size_t end = text.rfind("</WorkspaceSettings>");
    ASSERT_NE(end, std::string::npos) << text;
    text.insert(end, "<WatchList><WatchItem name=\"CYCLES\"/></WatchList>");
    std::ofstream(status, std::ios::binary | std::ios::trunc) << text;
    {
        // The project keeps its watch list in the status (Project > Options).
        std::ifstream in(path, std::ios::binary);
        std::string project((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string off = "autoSaveWatchList=\"false\"";
        const std::size_t at = project.find(off);
        ASSERT_NE(at, std::string::npos);
        project.replace(at, off.size(), "autoSaveWatchList=\"true\"");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << project;
    }

    ASSERT_TRUE(OpenAndWait(path));
    ASSERT_TRUE(qetest::PumpUntil([&] { return app->GetDocManager()->GetDocumentsVector().size() >= 2; }, 10000));
    std::vector<wxString> titles;
    for (wxDocument* doc : app->GetDocManager()->GetDocumentsVector())
        titles.push_back(doc->GetUserReadableName());
    EXPECT_NE(std::find(titles.begin(), titles.end(), "BeltControl"), titles.end());
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Ramp"), titles.end());
    auto* active = dynamic_cast<wxDocChildFrameAnyBase*>(frame->GetActiveChild());
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->GetDocument()->GetUserReadableName(), "BeltControl") << "the editor worked in last, in front";
    const TreeItem again = holding(L"BeltControl");
    ASSERT_NE(again, 0u);
    EXPECT_EQ(items.Text(again), programsText);
    EXPECT_TRUE(items.IsExpanded(again));
    // Off line the watch list waits for the target's symbols (they come with the connection) and is kept: a
    // list loaded without them came back empty and was saved empty.
    EXPECT_TRUE(manager.GetWorkspace().Get_AutoSaveWatchList());

    // File > recent projects: the project is the first entry, the number its letter.
    wxMenu* file = nullptr;
    wxMenuItem* first = frame->GetMenuBar()->FindItem(57616, &file);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->GetItemLabel().StartsWith("&1 conveyor.plcprj")) << first->GetItemLabel();
    EXPECT_TRUE(frame->CloseProject(true));
    {
        std::ifstream in(status, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_NE(text.find("CYCLES"), std::string::npos) << "the watch list is kept off line\n" << text;
    wxCommandEvent recent(wxEVT_MENU, 57616);
    frame->ProcessWindowEvent(recent);
    EXPECT_TRUE(qetest::PumpUntil([&] { return manager.IsOpen() && manager.IsPreProcessed(); }, 30000));
}

// At 800x600, with the panes of a first day open (project, output, operators and blocks, library tree, watch, a
// POU's local variables and the run-time status), no two panes overlap, none covers the editors, and the
// editors keep the largest area to work in.
TEST_F(MainFrameTest, AtEightHundredBySixHundredNoPaneOverlaps)
{
    TempFolder folder;
    const std::filesystem::path path = CopyExample(folder.path(), "small");
    CreateEditorTemplates(*app->GetDocManager());
    ASSERT_TRUE(OpenAndWait(path));
    ASSERT_NE(frame->OpenObjectDocument(frame->GetPrjManager()->GetMainModule()->GetPrograms().FindEl(L"BeltControl")),
              nullptr);
    qetest::Pump();
    frame->ShowPane(ids::kPaneRuntimeStatus, false);
    frame->ShowPane(ids::kPaneWatch, false);
    frame->SetSize(800, 600);
    qetest::Pump();
    ASSERT_TRUE(qetest::PumpUntil([&] { return frame->GetSize() == wxSize(800, 600); }, 3000));
    // The frame's idle time gives the editors their room back.
    ASSERT_TRUE(qetest::PumpUntil([&] { return frame->GetNotebook()->GetSize().y >= 150; }, 5000));
    std::vector<std::pair<std::string, wxRect>> shown;
    for (int id : {ids::kPaneProject, ids::kPaneOutput, ids::kPaneOperatorsBlocks, ids::kPaneLibraryTree,
                   ids::kPaneWatch, ids::kPaneLocalVars, ids::kPaneRuntimeStatus}) {
        wxWindow* pane = frame->GetPane(id);
        if (pane && frame->IsPaneOpen(id) && pane->IsShownOnScreen())
            shown.emplace_back("pane " + std::to_string(id), pane->GetScreenRect());
    }
    EXPECT_GE(shown.size(), 6u);
    wxAuiNotebook* editors = frame->GetNotebook();
    ASSERT_NE(editors, nullptr);
    const wxRect editorRect = editors->GetScreenRect();
    shown.emplace_back("editors", editorRect);
    const wxRect client(frame->ClientToScreen(wxPoint(0, 0)), frame->GetClientSize());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_TRUE(client.Contains(shown[i].second)) << shown[i].first << " leaves the frame";
        for (std::size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(shown[i].second.Intersects(shown[j].second))
                << shown[i].first << " and " << shown[j].first << " overlap";
    }
    // The editors keep the largest share: two fifths of the frame each way (the run-time status,
    // alone in its row, joins the row of the output).
    EXPECT_GE(editorRect.width, client.width * 2 / 5);
    EXPECT_GE(editorRect.height, client.height * 2 / 5 - 10);
}

// Every menu of the menu bar gives each of its items one mnemonic of its own (no item without one, no letter
// twice in one menu; Alt and a letter then reach one item of an open menu), without a project and with the
// example open. The Window menu's two closing commands keep their own letters ("C&lose Document", "Close &All").
TEST_F(MainFrameTest, EveryMenuGivesEachItemAMnemonicOfItsOwn)
{
    auto checkBar = [&](const std::string& when) {
        wxMenuBar* bar = frame->GetMenuBar();
        ASSERT_NE(bar, nullptr);
        std::function<void(wxMenu*, const wxString&)> check = [&](wxMenu* menu, const wxString& path) {
            std::map<wxChar, wxString> taken;
            for (wxMenuItem* item : menu->GetMenuItems()) {
                if (item->IsSeparator())
                    continue;
                const wxString label = item->GetItemLabel().BeforeFirst('\t');
                int marks = 0;
                wxChar key = 0;
                for (std::size_t i = 0; i + 1 < label.length(); ++i)
                    if (label[i] == '&') {
                        if (label[i + 1] == '&') {
                            ++i;
                            continue;
                        }
                        ++marks;
                        key = wxChar(wxTolower(label[i + 1]));
                    }
                EXPECT_EQ(marks, 1) << when << ": " << path << " > \"" << label << "\"";
                if (marks == 1) {
                    const auto [where, fresh] = taken.emplace(key, label);
                    EXPECT_TRUE(fresh) << when << ": " << path << ": \"" << label << "\" and \"" << where->second
                                       << "\" share '" << wxString(key) << "'";
                }
                if (item->GetSubMenu())
                    check(item->GetSubMenu(), path + " > " + label);
            }
        };
        std::map<wxChar, wxString> titles;
        for (std::size_t m = 0; m < bar->GetMenuCount(); ++m) {
            const wxString title = bar->GetMenuLabel(m);
            const int at = title.Find('&');
            EXPECT_NE(at, wxNOT_FOUND) << when << ": menu \"" << title << "\"";
            if (at != wxNOT_FOUND && std::size_t(at + 1) < title.length())
                EXPECT_TRUE(titles.emplace(wxChar(wxTolower(title[at + 1])), title).second)
                    << when << ": menu \"" << title << "\" shares its letter";
            check(bar->GetMenu(m), bar->GetMenuLabelText(m));
        }
    };
    checkBar("no project");
    const int window = frame->GetMenuBar()->FindMenu("Window");
    ASSERT_NE(window, wxNOT_FOUND);
    wxMenuItem* closeAll = frame->GetMenuBar()->GetMenu(std::size_t(window))->FindItem(wincmd::kCmdCloseAll);
    ASSERT_NE(closeAll, nullptr);
    EXPECT_EQ(closeAll->GetItemLabel(), "Close &All");
    TempFolder folder;
    ASSERT_TRUE(OpenAndWait(CopyExample(folder.path(), "mnemonics")));
    qetest::Pump();
    checkBar("the example open");
}

// New interface needs the project's "Use object oriented features" option besides the rule of every new object;
// New method needs a function block selected and the option.
TEST_F(MainFrameTest, InterfaceAndMethodCommandsFollowTheObjectOrientedExtensions)
{
    constexpr int kNewMacro = 33351, kNewInterface = 33355, kNewMethod = 33090;
    TempFolder folder;
    ASSERT_TRUE(OpenAndWait(CopyExample(folder.path(), "oo")));
    CPrjManager& manager = *frame->GetPrjManager();
    ASSERT_FALSE(manager.GetWorkspace().GetUseObjectOriented()); // the example keeps the option off
    CWorkspaceObj* tree = frame->GetProjectTree();
    ASSERT_NE(tree, nullptr);
    bool selected = false;
    for (wxTreeItemId id = tree->FindItem(L"Function blocks"); id.IsOk();) {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = tree->GetFirstChild(id, cookie); child.IsOk(); child = tree->GetNextChild(id, cookie))
            if (tree->GetItemText(child) == "Ramp") {
                tree->SelectItem(child);
                selected = true;
            }
        break;
    }
    ASSERT_TRUE(selected);
    qetest::Pump();
    EXPECT_TRUE(Enabled(kNewMacro));
    EXPECT_FALSE(Enabled(kNewInterface));
    EXPECT_FALSE(Enabled(kNewMethod));
    manager.SetObjectOrientedSupport(true); // the target's support alone does not offer them
    EXPECT_FALSE(Enabled(kNewInterface));
    manager.SetObjectOrientedSupport(false);
    manager.GetWorkspace().SetUseObjectOriented(true);
    EXPECT_TRUE(Enabled(kNewInterface));
    EXPECT_TRUE(Enabled(kNewMethod));
    manager.GetWorkspace().SetUseObjectOriented(false);
}

// Go to symbol (Shift+F12) is offered only where the focused window looks symbols up (a chart names none).
TEST_F(MainFrameTest, GoToSymbolFollowsWhatTheFocusedWindowOffers)
{
    constexpr int kGoToSymbol = 33374;
    struct Source : wxWindow, ISymbolAtFocus {
        Source(wxWindow* parent, bool offers) : wxWindow(parent, wxID_ANY), offers(offers) {}
        bool AcceptsFocus() const override { return true; }
        bool GetSymbolAtCaret(std::wstring&, CPlcObject*&, std::wstring&) override { return false; }
        bool OffersSymbols() const override { return offers; }
        bool offers;
    };
    TempFolder folder;
    ASSERT_TRUE(OpenAndWait(CopyExample(folder.path(), "symbols")));
    auto* offering = new Source(frame->GetOutputText(ids::kOutBuild)->GetParent(), true);
    auto* silent = new Source(frame->GetOutputText(ids::kOutBuild)->GetParent(), false);
    offering->SetFocus();
    ASSERT_TRUE(qetest::PumpUntil([&] { return wxWindow::FindFocus() == offering; }));
    EXPECT_TRUE(Enabled(kGoToSymbol));
    silent->SetFocus();
    ASSERT_TRUE(qetest::PumpUntil([&] { return wxWindow::FindFocus() == silent; }));
    EXPECT_FALSE(Enabled(kGoToSymbol));
    offering->Destroy();
    silent->Destroy();
    qetest::Pump();
}

// The automation server beside the main frame, wired as the application wires it: the extension functions and
// the class's members get the frame's answers. A group whose declaration text has errors is reported invalid;
// the reload of a group's documents marks the open one modified, which the modified query then sees.
TEST_F(MainFrameTest, AutomationGetsTheFramesAnswers)
{
    TempFolder folder;
    CreateEditorTemplates(*app->GetDocManager());
    ASSERT_TRUE(OpenAndWait(CopyExample(folder.path(), "automation")));
    CPlcVarGroup* counters = frame->GetPrjManager()->GetMainModule()->GetGlobalVars().GetGroup(L"Counters");
    ASSERT_NE(counters, nullptr);
    CPrsDefFile catalogue;
    CAutomationServer server;
    CAutomationServer::Hooks hooks;
    hooks.frameManager = [this] { return frame->GetPrjManager(); };
    AddFrameAutomationHooks(hooks, [this] { return frame; });
    ASSERT_TRUE(server.Start(false, catalogue, folder.path().wstring(), std::move(hooks), [] {}));
    auto call = [](const wchar_t* name, std::vector<qe::Variant> args) {
        qe::Variant result;
        EXPECT_TRUE(qe::ExportTable::Program().Call(name, args, result)) << qe::Utf8FromWide(name);
        return result;
    };
    call(L"SetGroupParameterSupported", {qe::Variant(std::int32_t(1))});
    EXPECT_TRUE(call(L"IsGlobalVarsIECDeclarationValid", {qe::Variant(L"Counters")}).GetBool());
    counters->GetIECDeclaration().SetIECDeclarationValid(false);
    EXPECT_FALSE(call(L"IsGlobalVarsIECDeclarationValid", {qe::Variant(L"Counters")}).GetBool());
    EXPECT_TRUE(call(L"IsGlobalVarsIECDeclarationValid", {qe::Variant(L"Belt")}).GetBool());
    counters->GetIECDeclaration().SetIECDeclarationValid(true);

    ASSERT_TRUE(frame->OpenObjectDocument(counters));
    qetest::Pump();
    EXPECT_FALSE(call(L"IsGlobalVarsModified", {qe::Variant(L"Counters")}).GetBool());
    EXPECT_TRUE(call(L"ReloadGlobalVars", {qe::Variant(L"Counters")}).GetBool());
    EXPECT_TRUE(call(L"IsGlobalVarsModified", {qe::Variant(L"Counters")}).GetBool());
    call(L"SetGroupParameterSupported", {qe::Variant(std::int32_t(0))});

    // The class's members that need the frame: the reload of the global variables answers true with it; a
    // target the catalogue does not know is refused by the frame's change.
    qe::RefPtr<qe::IDispatch> command = qe::ClassRegistry::Process().CreateObject(L"QePlc.QeCommand");
    ASSERT_TRUE(command);
    auto member = [&](const wchar_t* name, std::vector<qe::Variant> args) {
        std::wstring text = name;
        qe::DISPID id = qe::DISPID_UNKNOWN;
        qe::Variant result;
        EXPECT_EQ(command->GetIDsOfNames({&text, 1}, &id), qe::S_OK);
        command->Invoke(id, qe::DISPATCH_METHOD, args, &result, nullptr);
        return result;
    };
    EXPECT_TRUE(member(L"RefreshGlobalVariables", {}).GetBool());
    EXPECT_FALSE(member(L"ChangeTarget", {qe::Variant(L"NoSuchTarget")}).GetBool());
    EXPECT_TRUE(frame->GetPrjManager()->IsOpen()) << "a refused change leaves the project open";
    command.Reset();
    server.Stop();
}

// The library export commands on a copy of the example that keeps Clamp and Ramp in the folder "Drives":
// Export objects refuses a group whose declaration text has errors (string 1948 with its name) and is greyed
// in a read-only project; Export folder to library writes the folder's objects through the export dialog, and
// Generate libraries writes the marked folder's library into "AutoGeneratedLibraries".
TEST_F(MainFrameTest, LibraryExportCommandsCheckAndWrite)
{
    constexpr int kExportObjects = 32816, kExportFolder = 33082, kGenerate = 33372;
    TempFolder folder;
    const std::filesystem::path path = CopyExample(folder.path(), "libexport");
    {
        std::string text = folder.Read("libexport/conveyor.plcprj");
        auto replace = [&](const std::string& from, const std::string& to) {
            const std::size_t at = text.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            text.replace(at, from.size(), to);
        };
        replace("useCustomWorkspace=\"false\"", "useCustomWorkspace=\"true\"");
        replace("<aux></aux>", "<aux></aux><workspace><root nextID=\"4\"><folder name=\"Drives\" id=\"1\" "
                               "libGeneration=\"true\"><Pou name=\"Clamp\" id=\"2\"></Pou><Pou name=\"Ramp\" id=\"3\">"
                               "</Pou></folder></root></workspace>");
        std::ofstream(path, std::ios::binary) << text;
    }
    ASSERT_TRUE(OpenAndWait(path));
    CPrjManager& manager = *frame->GetPrjManager();
    CWorkspaceObj* tree = frame->GetProjectTree();
    ASSERT_NE(tree, nullptr);
    tree->SetFocus();
    ASSERT_TRUE(qetest::PumpUntil([&] { return frame->IsProjectPaneSelected(); }));
    std::vector<std::wstring> boxes;
    frame->SetBoxHook([&](const std::wstring& text, unsigned type) {
        boxes.push_back(text);
        return (type & 0x0F) == 0x4 ? int(kIdYes) : int(kIdOk); // Yes to a Yes/No question
    });
    int dialogs = 0;
    const std::wstring library = (folder.path() / "Drives.plclib").wstring();
    CDlgExportObj::s_modalHook = [&](CDlgExportObj& dialog) {
        ++dialogs;
        dialog.PathBox()->ChangeValue(library);
        dialog.Confirm();
        return int(wxID_OK);
    };
    auto run = [&](int command) {
        wxCommandEvent event(wxEVT_MENU, command);
        frame->ProcessWindowEvent(event);
        qetest::Pump();
    };

    CPlcVarGroup* counters = manager.GetMainModule()->GetGlobalVars().GetGroup(L"Counters");
    ASSERT_NE(counters, nullptr);
    counters->GetIECDeclaration().SetIECDeclarationValid(false);
    tree->SelectItem(tree->FindItem(L"Counters"));
    qetest::Pump();
    ASSERT_TRUE(Enabled(kExportObjects));
    run(kExportObjects);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(L"Counters has an invalid IEC declaration."), std::wstring::npos) << boxes[0];
    EXPECT_EQ(dialogs, 0) << "refused before the dialog";
    counters->GetIECDeclaration().SetIECDeclarationValid(true);
    manager.GetWorkspace().SetReadOnly(true);
    EXPECT_FALSE(Enabled(kExportObjects));
    EXPECT_FALSE(Enabled(kExportFolder));
    manager.GetWorkspace().SetReadOnly(false);

    tree->UnselectAll(); // the folder tree keeps several items selected
    tree->SelectItem(tree->FindItem(L"Drives"));
    qetest::Pump();
    ASSERT_TRUE(Enabled(kExportFolder));
    boxes.clear();
    run(kExportFolder);
    EXPECT_EQ(dialogs, 1) << (boxes.empty() ? std::wstring(L"no box") : boxes.front());
    CWorkspaceFileSystem reader;
    CPlcErrors errors;
    std::wstring text;
    std::unique_ptr<CPlcModule> written(reader.LoadLibraryObj(library, text, &errors));
    ASSERT_TRUE(written) << "the folder's library reads back";
    EXPECT_TRUE(written->GetFunctions().FindEl(L"Clamp"));
    EXPECT_TRUE(written->GetFunctionBlocks().FindEl(L"Ramp"));
    EXPECT_FALSE(written->GetPrograms().FindEl(L"BeltControl"));

    // Generate libraries from the root: the marked folder becomes AutoGeneratedLibraries/Drives.plclib.
    tree->UnselectAll();
    tree->SelectItem(tree->GetRootItem());
    qetest::Pump();
    ASSERT_TRUE(Enabled(kGenerate));
    EXPECT_FALSE(Enabled(kExportFolder)) << "the root is neither an object nor a folder";
    boxes.clear();
    run(kGenerate);
    const std::filesystem::path generated = folder.path() / "libexport" / "AutoGeneratedLibraries" / "Drives.plclib";
    EXPECT_TRUE(std::filesystem::exists(generated));
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().find(L"Generated 1 libraries in"), std::wstring::npos) << boxes.back();
    frame->SetBoxHook(nullptr);
    CDlgExportObj::s_modalHook = nullptr;
}

// File > Options: the sheet "Program options" gets the profile's "LangLib" and writes it back on OK; the library
// folders of the profile reach the project manager and the open project counts as changed. Cancel changes none.
TEST_F(MainFrameTest, ProgramOptionsWriteTheLanguageLibraryAndTheLibraryPath)
{
    TempFolder folder;
    ASSERT_TRUE(OpenAndWait(CopyExample(folder.path(), "options")));
    CPrjManager& manager = *frame->GetPrjManager();
    qe::Profile& profile = qe::Profile::Application();
    profile.WriteString(L"Settings", L"LangLib", L"/opt/lang/it.lib");
    const std::wstring libraries = folder.path().wstring();
    profile.WriteInt(L"Settings\\Library", L"LibNum", 1);
    profile.WriteString(L"Settings\\Library", L"Lib0", libraries);
    ASSERT_FALSE(frame->IsPrjModified());
    auto has = [&] {
        const auto& folders = manager.GetLibFolders();
        return std::find(folders.begin(), folders.end(), libraries) != folders.end();
    };
    std::wstring caption, offered;
    frame->m_programOptionsHook = [&](CPSOption& sheet) {
        caption = sheet.GetTitle().ToStdWstring();
        offered = sheet.LibraryLanguagePath();
        return int(wxID_CANCEL);
    };
    wxCommandEvent options(wxEVT_MENU, ids::kOptions);
    frame->ProcessWindowEvent(options);
    EXPECT_EQ(caption, L"Program options");
    EXPECT_EQ(offered, L"/opt/lang/it.lib");
    EXPECT_FALSE(has()) << "Cancel leaves the library path";
    EXPECT_FALSE(frame->IsPrjModified());

    // OK writes the sheet's path back (an absent key is written empty).
    profile.DeleteKey(L"Settings", L"LangLib");
    frame->m_programOptionsHook = [&](CPSOption&) { return int(wxID_OK); };
    frame->ProcessWindowEvent(options);
    EXPECT_TRUE(has()) << "OK reads the library folders again";
    EXPECT_TRUE(frame->IsPrjModified());
    EXPECT_TRUE(profile.HasKey(L"Settings", L"LangLib"));
    EXPECT_EQ(profile.GetString(L"Settings", L"LangLib", L"none"), L"");
    frame->m_programOptionsHook = nullptr;
    manager.SetModifiedFlag(false);
}

// Edit > Find in project opens its modeless dialog; closing the project closes it too.
TEST_F(MainFrameTest, ClosingTheProjectClosesFindInProject)
{
    constexpr int kFindInPrj = 32811;
    TempFolder folder;
    ASSERT_TRUE(OpenAndWait(CopyExample(folder.path(), "find")));
    auto findDialog = [] {
        for (wxWindow* window : wxTopLevelWindows)
            if (dynamic_cast<CDlgFindInPrj*>(window) && window->IsShown())
                return true;
        return false;
    };
    wxCommandEvent find(wxEVT_MENU, kFindInPrj);
    frame->ProcessWindowEvent(find);
    ASSERT_TRUE(qetest::PumpUntil(findDialog));
    app->answer = kIdNo;
    wxCommandEvent close(wxEVT_MENU, ids::kClosePrj);
    frame->ProcessWindowEvent(close);
    EXPECT_TRUE(qetest::PumpUntil([&] { return !frame->GetPrjManager()->IsOpen() && !findDialog(); }));
}

namespace {
// The labels of a menu's items as shown, a submenu's items after its own label and a '>' ("Project>New project").
std::vector<std::string> Labels(const wxMenu& menu, const std::string& prefix = "")
{
    std::vector<std::string> labels;
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator())
            continue;
        const std::string label = prefix + item->GetItemLabelText().ToStdString();
        labels.push_back(label);
        if (item->IsSubMenu())
            for (std::string& inner : Labels(*item->GetSubMenu(), label + ">"))
                labels.push_back(std::move(inner));
    }
    return labels;
}

// The designer's line of the extension list the build puts beside the programs.
ExtensionListEntry ShippedDesignerLine()
{
    std::ifstream in(qe::GetProgramFolder() / kExtensionListFile, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<ExtensionListEntry> entries;
    std::wstring error;
    if (ParseExtensionList(bytes, entries, error))
        for (const ExtensionListEntry& entry : entries)
            if (entry.extension == L"SkevoraStudio.dll")
                return entry;
    return {};
}

bool Has(const std::vector<std::string>& labels, const std::string& label)
{
    return std::find(labels.begin(), labels.end(), label) != labels.end();
}
} // namespace

// The HMI designer listed to be loaded when first needed: the started frame has its menu without it; the menu opened
// by keys, as a user opens it, loads it and shows its items in that opening. A designer that does not load leaves
// the menu saying so and the user told, once, and nothing else breaks.
TEST(DeferredDesigner, TheHmiMenuOpenedLoadsTheDesignerAndShowsItsItems)
{
    const struct {
        const wchar_t* library;
        bool loads;
    } cases[] = {{L"SkevoraStudio.dll", true}, {L"NoSuchDesigner.dll", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(qe::Utf8FromWide(c.library));
        std::unique_ptr<TestApp> app;
        CMainFrame* frame = nullptr;
        // The program's own list line (what the host knows of the designer before it is loaded), with the library of
        // the case.
        const ExtensionListEntry line = ShippedDesignerLine();
        ASSERT_EQ(line.kind, ExtensionListEntry::Kind::Defer);
        ASSERT_TRUE(frametest::StartFrame(app, frame, [&](TestApp& started) {
            started.GetExtensionMng().AddDeferredExtension(c.library, line.member, line.known);
        }));
        auto* designer = dynamic_cast<CDeferredExtension*>(app->GetExtensionMng().FindExtension(c.library));
        ASSERT_NE(designer, nullptr);
        EXPECT_FALSE(designer->IsLoaded()) << "the start does not load it";
        wxMenuBar* bar = frame->GetMenuBar();
        const int at = bar->FindMenu("HMI");
        ASSERT_NE(at, wxNOT_FOUND);
        wxMenu* hmi = bar->GetMenu(at);
        ASSERT_EQ(bar->GetMenuCount() - 1, static_cast<std::size_t>(at)) << "the last menu of the bar";
        EXPECT_TRUE(Has(Labels(*hmi), "Page")) << "its entries before it is loaded";

        struct Opened : wxEventFilter {
            std::atomic<wxMenu*> menu{nullptr};
            int FilterEvent(wxEvent& event) override
            {
                if (event.GetEventType() == wxEVT_MENU_OPEN)
                    menu = static_cast<wxMenuEvent&>(event).GetMenu();
                return Event_Skip;
            }
        } opened;
        wxEvtHandler::AddFilter(&opened);
        std::atomic<bool> hmiOpened{false};
        // A click on the bar's first title opens its first menu; Left goes round to its last, the HMI menu.
        const wxRect screen = bar->GetScreenRect();
        const std::string open = "mousemove " + std::to_string(screen.x + 12) + " " +
                                 std::to_string(screen.y + screen.height / 2) + " click 1";
        EXPECT_TRUE(qetest::WhileMenuOpen(open, [&] {
            qetest::Run("xdotool key Left");
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (opened.menu != hmi && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            hmiOpened = opened.menu == hmi;
            qetest::Run("xdotool key Escape Escape");
        }));
        wxEvtHandler::RemoveFilter(&opened);
        EXPECT_TRUE(hmiOpened);
        EXPECT_EQ(designer->IsLoaded(), c.loads);
        const std::vector<std::string> labels = Labels(*hmi);
        if (c.loads) {
            EXPECT_TRUE(Has(labels, "Project>New project")) << ::testing::PrintToString(labels);
            EXPECT_TRUE(Has(labels, "Page>Insert page...")) << ::testing::PrintToString(labels);
            EXPECT_FALSE(Has(labels, "Project>Loading...")) << ::testing::PrintToString(labels);
            // (The designer itself may say that it finds no catalogue here.)
            for (const std::wstring& text : app->asked)
                EXPECT_EQ(text.find(L"could not be loaded"), std::wstring::npos) << qe::Utf8FromWide(text);
        } else {
            EXPECT_TRUE(Has(labels, "Project>HMI is not available")) << ::testing::PrintToString(labels);
            ASSERT_TRUE(qetest::PumpUntil([&] { return !app->asked.empty(); }));
            EXPECT_NE(app->asked.front().find(L"NoSuchDesigner.dll could not be loaded"), std::wstring::npos)
                << qe::Utf8FromWide(app->asked.front());
            qetest::Pump();
            EXPECT_EQ(app->asked.size(), 1u) << "told once";
        }
        frametest::StopFrame(app, frame);
    }
}
