// The panes' views under Xvfb: the parameters of a device in seven columns sorted by clicks on the headers (xdotool),
// their drags carrying handles the page's drop resolves; the template pages with the icon of their kind; the action
// grid taking a row from the insert command and giving it back on Delete. The screenshot is left in
// <build>/testhome/skevora/pane_views.png.
#include <gtest/gtest.h>

#include <filesystem>

#include <wx/frame.h>
#include <wx/sizer.h>

#include "QeBase/XmlDocument.h"
#include "QeDeviceTunables/DeviceContainer.h"
#include "QeHmiModel/PageCode.h"
#include "QeHmiModel/PageCodeAction.h"
#include "QeHmiModel/PageCodeObj.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeScreenHub/PageTemplate.h"
#include "QeTest/GuiTest.h"
#include "QeTest/TempFolder.h"
#include "SkevoraStudio/shell/core/DragPayloads.h"
#include "SkevoraStudio/shell/gui/PaneViews.h"

using namespace skevora;

namespace {
std::string ShotFile(const std::string& name)
{
    const std::filesystem::path folder = std::filesystem::path(QE_BIN_DIR) / ".." / "testhome" / "skevora";
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

class PaneViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Pane views", wxDefaultPosition, wxSize(900, 500));
        sizer = new wxBoxSizer(wxVERTICAL);
        frame->SetSizer(sizer);
    }
    void TearDown() override
    {
        frame->Destroy();
        qetest::Pump();
    }
    void ShowFrame()
    {
        frame->Layout();
        frame->Show();
        ASSERT_TRUE(qetest::PumpUntil([&] { return frame->IsShownOnScreen(); }));
        frame->Raise();
        qetest::Pump();
    }
    std::vector<std::wstring> Column(const wxListCtrl& list, int column)
    {
        std::vector<std::wstring> texts;
        for (long i = 0; i < list.GetItemCount(); ++i)
            texts.push_back(list.GetItemText(i, column).ToStdWstring());
        return texts;
    }

    wxFrame* frame = nullptr;
    wxBoxSizer* sizer = nullptr;
};

