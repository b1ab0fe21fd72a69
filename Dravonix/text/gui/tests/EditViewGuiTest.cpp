// The edit view under Xvfb, driven as a user drives it (xdotool keys, clicks and drags), in a small host
// frame with the Edit menu: the desktop clipboard judged by xclip, drag and drop within the view, the find
// and replace dialogs, and the painted pixels probed on screenshots.
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "QeTest/GuiTest.h"
#include "os/Clipboard.h"
#include "os/gui/ClipboardBridge.h"
#include "text/core/SampleLanguage.h"
#include "text/core/TextCommands.h"
#include "text/gui/EditViewWnd.h"
#include "text/gui/FindDialogs.h"
#include "text/gui/TextFileDocument.h"

namespace {
std::string Xdo(const std::string& args)
{
    return qetest::RunPumping("xdotool " + args).output;
}

std::string Xclip(const std::string& args)
{
    return qetest::RunPumping("xclip -selection clipboard " + args).output;
}

// Writes the picture for a person to look at when QE_SAVE_SHOTS names a folder.
void Keep(const qe::PixelImage& image, const std::string& name)
{
    if (const char* folder = std::getenv("QE_SAVE_SHOTS"))
        qetest::WriteImage(image, std::string(folder) + "/" + name + ".png");
}

bool Near(std::uint32_t pixel, qe::COLORREF color, int tolerance = 24)
{
    const int r = int(pixel >> 16 & 0xFF), g = int(pixel >> 8 & 0xFF), b = int(pixel & 0xFF);
    return std::abs(r - qe::GetRValue(color)) <= tolerance && std::abs(g - qe::GetGValue(color)) <= tolerance &&
           std::abs(b - qe::GetBValue(color)) <= tolerance;
}

int CountNear(const qe::PixelImage& image, const qe::CRect& area, qe::COLORREF color, int tolerance = 24)
{
    int n = 0;
    for (int y = std::max(area.top, 0); y < std::min(area.bottom, image.height); ++y)
        for (int x = std::max(area.left, 0); x < std::min(area.right, image.width); ++x)
            n += Near(image.At(x, y), color, tolerance);
    return n;
}

// A frame as the IDE hosts the view: the Edit menu routed to the focused view, a text field beside it to
// take the focus away.
struct HostFrame : ::testing::Test {
    wxFrame* frame = nullptr;
    CEditViewWnd* view = nullptr;
    wxTextCtrl* other = nullptr;
    CCrystalTextBuffer buffer;
    std::vector<std::wstring> messages;

    static void SetUpTestSuite()
    {
        qe::InstallClipboardBridge();
        // The system's command ids (57634 ...) lie above the range wx's menus check for, as in the IDE's
        // application object; any other failed check is printed.
        wxSetAssertHandler(
            [](const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
                if (!cond.Contains("itemid < 0x7fff"))
                    std::fprintf(stderr, "wx check failed: %s(%d) %s: %s %s\n", file.utf8_str().data(), line,
                                 func.utf8_str().data(), cond.utf8_str().data(), msg.utf8_str().data());
            });
    }

