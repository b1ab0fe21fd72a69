// The project tree's window under Xvfb, driven as a user drives it: clicks and keys from xdotool expand,
// select, copy (read back with xclip), open by double click (the frame's message recorded) and show the context
// menu; the window follows the tree's items through events; the menu shows commands without a handler
// disabled; a drag onto a drop target carries the name and a handle that another instance's copy cannot use.
// Screenshots of the light and dark look are kept when QE_SAVE_SHOTS names a folder.
#include "Dravonix/tree/gui/WorkspaceObj.h"

#include <gtest/gtest.h>

#include <set>

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "../../core/tests/TreeFixture.h"
#include "QeTest/GuiTest.h"
#include "QeTranslator/PlcInterface.h"
#include "QeTranslator/PlcMethodPrototype.h"
#include "os/ClipboardTransfer.h"
#include "os/gui/ClipboardBridge.h"

using namespace treetest;

namespace {
std::string Xdo(const std::string& args)
{
    return qetest::RunPumping("xdotool " + args).output;
}

std::string Xclip(const std::string& args)
{
    return qetest::RunPumping("xclip -selection clipboard " + args).output;
}

void Keep(const qe::PixelImage& image, const std::string& name)
{
    if (const char* folder = std::getenv("QE_SAVE_SHOTS"))
        qetest::WriteImage(image, std::string(folder) + "/" + name + ".png");
}

// The system's command ids lie above the range wx's menus check for, as in the program (its application ignores
// that check).
void IgnoreMenuIdCheck(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    if (!cond.Contains("itemid < 0x7fff"))
        std::fprintf(stderr, "wx check failed: %s(%d) %s: %s %s\n", file.utf8_str().data(), line,
                     func.utf8_str().data(), cond.utf8_str().data(), msg.utf8_str().data());
}

std::size_t Colours(const qe::PixelImage& image)
{
    return std::set<std::uint32_t>(image.pixels.begin(), image.pixels.end()).size();
}

// The main window's messages, recorded.
class RecordingTarget : public qe::MessageTarget {
public:
    std::vector<std::pair<qe::UINT, qe::LPARAM>> sent;
    bool Post(qe::UINT message, qe::WPARAM, qe::LPARAM lParam) override
    {
        sent.emplace_back(message, lParam);
        return true;
    }
    qe::LRESULT Send(qe::UINT message, qe::WPARAM, qe::LPARAM lParam) override
    {
        sent.emplace_back(message, lParam);
        return 0;
    }
    bool SendNotify(qe::UINT message, qe::WPARAM w, qe::LPARAM l) override { return Post(message, w, l); }
};

class TreeWindowTest : public testing::Test {
protected:
    Fixture f;
    RecordingTarget target;
    wxFrame* frame = nullptr;
    CWorkspaceObj* window = nullptr;

    void SetUp() override
    {
        wxSetAssertHandler(&IgnoreMenuIdCheck);
        frame = new wxFrame(nullptr, wxID_ANY, "Project tree", wxPoint(40, 40), wxSize(320, 560));
        window = new CWorkspaceObj(frame, &target);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(window, 1, wxEXPAND);
        frame->SetSizer(sizer);
        window->Fill(&f.module, L"conveyor");
        window->Tree().RebuildLibraries({&f.libA, &f.libB});
        frame->Show();
        frame->Raise();
        qetest::PumpUntil([&] { return frame->IsShownOnScreen(); });
        qetest::Pump();
    }
    void TearDown() override
    {
        frame->Destroy();
        qetest::Pump();
    }
    // The screen point in the middle of the item's text.
    wxPoint At(const wxTreeItemId& id)
    {
        wxRect rect;
        EXPECT_TRUE(window->GetBoundingRect(id, rect, true));
        return window->ClientToScreen(rect.GetPosition() + wxSize(rect.width / 2, rect.height / 2));
    }
    void Click(const wxTreeItemId& id, const std::string& button = "1", int repeat = 1)
    {
        const wxPoint p = At(id);
        Xdo("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " click --repeat " +
            std::to_string(repeat) + " --delay 80 " + button);
        qetest::Pump();
    }
    std::size_t WindowCount() { return window->GetCount(); }
};
} // namespace

