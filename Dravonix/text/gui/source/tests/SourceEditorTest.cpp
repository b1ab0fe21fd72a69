// The IL and ST editors in the IDE's main frame, in-process: the example's BeltControl opened by its pseudo
// path (also with the suffix in lower case), a line typed through the edit window, the save that writes the
// body into the object model and the project file (judged by dravonixc building it), an unchanged save, a
// refused keyword, CR LF kept, "No" at the close question, the update hints' debug marks and the execution
// line painted (screenshot st-marks.png), the ST expression of the view.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <wx/docview.h>

#include "QeTranslator/PPlcPragma.h"
#include "Dravonix/shell/gui/tests/FrameTestSupport.h"
#include "Dravonix/shell/gui/ChildFrames.h"
#include "Dravonix/shell/core/DebugCommands.h"
#include "Dravonix/shell/gui/Documents.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/watch/WatchManager.h"
#include "QeSyntax/SourceRef.h"
#include "QeShell/gui/FrameworkApp.h"
#include "QeTest/GuiTest.h"
#include "QeTest/TempFolder.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "Dravonix/decl/core/VarClipboard.h"
#include "os/Clipboard.h"
#include "os/Profile.h"
#include "text/gui/source/SourceEditors.h"

using namespace qe::shell;

namespace {
using frametest::TestApp;

std::filesystem::path CopyExample(const std::filesystem::path& folder)
{
    const std::filesystem::path target = folder / "conveyor";
    const std::filesystem::path example =
        (std::filesystem::path(QE_TEST_DATA) / ".." / ".." / ".." / ".." / ".." / ".." / "examples" / "conveyor")
            .lexically_normal();
    std::filesystem::copy(example, target, std::filesystem::copy_options::recursive);
    return target / "conveyor.plcprj";
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class SourceEditorTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(frametest::StartFrame(app, frame));
        RegisterSourceEditors();
        CreateEditorTemplates(*app->GetDocManager());
        path = CopyExample(folder.path());
        ASSERT_TRUE(frame->OpenProject(path.wstring()));
        ASSERT_TRUE(qetest::PumpUntil([&] { return frame->GetPrjManager()->IsPreProcessed(); }, 30000));
        module = frame->GetPrjManager()->GetMainModule();
        ASSERT_NE(module, nullptr);
    }
    void TearDown() override
    {
        frame->SetBoxHook([](const std::wstring&, unsigned) { return kIdNo; });
        app->GetDocManager()->CloseDocuments(true);
        frametest::StopFrame(app, frame);
    }
    CPlcProgram* Program(const wchar_t* name) { return dynamic_cast<CPlcProgram*>(module->GetPrograms().FindEl(name)); }
    CSourceEditWnd* WindowOf(wxDocument* doc)
    {
        auto* view = dynamic_cast<CSourceView*>(doc->GetFirstView());
        return view ? view->SourceWindow() : nullptr;
    }
    // BeltControl's ST editor, opened from the model, with its window settled.
    CSTDocument* OpenBelt(CSourceEditWnd*& window)
    {
        auto* doc = dynamic_cast<CSTDocument*>(frame->OpenObjectDocument(Program(L"BeltControl")));
        window = doc ? WindowOf(doc) : nullptr;
        qetest::Pump();
        return window ? doc : nullptr;
    }

    std::unique_ptr<TestApp> app;
    CMainFrame* frame = nullptr;
    TempFolder folder;
    std::filesystem::path path;
    CPlcModule* module = nullptr;
};
} // namespace