    void Build(const std::wstring& text, bool language = false)
    {
        buffer.LoadFromString(text);
        frame = new wxFrame(nullptr, wxID_ANY, "host", wxPoint(0, 0), wxSize(760, 420));
        auto* bar = new wxMenuBar;
        bar->Append(CreateTextEditMenu(), "&Edit");
        frame->SetMenuBar(bar);
        frame->Bind(wxEVT_MENU, [](wxCommandEvent& e) {
            if (!RouteToTextView(e))
                e.Skip();
        });
        frame->Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) {
            if (!RouteToTextView(e))
                e.Skip();
        });
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        view = new CEditViewWnd(frame);
        other = new wxTextCtrl(frame, wxID_ANY, "other");
        sizer->Add(view, 1, wxEXPAND);
        sizer->Add(other, 0, wxEXPAND);
        frame->SetSizer(sizer);
        if (language)
            view->View().SetLanguage(std::make_unique<CSampleLanguage>());
        view->AttachBuffer(&buffer);
        frame->Show();
        frame->Raise();
        qetest::PumpUntil([&] { return frame->IsShownOnScreen(); });
        qetest::Pump();
        Click(CTextPosition(0, 0));
        CEditViewWnd::SetMessageHook([this](const std::wstring& m) { messages.push_back(m); });
    }
    void TearDown() override
    {
        CEditViewWnd::SetMessageHook({});
        if (frame) {
            view->View().DisconnectBuffer();
            frame->Destroy();
            qetest::Pump();
        }
    }

    // Screen point of a text position (the middle of its character cell's left half).
    wxPoint ScreenOf(CTextPosition p)
    {
        const qe::CPoint at = view->View().TextToClient(p);
        return view->ClientToScreen(wxPoint(at.x + 1, at.y + view->View().GetLineHeight() / 2));
    }
    std::string Coords(CTextPosition p)
    {
        const wxPoint s = ScreenOf(p);
        return std::to_string(s.x) + " " + std::to_string(s.y);
    }
    // A click lost on a loaded X server leaves the caret where it was: the place is clicked again, at most three
    // times, until the caret stands there.
    void Click(CTextPosition p)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            Xdo("mousemove " + Coords(p) + " click 1");
            if (qetest::PumpUntil([&] { return view->HasFocus() && view->View().GetCursorPos() == p; }))
                return;
        }
    }
    void Keys(const std::string& keys)
    {
        Xdo("key --delay 30 " + keys);
        qetest::Pump();
    }
    void Type(const std::string& text)
    {
        Xdo("type --delay 30 '" + text + "'");
        qetest::Pump();
    }
    std::wstring Text() { return buffer.GetAllText(CCrystalTextBuffer::LF); }
    // Lets the toolkit paint what was invalidated.
    static void Settle()
    {
        qetest::PumpUntil([] { return false; }, 300);
    }
};
} // namespace

TEST_F(HostFrame, TypingKeysAndTheEditMenuReachTheView)
{
    Build(L"\n");
    Type("IF a THEN");
    Keys("Return");
    Type("x");
    EXPECT_EQ(Text(), L"IF a THEN\nx\n");
    // A letter typed after Enter joins Enter's undo step.
    Keys("ctrl+z");
    EXPECT_EQ(Text(), L"IF a THEN\n");
    Keys("ctrl+a");
    EXPECT_EQ(view->View().GetSelectedText(), L"IF a THEN\r\n");
    Keys("ctrl+x");
    EXPECT_EQ(Text(), L"");
    Keys("ctrl+v");
    EXPECT_EQ(Text(), L"IF a THEN\n");
    // The Undo item carries the action it takes back.
    wxMenuBar* bar = frame->GetMenuBar();
    frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    bar->GetMenu(0)->UpdateUI(frame);
    EXPECT_EQ(bar->GetLabel(ID_EDIT_UNDO).ToStdWstring(), L"&Undo Paste\tCtrl+Z");
}

TEST_F(HostFrame, CopyWithoutSelectionPutsTheLineAndCrLfOnTheDesktopClipboard)
{
    Build(L"first\nsecond line\nthird\n");
    Click(CTextPosition(3, 1));
    Keys("ctrl+c");
    qetest::PumpUntil([&] { return Xclip("-o") == "second line\r\n"; });
    EXPECT_EQ(qetest::RunPumping("xclip -selection clipboard -o | od -c").output,
              "0000000   s   e   c   o   n   d       l   i   n   e  \\r  \\n\n0000015\n");
}

TEST_F(HostFrame, PastingLfTextFromAnotherProgramGivesThreeLines)
{
    Build(L"\n");
    const std::string input = "a\nb\nc\n";
    ASSERT_EQ(qetest::RunPumping("xclip -selection clipboard -i >/dev/null 2>&1", &input).exitCode, 0);
    qetest::PumpUntil([&] { return Xclip("-o") == input; });
    Keys("ctrl+v");
    EXPECT_EQ(buffer.GetLineCount(), 5);
    EXPECT_EQ(Text(), L"a\nb\nc\n\n");
    // One undo takes the whole paste back.
    Keys("ctrl+z");
    EXPECT_EQ(Text(), L"\n");
}

