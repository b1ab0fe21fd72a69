// End to end on the simulated target: an edit box put onto the HMI example's page Main through its page object,
// its variable set to Counter as the property grid sets it (data type and format follow), the project saved,
// generated, built by Dravonixc and downloaded to a simulated target of its own, where Counter advances.
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiTest/FakePageView.h"
#include "QeHmiTest/HmiExampleProject.h"
#include "QeScreenWidgets/PageEdit.h"

using namespace skevora;

namespace {
// The page document over the page manager: the variables' types are the project's.
class ManagerView : public FakePageView {
public:
    explicit ManagerView(CPageManager& pm) : m_pm(pm) {}
    std::wstring GetVarType(const std::wstring& name) override { return m_pm.GetVarType(name.c_str(), L"Main"); }

private:
    CPageManager& m_pm;
};
} // namespace

class HmiExampleEdit : public HmiExampleProject {};

TEST_F(HmiExampleEdit, AnEditBoxOnCounterRunsOnTheTarget)
{
    if (!ToolsBuilt())
        GTEST_SKIP() << "dravonixc or qesimtarget is not built";
    ASSERT_TRUE(CreateProject());
    auto pm = Open();
    CPageCodeWnd* main = pm->GetPage(L"Main");
    ASSERT_NE(main, nullptr);
    ManagerView view(*pm);
    view.page = main;
    view.screen = pm->GetScreenDim();

    auto* model = new CPageCodeEdit;
    model->m_name = L"CounterBox";
    ASSERT_TRUE(pm->GetPageCode().AddPageObj(L"Main", L"", model));
    CPageEdit edit;
    edit.SetViewInterface(&view);
    edit.SetCodeObjData(model);
    ASSERT_TRUE(edit.SetPropertyValue(L"XPos", L"10"));
    ASSERT_TRUE(edit.SetPropertyValue(L"YPos", L"40"));
    ASSERT_TRUE(edit.SetPropertyValue(L"Variable", L"Counter"));
    EXPECT_EQ(edit.GetPropertyValue(L"Data type"), L"UDINT");
    EXPECT_EQ(edit.GetPropertyValue(L"Format"), L"%d");
    ASSERT_TRUE(edit.SetPropertyValue(L"Access", L"RO"));
    edit.UpdateCodeObjData();
    pm->SetModifiedFlag(true);
    ASSERT_EQ(pm->Save(true), PGMERR_DONE);
    EXPECT_EQ(XPath("string(//PAGE[@name=\"Main\"]/OBJECTS/EDITS/EDIT[@name=\"CounterBox\"]/VAR)"), "Counter");
    EXPECT_EQ(XPath("string(//PAGE[@name=\"Main\"]/OBJECTS/EDITS/EDIT[@name=\"CounterBox\"]/TYPE)"), "UDINT");

    DownloadAndWatchCounter(*pm);
    // The generated code holds the edit box's data, naming Counter.
    std::ifstream in(project / "counter.plc", std::ios::binary);
    const std::string plc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t box = plc.find("CounterBox");
    ASSERT_NE(box, std::string::npos) << plc.substr(0, 2000);
    const std::size_t line = plc.rfind('\n', box);
    const std::string declaration = plc.substr(line + 1, plc.find('\n', box) - line - 1);
    EXPECT_NE(declaration.find("pVar:=?Counter,"), std::string::npos) << declaration;
    EXPECT_NE(declaration.find("type:=tyUDInt"), std::string::npos) << declaration;
}
