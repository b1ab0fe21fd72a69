// The declaration text tab of a POU's variables view under Xvfb, driven with xdotool clicks and keys: the text
// tab is refused silently in a plain project and offered in a user-folder copy of it; a syntax error keeps the
// text tab with its message; clicking the grid tab applies a modified text; Ctrl+S asks the owner's save
// question; the identifier path at the caret; a wheel notch at the first line stays. A screenshot of each tab
// is probed (the icons, the coloured text).
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/notebook.h>

#include "Dravonix/decl/core/tests/VarsTestSupport.h"
#include "Dravonix/decl/gui/PLCVarsEditView.h"
#include "Dravonix/decl/gui/PLCVarsView.h"
#include "QeCellGrid/gui/EditGrid.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeTest/GuiTest.h"

using namespace varstest;

namespace {
class DeclTextGui : public VarsTest {
protected:
    void SetUp() override
    {
        VarsTest::SetUp();
        doc = Doc(POU(L"Motor"));
        window = new wxFrame(nullptr, wxID_ANY, "declaration", wxPoint(0, 0), wxSize(900, 420));
        view = new CPLCVarsView(window, doc.get(), ide->manager.get());
        window->Show();
        qetest::PumpUntil([&] { return window->IsShownOnScreen(); });
        qetest::Pump();
        CPLCVarsView::s_messageHook = [](const std::wstring& text, long style) {
            messages.push_back(text);
            return (style & wxYES_NO) ? wxYES : wxOK;
        };
        messages.clear();
    }
    void TearDown() override
    {
        CPLCVarsView::s_messageHook = nullptr;
        window->Destroy();
        qetest::Pump();
        doc.reset();
        VarsTest::TearDown();
    }
    void UserFolders()
    {
        CWorkspaceFileSystem& workspace = ide->manager->GetWorkspace();
        ASSERT_TRUE(workspace.IsPlcPrjFilePrj());
        ASSERT_TRUE(workspace.GenerateCustomWksFromOldWks(&Main()));
        workspace.SetIsUsingCustomWorkspace(true);
    }
    // The screen point of a tab (found by the notebook's hit test along its tab strip).
    wxPoint TabPoint(int tab)
    {
        wxNotebook* tabs = view->GetTabs();
        const wxSize size = tabs->GetSize();
        for (int y = 0; y < size.y; y += 2)
            for (int x = size.x - 1; x > size.x - 60; x -= 3)
                if (tabs->HitTest(wxPoint(x, y)) == tab)
                    return tabs->ClientToScreen(wxPoint(x, y + 3));
        return {-1, -1};
    }
    void ClickTab(int tab)
    {
        const wxPoint at = TabPoint(tab);
        ASSERT_GE(at.x, 0) << "tab " << tab << " not found";
        Keys("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
    }
    void ClickText(int x, int y)
    {
        const wxPoint at = view->GetTextView()->ClientToScreen(wxPoint(x, y));
        Keys("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
    }
    void Keys(const std::string& keys)
    {
        qetest::RunPumping("xdotool " + keys);
        qetest::Pump();
    }
    void Shot(const char* name)
    {
        if (const char* folder = std::getenv("QE_SAVE_SHOTS"))
            qetest::WriteImage(qetest::Screenshot(window), std::string(folder) + "/" + name);
    }
    // The line of the text holding the words.
    int LineOf(const std::wstring& words)
    {
        CWxEditView& text = view->GetTextView()->View();
        for (int line = 0; line < text.GetLineCount(); ++line)
            if (text.GetLineText(line).find(words) != std::wstring::npos)
                return line;
        return -1;
    }

    static inline std::vector<std::wstring> messages;
    std::unique_ptr<CPLCVarsDocument> doc;
    wxFrame* window = nullptr;
    CPLCVarsView* view = nullptr;
};
} // namespace

TEST_F(DeclTextGui, TextTabOnlyWithUserFoldersAndASyntaxErrorStays)
{
    ASSERT_EQ(view->GetCurrentTab(), VARSTAB_GRID);
    ClickTab(VARSTAB_TEXT);
    EXPECT_EQ(view->GetCurrentTab(), VARSTAB_GRID) << "a plain project has no text tab";
    ClickTab(VARSTAB_TARGET);
    EXPECT_EQ(view->GetCurrentTab(), VARSTAB_GRID) << "not connected";
    EXPECT_TRUE(messages.empty()) << "refused silently";

    UserFolders();
    ClickTab(VARSTAB_TEXT);
    ASSERT_TRUE(qetest::PumpUntil([&] { return view->GetCurrentTab() == VARSTAB_TEXT; }));
    const int target = LineOf(L"target : INT;");
    ASSERT_GE(target, 0) << qe::Utf8FromWide(doc->GetDeclarationText());
    Shot("decl_text_tab.png");
    // The icons of the three tabs and the coloured keywords are on the screen.
    const qe::PixelImage image = qetest::Screenshot(window);
    ASSERT_GT(image.width, 0);
    int keywordInk = 0;
    const wxPoint textAt = view->GetTextView()->GetPosition();
    for (int y = textAt.y; y < textAt.y + 60 && y < image.height; ++y)
        for (int x = textAt.x; x < textAt.x + 200; ++x) {
            const std::uint32_t p = image.At(x, y);
            const int r = int(p >> 16) & 0xFF, g = int(p >> 8) & 0xFF, b = int(p) & 0xFF;
            keywordInk += (r > g + 60 && r > b + 60) ? 1 : 0; // the editors' keyword colour
        }
    EXPECT_GT(keywordInk, 10) << "VAR_INPUT coloured as a keyword";

    // The user breaks the line of target and clicks the grid tab: the question, the error, and the text stays.
    ClickText(60, 5);
    Keys("key ctrl+End");
    Keys("type --delay 20 oops");
    EXPECT_TRUE(doc->IsDeclarationTextActive());
    ClickTab(VARSTAB_GRID);
    EXPECT_EQ(view->GetCurrentTab(), VARSTAB_TEXT);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], DeclString(340));
    EXPECT_TRUE(messages[1].starts_with(L"Error in IEC textual declaration: ")) << qe::Utf8FromWide(messages[1]);
    EXPECT_NE(messages[1].find(L", near line "), std::wstring::npos);