TEST_F(HostFrame, DraggingTheSelectionMovesItCtrlCopiesAndADropInsideChangesNothing)
{
    Build(L"hello world\nsecond\n");
    const auto select = [&] {
        view->View().SetAnchor(CTextPosition(0, 0));
        view->View().SetCursorPos(CTextPosition(5, 0));
        view->View().SetSelection(CTextPosition(0, 0), CTextPosition(5, 0));
        qetest::Pump();
    };
    const auto drag = [&](CTextPosition to, const std::string& modifier) {
        std::string script = "xdotool mousemove " + Coords(CTextPosition(2, 0)) + " mousedown 1 sleep 0.2";
        for (int step = 1; step <= 6; ++step) {
            const wxPoint a = ScreenOf(CTextPosition(2, 0)), b = ScreenOf(to);
            script += " mousemove " + std::to_string(a.x + (b.x - a.x) * step / 6) + " " +
                      std::to_string(a.y + (b.y - a.y) * step / 6) + " sleep 0.1";
        }
        if (!modifier.empty())
            script += " keydown " + modifier;
        script += " sleep 0.2 mouseup 1";
        if (!modifier.empty())
            script += " keyup " + modifier;
        qetest::RunPumping(script);
        qetest::Pump();
    };

    select();
    drag(CTextPosition(3, 1), "");
    EXPECT_EQ(Text(), L" world\nsechelloond\n");
    EXPECT_TRUE(view->HasFocus());
    EXPECT_TRUE(buffer.CanUndo());
    Keys("ctrl+z");
    EXPECT_EQ(Text(), L"hello world\nsecond\n") << "one undo restores the text as before the drag";

    select();
    drag(CTextPosition(3, 1), "ctrl");
    EXPECT_EQ(Text(), L"hello world\nsechelloond\n");
    Keys("ctrl+z");

    select();
    drag(CTextPosition(4, 0), "");
    EXPECT_EQ(Text(), L"hello world\nsecond\n");
}