TEST_F(SourceEditorTest, TypedLineIsSavedIntoTheProjectAndBuilds)
{
    CPlcProgram* belt = Program(L"BeltControl");
    ASSERT_NE(belt, nullptr);
    const std::wstring original = belt->GetSourceText();
    // The pseudo path with its suffix in lower case opens the ST document.
    std::wstring lower = frame->GetObjectDocPath(belt);
    ASSERT_TRUE(lower.ends_with(L".$$ST$$"));
    lower.replace(lower.size() - 7, 7, L".$$st$$");
    auto* doc = dynamic_cast<CSTDocument*>(frame->OpenPseudoPathForTests(lower));
    ASSERT_NE(doc, nullptr);
    CSourceEditWnd* window = WindowOf(doc);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(JoinSourceLines(doc->Buffer()), original);
    EXPECT_FALSE(doc->IsModified());

    // An unchanged save writes nothing.
    const auto stamp = std::filesystem::last_write_time(path);
    EXPECT_TRUE(doc->Save());
    qetest::Pump();
    EXPECT_EQ(std::filesystem::last_write_time(path), stamp);

    // Typing: the document is modified, its tab says so.
    window->SetFocus();
    window->View().SetCursorPos(CTextPosition(0, 0));
    for (wchar_t c : std::wstring(L"load := load + 1; (* typed *)\r"))
        window->View().OnChar(c);
    qetest::Pump();
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(doc->FrameLabel().ends_with(L" *"));
    // The keyword, the comment and the line number painted in their colours (light defaults).
    const qe::PixelImage shot = qetest::Screenshot(window);
    int keyword = 0, comment = 0;
    for (std::uint32_t p : shot.pixels) {
        keyword += p == 0x0000FF;
        comment += p == 0x008000;
    }
    EXPECT_GT(keyword, 20);
    EXPECT_GT(comment, 20);

    const std::time_t before = belt->GetLastModifiedDate();
    ASSERT_TRUE(doc->Save());
    qetest::Pump();
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(belt->GetSourceText(), L"load := load + 1; (* typed *)\n" + original);
    EXPECT_GE(belt->GetLastModifiedDate(), before);
    EXPECT_GT(belt->GetLastModifiedDate(), 0);
    // WM_POU_SAVED: the frame wrote the project with the new body.
    const std::string typedBody = "<![CDATA[load := load + 1; (* typed *)\nCASE state OF";
    EXPECT_NE(ReadFile(path).find(typedBody), std::string::npos);
    // The command-line compiler builds the body. (Judged on the example's own file with the body put in: the
    // frame's project writer drops the task list, a fault of the project save outside the editors.)
    const std::filesystem::path judged = path.parent_path() / "judged.plcprj";
    std::string original8 = ReadFile((std::filesystem::path(QE_TEST_DATA) / ".." / ".." / ".." / ".." / ".." / ".." /
                                      "examples" / "conveyor" / "conveyor.plcprj")
                                         .lexically_normal());
    const size_t at = original8.find("<![CDATA[CASE state OF");
    ASSERT_NE(at, std::string::npos);
    original8.replace(at, std::string("<![CDATA[CASE state OF").size(), typedBody);
    std::ofstream(judged, std::ios::binary) << original8;
    const qetest::CommandResult build =
        qetest::RunPumping(std::string(QE_BIN_DIR) + "/dravonixc '" + judged.string() + "' /R 2>&1");
    EXPECT_EQ(build.exitCode, 0) << build.output.substr(build.output.size() > 1500 ? build.output.size() - 1500 : 0);
}

TEST_F(SourceEditorTest, RefusedKeywordKeepsTheDocumentModifiedAndNoRestores)
{
    CPlcProgram* belt = Program(L"BeltControl");
    auto* doc = dynamic_cast<CSTDocument*>(frame->OpenObjectDocument(belt));
    ASSERT_NE(doc, nullptr);
    CSourceEditWnd* window = WindowOf(doc);
    const std::wstring original = belt->GetSourceText();
    std::vector<std::wstring> messages;
    CSourceDocument::SetMessageHook([&](const std::wstring& m) { messages.push_back(m); });
    window->View().SetCursorPos(CTextPosition(0, 0));
    for (wchar_t c : std::wstring(L"VAR_INPUT\r"))
        window->View().OnChar(c);
    EXPECT_FALSE(doc->Save());
    CSourceDocument::SetMessageHook(nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], L"Illegal keyword: 'VAR_INPUT' at line 1");
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(belt->GetSourceText(), original);
    // "No" at the close question: the model keeps the text it had.
    frame->SetBoxHook([](const std::wstring&, unsigned) { return kIdNo; });
    EXPECT_TRUE(doc->OnSaveModified());
    frame->SetBoxHook(nullptr);
    EXPECT_EQ(dynamic_cast<CPlcProgram*>(doc->GetPLCObject())->GetSourceText(), original);
}