TEST_F(TreeWindowTest, TheWindowShowsTheItemsAndFollowsTheEvents)
{
    const CTreeItems& items = window->Tree().Items();
    EXPECT_EQ(WindowCount(), items.Count());
    EXPECT_EQ(window->GetItemText(window->GetRootItem()), "conveyor Project");
    const wxTreeItemId programs = window->WindowItem(window->Tree().Fixed().programs);
    std::vector<std::wstring> texts;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = window->GetFirstChild(programs, cookie); c.IsOk(); c = window->GetNextChild(programs, cookie))
        texts.push_back(window->GetItemText(c).ToStdWstring());
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"belt", L"Chart", L"Main"}));

    auto* alarm = new CPlcProgram(L"Alarm", TYSRC_LD);
    f.module.AddObject(alarm);
    EXPECT_TRUE(window->OnPrjEvent(3, alarm));
    EXPECT_EQ(window->GetItemText(window->GetFirstChild(programs, cookie)), "Alarm");
    EXPECT_EQ(window->GetSelection(), window->WindowItem(window->Tree().FindItem(alarm, 0)));
    window->OnPrjEvent(8, f.counter);
    EXPECT_FALSE(window->FindItem(L"Counters").IsOk());
    EXPECT_EQ(WindowCount(), items.Count());
    window->ClearTree();
    EXPECT_EQ(WindowCount(), 0u);
}

TEST_F(TreeWindowTest, AUserExpandsSelectsCopiesOpensAndOpensTheMenu)
{
    const wxTreeItemId programs = window->WindowItem(window->Tree().Fixed().programs);
    Click(programs);
    Xdo("key Right");
    ASSERT_TRUE(qetest::PumpUntil([&] { return window->IsExpanded(programs); }));
    EXPECT_TRUE(window->Tree().Items().IsExpanded(window->Tree().Fixed().programs));
    const wxTreeItemId main = window->FindItem(L"Main");
    Click(main);
    ASSERT_TRUE(qetest::PumpUntil([&] { return window->Tree().GetSelectedObject() == f.main; }));
    Xdo("key ctrl+c");
    EXPECT_TRUE(qetest::PumpUntil([&] { return Xclip("-o") == "Main"; })) << Xclip("-o");

    target.sent.clear();
    Click(main, "1", 2);
    ASSERT_TRUE(qetest::PumpUntil([&] { return !target.sent.empty(); }));
    EXPECT_EQ(target.sent[0].first, WM_OPEN_OBJECT);
    EXPECT_EQ(reinterpret_cast<CPlcObject*>(target.sent[0].second), f.main);
    // The opened program shows its variables.
    EXPECT_TRUE(window->FindItem(L"step").IsOk());

    // The right button selects the item under it and shows its popup (Escape closes it).
    const wxTreeItemId belt = window->FindItem(L"belt");
    const qe::PixelImage before = qetest::Screenshot(frame);
    const wxPoint p = At(belt);
    const wxPoint origin = frame->ClientToScreen(wxPoint(0, 0));
    // The popup covers the screen beside the click, where the frame showed the tree before.
    auto changed = [&](const qe::PixelImage& screen) {
        std::size_t n = 0;
        if (screen.pixels.empty())
            return n;
        for (int y = p.y + 4; y < p.y + 120 && y - origin.y < before.height; ++y)
            for (int x = p.x + 4; x < p.x + 120 && x - origin.x < before.width; ++x)
                n += screen.At(x, y) != before.At(x - origin.x, y - origin.y);
        return n;
    };
    qe::PixelImage withMenu;
    EXPECT_TRUE(qetest::WhileMenuOpen("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 3", [&] {
        // Opened is not yet drawn: photograph until the menu's rows are on the screen.
        withMenu = qetest::RootShotUntil([&](const qe::PixelImage& screen) { return changed(screen) > 2000u; });
        qetest::Run("xdotool key Escape");
    }));
    EXPECT_EQ(window->Tree().GetSelectedObject(), f.module.GetPrograms().FindEl(L"belt"));
    ASSERT_FALSE(withMenu.pixels.empty());
    Keep(withMenu, "tree-menu");
    EXPECT_GT(changed(withMenu), 2000u) << "no popup beside the click";
}