TEST_F(HostFrame, FindDialogShiftF3AndTheReplaceDialog)
{
    Build(L"ab ab\nab ab ab\nx ab ab ab y\nlast\n");
    EXPECT_FALSE(view->View().IsCommandEnabled(ID_EDIT_REPEAT));
    Click(CTextPosition(7, 2));
    Keys("ctrl+f");
    qetest::PumpUntil([&] { return view->FindDialog() && view->FindDialog()->IsShown(); });
    ASSERT_NE(view->FindDialog(), nullptr);
    // Into the dialog's text field (there is no window manager to give the new dialog the focus).
    wxWindow* field = view->FindDialog()->FindWindow(IDC_EDIT_TEXT);
    ASSERT_NE(field, nullptr);
    // On a loaded X server a click can be lost: the field is clicked again until it has the focus, so that the
    // keys below never reach the view (Ctrl+A there would select the whole text). Its place is asked anew for each
    // click: the dialog may still be placed after it shows.
    for (int attempt = 0; attempt < 3 && wxWindow::FindFocus() != field; ++attempt) {
        const wxPoint inField = field->ClientToScreen(wxPoint(10, field->GetClientSize().y / 2));
        Xdo("mousemove " + std::to_string(inField.x) + " " + std::to_string(inField.y) + " click 1");
        qetest::PumpUntil([&] { return wxWindow::FindFocus() == field; });
    }
    ASSERT_EQ(wxWindow::FindFocus(), field);
    Keys("ctrl+a");
    Type("ab");
    qetest::Pump();
    const qe::PixelImage findShot = qetest::Screenshot(view->FindDialog());
    Keep(findShot, "find-dialog");
    wxWindow* findNext = view->FindDialog()->FindWindow(wxID_OK);
    ASSERT_TRUE(findNext && findNext->IsEnabled());
    CTextPosition start, end;
    view->View().GetSelection(start, end);
    const CTextPosition before = start;
    const bool selectedBefore = view->View().IsSelection();
    // A click lost on a loaded X server changes nothing: only then is the button clicked again, at its place asked
    // anew.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const wxPoint onButton = findNext->ClientToScreen(wxPoint(10, 10));
        Xdo("mousemove " + std::to_string(onButton.x) + " " + std::to_string(onButton.y) + " click 1");
        qetest::PumpUntil([&] {
            view->View().GetSelection(start, end);
            return view->View().IsSelection() && start == CTextPosition(8, 2);
        });
        view->View().GetSelection(start, end);
        if (view->View().IsSelection() != selectedBefore || start != before)
            break;
    }
    view->View().GetSelection(start, end);
    EXPECT_EQ(start, CTextPosition(8, 2))
        << "Find Next from the caret, downward; searched for \""
        << std::string(wxString(view->View().GetFindLogic() ? view->View().GetFindLogic()->findText : L"-").utf8_str())
        << "\"";
    const qe::PixelImage selectedShot = qetest::Screenshot(view);
    Keep(selectedShot, "find-selected");
    Keys("Escape");
    qetest::PumpUntil([&] { return view->FindDialog() == nullptr; });
    EXPECT_EQ(view->FindDialog(), nullptr);
    EXPECT_TRUE(view->View().IsCommandEnabled(ID_EDIT_REPEAT));
    Click(CTextPosition(7, 2));
    std::vector<CTextPosition> found;
    for (int i = 0; i < 3; ++i) {
        Keys("shift+F3");
        view->View().GetSelection(start, end);
        found.push_back(start);
    }
    EXPECT_EQ(found, (std::vector<CTextPosition>{{5, 2}, {2, 2}, {6, 1}}));

    // The replace dialog is modal: a script fills it in, replaces all and leaves while the view waits.
    view->View().SetAnchor(CTextPosition(0, 0));
    view->View().SetCursorPos(CTextPosition(5, 0));
    view->View().SetSelection(CTextPosition(0, 0), CTextPosition(5, 0));
    const std::string shotFile = std::string(QE_BIN_DIR) + "/text-replace-dialog.png";
    std::remove(shotFile.c_str());
    {
        qetest::DialogScript script([&] {
            qetest::Run("(xdotool key --delay 40 ctrl+a; xdotool type --delay 40 ab; xdotool key Tab ctrl+a; "
                        "xdotool type --delay 40 XY; sleep 0.3; import -window root '" +
                        shotFile + "'; xdotool key alt+a; sleep 0.4; xdotool key Escape) >/dev/null 2>&1");
        });
        view->DoCommand(ID_EDIT_REPLACE);
        EXPECT_TRUE(script.Ran()) << "the replace dialog did not come up";
    }
    EXPECT_EQ(Text(), L"XY XY\nab ab ab\nx ab ab ab y\nlast\n");
    view->View().GetSelection(start, end);
    EXPECT_EQ(end, CTextPosition(5, 0)) << "the replaced selection is selected again";
    const qe::PixelImage replaceShot = qetest::ReadImage(shotFile, 1280, 1024);
    ASSERT_FALSE(replaceShot.pixels.empty());
    Keep(replaceShot, "replace-dialog");
}