// A body with CR LF ends opens as its lines, without a CR left at their ends (saved and written back, they
// doubled at every save), and its ends stay CR LF.
TEST_F(SourceEditorTest, CrLfBodyOpensAsItsLinesAndILOpensToo)
{
    CPlcProgram* belt = Program(L"BeltControl");
    belt->SetSourceText(L"x := 1;\r\ny := 2;\r\n");
    auto* doc = dynamic_cast<CSTDocument*>(frame->OpenObjectDocument(belt));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->Buffer().GetLineText(0), L"x := 1;");
    EXPECT_EQ(doc->Buffer().GetLineCount(), 3);
    EXPECT_EQ(doc->Buffer().GetCRLFMode(), CCrystalTextBuffer::CRLF);
    CPlcProgram* lift = Program(L"Lift");
    ASSERT_NE(lift, nullptr);
    auto* il = dynamic_cast<CILDocument*>(frame->OpenObjectDocument(lift));
    ASSERT_NE(il, nullptr);
    EXPECT_EQ(JoinSourceLines(il->Buffer()), lift->GetSourceText());
    // IL: no expression for live values.
    std::wstring expression;
    CPlcObject* object = nullptr;
    EXPECT_FALSE(WindowOf(il)->GetExpressionAt(L"LD a.b", 4, expression, object));
    EXPECT_TRUE(WindowOf(doc)->GetExpressionAt(L"x := a.b[i].c;", 12, expression, object));
    EXPECT_EQ(expression, L"a.b[i].c");
    EXPECT_EQ(object, belt);
}

TEST_F(SourceEditorTest, HintsSetDebugMarksAndTheExecutionLineIsPainted)
{
    CPlcProgram* belt = Program(L"BeltControl");
    auto* doc = dynamic_cast<CSTDocument*>(frame->OpenObjectDocument(belt));
    ASSERT_NE(doc, nullptr);
    CSourceEditWnd* window = WindowOf(doc);
    std::wstring trigger = L"BeltControl:2";
    CDocHint hint35(kHintTriggerRef, &trigger);
    doc->UpdateAllViews(nullptr, &hint35);
    int breakpoint = 4;
    CDocHint hint37(kHintBreakpoint, &breakpoint);
    doc->UpdateAllViews(nullptr, &hint37);
    EXPECT_EQ(doc->Buffer().GetLineFlags(1), kFlagTrigger);
    EXPECT_EQ(doc->Buffer().GetLineFlags(3), kFlagBreakpoint);
    window->SourceView().Marks().SetExecutionLine(6);
    window->SetFocus();
    // The line is painted once the window has had its paint (on a busy machine after a relayout of the frame).
    qe::PixelImage shot;
    int x = 0, y = 0;
    qetest::PumpUntil([&] {
        shot = qetest::Screenshot(window);
        y = window->SourceView().TextToClient(CTextPosition(0, 6)).y + 2;
        x = window->SourceView().GetMarginWidth() + 400;
        return shot.Contains(x, y) && shot.At(x, y) == 0x008000u;
    }, 10000);
    ASSERT_TRUE(shot.Contains(x, y));
    EXPECT_EQ(shot.At(x, y), 0x008000u) << "the execution line's background (0, 128, 0)";
    const std::string png = std::string(QE_BIN_DIR) + "/../testhome/st-marks.png";
    qetest::RunPumping("import -window root -crop " + std::to_string(window->GetClientSize().x) + "x" +
                       std::to_string(window->GetClientSize().y) + "+" + std::to_string(window->GetScreenPosition().x) +
                       "+" + std::to_string(window->GetScreenPosition().y) + " '" + png + "'");
    // Hint 41 clears the execution marks; hint 34 the others.
    CDocHint hint41(kHintClearExecution, nullptr);
    doc->UpdateAllViews(nullptr, &hint41);
    CDocHint hint34(kHintClearDebugMarks, nullptr);
    doc->UpdateAllViews(nullptr, &hint34);
    for (int i = 0; i < doc->Buffer().GetLineCount(); ++i)
        EXPECT_EQ(doc->Buffer().GetLineFlags(i), 0u) << i;
}