TEST_F(PaneViews, ParametersInSevenColumnsSortedByTheHeadersAndDraggedAsHandles)
{
    TempFolder folder;
    CXmlDocument doc;
    ASSERT_TRUE(doc.load_string(R"(<parameters><device name="Drive" id="3">
<par name="speed" typetarg="int" min="0" max="1500"><protocol name="Local" commaddr="5" commsubindex="0"/></par>
<par name="Ramp" typetarg="float" min="2" max="10"><protocol name="Local" commaddr="0x10" commsubindex="2"/></par>
<par name="Lost" typetarg="int" min="1" max="7"><protocol name="Other" commaddr="7" commsubindex="0"/></par>
</device></parameters>)"));
    CDeviceContainer devices;
    ASSERT_TRUE(devices.LoadDevices(doc.document_element(), folder.path().wstring(), L"", false));
    CDeviceParam* device = devices.GetDeviceById(3);
    ASSERT_NE(device, nullptr);

    auto* list = new CParamListView(frame, wxID_ANY);
    sizer->Add(list, 1, wxEXPAND);
    list->FillParameters(device);
    ShowFrame();
    EXPECT_EQ(list->GetColumnCount(), 7);
    EXPECT_EQ(Column(*list, 0), (std::vector<std::wstring>{L"speed", L"Ramp", L"Lost"})) << "the device's order";

    // Clicks on the headers, as the user does: "Min" twice (descending), then "Name" (ascending, ignoring case).
    auto clickHeader = [&](int column) {
        int x = 0;
        for (int i = 0; i < column; ++i)
            x += list->GetColumnWidth(i);
        const wxPoint at = list->ClientToScreen(wxPoint(x + list->GetColumnWidth(column) / 2, 8));
        const std::vector<std::wstring> before = Column(*list, 0);
        // A click right after the one before may count as its double click: clicked again until the order moves.
        for (int attempt = 0; attempt < 4; ++attempt) {
            qetest::RunPumping("xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) +
                               " click 1");
            if (qetest::PumpUntil([&] { return Column(*list, 0) != before; }, 1500))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(clickHeader(3));
    EXPECT_EQ(Column(*list, 3), (std::vector<std::wstring>{L"0", L"1", L"2"}));
    EXPECT_TRUE(clickHeader(3));
    EXPECT_EQ(Column(*list, 3), (std::vector<std::wstring>{L"2", L"1", L"0"}));
    EXPECT_TRUE(clickHeader(0));
    EXPECT_EQ(Column(*list, 0), (std::vector<std::wstring>{L"Lost", L"Ramp", L"speed"}));
    qetest::WriteImage(qetest::Screenshot(frame), ShotFile("pane_views.png"));

    // The drag of a row names its parameter while the list stands; refilled, the old handle names nothing.
    std::shared_ptr<qe::DataObject> data = list->Model().DragData(1);
    ASSERT_NE(data, nullptr);
    ASSERT_NE(ParamOf(*data), nullptr);
    EXPECT_EQ(ParamOf(*data)->GetName(), L"Ramp");
    list->FillParameters(device);
    EXPECT_EQ(ParamOf(*data), nullptr);
}

TEST_F(PaneViews, TemplatePagesShowTheIconOfTheirKind)
{
    CTemplatePage pages;
    auto add = [&](const wchar_t* name, int messageId, int windowMode) {
        std::unique_ptr<CPageCodeWnd> page(static_cast<CPageCodeWnd*>(CPageCode::CreatePageObj(PAGEOBJ_WND)));
        page->m_name = name;
        page->m_messageId = messageId;
        page->m_windowMode = windowMode;
        pages.AddPageTemplate(std::move(page));
    };
    add(L"Start", 0, 0);
    add(L"Alarm", 4, 1);
    add(L"Popup", 0, 1);
    auto* list = new CTemplateListView(frame, wxID_ANY);
    sizer->Add(list, 1, wxEXPAND);
    list->FillTemplatePages(&pages);
    ShowFrame();
    ASSERT_EQ(list->GetItemCount(), 3);
    std::vector<int> images;
    for (long i = 0; i < 3; ++i) {
        wxListItem item;
        item.SetId(i);
        item.SetMask(wxLIST_MASK_IMAGE);
        ASSERT_TRUE(list->GetItem(item));
        images.push_back(item.GetImage());
    }
    EXPECT_EQ(images, (std::vector<int>{0, 1, 2})) << "a page, a message page (even in window mode 1), a pop-up";
}

TEST_F(PaneViews, TheActionGridTakesAndGivesBackRows)
{
    CPageCodeObjList actions;
    auto* view = new CActionView(frame, 1008);
    sizer->Add(view, 1, wxEXPAND);
    ShowFrame();
    auto* loose = new CPageCodeAction;
    EXPECT_FALSE(view->AddAction(loose)) << "no list shown: the caller keeps the action";
    delete loose;
    int marked = 0;
    view->ShowActions(&actions, [&] { ++marked; });
    EXPECT_TRUE(view->AddAction(new CPageCodeAction));
    EXPECT_EQ(view->Grid().GetNumRows(), 1);
    EXPECT_EQ(actions.GetCount(), 1u);
    EXPECT_EQ(marked, 1);
    // Delete on the grid removes the current row. An Alt key before it is the menus': had it opened the cell's
    // editor, the editor would take the Delete and the row would stay.
    view->FocusRow(0);
    ASSERT_TRUE(qetest::PumpUntil([&] { return view->GridHasFocus(); }, 3000));
    qetest::RunPumping("xdotool key alt+k");
    qetest::RunPumping("xdotool key Delete");
    EXPECT_TRUE(qetest::PumpUntil([&] { return actions.GetCount() == 0; }, 3000));
    EXPECT_EQ(view->Grid().GetNumRows(), 0);
    EXPECT_EQ(marked, 2);
    view->ShowActions(nullptr, {});
}
} // namespace