TEST_F(HostFrame, PaintingProbes)
{
    std::wstring text = L"IF a THEN 1 !\nexecuted line\nmarked\n";
    for (int i = 4; i <= 40; ++i)
        text += L"line " + std::to_wstring(i) + L"\n";
    Build(text, true);
    buffer.ChangeLineFlag(1, LF_EXECUTION, true, false);
    buffer.ChangeLineFlag(1, LF_COMPILATION_ERROR, true, false);
    buffer.ChangeLineFlag(2, LF_BOOKMARK(2), true);
    view->View().SetColor(qe::RGB(0, 0, 255), 12);
    view->Refresh();
    Settle();
    const qe::PixelImage shot = qetest::Screenshot(view);
    Keep(shot, "edit-view-colours");
    ASSERT_FALSE(shot.pixels.empty());

    CCrystalTextView& v = view->View();
    const int h = v.GetLineHeight(), w = v.GetCharWidth(), m = v.GetMarginWidth();
    // Line numbers in (156, 162, 173) in the margin.
    EXPECT_GT(CountNear(shot, qe::CRect(20, 0, m - 2, h), qe::RGB(156, 162, 173), 12), 5);
    // The execution line: white text on green to the right edge, image 16 (arrow and cross) in the margin.
    EXPECT_TRUE(Near(shot.At(shot.width - 30, h + h / 2), qe::RGB(0, 128, 0), 2));
    EXPECT_GT(CountNear(shot, qe::CRect(m, h, m + 13 * w, 2 * h), qe::RGB(255, 255, 255), 10), 10);
    EXPECT_GT(CountNear(shot, qe::CRect(2, h, 18, 2 * h), qe::RGB(255, 255, 0), 10), 10);
    EXPECT_GT(CountNear(shot, qe::CRect(2, h, 18, 2 * h), qe::RGB(220, 0, 0), 30), 3);
    // Bookmark 2 (image 4) on line 2.
    EXPECT_GT(CountNear(shot, qe::CRect(2, 2 * h, 18, 3 * h), qe::RGB(40, 90, 200), 10), 30);
    // "!" (colour index 12) is red whatever SetColor said; keywords are blue.
    EXPECT_GT(CountNear(shot, qe::CRect(m + 12 * w, 0, m + 13 * w, h), qe::RGB(255, 0, 0), 60), 3);
    EXPECT_EQ(CountNear(shot, qe::CRect(m + 12 * w, 0, m + 13 * w, h), qe::RGB(0, 0, 255), 60), 0);
    EXPECT_GT(CountNear(shot, qe::CRect(m, 0, m + 2 * w, h), qe::RGB(0, 0, 255), 60), 3);

    // One selected cell after the text of each covered line: after "IF a THEN 1 !" and "executed line".
    view->View().SetAnchor(CTextPosition(2, 0));
    view->View().SetCursorPos(CTextPosition(0, 2));
    view->View().SetSelection(CTextPosition(2, 0), CTextPosition(0, 2));
    view->Refresh();
    Settle();
    const qe::PixelImage selected = qetest::Screenshot(view);
    Keep(selected, "edit-view-selection");
    const qe::COLORREF selection = v.GetColor(COLORINDEX_SELBKGND);
    EXPECT_TRUE(Near(selected.At(m + 13 * w + w / 2, h / 2), selection, 2));
    EXPECT_FALSE(Near(selected.At(m + 14 * w + w / 2, h / 2), selection, 2));
    EXPECT_TRUE(Near(selected.At(m + 13 * w + w / 2, h + h / 2), selection, 2));
    EXPECT_TRUE(Near(selected.At(m + 14 * w + w / 2, h + h / 2), qe::RGB(0, 128, 0), 2));
    EXPECT_FALSE(Near(selected.At(m + w / 2, 2 * h + h / 2), selection, 2)) << "the selection ends at line 2's start";

    // Without the focus the selection is not shown.
    other->SetFocus();
    qetest::PumpUntil([&] { return !view->HasFocus(); });
    view->Refresh();
    Settle();
    const qe::PixelImage unfocused = qetest::Screenshot(view);
    Keep(unfocused, "edit-view-unfocused");
    EXPECT_FALSE(Near(unfocused.At(m + 13 * w + w / 2, h / 2), selection, 2));
    EXPECT_EQ(CountNear(unfocused, qe::CRect(m, 0, m + 13 * w, h), selection, 2), 0);
}