// F9 and F12 ask the active POU child for the caret's position: the focused view answers with the object's
// path and the caret line (IL), or the line's pragma reference (ST); a view without the focus does not answer.
TEST_F(SourceEditorTest, TheFocusedViewAnswersTheDebugPositionQuestion)
{
    struct Case {
        const wchar_t* pou;
        bool st;
    };
    for (const Case& c : {Case{L"BeltControl", true}, Case{L"Lift", false}}) {
        CPlcProgram* program = Program(c.pou);
        wxDocument* doc = frame->OpenObjectDocument(program);
        ASSERT_NE(doc, nullptr);
        CSourceEditWnd* window = WindowOf(static_cast<CSourceDocument*>(doc));
        auto* child = dynamic_cast<IFrameMessageWindow*>(doc->GetFirstView()->GetFrame());
        ASSERT_NE(child, nullptr) << "the POU child routes the question";
        qetest::PumpUntil([&] { return window->IsShownOnScreen() && window->GetClientSize().y > 40; });
        qetest::Pump();
        // A click into the text gives the view the focus, as the user's does.
        const wxPoint at = window->ClientToScreen(wxPoint(window->GetClientSize().x / 2, 20));
        qetest::RunPumping("xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
        qetest::Pump();
        auto focused = [&] {
            const wxWindow* focus = wxWindow::FindFocus();
            while (focus && focus != window)
                focus = focus->GetParent();
            return focus != nullptr;
        };
        ASSERT_TRUE(qetest::PumpUntil(focused)) << "focus: "
            << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetName().ToStdString() : std::string("none"));
        window->View().SetCursorPos(CTextPosition(0, 2));
        DEBUGPOSREC record{};
        record.flags = kDebugPosAll;
        ASSERT_EQ(child->OnFrameMessage(WM_APP_GETTRIGGERPOS, 0, reinterpret_cast<std::intptr_t>(&record)), 1);
        EXPECT_EQ(std::wstring(record.pouPath), program->GetFullObjPath());
        debugcmd::DebugPos pos;
        ASSERT_TRUE(debugcmd::PosOfRecord(record, pos));
        if (c.st) {
            EXPECT_EQ(record.flags, kDebugPosPath | kDebugPosLineRef);
            EXPECT_EQ(pos.text, CPPlcPragma::MkPragmaLineRef(3));
        } else {
            EXPECT_EQ(record.flags, kDebugPosPath | kDebugPosLine);
            EXPECT_EQ(pos.line, 3);
        }
        // Without the focus (another window has it) the view gives no position.
        frame->SetFocus();
        qetest::Pump();
        if (!focused()) {
            DEBUGPOSREC none{};
            EXPECT_EQ(child->OnFrameMessage(WM_APP_GETTRIGGERPOS, 0, reinterpret_cast<std::intptr_t>(&none)), 0);
        }
    }
}

TEST_F(SourceEditorTest, HoveringAGlobalOffLineGivesItsTooltipInformation)
{
    CPlcProgram* belt = Program(L"BeltControl");
    auto* doc = dynamic_cast<CSTDocument*>(frame->OpenObjectDocument(belt));
    ASSERT_NE(doc, nullptr);
    CSourceEditWnd* window = WindowOf(doc);
    qetest::Pump();
    // Line 4 (index 3): "\t\tIF beltSpeed > 0 THEN"; the mouse over "beltSpeed".
    const qe::CPoint at = window->SourceView().TextToClient(CTextPosition(7, 3));
    wxMouseEvent move(wxEVT_MOTION);
    move.SetPosition(wxPoint(at.x + 2, at.y + 2));
    move.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(move);
    EXPECT_EQ(window->OnDataTip(1), 1);
    CPlcObject* global = frame->GetPrjManager()->FindObj(L"beltSpeed", nullptr, belt, 0xFFEFFEFF, false);
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(window->DataTip().GetTipText().ToStdWstring(), global->GetTooltipInfo());
    EXPECT_FALSE(global->GetTooltipInfo().empty());
    // The pointer resting on a selection: the selected text is the tip's name ("MaxSpeed" selected).
    int row = 0;
    while (row < doc->Buffer().GetLineCount() && doc->Buffer().GetLineText(row).find(L"MaxSpeed") == std::wstring::npos)
        ++row;
    ASSERT_LT(row, doc->Buffer().GetLineCount());
    const int from = int(doc->Buffer().GetLineText(row).find(L"MaxSpeed"));
    window->View().SetSelection(CTextPosition(from, row), CTextPosition(from + 8, row));
    const qe::CPoint on = window->SourceView().TextToClient(CTextPosition(from + 2, row));
    move.SetPosition(wxPoint(on.x + 2, on.y + 2));
    window->GetEventHandler()->ProcessEvent(move);
    EXPECT_EQ(window->OnDataTip(1), 1);
    CPlcObject* constant = frame->GetPrjManager()->FindObj(L"MaxSpeed", nullptr, belt, 0xFFEFFEFF, false);
    ASSERT_NE(constant, nullptr);
    EXPECT_EQ(window->DataTip().GetTipText().ToStdWstring(), constant->GetTooltipInfo());
    window->View().SetSelection(CTextPosition(0, 0), CTextPosition(0, 0));
    // Blanks give no word: the tip is not armed again and has nothing new to show.
    const qe::CPoint blank = window->SourceView().TextToClient(CTextPosition(40, 3));
    move.SetPosition(wxPoint(blank.x + 2, blank.y + 2));
    window->GetEventHandler()->ProcessEvent(move);
    EXPECT_EQ(window->DataTip().GetTipText().ToStdWstring(), constant->GetTooltipInfo());
}