TEST_F(TreeWindowTest, CommandsWithoutAHandlerAreShownDisabled)
{
    const wxTreeItemId main = window->FindItem(L"Main");
    std::unique_ptr<wxMenu> menu = window->MakeContextMenu(main);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetMenuItemCount(), tree::ContextPopup(2).size());
    EXPECT_TRUE(menu->IsEnabled(tree::cmd::kEditCopy));
    EXPECT_TRUE(menu->IsEnabled(tree::cmd::kEditSource));
    EXPECT_FALSE(menu->IsEnabled(tree::cmd::kDelete));
    frame->Bind(
        wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(true); }, tree::cmd::kDelete);
    menu = window->MakeContextMenu(main);
    EXPECT_TRUE(menu->IsEnabled(tree::cmd::kDelete));
    // Categories without a popup and the root's submenus.
    EXPECT_EQ(window->MakeContextMenu(window->WindowItem(window->Tree().Fixed().tasks)), nullptr);
    menu = window->MakeContextMenu(window->GetRootItem());
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(menu->FindItem(32974), nullptr); // "&Retain" inside "New object" > "New variable"
}

TEST_F(TreeWindowTest, ADragOntoADropTargetOffersTheHandleAndTheName)
{
    // A drop target beside the tree, as the graphic editors have.
    auto* target = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxSize(150, 150));
    frame->GetSizer()->Add(target, 0, wxEXPAND);
    frame->SetSize(wxSize(480, 560));
    frame->Layout();
    std::shared_ptr<const qe::DataObject> dropped;
    target->SetDropTarget(new qe::CDropTarget(
        [&](const std::shared_ptr<const qe::DataObject>& data, wxCoord, wxCoord, wxDragResult suggested) {
            dropped = data;
            return suggested;
        }));
    window->Tree().Items().SetExpanded(window->Tree().Fixed().functionBlocks, true);
    qetest::PumpUntil([] { return false; }, 300);
    const wxPoint from = At(window->FindItem(L"Motor"));
    const wxPoint to = target->ClientToScreen(wxPoint(75, 75));
    std::string moves;
    for (int step = 1; step <= 8; ++step)
        moves += " mousemove " + std::to_string(from.x + (to.x - from.x) * step / 8) + " " +
                 std::to_string(from.y + (to.y - from.y) * step / 8) + " sleep 0.1";
    qetest::RunPumping("xdotool mousemove " + std::to_string(from.x) + " " + std::to_string(from.y) +
                       " mousedown 1 sleep 0.2" + moves + " sleep 0.3 mouseup 1");
    qetest::PumpUntil([&] { return dropped != nullptr; }, 3000);
    ASSERT_NE(dropped, nullptr) << "nothing was dropped";
    EXPECT_EQ(dropped->GetText(qe::CF_UNICODETEXT), L"Motor");
    const auto handle = dropped->GetHandle(qe::RegisterClipboardFormat(L"ClpPlcObj"));
    ASSERT_TRUE(handle.has_value());
    EXPECT_EQ(qe::HandleTable::Process().ResolveAs<CPlcObject>(*handle, L"Dravonix", L"ClpPlcObj"), f.motor);
}

TEST_F(TreeWindowTest, DragsOfferTheNameAndAHandleOnlyThisInstanceResolves)
{
    std::shared_ptr<qe::DataObject> data = window->Tree().OnBeginDrag(window->Tree().FindItem(f.motor, 0));
    ASSERT_NE(data, nullptr);
    const qe::ClipFormat plc = qe::RegisterClipboardFormat(L"ClpPlcObj");
    EXPECT_EQ(data->GetText(qe::CF_UNICODETEXT), L"Motor");
    const auto handle = data->GetHandle(plc);
    ASSERT_TRUE(handle.has_value());
    EXPECT_EQ(qe::HandleTable::Process().ResolveAs<CPlcObject>(*handle, L"Dravonix", L"ClpPlcObj"), f.motor);

    // The same block arriving from another instance (another origin token) is not taken as a handle.
    std::vector<std::uint8_t> block;
    for (const qe::DesktopEntry& entry : qe::ExportDataObject(*data, qe::ProcessOriginToken() ^ 0x5555))
        if (entry.mimeType == "application/x-qe-ClpPlcObj")
            block = entry.bytes;
    ASSERT_FALSE(block.empty());
    const std::string input(block.begin(), block.end());
    ASSERT_EQ(qetest::RunPumping("xclip -selection clipboard -i -t 'application/x-qe-ClpPlcObj' >/dev/null 2>&1",
                                 &input)
                  .exitCode,
              0);
    qetest::PumpUntil([&] { return Xclip("-o -t TARGETS").find("x-qe-ClpPlcObj") != std::string::npos; });
    qe::ImportDesktopClipboard();
    auto pasted = qe::Clipboard::Process().GetDataObject();
    EXPECT_TRUE(!pasted || !pasted->GetHandle(plc) ||
                !qe::HandleTable::Process().Resolve(*pasted->GetHandle(plc), L"Dravonix", L"ClpPlcObj"));
}