// A keystroke repaints its row alone, and a paint draws only the rows it must: typing on several lines (a comment
// opened and closed on each, so that the rows below are repainted twice) leaves the window as a full paint draws it.
TEST_F(HostFrame, RowsPaintedAloneLeaveTheWindowAsAFullPaintDrawsIt)
{
    std::wstring text;
    for (int i = 1; i <= 40; ++i)
        text += L"IF a THEN " + std::to_wstring(i) + L"\n";
    Build(text, true);
    view->SetFocus();
    Settle();
    for (int line : {3, 7, 12}) {
        view->View().SetCursorPos(CTextPosition(4, line));
        for (wchar_t c : std::wstring(L"x (* y *) z")) {
            view->View().OnChar(c);
            view->Update();
        }
        Settle();
    }
    const qe::PixelImage typed = qetest::Screenshot(view);
    view->Refresh();
    Settle();
    const qe::PixelImage full = qetest::Screenshot(view);
    Keep(full, "edit-view-typed");
    ASSERT_FALSE(full.pixels.empty());
    ASSERT_EQ(typed.width, full.width);
    ASSERT_EQ(typed.height, full.height);
    // The toolkit's overlay scroll bar fades in and out at the right edge: the text area left of it is compared.
    int differing = 0;
    for (int y = 0; y < full.height; ++y)
        for (int x = 0; x < full.width - 60; ++x)
            differing += typed.At(x, y) != full.At(x, y);
    EXPECT_EQ(differing, 0);
}

TEST_F(HostFrame, TwoPanesOfOneRowScrollTogether)
{
    std::wstring text;
    for (int i = 1; i <= 200; ++i)
        text += L"row " + std::to_wstring(i) + L"\n";
    Build(text);
    auto* second = new CEditViewWnd(frame);
    frame->GetSizer()->Insert(1, second, 1, wxEXPAND);
    frame->Layout();
    second->AttachBuffer(&buffer);
    view->SetSiblingPanes({view, second}, {view});
    second->SetSiblingPanes({view, second}, {second});
    qetest::Pump();
    view->View().OnVScroll(CCrystalTextView::ScrollRequest::Thumb, 120);
    EXPECT_EQ(view->View().GetTopLine(), 120);
    EXPECT_EQ(second->View().GetTopLine(), 120);
    Keys("ctrl+End");
    EXPECT_EQ(second->View().GetTopLine(), view->View().GetTopLine());
    second->View().DisconnectBuffer();
}

TEST(TextFileTemplate, OpensEditsAndSavesAPlainFile)
{
    char folder[] = "/tmp/qe-textdoc-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/notes.txt";
    std::ofstream(file, std::ios::binary) << "one\ntwo\n";
    wxDocManager manager;
    AddTextFileTemplate(manager);
    wxDocument* document = manager.CreateDocument(file, wxDOC_SILENT);
    ASSERT_NE(document, nullptr);
    qetest::Pump();
    auto* text = dynamic_cast<CTextFileDocument*>(document);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Buffer().GetLineText(1), L"two");
    auto* view = dynamic_cast<CTextFileView*>(document->GetFirstView());
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->Window(), nullptr);
    view->Window()->View().SetCursorPos(CTextPosition(3, 0));
    view->Window()->View().OnChar(L'!');
    EXPECT_TRUE(document->IsModified());
    ASSERT_TRUE(document->Save());
    EXPECT_FALSE(document->IsModified());
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "one!\ntwo\n");
    document->Modify(false);
    manager.CloseDocuments(true);
    qetest::Pump();
    std::filesystem::remove_all(folder);
}

TEST(FindDialogWithoutView, AsksForASearchTextModally)
{
    auto* parent = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(0, 0), wxSize(400, 300));
    parent->Show();
    qetest::PumpUntil([&] { return parent->IsShownOnScreen(); });
    CFindTextLogic logic(nullptr);
    logic.findText = L"old";
    {
        CFindTextDlg dialog(parent, logic);
        EXPECT_FALSE(dialog.FindWindow(IDC_EDIT_DIRECTION_UP)->IsEnabled()) << "no direction without a view";
        // Once the dialog is up, a user clicks into its text field, types a text and presses Enter.
        qetest::DialogUser user;
        dialog.CallAfter([&] {
            wxWindow* field = dialog.FindWindow(IDC_EDIT_TEXT);
            const wxPoint at = field->ClientToScreen(wxPoint(10, field->GetClientSize().y / 2));
            user.Does("(xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) +
                      " click 1 sleep 0.2 key ctrl+a type --delay 40 needle; xdotool key Return) >/dev/null 2>&1");
        });
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    }
    EXPECT_EQ(logic.findText, L"needle");
    parent->Destroy();
    qetest::Pump();
}
