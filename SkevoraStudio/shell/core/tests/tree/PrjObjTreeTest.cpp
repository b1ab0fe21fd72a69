// The project tree's model over the HMI example: labels, placement, sorting, icons, the open handler, the menus and
// their states, and what a drag carries.
#include "TreeFixture.h"

#include "QeHmiModel/PageCodeWnd.h"
#include "QeTranslator/PlcVar.h"
#include "SkevoraStudio/shell/core/MainFrame.h"
#include "os/ClipboardTransfer.h"
#include "SkevoraStudio/shell/core/PageBuilderAppBase.h"

using namespace skevora;
using namespace treetest;

namespace {

// Checks the project tree by changing the project through manager, rebuilding the tree and reading
// back the labels, images and data of its nodes. FillTree or RefreshAllVariables has to run after
// a change to the project, and the items are looked up again afterwards. Opening a node is judged
// by the messages that window records, menus by the states that commands.ContextMenu returns, and
// drags by the data object they hand out. The clipboard is one per process, so the tests that
// depend on it set its content first.
TEST_F(TreeTest, RootLabelsAndFixedFolders)
{
    EXPECT_EQ(tree.Node(tree.Root())->label, L"counter Project");
    // The vectors are compared whole, so a new, missing or moved folder fails here. The top level
    // keeps a fixed order that is not alphabetical.
    EXPECT_EQ(tree.ChildLabels(tree.Root()),
              (std::vector<std::wstring>{L"Properties", L"Pages", L"Messages", L"Global variables",
                                         L"Global procedures", L"Resources [English]"}));
    EXPECT_EQ(tree.ChildLabels(tree.FolderItem(CPrjObjTree::Folder::GlobalVariables)),
              (std::vector<std::wstring>{L"Variables", L"Constants", L"Retains"}));
    // Unlike the top level, these folders stand in alphabetical order; "Font styles" precedes
    // "Fonts" because a space sorts before a letter.
    EXPECT_EQ(tree.ChildLabels(tree.FolderItem(CPrjObjTree::Folder::Resources)),
              (std::vector<std::wstring>{L"Bitmaps", L"Enumeratives", L"Expressions", L"Font styles", L"Fonts",
                                         L"Image lists", L"Sets", L"String table"}));
    // Given a name and a page list, FillTree labels the root with that name plus " Project", so
    // "Demo" gives "Demo Project". An empty name gives "Project" alone, without a leading space.
    CPageCodeObjList none(L"none", true);
    tree.FillTree(L"Demo", &none);
    EXPECT_EQ(tree.Node(tree.Root())->label, L"Demo Project");
    tree.FillTree(L"", &none);
    EXPECT_EQ(tree.Node(tree.Root())->label, L"Project");
    // A tree whose project closed behind it says so; a refill empties it.
    EXPECT_FALSE(tree.IsStale());
    // Fatal if it fails, since every check after it presumes that no project is open.
    ASSERT_TRUE(manager->Close());
    EXPECT_TRUE(tree.IsStale());
    tree.FillTree();
    // An empty tree counts as up to date when no project is open. Item 0 stands for "no item", so
    // Root() returns 0 here.
    EXPECT_FALSE(tree.IsStale());
    EXPECT_EQ(tree.Root(), 0u);
    // A closed project leaves the tree empty.
    CPrjObjTree closed;
    // This tree was never filled before, so its emptiness does not come from clearing older nodes.
    closed.FillTree();
    EXPECT_EQ(closed.Root(), 0u);
    EXPECT_EQ(closed.Count(), 0u);
}

TEST_F(TreeTest, PagesStandByWindowModeAndMessageId)
{
    EXPECT_EQ(tree.ChildLabels(tree.FolderItem(CPrjObjTree::Folder::Pages)),
              (std::vector<std::wstring>{L"Details", L"Main"}));
    EXPECT_EQ(tree.ChildLabels(tree.FolderItem(CPrjObjTree::Folder::Messages)), std::vector<std::wstring>{L"Overload"});
    // The message id outranks the window mode: mode 1 alone would not explain the place under
    // Messages.
    EXPECT_EQ(manager->GetPage(L"Overload")->m_windowMode, 1) << "a message page of mode 1 stays under Messages";
    EXPECT_EQ(tree.Node(PageItem(L"Overload"))->image, PrjIcon::MessagePage);
    EXPECT_TRUE(tree.Node(PageItem(L"Overload"))->data.bMessage);
    // The mode is written straight into the page object, which the tree does not follow by itself;
    // the refill makes the page disappear. PageItem then returns 0, the value for a page without a
    // node.
    manager->GetPage(L"Details")->m_windowMode = 2;
    tree.FillTree();
    EXPECT_EQ(PageItem(L"Details"), 0u) << "window mode 2 is not shown";
    // The order of the two children matters to callers that index them: children[0] holds the
    // variables and children[1] the procedures.
    EXPECT_EQ(tree.ChildLabels(PageItem(L"Main")),
              (std::vector<std::wstring>{L"Local variables", L"Local procedures"}));
    EXPECT_EQ(tree.ChildLabels(tree.Node(PageItem(L"Main"))->children[1]), std::vector<std::wstring>{L"CountUp"});
}

TEST_F(TreeTest, OneStartPageIcon)
{
    // Adds up one per child whose image is StartPage. Counting over the whole folder catches an
    // old start page that kept its icon, which would give 2.
    auto startIcons = [&] {
        int count = 0;
        for (TreeItem item : tree.Node(tree.FolderItem(CPrjObjTree::Folder::Pages))->children)
            count += tree.Node(item)->image == PrjIcon::StartPage;
        return count;
    };
    EXPECT_EQ(tree.Node(PageItem(L"Main"))->image, PrjIcon::StartPage);
    // Moving the start page changes two nodes: Details gains the icon and Main falls back to
    // FramePage. Both show only after the refill.
    manager->SetFirstPage(L"Details");
    tree.FillTree();
    EXPECT_EQ(startIcons(), 1);
    EXPECT_EQ(tree.Node(PageItem(L"Details"))->image, PrjIcon::StartPage);
    EXPECT_EQ(tree.Node(PageItem(L"Main"))->image, PrjIcon::FramePage);
}

TEST_F(TreeTest, GlobalsByAttributeAndGroupVariablesFirst)
{
    CPageProcManager& procs = manager->GetProcManager();
    // The names are chosen to tell the sorting rules apart. MaxSpeed goes into a group, while
    // zLimit is created before alpha, so creation order would give a different list.
    CPlcVar* motor = procs.CreateGlobalVar(L"MaxSpeed", TYVAR_INT);
    motor->SetAttribute(ATTVAR_CONSTANT);
    motor->SetGroupName(L"Motors");
    procs.CreateGlobalVar(L"zLimit", TYVAR_INT)->SetAttribute(ATTVAR_CONSTANT);
    procs.CreateGlobalVar(L"alpha", TYVAR_INT)->SetAttribute(ATTVAR_CONSTANT);
    procs.CreateGlobalVar(L"Kept", TYVAR_DINT)->SetAttribute(ATTVAR_RETAIN);
    // No attribute is set, which places this one under Variables rather than Constants or Retains.
    procs.CreateGlobalVar(L"Wide", TYVAR_LREAL);
    tree.RefreshAllVariables();
    const TreeItem constants = tree.FolderItem(CPrjObjTree::Folder::Constants);
    // Ungrouped constants come first, sorted by name, and groups follow. A plain sort of all three
    // labels would not put Motors after zLimit.
    EXPECT_EQ(tree.ChildLabels(constants), (std::vector<std::wstring>{L"alpha", L"zLimit", L"Motors"}));
    // A grouped variable is found only below its group node; the folder itself lists the group's
    // name in its place.
    EXPECT_EQ(tree.ChildLabels(tree.FindChild(constants, L"Motors")), std::vector<std::wstring>{L"MaxSpeed"});
    EXPECT_EQ(tree.ChildLabels(tree.FolderItem(CPrjObjTree::Folder::Retains)), std::vector<std::wstring>{L"Kept"});
    const TreeItem wide = tree.FindChild(tree.FolderItem(CPrjObjTree::Folder::Variables), L"Wide");
    // FindChild returns 0 when nothing matches, so the test stops here before it uses the item.
    ASSERT_NE(wide, 0u);
    EXPECT_EQ(tree.Node(wide)->image, PrjIcon::Project) << "type code 16 has no icon of its own: image 0";
    // Pins the number behind the name, because the fallback above is meant as image 0 and would
    // change if the icons were renumbered.
    EXPECT_EQ(static_cast<int>(PrjIcon::Project), 0);
    const TreeItem kept = tree.FindChild(tree.FolderItem(CPrjObjTree::Folder::Retains), L"Kept");
    // The attribute picks the folder and the type picks the icon: Kept stands under Retains but
    // carries the DINT image.
    EXPECT_EQ(tree.Node(kept)->image, PrjIcon::TypeDint);
}

TEST_F(TreeTest, OpenHandlerPerKind)
{
    // One expected outcome of OpenNode: its return value, the first message the window gets, and
    // whether that was posted or sent. The return value and the message are independent, as
    // Properties posts a message and still returns false.
    struct Row {
        TreeItem item;
        bool handled;
        qe::UINT message; // 0: none
        bool posted;
    };
    // at(0) throws if the folder is empty, so the example project must hold at least one bitmap,
    // set, enumeration and image list.
    const TreeItem bitmap = tree.Node(tree.FolderItem(CPrjObjTree::Folder::Bitmaps))->children.at(0);
    const TreeItem set = tree.Node(tree.FolderItem(CPrjObjTree::Folder::Sets))->children.at(0);
    const TreeItem enumeration = tree.Node(tree.FolderItem(CPrjObjTree::Folder::Enumeratives))->children.at(0);
    const TreeItem list = tree.Node(tree.FolderItem(CPrjObjTree::Folder::ImageLists))->children.at(0);
    const Row rows[] = {
        {PageItem(L"Main"), true, WM_HMI_OPEN_OBJECT, false},
        {tree.FolderItem(CPrjObjTree::Folder::Properties), false, WM_HMI_PAGES_PROPERTIES, true},
        {tree.FolderItem(CPrjObjTree::Folder::Variables), true, WM_HMI_OPEN_GLOBAL_VARS, false},
        {tree.FolderItem(CPrjObjTree::Folder::GlobalProcedures), false, 0, false},
        {tree.Node(PageItem(L"Main"))->children[0], true, WM_HMI_OPEN_OBJECT, false},
        {tree.FolderItem(CPrjObjTree::Folder::FontStyles), true, WM_HMI_OPEN_DOCUMENT, false},
        {bitmap, true, WM_HMI_OPEN_DOCUMENT, false},
        {tree.FolderItem(CPrjObjTree::Folder::StringTable), true, WM_HMI_OPEN_DOCUMENT, false},
        {enumeration, true, WM_HMI_OPEN_DOCUMENT, false},
        {list, true, WM_HMI_OPEN_DOCUMENT, false},
        {set, true, WM_HMI_OPEN_DOCUMENT, false},
        {tree.FolderItem(CPrjObjTree::Folder::Expressions), true, WM_HMI_OPEN_DOCUMENT, false},
        {tree.FolderItem(CPrjObjTree::Folder::Pages), false, 0, false},
        {tree.FolderItem(CPrjObjTree::Folder::Fonts), false, 0, false},
    };
    for (const Row& row : rows) {
        // Cleared for each row so that messages[0] belongs to this row. Further messages after the
        // first are not checked.
        window.messages.clear();
        EXPECT_EQ(tree.OpenNode(row.item), row.handled) << qe::Utf8FromWide(tree.Node(row.item)->label);
        if (row.message == 0) {
            EXPECT_TRUE(window.messages.empty()) << qe::Utf8FromWide(tree.Node(row.item)->label);
            continue;
        }
        // Must be fatal, since the next lines index the first message.
        ASSERT_FALSE(window.messages.empty()) << qe::Utf8FromWide(tree.Node(row.item)->label);
        EXPECT_EQ(window.messages[0].message, row.message);
        EXPECT_EQ(window.messages[0].posted, row.posted);
    }
    // This list is not cleared between rows, so it covers the whole table: the page Main and its
    // "Local variables" node both open Main, and no other row opens a page.
    EXPECT_EQ(window.openedPages, (std::vector<std::wstring>{L"Main", L"Main"}));
    window.messages.clear();
    tree.OpenNode(bitmap);
    // WM_HMI_OPEN_DOCUMENT carries the resource kind in lParam and the address of the resource
    // object in wParam, so the receiver gets the project's own bitmap and not its name.
    EXPECT_EQ(window.messages.at(0).lParam, RESKIND_BITMAP);
    EXPECT_EQ(reinterpret_cast<void*>(window.messages.at(0).wParam),
              manager->GetBitmap(tree.Node(bitmap)->data.strName));
}

TEST_F(TreeTest, ContextMenusPerKindAndPasteGrayedWithoutCopy)
{
    // An empty name means that the kind has no context menu. Several kinds share one menu, such as
    // Root with Pages and Enumeration with Set.
    const std::pair<PrjNodeKind, const wchar_t*> menus[] = {
        {PrjNodeKind::Root, L"PAGES_MENU"},
        {PrjNodeKind::Pages, L"PAGES_MENU"},
        {PrjNodeKind::Messages, L"MESSAGES_MENU"},
        {PrjNodeKind::Page, L"PAGE_MENU"},
        {PrjNodeKind::GlobalProcedures, L"EVENTS_MENU"},
        {PrjNodeKind::GlobalVariables, L"VARS_MENU"},
        {PrjNodeKind::LocalVariables, L"VARS_MENU"},
        {PrjNodeKind::LocalProcedures, L"LOCEVENTS_MENU"},
        {PrjNodeKind::Properties, L"PROP_MENU"},
        {PrjNodeKind::Bitmaps, L"BMPROOT_MENU"},
        {PrjNodeKind::Bitmap, L"BMP_MENU"},
        {PrjNodeKind::FrameSet, L"FRAMESET_MENU"},
        {PrjNodeKind::Fonts, L"FONTROOT_MENU"},
        {PrjNodeKind::Font, L"FONT_MENU"},
        {PrjNodeKind::Enumeration, L"DEF_MENU"},
        {PrjNodeKind::Set, L"DEF_MENU"},
        {PrjNodeKind::ImageLists, L"DEFROOT_MENU"},
        {PrjNodeKind::Resources, L""},
        {PrjNodeKind::FontStyles, L""},
        {PrjNodeKind::StringTable, L""},
        {PrjNodeKind::Expressions, L""},
    };
    for (const auto& [kind, name] : menus)
        EXPECT_EQ(TreeMenuFor(kind).name, name) << static_cast<int>(kind);

    // Finds a command in the menu or one submenu level below it, and gives null if it is absent.
    // The result points into the menu passed in, so that menu must outlive it.
    auto item = [](const TreeMenu& menu, int command) -> const TreeMenuItem* {
        for (const TreeMenuItem& entry : menu.items) {
            if (entry.command == command)
                return &entry;
            for (const TreeMenuItem& sub : entry.items)
                if (sub.command == command)
                    return &sub;
        }
        return nullptr;
    };
    // Needed before the first check, because a page copied earlier in this process would enable
    // Paste.
    qe::Clipboard::Process().Empty();
    TreeMenu pages = commands.ContextMenu(tree.FolderItem(CPrjObjTree::Folder::Pages));
    EXPECT_FALSE(item(pages, ID_TREE_PASTE_PAGE)->enabled) << "grayed without ClpPageCopy";
    EXPECT_TRUE(item(pages, ID_TREE_IMPORT_PAGE)->enabled);
    EXPECT_FALSE(item(pages, ID_TREE_FRAMESET)->checked);
    SelectPage(L"Main");
    commands.CopyPage();
    // A menu holds the states from the moment it was built, so it has to be built again after the
    // copy to show Paste enabled.
    pages = commands.ContextMenu(tree.FolderItem(CPrjObjTree::Folder::Pages));
    EXPECT_TRUE(item(pages, ID_TREE_PASTE_PAGE)->enabled);

    SelectPage(L"Overload");
    const TreeMenu overload = commands.ContextMenu(PageItem(L"Overload"));
    EXPECT_FALSE(item(overload, ID_TREE_SET_START_PAGE)->enabled) << "a pop-up is no start page";
    EXPECT_TRUE(item(overload, ID_TREE_PAGE_POPUP)->checked);
    EXPECT_FALSE(item(overload, ID_TREE_PAGE_FRAME)->checked);
    const TreeMenu messages = commands.ContextMenu(tree.FolderItem(CPrjObjTree::Folder::Messages));
    EXPECT_FALSE(item(messages, ID_TREE_MESSAGE_PROPERTIES)->enabled);
    const TreeMenu bitmaps = commands.ContextMenu(tree.FolderItem(CPrjObjTree::Folder::Bitmaps));
    // Compared with the project's setting rather than a fixed value, so the check holds whichever
    // way the example is set.
    EXPECT_EQ(item(bitmaps, ID_TREE_ALL_BITMAPS_ON_TARGET)->enabled, manager->GetUseBitmapsOnTarget());
}

TEST_F(TreeTest, DragCarriesObjectsAndImageTextsNeverTheClipboard)
{
    auto text = std::make_shared<qe::DataObject>();
    text->SetText(qe::CF_UNICODETEXT, L"the user's text");
    qe::Clipboard::Process().SetDataObject(text);
    // Taken after the text is set, as the reference for the drags below. Number and text are both
    // compared, so the check does not rest on the text alone.
    const std::uint32_t sequence = qe::Clipboard::Process().SequenceNumber();

    const TreeItem bitmap = tree.Node(tree.FolderItem(CPrjObjTree::Folder::Bitmaps))->children.at(0);
    std::shared_ptr<qe::DataObject> drag = tree.DragData(bitmap);
    ASSERT_TRUE(drag);
    // The text is a prefix for the kind, "::" and the resource's name; the image list below uses a
    // different prefix in the same form.
    EXPECT_EQ(drag->GetText(qe::CF_UNICODETEXT), L"BMP::" + tree.Node(bitmap)->data.strName);
    const TreeItem list = tree.Node(tree.FolderItem(CPrjObjTree::Folder::ImageLists))->children.at(0);
    EXPECT_EQ(tree.DragData(list)->GetText(qe::CF_UNICODETEXT), L"NODE_IMGLIST::Lamp");
    EXPECT_EQ(qe::Clipboard::Process().SequenceNumber(), sequence) << "the clipboard is left alone";
    EXPECT_EQ(qe::Clipboard::Process().GetDataObject()->GetText(qe::CF_UNICODETEXT), L"the user's text");

    for (TreeItem none :
         {tree.Root(), tree.FolderItem(CPrjObjTree::Folder::Pages), tree.FolderItem(CPrjObjTree::Folder::Properties),
          PageItem(L"Main"), tree.FolderItem(CPrjObjTree::Folder::StringTable)})
        EXPECT_FALSE(tree.DragData(none)) << qe::Utf8FromWide(tree.Node(none)->label);

    // A global as "ClpPlcObj": this process resolves it; a handle that came from another process is dropped. A
    // second global of a name is refused (the example has a Counter).
    EXPECT_FALSE(manager->GetProcManager().CreateGlobalVar(L"Counter", TYVAR_INT));
    // The first Gauge must succeed, as the drag needs it; the second call gets null because the
    // name is taken.
    ASSERT_TRUE(manager->GetProcManager().CreateGlobalVar(L"Gauge", TYVAR_INT));
    EXPECT_FALSE(manager->GetProcManager().CreateGlobalVar(L"Gauge", TYVAR_INT));
    tree.RefreshAllVariables();
    const TreeItem counter = tree.FindChild(tree.FolderItem(CPrjObjTree::Folder::Variables), L"Gauge");
    std::shared_ptr<qe::DataObject> variable = tree.DragData(counter);
    ASSERT_TRUE(variable);
    EXPECT_EQ(variable->GetText(qe::CF_UNICODETEXT), L"Gauge");
    const qe::ClipFormat plcObj = qe::RegisterClipboardFormat(kClpPlcObj);
    const auto handle = variable->GetHandle(plcObj);
    ASSERT_TRUE(handle);
    // The handle resolves only together with its module and format name, and leads to the same
    // object that the tree node holds.
    EXPECT_EQ(qe::HandleTable::Process().Resolve(*handle, kHandleModule, kClpPlcObj), tree.Node(counter)->data.pObject);
    // XOR with a nonzero value always changes the token, so these entries look as if another
    // process had exported them. The import compares tokens and drops the handle, while the plain
    // text still gets through.
    const auto entries = qe::ExportDataObject(*variable, qe::ProcessOriginToken() ^ 0x5555);
    const auto foreign = qe::ImportDesktopEntries(entries, qe::ProcessOriginToken());
    EXPECT_FALSE(foreign->HasFormat(plcObj)) << "a foreign ClpPlcObj is refused";
    EXPECT_EQ(foreign->GetText(qe::CF_UNICODETEXT), L"Gauge");
}

} // namespace