TEST_F(TreeWindowTest, LightAndDarkLooksDrawOurIcons)
{
    window->Tree().ShowPou(f.motor, false);
    for (TreeItem category : {window->Tree().Fixed().programs, window->Tree().Fixed().functionBlocks,
                              window->Tree().Fixed().globalVars, window->Tree().Fixed().automatic,
                              window->Tree().Fixed().mapped, window->Tree().Fixed().macros}) {
        window->Tree().Items().SetExpanded(category, true);
    }
    window->Tree().Items().SetExpanded(window->Tree().FindItem(f.motor, 0), true);
    window->Tree().Items().SetExpanded(window->Tree().FindItemByText(L"Drives"), true);
    qetest::PumpUntil([] { return false; }, 300); // the tree lays out and paints on idle
    const qe::PixelImage light = qetest::Screenshot(window);
    Keep(light, "tree-light");
    window->SetDark(true);
    qetest::PumpUntil([] { return false; }, 300);
    const qe::PixelImage dark = qetest::Screenshot(window);
    Keep(dark, "tree-dark");
    // Icons in many colours, not a handful of squares; the dark look is dark.
    EXPECT_GT(Colours(light), 60u);
    EXPECT_GT(Colours(dark), 60u);
    auto brightness = [](const qe::PixelImage& image) {
        double sum = 0;
        for (std::uint32_t p : image.pixels)
            sum += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
        return sum / (3.0 * static_cast<double>(image.pixels.size()));
    };
    EXPECT_GT(brightness(light), 160.0);
    EXPECT_LT(brightness(dark), 100.0);
    EXPECT_EQ(WindowCount(), window->Tree().Items().Count());
}

// The user-folder tree selects several items with Ctrl: keys then act on none of them (F2 edits no label,
// Delete deletes nothing); a plain click selects one again. The standard tree selects one.
TEST_F(TreeWindowTest, TheFolderTreeSelectsSeveralItemsAndThenSwallowsKeys)
{
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(
        "<libWorkspace><root nextID='3'><folder name='Cells' id='1'/><folder name='Lines' id='2'/></root></libWorkspace>"));
    window->FillWith(&f.module, L"conveyor", &document);
    qetest::Pump();
    ASSERT_NE(window->FolderTree(), nullptr);
    EXPECT_TRUE(window->HasFlag(wxTR_MULTIPLE));
    const wxTreeItemId cells = window->FindItem(L"Cells"), lines = window->FindItem(L"Lines");
    ASSERT_TRUE(cells.IsOk() && lines.IsOk());
    Click(cells);
    ASSERT_TRUE(qetest::PumpUntil([&] { return window->FolderTree()->GetSelectedFolderId() == 1; }));
    Xdo("keydown ctrl");
    Click(lines);
    Xdo("keyup ctrl");
    ASSERT_TRUE(qetest::PumpUntil([&] { return window->SelectedItems().size() == 2; }));
    EXPECT_TRUE(window->FolderTree()->IsMultipleSelection());
    EXPECT_EQ(window->FolderTree()->GetSelectedFolderId(), -1);
    if (const char* folder = std::getenv("QE_SAVE_SHOTS"))
        qetest::WriteImage(qetest::Screenshot(window), std::string(folder) + "/folder-tree-two-selected.png");
    Xdo("key F2");
    qetest::PumpUntil([] { return false; }, 300);
    EXPECT_EQ(window->GetEditControl(), nullptr);
    Xdo("key Delete");
    qetest::PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(window->FindItem(L"Cells").IsOk());
    EXPECT_TRUE(window->FindItem(L"Lines").IsOk());
    EXPECT_NE(std::string(document.select_node("//folder[@name='Lines']").node().name()), "");
    // A plain click: one item again.
    Click(window->FindItem(L"Lines"));
    ASSERT_TRUE(qetest::PumpUntil([&] { return window->SelectedItems().size() == 1; }));
    EXPECT_EQ(window->FolderTree()->GetSelectedFolderId(), 2);
    // The standard tree selects one item.
    window->FillWith(&f.module, L"conveyor", nullptr);
    EXPECT_FALSE(window->HasFlag(wxTR_MULTIPLE));
}