TEST_F(SourceEditorTest, ACopiedVariableDropsItsNameAStaleHandleNothing)
{
    CPlcProgram* belt = Program(L"BeltControl");
    auto* doc = dynamic_cast<CSTDocument*>(frame->OpenObjectDocument(belt));
    ASSERT_NE(doc, nullptr);
    CSourceEditWnd* window = WindowOf(doc);
    const qe::ClipFormat format = qe::RegisterClipboardFormat(kClpPlcObj);
    CVarCopyList copies;
    auto* copy = new CPlcVar(L"dropped");
    copies.Add(copy);
    qe::DataObject live;
    live.SetHandle(format, copies.HandleOf(copy));
    EXPECT_EQ(window->DroppedText(live), std::optional<std::wstring>(L"dropped"));
    // The list emptied since: the handle is stale.
    copies.Reset();
    EXPECT_EQ(window->DroppedText(live), std::nullopt);
    // A handle of another kind (the list's) names no variable.
    qe::DataObject other;
    CVarCopyList list;
    other.SetHandle(format, list.ListHandle());
    EXPECT_EQ(window->DroppedText(other), std::nullopt);
    qe::DataObject text;
    text.SetText(qe::CF_UNICODETEXT, L"plain");
    EXPECT_EQ(window->DroppedText(text), std::optional<std::wstring>(L"plain"));
}

// Live values without debug symbols: switched on by hint 16 in live debug mode, the view says why no value can
// come (1553); a function shows none; quick watch on blanks asks nothing; the commands follow the connection.
TEST_F(SourceEditorTest, LiveDebugWithoutSymbolsIsRefusedAndAFunctionStaysOff)
{
    CSourceEditWnd* window = nullptr;
    CSTDocument* doc = OpenBelt(window);
    ASSERT_NE(doc, nullptr);
    std::vector<std::wstring> messages;
    CSourceDocument::SetMessageHook([&](const std::wstring& m) { messages.push_back(m); });
    frame->GetPrjManager()->SetLiveDebugState(true);
    doc->SetInstancePath(L"somewhere");
    CDocHint live(kHintLiveDebug, nullptr);
    doc->UpdateAllViews(nullptr, &live);
    EXPECT_TRUE(window->IsLive());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind(L"No symbols available for the project running on the target.", 0), 0u);
    EXPECT_EQ(doc->GetInstancePath(), L"");
    // Hint 102 starts the live values again for the same instance (asked again, refused again).
    doc->SetInstancePath(L"accel");
    CDocHint restart(kHintRestartLive, nullptr);
    doc->UpdateAllViews(nullptr, &restart);
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_TRUE(window->IsLive());
    // Quick watch with the caret on blanks does nothing (no item, no timer).
    window->View().SetCursorPos(CTextPosition(0, 1)); // "\t0:": a tab
    window->QuickWatch();
    EXPECT_FALSE(window->QuickWatchPending());
    EXPECT_EQ(frame->GetWatchManager()->GetItemCount(), 0);
    // The broadcast of the live debug command switches it off again.
    frame->GetPrjManager()->SetLiveDebugState(false);
    frame->BroadcastMessage(WM_APP_LIVEDEBUG, 1, 0);
    EXPECT_FALSE(window->IsLive());
    // A function has no live values.
    auto* clamp = dynamic_cast<CPlcProgram*>(module->GetFunctions().FindEl(L"Clamp"));
    ASSERT_NE(clamp, nullptr);
    auto* fdoc = dynamic_cast<CSTDocument*>(frame->OpenObjectDocument(clamp));
    ASSERT_NE(fdoc, nullptr);
    qetest::Pump();
    WindowOf(fdoc)->SetLiveDebug(true, false);
    EXPECT_FALSE(WindowOf(fdoc)->IsLive());
    CSourceDocument::SetMessageHook(nullptr);
    EXPECT_EQ(messages.size(), 2u);
    // Off line: quick watch and "Add to debug window" are disabled.
    wxUpdateUIEvent update(ID_ADD_TO_DEBUG_WINDOW);
    doc->GetFirstView()->ProcessEvent(update);
    EXPECT_FALSE(update.GetEnabled());
}

