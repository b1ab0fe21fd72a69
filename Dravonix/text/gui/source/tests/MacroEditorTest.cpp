// The IL and ST macro editors in the IDE's main frame, in-process, on a copy of the example with two macros:
// the opener of kind 2048 makes the split child (parameter grid above, body below), the grid's cells as the
// working copy, a duplicated name refused, ";" stored as a blank, Cut deleting without touching the clipboard,
// Paste of a copied variable (a unique name) and of other data or a foreign handle (nothing), the save writing
// body and parameters into the macro and the project file, a read-only editor closing without a question.
// Screenshot macro-editor.png.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <wx/splitter.h>

#include "Dravonix/decl/core/VarClipboard.h"
#include "Dravonix/shell/gui/Documents.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "Dravonix/shell/gui/Resources.h"
#include "QeSyntax/SourceRef.h"
#include "Dravonix/shell/gui/tests/FrameTestSupport.h"
#include "QeCellGrid/gui/EditGrid.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeShell/gui/FrameworkApp.h"
#include "QeTest/GuiTest.h"
#include "QeTest/TempFolder.h"
#include "QeTranslator/PlcMacro.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcVar.h"
#include "os/Clipboard.h"
#include "os/HandleTable.h"
#include "text/core/SourceLogic.h"
#include "text/gui/source/MacroEditors.h"

using namespace qe::shell;

namespace {
using frametest::TestApp;

const char* const kMacros = R"(<macros>
				<macro name="PulseIL" language="IL"><descr>One pulse</descr><param name="IN" descr="the input"/><param name="Q" descr=""/><body>LD IN
ST Q</body></macro>
				<macro name="ClampST" language="ST"><param name="X" descr="clamped"/><body>IF X &gt; 100 THEN
	X := 100;
END_IF;</body></macro>
			</macros>)";

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::filesystem::path CopyExampleWithMacros(const std::filesystem::path& folder)
{
    const std::filesystem::path target = folder / "conveyor";
    const std::filesystem::path example =
        (std::filesystem::path(QE_TEST_DATA) / ".." / ".." / ".." / ".." / ".." / ".." / "examples" / "conveyor")
            .lexically_normal();
    std::filesystem::copy(example, target, std::filesystem::copy_options::recursive);
    const std::filesystem::path file = target / "conveyor.plcprj";
    std::string text = ReadFile(file);
    const std::size_t at = text.find("<macros></macros>");
    if (at == std::string::npos)
        return {};
    text.replace(at, std::strlen("<macros></macros>"), kMacros);
    std::ofstream(file, std::ios::binary) << text;
    return file;
}

class MacroEditorTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(frametest::StartFrame(app, frame));
        RegisterSourceEditors();
        CreateEditorTemplates(*app->GetDocManager());
        path = CopyExampleWithMacros(folder.path());
        ASSERT_FALSE(path.empty());
        ASSERT_TRUE(frame->OpenProject(path.wstring()));
        ASSERT_TRUE(qetest::PumpUntil([&] { return frame->GetPrjManager()->IsPreProcessed(); }, 30000));
        module = frame->GetPrjManager()->GetMainModule();
        ASSERT_NE(module, nullptr);
        CMacroDocument::SetErrorHook([this](const std::wstring& text) { errors.push_back(text); });
    }
    void TearDown() override
    {
        CMacroDocument::SetErrorHook(nullptr);
        frame->SetBoxHook([](const std::wstring&, unsigned) { return kIdNo; });
        app->GetDocManager()->CloseDocuments(true);
        frametest::StopFrame(app, frame);
    }
    CPlcMacro* Macro(const wchar_t* name) { return dynamic_cast<CPlcMacro*>(module->GetMacros().FindElNoCase(name)); }
    CMacroDocument* Open(const wchar_t* name, CMacroView*& view)
    {
        CPlcMacro* macro = Macro(name);
        auto* doc = macro ? dynamic_cast<CMacroDocument*>(frame->OpenObjectDocument(macro)) : nullptr;
        view = doc ? dynamic_cast<CMacroView*>(doc->GetFirstView()) : nullptr;
        qetest::Pump();
        return view && view->ParsView() ? doc : nullptr;
    }
    static std::wstring Cell(CMacroDocument& doc, int row, int col)
    {
        std::wstring text;
        doc.GetElemS(row, col, text);
        return text;
    }

    std::unique_ptr<TestApp> app;
    CMainFrame* frame = nullptr;
    TempFolder folder;
    std::filesystem::path path;
    CPlcModule* module = nullptr;
    std::vector<std::wstring> errors;
};
} // namespace

