// Completion and automatic declaration in the example's BeltControl under Xvfb, typed through xdotool:
// "accel." lists the ramp's pins and Down, Enter inserts one; "BeltMode#" lists the values; the list and its tip
// are left as a screenshot (completion-list.png); Enter after "x := y + 1;" with the option on proposes x, then y.
#include <algorithm>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include <wx/docview.h>

#include "Dravonix/shell/gui/Documents.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "Dravonix/shell/gui/tests/FrameTestSupport.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeShell/gui/FrameworkApp.h"
#include "QeTest/GuiTest.h"
#include "QeTest/TempFolder.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcVar.h"
#include "QeProjectCore/symbols/PrjSymbols.h"
#include "os/Profile.h"
#include "os/gui/PrintToPdf.h"
#include "text/gui/ListingPrintout.h"
#include "text/model/ILPrintManager.h"
#include "Dravonix/decl/gui/VarDialogs.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcVar.h"
#include "text/gui/CompletionList.h"
#include "text/gui/source/NewVarAutoDialog.h"
#include "text/gui/source/SourceEditors.h"

using namespace qe::shell;

namespace {
using frametest::TestApp;

// Drives the source editor inside a running main frame with real keyboard and mouse input and
// checks completion, automatic declaration, the initial-value dialog and the printed listing. Each
// test opens its own copy of the example project and keeps the BeltControl document and its source
// window in the fixture. Input reaches the window through the X server, so tests pump events until
// a condition holds instead of checking straight after a key. NewLine comes before typing in the
// editor, because xdotool sends keys to whichever window has the focus. The PDF test sends no keys
// and reads its results back with command-line tools.
class CompletionGuiTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(frametest::StartFrame(app, frame));
        RegisterSourceEditors();
        CreateEditorTemplates(*app->GetDocManager());
        const std::filesystem::path example =
            (std::filesystem::path(QE_TEST_DATA) / ".." / ".." / ".." / ".." / ".." / ".." / "examples" / "conveyor")
                .lexically_normal();
        // The tests type into the project, so they work on a copy and the example itself stays as
        // it is.
        std::filesystem::copy(example, folder.path() / "conveyor", std::filesystem::copy_options::recursive);
        ASSERT_TRUE(frame->OpenProject((folder.path() / "conveyor" / "conveyor.plcprj").wstring()));
        ASSERT_TRUE(qetest::PumpUntil([&] { return frame->GetPrjManager()->IsPreProcessed(); }, 30000));
        auto* belt = frame->GetPrjManager()->GetMainModule()->GetPrograms().FindEl(L"BeltControl");
        doc = dynamic_cast<CSTDocument*>(frame->OpenObjectDocument(belt));
        ASSERT_NE(doc, nullptr);
        window = dynamic_cast<CSourceView*>(doc->GetFirstView())->SourceWindow();
        qetest::Pump();
    }
    void TearDown() override
    {
        // The profile is application-wide, and EnterProposesDeclarations expects the option to be
        // off when it starts.
        qe::Profile::Application().WriteInt(L"Settings", L"AutoDeclarationOfVars", 0);
        // The hook captures locals of the test body, which are gone by now.
        CDlgNewVarAutoMode::SetRunHook(nullptr);
        // Typed text leaves the document modified; answering No here, before the documents close,
        // discards it without a box waiting for a user.
        frame->SetBoxHook([](const std::wstring&, unsigned) { return kIdNo; });
        app->GetDocManager()->CloseDocuments(true);
        frametest::StopFrame(app, frame);
    }
    // The caret at the end of a new empty line after line 0, the window focused.
    void NewLine()
    {
        CSourceEditView& view = window->SourceView();
        const int length = int(view.GetLineText(0).size());
        // Caret, selection and anchor go to the same point, so the Return below replaces no
        // selected text.
        view.SetCursorPos(CTextPosition(length, 0));
        view.SetSelection(CTextPosition(length, 0), CTextPosition(length, 0));
        view.SetAnchor(CTextPosition(length, 0));
        view.OnChar(L'\r');
        // A click in the editor's empty lower part gives it the keyboard (and puts the caret on the last line),
        // then the caret goes back to the new line.
        const wxPoint at = window->ClientToScreen(wxPoint(window->GetClientSize().x / 2, window->GetClientSize().y - 10));
        qetest::RunPumping("xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
        qetest::PumpUntil([&] { return window->HasFocus(); }, 2000);
        view.SetCursorPos(CTextPosition(0, 1));
        view.SetSelection(CTextPosition(0, 1), CTextPosition(0, 1));
        view.SetAnchor(CTextPosition(0, 1));
    }
    // The text sits in single quotes so that characters such as # and ; reach xdotool unchanged;
    // it must not contain a single quote itself.
    void Type(const std::string& text) { qetest::RunPumping("xdotool type --delay 20 '" + text + "'"); }
    // Left unquoted so that several keys can be given at once: "Down Return" is two strokes, one
    // after the other.
    void Key(const std::string& keys) { qetest::RunPumping("xdotool key --delay 30 " + keys); }
    std::vector<std::wstring> Rows()
    {
        std::vector<std::wstring> names;
        for (const auto& row : window->CompletionList()->Model().Rows())
            names.push_back(row.name);
        return names;
    }
    // Follows the caret, so after a Return it gives the new line, not the one just typed.
    std::wstring CaretLine() { return window->SourceView().GetLineText(window->SourceView().GetCursorPos().y); }

    std::unique_ptr<TestApp> app;
    CMainFrame* frame = nullptr;
    TempFolder folder;
    // Borrowed like the window below: both are valid only until TearDown closes the documents.
    CSTDocument* doc = nullptr;
    CSourceEditWnd* window = nullptr;
};
} // namespace