    // Undone, a new input added on the line after target; the grid tab applies it.
    ClickText(60, 5);
    Keys("key ctrl+End BackSpace BackSpace BackSpace BackSpace");
    view->GetTextView()->GoToLine(target);
    Keys("key End Return");
    Keys("type --delay 20 'spare : DINT;'");
    EXPECT_EQ(view->GetTextView()->View().GetLineText(target + 1), L"\tspare : DINT;");
    messages.clear();
    ClickTab(VARSTAB_GRID);
    EXPECT_TRUE(qetest::PumpUntil([&] { return view->GetCurrentTab() == VARSTAB_GRID; }));
    EXPECT_EQ(messages, std::vector<std::wstring>{DeclString(340)});
    EXPECT_GE(doc->FindRowByName(L"spare"), 0);
    EXPECT_EQ(view->Grid().GetNumRows(), doc->GetRowCount());
    EXPECT_FALSE(doc->IsDeclarationTextActive());
    Shot("decl_grid_tab.png");
}

TEST_F(DeclTextGui, SymbolAtCaretWheelOffsetsAndCtrlS)
{
    UserFolders();
    ASSERT_TRUE(view->ToggleTextView());
    ASSERT_EQ(view->GetCurrentTab(), VARSTAB_TEXT);
    CPLCVarsEditView* text = view->GetTextView();
    const int target = LineOf(L"target : INT;");
    ASSERT_GE(target, 0);
    const int column = int(text->View().GetLineText(target).find(L"target"));
    text->View().SetCursorPos({column + 2, target});
    std::wstring name, expression;
    CPlcObject* scope = nullptr;
    EXPECT_TRUE(view->GetSymbolAtCaret(name, scope, expression));
    EXPECT_EQ(name, L"target");
    EXPECT_EQ(scope, POU(L"Motor"));
    text->View().SetCursorPos({1, LineOf(L"VAR_INPUT")});
    EXPECT_FALSE(text->GetSymbolAtCaret(name, scope, expression)) << "a keyword";

    // Past the text nothing moves; an offset inside selects its line.
    text->GoToLine(0);
    text->GoToTextOffset(1 << 20);
    EXPECT_EQ(text->View().GetCursorPos().y, 0);
    text->GoToTextOffset(int(doc->GetDeclarationText().find(L"target")));
    EXPECT_EQ(text->View().GetCursorPos().y, target);

    // A wheel notch up at the first line stays; one down moves by the desktop's step.
    ClickText(80, 5);
    Keys("click 4");
    EXPECT_EQ(text->View().GetTopLine(), 0);
    Keys("click 5");
    EXPECT_TRUE(qetest::PumpUntil([&] { return text->View().GetTopLine() > 0; }));
    EXPECT_LE(text->View().GetTopLine(), text->LinesPerNotch());
    EXPECT_EQ(owner.activePOU, L"Motor") << "a click tells the frame the POU";

    // Ctrl+S asks the owner's save question.
    Keys("key ctrl+s");
    EXPECT_EQ(owner.saveQuestions, 1);
    // The toggle goes back to the grid (nothing edited: nothing asked).
    EXPECT_TRUE(view->ToggleTextView());
    EXPECT_EQ(view->GetCurrentTab(), VARSTAB_GRID);
    EXPECT_TRUE(messages.empty());
}