TEST_F(MacroEditorTest, SplitChildGridEditsAndSaveIntoTheProject)
{
    CMacroView* view = nullptr;
    CMacroDocument* doc = Open(L"PulseIL", view);
    ASSERT_NE(doc, nullptr);
    EXPECT_NE(dynamic_cast<CMacroILDoc*>(doc), nullptr);
    EXPECT_NE(dynamic_cast<CMacroILView*>(view), nullptr);
    EXPECT_EQ(doc->GetSourceLanguage(), kSourceIL);
    // One child split in two rows: the grid above, the body below.
    auto* splitter = dynamic_cast<wxSplitterWindow*>(view->ParsView()->GetParent());
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(splitter->GetWindow1(), view->ParsView());
    EXPECT_EQ(splitter->GetWindow2(), view->SourceWindow());
    EXPECT_GT(splitter->GetSashPosition(), 40);
    CEditGrid& grid = view->ParsView()->Grid();
    ASSERT_EQ(grid.GetNumRows(), 2);
    EXPECT_EQ(Cell(*doc, 0, 0), L"IN");
    EXPECT_EQ(Cell(*doc, 0, 1), L"the input");
    EXPECT_EQ(JoinSourceLines(doc->Buffer()), L"LD IN\nST Q");
    EXPECT_FALSE(doc->IsModified());
    {
        wxWindow* child = view->GetFrame();
        const std::string png = std::string(QE_BIN_DIR) + "/../testhome/macro-editor.png";
        qetest::RunPumping("import -window root -crop " + std::to_string(child->GetSize().x) + "x" +
                           std::to_string(child->GetSize().y) + "+" + std::to_string(child->GetScreenPosition().x) +
                           "+" + std::to_string(child->GetScreenPosition().y) + " '" + png + "'");
    }

    // A name of another parameter is refused with its message; the own name changes nothing.
    EXPECT_EQ(doc->SetElemS(1, 0, L"IN", 0), 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], L"Error: duplicated macro parameter name");
    EXPECT_EQ(doc->SetElemS(0, 0, L"IN", 0), 1);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->SetElemS(1, 1, L"out;put", 0), 1);
    EXPECT_EQ(Cell(*doc, 1, 1), L"out put");
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(Macro(L"PulseIL")->GetParameters()[1]->GetDescription(), L"") << "a working copy until saved";

    // Cut (not editing) deletes the selected parameter and leaves the clipboard as it was.
    auto marker = std::make_shared<qe::DataObject>();
    marker->SetText(qe::CF_UNICODETEXT, L"marker");
    qe::Clipboard::Process().SetDataObject(marker);
    const std::uint32_t sequence = qe::Clipboard::Process().SequenceNumber();
    grid.Move(0, 0);
    view->ParsView()->OnCut();
    EXPECT_EQ(grid.GetNumRows(), 1);
    EXPECT_EQ(Cell(*doc, 0, 0), L"Q");
    EXPECT_EQ(qe::Clipboard::Process().SequenceNumber(), sequence);

    // Paste: text only adds nothing and says nothing; a foreign handle nothing; a copied variable one parameter
    // under a unique name.
    view->ParsView()->OnPaste();
    auto foreign = std::make_shared<qe::DataObject>();
    foreign->SetHandle(qe::RegisterClipboardFormat(kClpPlcObj), qe::Handle32(0x7FFF1234));
    qe::Clipboard::Process().SetDataObject(foreign);
    view->ParsView()->OnPaste();
    EXPECT_EQ(grid.GetNumRows(), 1);
    EXPECT_EQ(errors.size(), 1u) << "no \"Cannot add a new variable\"";
    CVarCopyList& copies = CVarCopyList::ForCopyCommand();
    copies.Reset();
    auto* copied = new CPlcVar(L"Q", L"BOOL");
    copies.Add(copied);
    auto variable = std::make_shared<qe::DataObject>();
    variable->SetHandle(qe::RegisterClipboardFormat(kClpPlcObj), copies.HandleOf(copied));
    qe::Clipboard::Process().SetDataObject(variable);
    view->ParsView()->OnPaste();
    ASSERT_EQ(grid.GetNumRows(), 2);
    const std::wstring pasted = Cell(*doc, 1, 0);
    EXPECT_NE(pasted, L"Q");
    EXPECT_TRUE(pasted.starts_with(L"Q")) << std::string(pasted.begin(), pasted.end());
    // Copy of a row: the clipboard names a copy of the parameter.
    grid.Move(1, 0);
    view->ParsView()->OnCopy();
    const auto copiedRow = qe::Clipboard::Process().GetDataObject();
    ASSERT_TRUE(copiedRow);
    const auto handle = copiedRow->GetHandle(qe::RegisterClipboardFormat(kClpPlcObj));
    ASSERT_TRUE(handle);
    ASSERT_NE(CVarCopyList::ResolveVar(*handle), nullptr);
    EXPECT_EQ(CVarCopyList::ResolveVar(*handle)->GetName(), pasted);
    copies.Reset();

    // The body typed, then saved: body (LF) and parameters into the macro and the project file.
    CSourceEditWnd* window = view->SourceWindow();
    window->View().SetCursorPos(CTextPosition(4, 1)); // the end of "ST Q"
    for (wchar_t c : std::wstring(L"\rST " + pasted))
        window->View().OnChar(c);
    ASSERT_TRUE(doc->Save());
    qetest::Pump();
    CPlcMacro* macro = Macro(L"PulseIL");
    EXPECT_EQ(macro->GetSourceText(), L"LD IN\nST Q\nST " + pasted);
    ASSERT_EQ(macro->GetParameters().GetCount(), 2u);
    EXPECT_EQ(macro->GetParameters()[0]->GetName(), L"Q");
    EXPECT_EQ(macro->GetParameters()[0]->GetDescription(), L"out put");
    EXPECT_TRUE(macro->IsProcessed()) << std::string(macro->GetProcessError().begin(), macro->GetProcessError().end());
    EXPECT_FALSE(doc->IsModified());
    ASSERT_TRUE(frame->GetPrjManager()->SaveProject());
    const std::string stored = ReadFile(path);
    EXPECT_NE(stored.find("out put"), std::string::npos);
    EXPECT_NE(stored.find("ST Q\nST " + std::string(pasted.begin(), pasted.end())), std::string::npos) << "LF lines";
}