TEST_F(CompletionGuiTest, MembersEnumValuesAndInsert)
{
    NewLine();
    Type("accel.");
    ASSERT_TRUE(window->HasFocus());
    // xdotool has sent the keys; the last of them may still be on its way on a loaded machine.
    qetest::PumpUntil([&] { return CaretLine() == L"accel."; }, 3000);
    // The wait above drops its result, so on a timeout this check reports the text that did
    // arrive.
    EXPECT_EQ(CaretLine(), L"accel.");
    ASSERT_TRUE(qetest::PumpUntil([&] { return window->CompletionList()->IsOpen(); }, 3000));
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"done", L"stepSize", L"target", L"value"}));
    Key("Down");
    qetest::Pump();
    EXPECT_TRUE(window->CompletionList()->Tip().IsShown());
    const std::string png = std::string(QE_BIN_DIR) + "/../testhome/completion-list.png";
    const wxPoint at = window->GetScreenPosition();
    const wxSize size = window->GetClientSize();
    // The geometry is WIDTHxHEIGHT+X+Y in screen coordinates, for example 800x600+10+20. Capturing
    // the root window takes in whatever lies over the editor, the list and its tip included.
    qetest::RunPumping("import -window root -crop " + std::to_string(size.x) + "x" + std::to_string(size.y) + "+" +
                       std::to_string(at.x) + "+" + std::to_string(at.y) + " '" + png + "'");
    // The earlier Down selected "done"; this one moves on to "stepSize", and Return inserts it
    // after the dot instead of breaking the line.
    Key("Down Return");
    ASSERT_TRUE(qetest::PumpUntil([&] { return !window->CompletionList()->IsOpen(); }, 3000));
    EXPECT_EQ(CaretLine(), L"accel.stepSize");

    // With the list closed, Return goes to the text again and opens a fresh line.
    Key("Return");
    Type("x := BeltMode#");
    ASSERT_TRUE(qetest::PumpUntil([&] { return window->CompletionList()->IsOpen(); }, 3000));
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"Jammed", L"Running", L"Stopped"}));
    Key("Escape");
    EXPECT_TRUE(qetest::PumpUntil([&] { return !window->CompletionList()->IsOpen(); }, 3000));
    EXPECT_EQ(CaretLine(), L"x := BeltMode#");

    // Ctrl+Space on a unique start inserts at once.
    Key("Return");
    Type("bel");
    Key("ctrl+space");
    qetest::Pump();
    const std::wstring line = CaretLine();
    // Either inserted name or an open list passes, so the check does not depend on how many names
    // begin with "bel".
    EXPECT_TRUE(line == L"beltAxis" || line == L"beltSpeed" || window->CompletionList()->IsOpen()) << line;
}

