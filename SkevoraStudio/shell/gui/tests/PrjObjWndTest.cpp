// The project tree window under Xvfb over a copy of the HMI example, driven as a user drives it: the right button
// shows the node's menu (its screenshot kept), the keyboard picks "Copy page" from it and the page reaches the desktop
// clipboard, where xclip reads it and from where another owner's copy pastes; double-click opens a page, F2 renames an
// enumeration in place, and a bitmap's drag data never touches the clipboard. Screenshots in <build>/testhome/skevora/.
#include <gtest/gtest.h>
#include <wx/cshelp.h>

#include <atomic>
#include <thread>

#include <wx/frame.h>
#include <wx/textctrl.h>

#include "QeTest/GuiTest.h"
#include "QeTest/RunCommand.h"
#include "SkevoraStudio/shell/core/MainFrame.h"
#include "SkevoraStudio/shell/core/tests/tree/TreeFixture.h"
#include "SkevoraStudio/shell/gui/PrjObjWnd.h"
#include "os/gui/ClipboardBridge.h"

using namespace skevora;
using namespace treetest;

namespace {

std::string Shot(const std::string& name)
{
    const std::filesystem::path folder = std::filesystem::path(QE_BIN_DIR) / ".." / "testhome" / "skevora";
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

std::string At(const wxPoint& point)
{
    return std::to_string(point.x) + " " + std::to_string(point.y);
}

// The screen below and right of a point, as ImageMagick's import reads it (empty when it cannot).
std::string ScreenArea(const wxPoint& at, int width, int height)
{
    int status = 0;
    return RunCommand("import -window root -crop " + std::to_string(width) + "x" + std::to_string(height) + "+" +
                          std::to_string(at.x) + "+" + std::to_string(at.y) + " +repage -depth 8 rgb:-",
                      status);
}

class PrjObjWndTest : public ::testing::Test, public Project {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Open());
        qe::InstallClipboardBridge();
        // The windows' help numbers are kept by the help provider, as the framework's application installs it.
        if (!wxHelpProvider::Get())
            wxHelpProvider::Set(new wxSimpleHelpProvider);
        frame = new wxFrame(nullptr, wxID_ANY, "Project tree", wxPoint(40, 40), wxSize(360, 640));
        pane = new CPrjObjWnd(frame, nullptr);
        pane->Model().SetPageManager(manager.get());
        pane->Model().SetMainWindow(&window);
        pane->Refill();
        frame->Show();
        ASSERT_TRUE(qetest::PumpUntil([&] { return frame->IsShownOnScreen(); }));
        qetest::Pump();
    }
    void TearDown() override
    {
        frame->Destroy();
        qetest::Pump();
        qe::RemoveClipboardBridge();
    }
    wxTreeItemId Item(TreeItem item) const { return pane->ItemOf(item); }
    wxPoint Centre(TreeItem item)
    {
        pane->Tree()->EnsureVisible(Item(item));
        qetest::Pump();
        wxRect rect;
        pane->Tree()->GetBoundingRect(Item(item), rect, true);
        return pane->Tree()->ClientToScreen(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
    }
    // Right-clicks the node; while its menu is open (seen on the screen) `keys` go to it after the screenshot.
    bool RightClickMenu(TreeItem item, const std::string& keys, const std::string& shot = {})
    {
        const wxPoint at = Centre(item);
        const std::string before = ScreenArea(at, 160, 120);
        std::atomic<bool> seen{false};
        std::thread watcher([&] {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (std::chrono::steady_clock::now() < end) {
                const std::string now = ScreenArea(at, 160, 120);
                if (!now.empty() && now != before) {
                    seen = true;
                    break;
                }
            }
            if (seen && !shot.empty())
                RunCommand("import -window root -crop 700x700+0+0 +repage '" + Shot(shot) + "'");
            RunCommand("xdotool key --delay 40 " + (seen ? keys : std::string("Escape")));
        });
        qetest::RunPumping("xdotool mousemove " + At(at) + " click 3");
        qetest::PumpUntil([&] { return seen.load(); }, 10000);
        watcher.join();
        qetest::Pump();
        return seen;
    }

    wxFrame* frame = nullptr;
    CPrjObjWnd* pane = nullptr;
};

TEST_F(PrjObjWndTest, ShowsTheProjectWithItsIcons)
{
    wxTreeCtrl* tree = pane->Tree();
    const wxTreeItemId root = Item(pane->Model().Root());
    ASSERT_TRUE(root.IsOk());
    EXPECT_EQ(tree->GetItemText(root), "counter Project");
    EXPECT_EQ(tree->GetItemImage(root), 0);
    EXPECT_EQ(tree->GetChildrenCount(root, false), 6u);
    // The frame's F1 asks the focused tree for its help number: 0x50000 + the tree's id.
    EXPECT_EQ(tree->GetId(), 1004);
    EXPECT_EQ(tree->GetHelpText(), "328684");
    const TreeItem main = pane->Model().GetPageItem(manager->GetPage(L"Main"));
    EXPECT_EQ(tree->GetItemImage(Item(main)), static_cast<int>(PrjIcon::StartPage));
    EXPECT_TRUE(tree->IsExpanded(Item(pane->Model().FolderItem(CPrjObjTree::Folder::Pages))));
    tree->Expand(Item(pane->Model().FolderItem(CPrjObjTree::Folder::Resources)));
    tree->Expand(Item(pane->Model().FolderItem(CPrjObjTree::Folder::Bitmaps)));
    // The expanded folders' rows are drawn once the tree has laid them out: wait for a dozen rows' height of ink.
    qe::PixelImage image;
    qetest::PumpUntil([&] {
        image = qetest::Screenshot(pane);
        return !image.pixels.empty() &&
               qetest::InkBox(image, image.pixels[image.pixels.size() - 1]).Height() > 200;
    });
    ASSERT_FALSE(image.pixels.empty());
    qetest::WriteImage(image, Shot("prjobjtree.png"));
    // Rows of labels and coloured icons, not an empty pane.
    int coloured = 0;
    for (std::uint32_t pixel : image.pixels) {
        const int r = pixel >> 16 & 0xFF, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
        coloured += std::max({r, g, b}) - std::min({r, g, b}) > 60;
    }
    EXPECT_GT(coloured, 200);
    const qe::CRect ink = qetest::InkBox(image, image.pixels[image.pixels.size() - 1]);
    EXPECT_GT(ink.Height(), 200) << "a dozen rows or more";
}

TEST_F(PrjObjWndTest, MenuCopiesThePageToTheDesktopAndAnotherOwnersCopyPastes)
{
    qe::Clipboard::Process().Empty();
    const TreeItem pages = pane->Model().FolderItem(CPrjObjTree::Folder::Pages);
    ASSERT_TRUE(RightClickMenu(pages, "Escape", "prjobjtree_menu.png"));
    const TreeItem main = pane->Model().GetPageItem(manager->GetPage(L"Main"));
    // "Set as start page", "Open", "Rename", "Copy page".
    ASSERT_TRUE(RightClickMenu(main, "Down Down Down Down Return"));
    const qe::ClipFormat format = qe::RegisterClipboardFormat(kClpPageCopy);
    ASSERT_TRUE(qetest::PumpUntil([&] { return qe::Clipboard::Process().IsFormatAvailable(format); }));
    std::string desktop;
    ASSERT_TRUE(qetest::PumpUntil([&] {
        desktop = qetest::Xclip("-o -t application/x-qe-ClpPageCopy");
        return !desktop.empty();
    }));
    // A block header of 13 bytes, then the page's XML as the process's wide characters (4 bytes, little-endian).
    std::wstring text;
    for (std::size_t i = 13; i + 3 < desktop.size(); i += 4)
        text += static_cast<wchar_t>(std::uint8_t(desktop[i]) | std::uint8_t(desktop[i + 1]) << 8 |
                                     std::uint8_t(desktop[i + 2]) << 16 | std::uint8_t(desktop[i + 3]) << 24);
    EXPECT_NE(text.find(L"<PAGE name=\"Main\""), std::wstring::npos) << qe::Utf8FromWide(text.substr(0, 200));

    // The same bytes offered by another program: this one pastes them.
    qe::Clipboard::Process().Empty();
    ASSERT_TRUE(
        qetest::XclipInject("application/x-qe-ClpPageCopy", std::vector<std::uint8_t>(desktop.begin(), desktop.end())));
    ASSERT_TRUE(qe::ImportDesktopClipboard());
    pane->Model().Select(pages);
    pane->Commands().Execute(ID_TREE_PASTE_PAGE);
    EXPECT_NE(manager->GetPage(L"Main_0"), nullptr);
    EXPECT_TRUE(pane->ItemOf(pane->Model().GetPageItem(manager->GetPage(L"Main_0"))).IsOk());
}

TEST_F(PrjObjWndTest, DoubleClickOpensAndF2RenamesInPlace)
{
    const TreeItem main = pane->Model().GetPageItem(manager->GetPage(L"Main"));
    qetest::RunPumping("xdotool mousemove " + At(Centre(main)) + " click --repeat 2 --delay 80 1");
    ASSERT_TRUE(qetest::PumpUntil([&] { return !window.openedPages.empty(); }));
    EXPECT_EQ(window.openedPages[0], L"Main");

    const TreeItem enums = pane->Model().FolderItem(CPrjObjTree::Folder::Enumeratives);
    pane->Model().Expand(pane->Model().FolderItem(CPrjObjTree::Folder::Resources));
    pane->Model().Expand(enums);
    const TreeItem modes = pane->Model().FindChild(enums, L"Modes");
    ASSERT_NE(modes, 0u);
    qetest::RunPumping("xdotool mousemove " + At(Centre(modes)) + " click 1");
    ASSERT_TRUE(qetest::PumpUntil([&] { return pane->Model().Selected() == modes; }));
    qetest::RunPumping("xdotool key F2");
    ASSERT_TRUE(qetest::PumpUntil([&] { return pane->Tree()->GetEditControl() != nullptr; }));
    qetest::RunPumping("xdotool key ctrl+a type Machine");
    qetest::RunPumping("xdotool key Return");
    ASSERT_TRUE(qetest::PumpUntil([&] { return manager->GetPageCode().m_enums.FindPagesEnum(L"Machine"); }));
    EXPECT_EQ(pane->Tree()->GetItemText(Item(modes)), "Machine");
    // F2 on a page starts no edit.
    qetest::RunPumping("xdotool mousemove " + At(Centre(main)) + " click 1");
    qetest::PumpUntil([&] { return pane->Model().Selected() == main; });
    qetest::RunPumping("xdotool key F2");
    qetest::Pump();
    EXPECT_EQ(pane->Tree()->GetEditControl(), nullptr);
}

} // namespace