TEST_F(MacroEditorTest, StMacroAndAReadOnlyEditorClosingWithoutAQuestion)
{
    CMacroView* view = nullptr;
    CMacroDocument* doc = Open(L"ClampST", view);
    ASSERT_NE(doc, nullptr);
    EXPECT_NE(dynamic_cast<CMacroSTDoc*>(doc), nullptr);
    EXPECT_EQ(doc->GetSourceLanguage(), kSourceST);
    EXPECT_EQ(doc->Buffer().GetLineCount(), 3);
    EXPECT_EQ(doc->Buffer().GetLineText(1), L"\tX := 100;");
    // A parameter found by name: the cursor on its row.
    EXPECT_TRUE(view->ParsView()->ShowParameter(L"x"));
    EXPECT_FALSE(view->ParsView()->ShowParameter(L"nothing"));
    // Find in project's record of a parameter (its name information) reaches the grid through the frame.
    CSourceRef found;
    found.SetObject(doc->GetMacro());
    EXPECT_EQ(view->ParsView()->OnFrameMessage(ids::WM_APP_SHOWFOUNDOBJ, 0, reinterpret_cast<std::intptr_t>(&found)), 0);
    found.SetNameInfo(L"nothing");
    EXPECT_EQ(view->ParsView()->OnFrameMessage(ids::WM_APP_SHOWFOUNDOBJ, 0, reinterpret_cast<std::intptr_t>(&found)), 0);
    found.SetNameInfo(L"x");
    EXPECT_EQ(frame->ShowFoundObject(&found), doc);

    // Modified, then read-only: closing asks nothing and drops the change.
    EXPECT_EQ(doc->SetElemS(0, 1, L"changed", 0), 1);
    ASSERT_TRUE(doc->IsModified());
    doc->SetReadOnly(true);
    EXPECT_EQ(doc->AllowEdit(0, 0), 0);
    int questions = 0;
    frame->SetBoxHook([&](const std::wstring&, unsigned) {
        ++questions;
        return kIdYes;
    });
    view->ParsView()->OnInsert(false);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], L"Unable to insert a new variable\nin a read-only module");
    EXPECT_TRUE(doc->OnSaveModified());
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(Macro(L"ClampST")->GetParameters()[0]->GetDescription(), L"clamped");
}

// Driven as a user drives it: a click in the grid, Insert adds an empty parameter on a new last row, its name
// typed and taken with Return, Delete on the first row removes it.
TEST_F(MacroEditorTest, InsertTypeAndDeleteByKeys)
{
    CMacroView* view = nullptr;
    CMacroDocument* doc = Open(L"PulseIL", view);
    ASSERT_NE(doc, nullptr);
    CEditGrid& grid = view->ParsView()->Grid();
    wxGrid* window = grid.GetWindow();
    ASSERT_NE(window, nullptr);
    // A click on the first row's name cell.
    const wxRect cell = window->CellToRect(0, 0);
    const wxPoint at = window->GetGridWindow()->ClientToScreen(wxPoint(cell.x + 20, cell.y + cell.height / 2));
    qetest::RunPumping("xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
    ASSERT_TRUE(qetest::PumpUntil([&] { return view->ParsView()->HasGridFocus(); }, 3000));
    qetest::RunPumping("xdotool key --delay 40 Insert");
    ASSERT_TRUE(qetest::PumpUntil([&] { return grid.GetNumRows() == 3; }, 3000));
    EXPECT_EQ(grid.SelectedRow(), 2);
    EXPECT_EQ(Cell(*doc, 2, 0), L"");
    qetest::RunPumping("xdotool type --delay 40 'Speed'");
    qetest::RunPumping("xdotool key --delay 40 Return");
    ASSERT_TRUE(qetest::PumpUntil([&] { return Cell(*doc, 2, 0) == L"Speed"; }, 3000));
    EXPECT_TRUE(doc->IsModified());
    grid.Move(0, 0);
    qetest::Pump();
    qetest::RunPumping("xdotool key --delay 40 Delete");
    ASSERT_TRUE(qetest::PumpUntil([&] { return grid.GetNumRows() == 2; }, 3000));
    EXPECT_EQ(Cell(*doc, 0, 0), L"Q");
    EXPECT_TRUE(errors.empty());
}