TEST_F(CompletionGuiTest, EnterProposesDeclarations)
{
    std::vector<std::wstring> proposed;
    // The hook answers in place of a user: it records the proposed name and returns Cancel.
    CDlgNewVarAutoMode::SetRunHook([&](CDlgNewVarAutoMode& dialog) {
        proposed.push_back(dialog.Model().name);
        return int(wxID_CANCEL);
    });
    NewLine();
    Type("x := y + 1;");
    Key("Return");
    EXPECT_TRUE(proposed.empty()); // the option is off
    qe::Profile::Application().WriteInt(L"Settings", L"AutoDeclarationOfVars", 1);
    Type("x := y + 1;");
    Key("Return");
    // Cancelling x does not end the round: y is still proposed, in the order of the text, while
    // the literal 1 is not.
    EXPECT_EQ(proposed, (std::vector<std::wstring>{L"x", L"y"}));
    // Cancelled: the program got no variable.
    auto* belt = dynamic_cast<CPlcProgram*>(doc->GetPLCObject());
    ASSERT_NE(belt, nullptr);
    EXPECT_EQ(belt->GetLocalVars().FindEl(L"x"), nullptr);

    // Confirmed: x becomes a local INT of BeltControl.
    std::wstring refusal;
    CDlgNewVarAutoMode::SetMessageHook([&](const std::wstring& text) { refusal = text; });
    CDlgNewVarAutoMode::SetRunHook([&](CDlgNewVarAutoMode& dialog) {
        return dialog.Confirm() ? int(wxID_OK) : int(wxID_CANCEL);
    });
    Type("x := 2;");
    Key("Return");
    EXPECT_NE(belt->GetLocalVars().FindEl(L"x"), nullptr) << std::string(wxString(refusal).ToUTF8());
    // The hook refers to the local refusal text, and TearDown clears only the run hook.
    CDlgNewVarAutoMode::SetMessageHook(nullptr);
}