// A function block implementing an interface shows "Interfaces" with the prototypes, the implemented one with
// its method's inputs, the missing one marked (a screenshot is kept).
TEST_F(TreeWindowTest, TheFolderTreeShowsImplementedInterfaces)
{
    auto* itf = new CPlcInterface(L"IDrive");
    auto* run = new CPlcMethodPrototype(L"Run");
    run->AddInput(Var(L"speed", L"INT"));
    itf->AddPrototype(run);
    itf->AddPrototype(new CPlcMethodPrototype(L"Halt"));
    f.module.AddObject(itf);
    f.motor->AddInterfaceName(L"IDrive");
    auto* method = new CPlcMethod(L"Run", TYSRC_ST);
    method->GetInputVars().AddTail(Var(L"speed", L"INT"));
    ASSERT_TRUE(f.motor->AddMethod(method));
    pugi::xml_document document;
    window->FillWith(&f.module, L"conveyor", &document);
    window->Tree().ShowPou(f.motor, false);
    CTreeItems& items = window->Tree().Items();
    const TreeItem motor = window->Tree().FindItem(f.motor, 0);
    const TreeItem group = window->Tree().FindChildByText(motor, L"Interfaces");
    ASSERT_TRUE(group);
    std::vector<TreeItem> open{motor, group, items.Children(group).front()};
    for (TreeItem at : items.Children(items.Children(group).front()))
        open.push_back(at);
    open.push_back(window->Tree().FindItem(itf, 0));
    for (TreeItem at : open)
        items.SetExpanded(at, true);
    qetest::PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(window->FindItem(L"Halt").IsOk());
    // The interface's popup offers a new prototype.
    std::unique_ptr<wxMenu> menu = window->MakeContextMenu(window->WindowItem(window->Tree().FindItem(itf, 0)));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetMenuItemCount(), tree::ContextPopup(33).size());
    EXPECT_NE(menu->FindItem(33356), nullptr);
    const qe::PixelImage shot = qetest::Screenshot(window);
    Keep(shot, "folder-tree-interfaces");
    EXPECT_GT(Colours(shot), 40u);
}

// F1 on an object of the library tree hands ":" + library + "." + name to the help.
TEST_F(TreeWindowTest, F1InTheLibraryTreeGivesTheObjectsTopic)
{
    CPlcModule library{L"MotionLib"};
    library.AddObject(new CPlcFunctionBlock(L"Axis", TYSRC_ST));
    library.GetFolderTree().load_string(
        "<libWorkspace><folder name='top' id='1'><Pou name='Axis' id='2'/></folder></libWorkspace>");
    window->SetLibraryMode();
    window->LoadLibraries({&library});
    window->Tree().Items().SetExpanded(window->Tree().FindItemByText(L"MotionLib"), true);
    qetest::Pump();
    std::vector<std::wstring> topics;
    CWorkspaceObj::s_helpHook = [&](const std::wstring& topic) { topics.push_back(topic); };
    const wxTreeItemId axis = window->FindItem(L"Axis");
    ASSERT_TRUE(axis.IsOk());
    Click(axis);
    ASSERT_TRUE(qetest::PumpUntil([&] { return window->Tree().GetSelectedObject() != nullptr; }));
    Xdo("key F1");
    qetest::PumpUntil([&] { return !topics.empty(); }, 2000);
    Click(window->FindItem(L"MotionLib"));
    Xdo("key F1"); // a library's folder has no topic
    qetest::PumpUntil([] { return false; }, 300);
    CWorkspaceObj::s_helpHook = nullptr;
    EXPECT_EQ(topics, std::vector<std::wstring>{L":MotionLib.Axis"});
}
