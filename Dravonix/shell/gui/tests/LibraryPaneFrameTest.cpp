// The "Operators and blocks" pane in the IDE's frame over a copy of the example whose target declares global
// variables in a group and a function: the tabs the frame fills once the project is preprocessed, the help
// keyword of a target row, a dragged target variable carrying its declaration as "ClpFormatXML" (the frame's
// hook, read by xmllint), and the one empty tab a closed project leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Dravonix/shell/gui/MainFrame.h"
#include "Dravonix/shell/gui/tests/FrameTestSupport.h"
#include "Dravonix/tree/gui/LibraryPane.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTest/GuiTest.h"
#include "QeTest/TempFolder.h"
#include "QeTranslator/PlcObject.h"
#include "os/Clipboard.h"
#include "os/Utf8.h"

namespace {
// A copy of the example whose target text declares two data-block variables in the group "Inputs" and a
// function before its configuration.
std::filesystem::path CopyExampleWithTargetObjects(const std::filesystem::path& folder)
{
    const std::filesystem::path example =
        (std::filesystem::path(QE_TEST_DATA) / ".." / ".." / ".." / ".." / ".." / "examples" / "conveyor")
            .lexically_normal();
    const std::filesystem::path target = folder / "withtarget";
    std::filesystem::copy(example, target, std::filesystem::copy_options::recursive);
    const std::filesystem::path project = target / "conveyor.plcprj";
    std::stringstream text;
    text << std::ifstream(project, std::ios::binary).rdbuf();
    std::string xml = text.str();
    const std::string anchor = "fullXml=\"false\"><![CDATA[";
    const std::size_t at = xml.find(anchor);
    if (at == std::string::npos)
        return {};
    xml.insert(at + anchor.size(), "VAR_GLOBAL\n{G:\"Inputs\"}\n\tinputs AT %IB0.0 : ARRAY[0..63] OF BYTE;\n"
                                   "\tstatus AT %IB64.0 : BYTE;\nEND_VAR\n"
                                   "FUNCTION TgtScale : INT\nVAR_INPUT\n\tx : INT;\nEND_VAR\nEND_FUNCTION\n");
    std::ofstream(project, std::ios::binary | std::ios::trunc) << xml;
    return project;
}

std::vector<std::wstring> Captions(CLibraryWnd* tabs)
{
    std::vector<std::wstring> out;
    for (std::size_t i = 0; i < tabs->GetPageCount(); ++i)
        out.push_back(tabs->GetPageText(i).ToStdWstring());
    return out;
}

long RowOf(CLibraryListView* view, const std::wstring& name)
{
    for (std::size_t i = 0; i < view->Rows().size(); ++i)
        if (view->Rows()[i].object && view->Rows()[i].object->GetName() == name)
            return static_cast<long>(i);
    return -1;
}
} // namespace

TEST(LibraryPaneFrame, TargetTabsHelpAndADraggedVariablesDeclaration)
{
    std::unique_ptr<frametest::TestApp> app;
    CMainFrame* frame = nullptr;
    ASSERT_TRUE(frametest::StartFrame(app, frame));
    TempFolder folder;
    const std::filesystem::path project = CopyExampleWithTargetObjects(folder.path());
    ASSERT_FALSE(project.empty());
    auto* pane = dynamic_cast<CLibraryBar*>(wxWindow::FindWindowByName("operatorsBlocks", frame));
    ASSERT_NE(pane, nullptr);
    CPrjManager& manager = *frame->GetPrjManager();
    ASSERT_TRUE(frame->OpenProject(project.wstring()));
    ASSERT_TRUE(qetest::PumpUntil([&] { return manager.IsPreProcessed() && pane->Tabs()->GetPageCount() == 3; },
                                  30000))
        << "tabs: " << pane->Tabs()->GetPageCount();
    EXPECT_EQ(Captions(pane->Tabs()),
              (std::vector<std::wstring>{L"Operator and standard blocks", L"Target variables", L"Target blocks"}));
    EXPECT_GT(pane->Tabs()->ViewOfKind(libpane::kTabOperators)->GetItemCount(), 20);

    CLibraryListView* vars = pane->Tabs()->ViewOfKind(libpane::kTabTargetVars);
    ASSERT_NE(vars, nullptr);
    EXPECT_EQ(vars->Model().FolderNames(), (std::vector<std::wstring>{L"Inputs"}));
    const long inputs = RowOf(vars, L"inputs");
    ASSERT_GE(inputs, 0);
    EXPECT_EQ(vars->Rows()[static_cast<std::size_t>(inputs)].cells[3], L"64"); // the Size column
    vars->SetItemState(inputs, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                       wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    ASSERT_NE(vars->GetSelectedObject(), nullptr);

    // The frame's hook adds the variable's declaration to the drag; xmllint reads it.
    std::shared_ptr<qe::DataObject> data = vars->MakeDragData();
    ASSERT_NE(data, nullptr);
    const std::wstring xml = data->GetText(qe::RegisterClipboardFormat(L"ClpFormatXML")).value_or(L"");
    ASSERT_FALSE(xml.empty()) << "the dragged target variable carries its declaration";
    const std::string utf8 = qe::Utf8FromWide(xml);
    const qetest::CommandResult lint = qetest::RunPumping("xmllint --xpath 'string(/PLCVar/@name)' -", &utf8);
    EXPECT_EQ(lint.exitCode, 0) << utf8;
    EXPECT_EQ(lint.output, "inputs\n");
    EXPECT_NE(utf8.find("dbType=\"I\""), std::string::npos) << utf8;
    EXPECT_NE(utf8.find("deviceid=\"ArmCortex\""), std::string::npos) << utf8;
    EXPECT_EQ(data->GetText(qe::CF_UNICODETEXT).value_or(L""), L"inputs");

    // Help on a target block: ":" + the target's id + "." + the name.
    CLibraryListView* blocks = pane->Tabs()->ViewOfKind(libpane::kTabTargetBlocks);
    ASSERT_NE(blocks, nullptr);
    const long scale = RowOf(blocks, L"TgtScale");
    ASSERT_GE(scale, 0);
    blocks->SetItemState(scale, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    std::vector<std::wstring> asked;
    CLibraryListView::s_helpHook = [&](const std::wstring& keyword) { asked.push_back(keyword); };
    EXPECT_TRUE(blocks->ShowHelp());
    CLibraryListView::s_helpHook = nullptr;
    EXPECT_EQ(asked, (std::vector<std::wstring>{L":ArmCortex.TgtScale"}));

    // Closing the project leaves one empty operators tab.
    ASSERT_TRUE(frame->CloseProject(false));
    qetest::Pump();
    EXPECT_EQ(Captions(pane->Tabs()), (std::vector<std::wstring>{L"Operator and standard blocks"}));
    EXPECT_EQ(pane->Tabs()->ViewOfKind(libpane::kTabOperators)->GetItemCount(), 0);
    frametest::StopFrame(app, frame);
}