TEST_F(CompletionGuiTest, InitialValueDialogOffersTheStructureMembers)
{
    CPlcObject* found = frame->GetPrjManager()->GetMainModule()->GetGlobalVars().FindEl(L"beltAxis");
    auto* axis = dynamic_cast<CPlcVar*>(found);
    ASSERT_NE(axis, nullptr);
    auto* dialog = new CDlgVarInit(frame, *axis, true);
    dialog->SetCompletionContext(frame->GetPrjManager(), nullptr);
    // Shown modeless, so the test keeps control and can pump events and send keys.
    dialog->Show();
    ASSERT_TRUE(qetest::PumpUntil([&] { return dialog->IsShownOnScreen(); }, 3000));
    const wxPoint at = dialog->CompletionEdit()->GetScreenPosition() + wxPoint(20, 10);
    qetest::RunPumping("xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
    qetest::PumpUntil([&] { return dialog->CompletionEdit()->HasFocus(); }, 2000);
    // Emptying the field first means that completion starts without a prefix to narrow the list.
    Key("ctrl+a BackSpace ctrl+space");
    // List() can still be null before completion has run, so it is tested first.
    ASSERT_TRUE(qetest::PumpUntil([&] { return dialog->CompletionEdit()->List() && dialog->CompletionEdit()->List()->IsOpen(); }, 3000));
    std::vector<std::wstring> names;
    for (const auto& row : dialog->CompletionEdit()->List()->Model().Rows())
        names.push_back(row.name);
    for (const wchar_t* member : {L"position", L"speed", L"enabled"})
        EXPECT_NE(std::find(names.begin(), names.end(), member), names.end()) << std::string(wxString(member).ToUTF8());
    const std::string png = std::string(QE_BIN_DIR) + "/../testhome/completion-init.png";
    const wxRect rect = dialog->GetScreenRect();
    // The extra 120 pixels take in a list that reaches below the dialog's bottom edge.
    qetest::RunPumping("import -window root -crop " + std::to_string(rect.width) + "x" + std::to_string(rect.height + 120) +
                       "+" + std::to_string(rect.x) + "+" + std::to_string(rect.y) + " '" + png + "'");
    Key("Down Return");
    qetest::Pump();
    EXPECT_FALSE(dialog->CompletionEdit()->GetValue().empty());
    dialog->Destroy();
}

namespace {
// The layout option keeps a line number on the same text line as its source, which the check of
// the body's first line relies on; "-" sends the text to the output read here.
std::string PdfText(const std::filesystem::path& pdf)
{
    return qetest::RunPumping("pdftotext -layout '" + pdf.string() + "' -").output;
}
int PdfPages(const std::filesystem::path& pdf)
{
    const std::string info = qetest::RunPumping("pdfinfo '" + pdf.string() + "'").output;
    const std::size_t at = info.find("Pages:");
    // Skips the 6 characters of "Pages:"; atoi passes over the blanks, so "Pages:   3" gives 3.
    // Without the label the result is -1, which no real page count equals.
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}
} // namespace

TEST_F(CompletionGuiTest, ListingPrintsToPdf)
{
    auto* view = dynamic_cast<CSourceView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    const std::filesystem::path pdf = folder.path() / "belt.pdf";
    CListingPrintout printout(view->MakeListing(), "BeltControl");
    std::string error;
    ASSERT_TRUE(qe::PrintToPdf(printout, pdf, &error)) << error;
    qetest::RunPumping("pdftoppm -r 60 -png -f 1 -l 1 '" + pdf.string() + "' '" + std::string(QE_BIN_DIR) +
                       "/../testhome/listing'");
    // The page count worked out by the printout must match that of the written file.
    EXPECT_EQ(PdfPages(pdf), printout.Pages());
    const std::string text = PdfText(pdf);
    EXPECT_NE(text.find("BeltControl"), std::string::npos) << text;
    EXPECT_NE(text.find("accel : Ramp;"), std::string::npos) << text; // the declarations
    // The body's first line numbered 1 (the layout's spacing between number and text as the page places it).
    const std::size_t body = text.find("CASE state OF");
    ASSERT_NE(body, std::string::npos) << text;
    // Start of the line holding the body text. If no newline precedes it, npos + 1 wraps to 0, the
    // start of the whole text.
    const std::size_t line = text.rfind('\n', body) + 1;
    std::string number = text.substr(line, body - line);
    // What stands before "CASE", such as "  1  ", shrinks to "1", whatever spacing the page used.
    number.erase(std::remove(number.begin(), number.end(), ' '), number.end());
    EXPECT_EQ(number, "1") << text;
    EXPECT_NE(text.find("Page:1 of 1"), std::string::npos) << text;

    // An empty text: one page; tabs land on multiples of four; a long line wraps with one number.
    auto printer = std::make_shared<CILPrintManager>();
    printer->SetSource(L"");
    CListingPrintout empty(printer, "empty");
    ASSERT_TRUE(qe::PrintToPdf(empty, folder.path() / "empty.pdf", &error)) << error;
    EXPECT_EQ(PdfPages(folder.path() / "empty.pdf"), 1);
    EXPECT_NE(PdfText(folder.path() / "empty.pdf").find("Page:1 of 1"), std::string::npos);
    // Both printouts share this manager, so its source changes only after the empty one is
    // written. The 150 characters are there to overflow one printed line.
    printer->SetSource(L"a\tb\n" + std::wstring(150, L'w') + L"\nnext\n");
    CListingPrintout wrapped(printer, "wrapped");
    ASSERT_TRUE(qe::PrintToPdf(wrapped, folder.path() / "wrapped.pdf", &error)) << error;
    const std::string wrappedText = PdfText(folder.path() / "wrapped.pdf");
    // With a in column 0 the tab carries b to column 4, leaving three blanks; the layout may widen
    // the gap, hence "at least three".
    EXPECT_TRUE(std::regex_search(wrappedText, std::regex("1 ?a {3,}b"))) << wrappedText;
    // Only blanks may stand between the newline and the w's, so a number on the continuation would
    // fail the match.
    EXPECT_TRUE(std::regex_search(wrappedText, std::regex("\n +w+\n"))) << wrappedText; // the unnumbered rest
    // The wrapped line counts once: a\tb is 1, the w's are 2, so "next" is 3 however many rows the
    // w's take.
    EXPECT_NE(wrappedText.find("3 next"), std::string::npos) << wrappedText;
}