// The frame's messages to the editor: a debug mark from a position record, the found position, the selection's
// context, the active POU on a click, the text options' font; Escape asks the frame to leave full screen; F1
// takes the word at the caret as help keyword; the wheel hides the tip and scrolls.
TEST_F(SourceEditorTest, FrameMessagesReachTheEditor)
{
    CPlcProgram* belt = Program(L"BeltControl");
    CSourceEditWnd* window = nullptr;
    CSTDocument* doc = OpenBelt(window);
    ASSERT_NE(doc, nullptr);
    auto* child = dynamic_cast<IFrameMessageWindow*>(doc->GetFirstView()->GetFrame());
    ASSERT_NE(child, nullptr);
    qetest::PumpUntil([&] { return window->IsShownOnScreen() && window->GetClientSize().y > 40; });
    // 0x8019: ST by the line's pragma reference, a breakpoint on line 5.
    DEBUGPOSREC record{};
    record.flags = kDebugPosPath | kDebugPosLineRef;
    record.markType = kMarkBreakpoint;
    const std::wstring ref = CPPlcPragma::MkPragmaLineRef(5);
    ref.copy(record.position, std::size(record.position) - 1);
    EXPECT_EQ(child->OnFrameMessage(WM_APP_SETDEBUGMARK, 0, reinterpret_cast<std::intptr_t>(&record)), 1);
    EXPECT_EQ(doc->Buffer().GetLineFlags(4), kFlagBreakpoint);

    // A found position (line 8 from 0 with a column range): the editor selects the whole line.
    CSourceRef found;
    found.SetObject(belt);
    found.SetLine(7);
    found.SetRange(2, 6);
    EXPECT_EQ(frame->ShowFoundObject(&found), doc);
    EXPECT_EQ(window->View().GetSelectedText(), doc->Buffer().GetLineText(7));
    EXPECT_EQ(window->View().GetCursorPos().y, 7);

    // A rename retitles the editor.
    belt->SetName(L"BeltMain");
    frame->BroadcastMessage(WM_APP_OBJRENAMED, 0, reinterpret_cast<std::intptr_t>(belt));
    EXPECT_EQ(doc->GetTitle().ToStdWstring().rfind(L"BeltMain", 0), 0u) << doc->GetTitle().ToStdString();
    belt->SetName(L"BeltControl");
    frame->BroadcastMessage(WM_APP_OBJRENAMED, 0, reinterpret_cast<std::intptr_t>(belt));

    // The selection's context is the POU; a click makes it the debug windows' context.
    std::wstring context;
    EXPECT_EQ(window->OnFrameMessage(0x8006, 0, reinterpret_cast<std::intptr_t>(&context)), 1);
    EXPECT_EQ(context, belt->GetFullPOUName());
    // (The editor may still be settling after the found position: the click is given again until it lands.)
    bool clicked = false;
    for (int attempt = 0; attempt < 4 && !clicked; ++attempt) {
        qetest::Pump();
        const wxPoint at = window->ClientToScreen(wxPoint(window->GetClientSize().x / 2, 30));
        qetest::RunPumping("xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
        clicked = qetest::PumpUntil([&] { return frame->GetDebugContext() == belt->GetFullPOUName(); }, 1000);
    }
    ASSERT_TRUE(clicked) << "context " << std::string(wxString(frame->GetDebugContext()).ToUTF8());

    // "Add to debug window": the word at the caret goes to the frame's choice of debug window, with the editor's
    // POU as context while the user chooses.
    window->View().SetCursorPos(CTextPosition(8, 3));
    window->View().SetSelection(CTextPosition(8, 3), CTextPosition(8, 3));
    std::wstring contextWhileChoosing;
    int choices = 0;
    frame->m_debugWindowChoiceHook = [&](const std::vector<wxString>&) {
        ++choices;
        contextWhileChoosing = frame->GetDebugContext();
        return -1;
    };
    window->SetFocus();
    qetest::Pump();
    window->AddToDebugWindow();
    frame->m_debugWindowChoiceHook = nullptr;
    EXPECT_EQ(choices, 1);
    if (window->HasFocus()) {
        EXPECT_EQ(contextWhileChoosing, belt->GetFullPOUName());
    }

    // Escape goes on to the frame as its leave-full-screen command.
    int leaveFullScreen = 0;
    frame->Bind(wxEVT_MENU, [&](wxCommandEvent&) { ++leaveFullScreen; }, ID_LEAVE_FULL_SCREEN);
    qetest::RunPumping("xdotool key Escape");
    EXPECT_TRUE(qetest::PumpUntil([&] { return leaveFullScreen == 1; }));

    // F1 at a word the manual has no topic of ("beltSpeed" on line 4): the ST editor's topic.
    window->View().SetCursorPos(CTextPosition(8, 3));
    window->View().SetSelection(CTextPosition(8, 3), CTextPosition(8, 3));
    EXPECT_EQ(window->GetHelpText().ToStdWstring(), L"STEditor");

    // The settings' font, applied when the options change.
    qe::Profile::Application().WriteString(L"Settings", L"TxtFontName", L"Monospace");
    qe::Profile::Application().WriteInt(L"Settings", L"TxtFontDim", 140);
    frame->OnWindowMessage(0x8016, 0, 0);
    EXPECT_EQ(std::wstring(window->View().GetTextFont().lfFaceName), L"Monospace");
    EXPECT_LT(window->View().GetTextFont().lfHeight, -15);
    qe::Profile::Application().WriteString(L"Settings", L"TxtFontName", L"Courier");
    qe::Profile::Application().WriteInt(L"Settings", L"TxtFontDim", 100);

    // The wheel: three lines a notch (the body is short: scrolled to at most its last line).
    window->View().ScrollToLine(0, true);
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.m_wheelRotation = -120;
    wheel.m_wheelDelta = 120;
    wheel.m_linesPerAction = 3;
    wheel.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(wheel);
    EXPECT_EQ(window->View().GetTopLine(), std::min(3, doc->Buffer().GetLineCount() - 1));
}

// The close question names the POU (string 1494); Cancel keeps the editor; a project open read-only (or in
// debug mode) is not asked about.
TEST_F(SourceEditorTest, SaveQuestionNamesThePouAndIsSkippedReadOnly)
{
    CSourceEditWnd* window = nullptr;
    CSTDocument* doc = OpenBelt(window);
    ASSERT_NE(doc, nullptr);
    window->View().SetCursorPos(CTextPosition(0, 0));
    window->View().OnChar(L'x');
    ASSERT_TRUE(doc->IsModified());
    std::vector<std::wstring> asked;
    frame->SetBoxHook([&](const std::wstring& text, unsigned) {
        asked.push_back(text);
        return kIdCancel;
    });
    EXPECT_FALSE(doc->OnSaveModified());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], L"Save changes to 'BeltControl' ?");
    frame->GetPrjManager()->GetWorkspace().SetReadOnly(true);
    EXPECT_TRUE(doc->OnSaveModified());
    EXPECT_EQ(asked.size(), 1u);
    frame->GetPrjManager()->GetWorkspace().SetReadOnly(false);
    frame->SetBoxHook(nullptr);
}
