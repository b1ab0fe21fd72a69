// The user-folder project tree as the window drives it: popups, keys, renaming with its refusals, drops,
// deleting a folder after the question, the hover and scroll rules of a drag, and the library mode of the
// library tree pane (ids checked with xmllint).
#include "Dravonix/tree/core/CustWorkspaceObj.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <tuple>

#include <gtest/gtest.h>

#include "Dravonix/tree/core/TreeEvents.h"
#include "Dravonix/tree/core/TreeResources.h"
#include "Dravonix/tree/core/tests/TreeFixture.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcMethodPrototype.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcTask.h"
#include "os/HandleTable.h"

using folders::CFolderTreeModel;

namespace {
const char* kDocument = R"(<libWorkspace><root nextID="20">
<folder name="Drives" id="1"><Pou name="Motor" id="2"/><GlobalVars name="Motor" id="3"/></folder>
<folder name="Cells" id="4"><folder name="Deep" id="5"><Pou name="Main" id="6"/></folder></folder>
<folder name="Locked" id="7" ROPassword="x"><Pou name="belt" id="8"/></folder>
</root></libWorkspace>)";

struct CustFixture {
    CPlcModule module{L"conveyor"};
    pugi::xml_document document;
    treetest::RecordingFrame frame;
    std::unique_ptr<CModuleQueries> queries;
    std::unique_ptr<CCustWorkspaceObj> tree;
    bool locked = false;
    int modified = 0;
    CFolderTreeModel::DeleteAnswer answer = CFolderTreeModel::DeleteAnswer::Cancel;
    std::vector<std::wstring> asked, deleted;

    CustFixture()
    {
        module.AddObject(new CPlcProgram(L"Main", TYSRC_ST));
        module.AddObject(new CPlcProgram(L"belt", TYSRC_IL));
        module.AddObject(new CPlcFunctionBlock(L"Motor", TYSRC_ST));
        module.AddObject(new CPlcStruct(L"Point"));
        treetest::Global(module, L"speed", L"INT", L"Motor");
        document.load_string(kDocument);
        queries = std::make_unique<CModuleQueries>(std::vector<CPlcModule*>{&module});
        tree = std::make_unique<CCustWorkspaceObj>(frame, *queries);
        tree->SetFolderDocument(&document);
        tree->SetLockedQuery([this] { return locked; });
        tree->SetModifiedHook([this] { ++modified; });
        tree->SetDeleteQuestion([this](const std::wstring& name) {
            asked.push_back(name);
            return answer;
        });
        tree->SetObjectDeleter([this](const std::vector<CPlcObject*>& objects) {
            for (CPlcObject* object : objects)
                deleted.push_back(object->GetName());
        });
        tree::TreeEventContext context;
        context.module = &module;
        context.projectName = L"conveyor";
        tree::RebuildTree(*tree, context);
        modified = 0;
    }
    CTreeItems& Items() { return tree->Items(); }
    TreeItem Item(const std::wstring& text) { return tree->FindItemByText(text); }
    TreeItem Folder(int id) { return tree->Model()->ItemOfId(id); }
    std::wstring Dump(TreeItem item)
    {
        std::wstring out = Items().Text(item);
        const auto& children = Items().Children(item);
        if (children.empty())
            return out;
        out += L"(";
        for (std::size_t i = 0; i < children.size(); ++i)
            out += (i ? L" " : L"") + Dump(children[i]);
        return out + L")";
    }
    std::wstring Dump() { return Dump(Items().Root()); }
    std::string Xml() const
    {
        std::ostringstream out;
        document.save(out, "", pugi::format_raw);
        return out.str();
    }
};

std::string Shell(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}
} // namespace

TEST(CustWorkspaceObj, LoadsTheFoldersWithTasksLastAndAnswersTheFrameForTheSelection)
{
    CustFixture f;
    EXPECT_EQ(f.Dump(), L"conveyor Project(Cells(Deep(Main)) Definitions(Structures(Point)) Drives(Motor Motor(speed)) "
                        L"Locked(belt) Tasks)");
    struct Case {
        std::wstring item;
        int type, popup, folderId;
        bool root, readOnly;
    };
    const Case cases[] = {
        {L"conveyor Project", 1, 25, -1, true, false},
        {L"Drives", 29, 26, 1, false, false},
        {L"Locked", 29, 26, 7, false, true},
        {L"belt", 2, 2, -1, false, true}, // below a protected folder
        {L"Main", 2, 2, -1, false, false},
        {L"speed", 7, 8, -1, false, false},
        {L"Point", 33, 32, -1, false, false},
    };
    for (const Case& c : cases) {
        const TreeItem item = f.Item(c.item);
        ASSERT_NE(item, 0u) << c.item;
        EXPECT_EQ(f.tree->OnContextMenu(item), c.popup) << c.item;
        EXPECT_EQ(f.tree->GetSelectedItemType(), c.type) << c.item;
        EXPECT_EQ(f.tree->GetSelectedFolderId(), c.folderId) << c.item;
        EXPECT_EQ(f.tree->IsRootSelected(), c.root) << c.item;
        EXPECT_EQ(f.tree->IsSelectionReadOnly(), c.readOnly) << c.item;
    }
    // The group's popup names the group for the frame's new-variable commands.
    const TreeItem group = f.Items().Children(f.Folder(1)).back();
    EXPECT_EQ(f.tree->OnContextMenu(group), 27);
    EXPECT_EQ(f.tree->GetContextGroupName(), L"Motor");
    // Double clicks: folders and the root nothing, a POU and a group their editors.
    for (const wchar_t* text : {L"conveyor Project", L"Drives", L"Main"})
        f.tree->OnDoubleClick(f.Item(text));
    f.tree->OnDoubleClick(group);
    EXPECT_EQ(f.frame.Take(), L"open Main; open Motor");
}

TEST(CustWorkspaceObj, RenameRulesAndRefusals)
{
    CustFixture f;
    const TreeItem drives = f.Folder(1), locked = f.Folder(7), main = f.Item(L"Main");
    const TreeItem tasks = f.Item(L"Tasks"), root = f.Items().Root();
    // What F2 may edit: folders and objects, not the root, "Tasks", a locked folder, nor while debugging.
    EXPECT_TRUE(f.tree->CanRename(drives));
    EXPECT_TRUE(f.tree->CanRename(main));
    EXPECT_FALSE(f.tree->CanRename(root));
    EXPECT_FALSE(f.tree->CanRename(tasks));
    EXPECT_FALSE(f.tree->CanRename(locked));
    f.locked = true;
    EXPECT_FALSE(f.tree->CanRename(drives));
    EXPECT_EQ(f.tree->HandleKey(TreeKey::Delete), 0);
    f.locked = false;

    using R = CCustWorkspaceObj::RenameResult;
    EXPECT_EQ(f.tree->RenameItem(drives, L""), R::Unchanged);
    EXPECT_EQ(f.tree->RenameItem(drives, L"Motors"), R::Renamed);
    EXPECT_NE(f.Xml().find(R"(<folder name="Motors" id="1">)"), std::string::npos);
    // An invalid name (1942) and a name in use (1545) are refused with the stop icon.
    EXPECT_EQ(f.tree->RenameItem(main, L"1bad"), R::Refused);
    EXPECT_EQ(f.tree->RenameItem(main, L"belt"), R::Refused);
    EXPECT_EQ(f.frame.Take(), L"box 16 Empty object name; box 16 Object name already exist");
    // The same name in another letter case renames nothing when the model ignores case; either way the
    // element keeps the object's own name.
    const bool sameName = CPlcObject::CompareName(L"Main", L"MAIN");
    EXPECT_EQ(f.tree->RenameItem(main, L"MAIN"), sameName ? R::Unchanged : R::Renamed);
    CPlcObject* program = f.tree->Items().Record(main)->object;
    EXPECT_EQ(f.Items().Text(main), program->GetName());
    EXPECT_NE(f.Xml().find("<Pou name=\"" + std::string(sameName ? "Main" : "MAIN") + "\" id=\"6\"/>"),
              std::string::npos);
    f.modified = 2;
    EXPECT_EQ(f.tree->RenameItem(main, L"Sorter"), R::Renamed);
    EXPECT_EQ(f.module.FindObject(L"Sorter", PLCOBJ_PROGRAM) != nullptr, true);
    EXPECT_NE(f.Xml().find(R"(<Pou name="Sorter" id="6"/>)"), std::string::npos);
    EXPECT_EQ(f.modified, 3);
    // Renamed elsewhere (refactoring, the group dialog): the item and its element follow on the update.
    CPlcObject* motor = f.module.FindObject(L"Motor", PLCOBJ_FUNCTIONBLOCK);
    motor->SetName(L"Drive");
    f.tree->UpdateObjectItem(motor);
    EXPECT_NE(f.Xml().find(R"(<Pou name="Drive" id="2"/>)"), std::string::npos);
    EXPECT_EQ(f.Items().Text(f.tree->FindItem(motor)), L"Drive");
    f.tree->UpdateObjectItem(motor); // nothing changed: not modified again
    EXPECT_EQ(f.modified, 4);
    // A group is not renamed by a label edit (its variables follow only the group dialog).
    CPlcObject* group = f.module.FindObject(L"Motor", PLCOBJ_VARGROUP);
    EXPECT_EQ(f.tree->RenameItem(f.tree->FindItem(group), L"Drives2"), R::Unchanged);
}

TEST(CustWorkspaceObj, DropsMoveItemsAndTheirElementsWithinTheRules)
{
    CustFixture f;
    const TreeItem drives = f.Folder(1), cells = f.Folder(4), deep = f.Folder(5), locked = f.Folder(7);
    const TreeItem root = f.Items().Root(), tasks = f.Item(L"Tasks");
    const TreeItem motor = f.Items().Children(drives).front();
    struct Case {
        TreeItem source, target;
        bool allowed;
    };
    const Case cases[] = {
        {cells, deep, false},   // into its own subtree
        {deep, cells, false},   // onto its parent
        {motor, locked, false}, // a locked folder
        {motor, motor, false},
        {motor, tasks, false},  // "Tasks" takes no POU here
        {root, drives, false},
        {motor, cells, true},
        {cells, drives, true},
        {deep, root, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.tree->CanDrop(c.source, c.target), c.allowed)
            << f.Items().Text(c.source) << " on " << f.Items().Text(c.target);
    f.locked = true;
    EXPECT_FALSE(f.tree->CanDrop(motor, cells));
    f.locked = false;

    ASSERT_TRUE(f.tree->Drop(motor, cells));
    ASSERT_TRUE(f.tree->Drop(f.Folder(4), f.Folder(1)));
    EXPECT_EQ(f.modified, 2);
    EXPECT_EQ(f.Dump(), L"conveyor Project(Definitions(Structures(Point)) Drives(Cells(Deep(Main) Motor) Motor(speed)) "
                        L"Locked(belt) Tasks)");
    // Ids stay; the elements moved with the items.
    EXPECT_NE(f.Xml().find(R"(<folder name="Drives" id="1"><GlobalVars name="Motor" id="3"/><folder name="Cells" id="4">)"
                           R"(<folder name="Deep" id="5"><Pou name="Main" id="6"/></folder><Pou name="Motor" id="2"/>)"),
              std::string::npos)
        << f.Xml();
}

// The fixture with a task "Fast" and a second variable group "Outputs" (lamp), read again.
struct DropFixture : CustFixture {
    DropFixture()
    {
        module.GetTasks().AddTail(new CPlcTask(L"Fast", 1));
        treetest::Global(module, L"lamp", L"BOOL", L"Outputs");
        tree::TreeEventContext context;
        context.module = &module;
        context.projectName = L"conveyor";
        tree::RebuildTree(*tree, context);
        modified = 0;
    }
    TreeItem Task() { return Items().Children(Item(L"Tasks")).front(); }
    TreeItem Group(const std::wstring& name)
    {
        return Items().Find(Items().Root(), [&](TreeItem item) {
            return tree->ItemType(item) == folders::kGroupItem && Items().Text(item) == name;
        });
    }
};

TEST(CustWorkspaceObj, AProgramOnATaskIsRunByItAndAVariableOnlyChangesItsGroup)
{
    DropFixture f;
    const TreeItem main = f.Item(L"Main"), motorFb = f.Items().Children(f.Folder(1)).front();
    const TreeItem speed = f.Item(L"speed"), motorGroup = f.Group(L"Motor"), outputs = f.Group(L"Outputs");
    ASSERT_TRUE(main && speed && motorGroup && outputs);
    ASSERT_EQ(f.Items().Text(f.Task()), L"Fast");
    struct Case {
        TreeItem source, target;
        bool allowed;
    };
    const Case cases[] = {
        {main, f.Task(), true},          // a program is run by the task
        {motorFb, f.Task(), false},      // a block is not
        {f.Folder(4), f.Task(), false},  // nor a folder
        {speed, outputs, true},          // a variable into another group
        {speed, motorGroup, false},      // its own group
        {speed, f.Folder(4), false},     // a folder
        {speed, f.Items().Root(), false},
        {main, outputs, false},          // a POU into a group
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.tree->CanDrop(c.source, c.target), c.allowed)
            << f.Items().Text(c.source) << " on " << f.Items().Text(c.target);

    ASSERT_TRUE(f.tree->Drop(main, f.Task()));
    auto* fast = static_cast<CPlcTask*>(f.module.GetTasks().FindEl(L"Fast"));
    EXPECT_EQ(fast->GetPrograms(), std::vector<std::wstring>{L"Main"});
    EXPECT_EQ(f.Items().Text(f.Items().Children(f.Task()).front()), L"Main");
    EXPECT_EQ(f.Items().Parent(f.Item(L"Main")), f.Folder(5)); // the program keeps its folder
    EXPECT_NE(f.Xml().find(R"(<folder name="Deep" id="5"><Pou name="Main" id="6"/></folder>)"), std::string::npos);
    EXPECT_FALSE(f.tree->Drop(f.Item(L"Main"), f.Task())); // run once
    EXPECT_EQ(f.modified, 1);

    const std::string xml = f.Xml();
    ASSERT_TRUE(f.tree->Drop(speed, outputs));
    auto* var = dynamic_cast<CPlcVar*>(f.module.GetGlobalVars().FindEl(L"speed"));
    ASSERT_NE(var, nullptr);
    EXPECT_EQ(var->GetGroupName(), L"Outputs");
    EXPECT_EQ(f.Items().Text(f.Items().Parent(f.Item(L"speed"))), L"Outputs");
    EXPECT_EQ(f.Xml(), xml); // the folder document is not touched
    EXPECT_EQ(f.modified, 2);
}

TEST(CustWorkspaceObj, DropsOfDraggedDataTakeOwnItemsAndEditorsVariablesOnly)
{
    DropFixture f;
    const TreeItem cells = f.Folder(4), outputs = f.Group(L"Outputs");
    const TreeItem motor = f.Items().Children(f.Folder(1)).front();
    // This tree's drag: the item's handle, the object's handle and its name.
    std::shared_ptr<qe::DataObject> own = f.tree->OnBeginDrag(motor);
    ASSERT_TRUE(own);
    EXPECT_TRUE(own->GetHandle(CCustWorkspaceObj::TreeItemFormat()).has_value());
    EXPECT_EQ(own->GetText(qe::CF_UNICODETEXT).value_or(L""), L"Motor");
    EXPECT_TRUE(own->GetHandle(CWorkspaceObjIntf::PlcObjFormat()).has_value());
    EXPECT_TRUE(f.tree->CanDropData(*own, cells, true)); // modified documents do not matter for own moves
    EXPECT_FALSE(f.tree->CanDropData(*own, f.Folder(7), false)); // locked
    // A folder has no object: only the item's handle.
    {
        CustFixture other;
        std::shared_ptr<qe::DataObject> folder = other.tree->OnBeginDrag(other.Folder(5));
        ASSERT_TRUE(folder);
        EXPECT_FALSE(folder->GetHandle(CWorkspaceObjIntf::PlcObjFormat()).has_value());
        // Another tree's handle names nothing here.
        EXPECT_TRUE(f.tree->DraggedItems(*folder).empty());
        EXPECT_FALSE(f.tree->DropData(*folder, f.Items().Root()));
    }
    ASSERT_TRUE(f.tree->DropData(*own, cells));
    EXPECT_EQ(f.Items().Text(f.Items().Parent(f.tree->FindItemByText(L"Motor"))), L"Cells");
    f.tree->EndDrag();
    EXPECT_TRUE(f.tree->DraggedItems(*own).empty()); // stale after the drag

    // A variable editor drags copies by their handles: the global variable of the name changes its group.
    qe::HandleTable& table = qe::HandleTable::Process();
    std::unique_ptr<CPlcObject> copy(f.module.GetGlobalVars().FindEl(L"speed")->CreateCopy());
    auto editorDrag = std::make_shared<qe::DataObject>();
    const qe::Handle32 handle = table.Register(copy.get(), L"Dravonix", L"ClpPlcObj");
    editorDrag->SetHandle(CWorkspaceObjIntf::PlcObjFormat(), handle);
    EXPECT_FALSE(f.tree->CanDropData(*editorDrag, outputs, true)); // a document is modified
    EXPECT_FALSE(f.tree->CanDropData(*editorDrag, cells, false));  // a folder
    EXPECT_TRUE(f.tree->CanDropData(*editorDrag, outputs, false));
    ASSERT_TRUE(f.tree->DropData(*editorDrag, outputs));
    EXPECT_EQ(f.Items().Text(f.Items().Parent(f.Item(L"speed"))), L"Outputs");
    table.Unregister(handle);
    EXPECT_FALSE(f.tree->CanDropData(*editorDrag, f.Group(L"Motor"), false)); // stale

    // A list: every variable moves, in order; a name this tree does not show refuses the whole list.
    CPlcObjList list(false, L"dragged");
    list.AddTail(f.module.GetGlobalVars().FindEl(L"speed")->CreateCopy());
    list.AddTail(f.module.GetGlobalVars().FindEl(L"lamp")->CreateCopy());
    const qe::Handle32 listHandle = table.Register(&list, L"Dravonix", L"ClpPlcObjList");
    auto listDrag = std::make_shared<qe::DataObject>();
    listDrag->SetHandle(CCustWorkspaceObj::PlcObjListFormat(), listHandle);
    const TreeItem motorGroup = f.Group(L"Motor");
    EXPECT_EQ(f.tree->DraggedItems(*listDrag).size(), 2u);
    ASSERT_TRUE(f.tree->DropData(*listDrag, motorGroup));
    EXPECT_EQ(f.Items().Children(motorGroup).size(), 2u);
    auto* unknown = new CPlcVar(L"nowhere");
    list.AddTail(unknown);
    EXPECT_TRUE(f.tree->DraggedItems(*listDrag).empty());
    table.Unregister(listHandle);
}

// Two or more selected items: nothing works on "the" selection, no key acts, no menu opens, nothing drops on
// the tree; a drag of them offers their global variables and groups, last selected first, as a list.
TEST(CustWorkspaceObj, SeveralSelectedItemsDragTheirVariablesAndGroupsAndSwallowKeys)
{
    DropFixture f;
    const TreeItem speed = f.Item(L"speed"), lamp = f.Item(L"lamp"), outputs = f.Group(L"Outputs");
    const TreeItem cells = f.Folder(4), main = f.Item(L"Main");
    // The id of an object's item is its element's (the properties dialog edits that element).
    f.Items().Select(main);
    EXPECT_EQ(f.tree->GetSelectedItemId(), 6);
    EXPECT_EQ(f.tree->GetSelectedFolderId(), -1);
    f.Items().NoteSelections({cells});
    EXPECT_EQ(f.Items().Selection(), cells); // one item is the plain selection
    EXPECT_FALSE(f.tree->IsMultipleSelection());

    f.Items().NoteSelections({speed, cells, outputs, main});
    EXPECT_TRUE(f.tree->IsMultipleSelection());
    EXPECT_EQ(f.Items().Selection(), 0u);
    EXPECT_EQ(f.Items().Selections().size(), 4u);
    EXPECT_EQ(f.tree->GetSelectedFolderId(), -1);
    EXPECT_EQ(f.tree->GetSelectedObject(), nullptr);
    f.answer = CFolderTreeModel::DeleteAnswer::Yes;
    const std::size_t calls = f.frame.calls.size();
    f.tree->HandleKey(TreeKey::Delete);
    EXPECT_TRUE(f.asked.empty());
    EXPECT_EQ(f.tree->OnContextMenu(cells), -1);
    EXPECT_EQ(f.frame.calls.size(), calls);

    std::shared_ptr<qe::DataObject> data = f.tree->OnBeginMultiDrag();
    ASSERT_TRUE(data);
    EXPECT_FALSE(data->GetHandle(CCustWorkspaceObj::TreeItemFormat()).has_value());
    EXPECT_EQ(data->GetText(qe::CF_UNICODETEXT).value_or(L""), L"Outputs\nspeed");
    const std::optional<qe::Handle32> handle = data->GetHandle(CCustWorkspaceObj::PlcObjListFormat());
    ASSERT_TRUE(handle.has_value());
    const auto* list = qe::HandleTable::Process().ResolveAs<const CPlcObjList>(*handle, L"Dravonix", L"ClpPlcObjList");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 2u);
    EXPECT_EQ((*list)[0]->GetObjType(), PLCOBJ_VARGROUP);
    EXPECT_EQ((*list)[1], f.module.GetGlobalVars().FindEl(L"speed")); // the object itself, not a copy
    // The tree takes no drop while several items are selected, not even its own list.
    EXPECT_FALSE(f.tree->CanDropData(*data, f.Group(L"Motor"), false));
    f.tree->EndDrag();
    EXPECT_EQ(qe::HandleTable::Process().ResolveAs<const CPlcObjList>(*handle, L"Dravonix", L"ClpPlcObjList"), nullptr);

    // Without a variable or group among them there is nothing to drag.
    f.Items().NoteSelections({cells, main});
    EXPECT_EQ(f.tree->OnBeginMultiDrag(), nullptr);
    // One selected item again: its key and menu work.
    f.Items().NoteSelections({lamp});
    EXPECT_EQ(f.Items().Selection(), lamp);
    EXPECT_NE(f.tree->OnContextMenu(lamp), -1);
}

// A global variable group whose declaration text has errors takes no variable.
TEST(CustWorkspaceObj, AGroupWithADeclarationInErrorTakesNoVariable)
{
    DropFixture f;
    const TreeItem speed = f.Item(L"speed"), outputs = f.Group(L"Outputs");
    EXPECT_TRUE(f.tree->CanDropInto(outputs));
    EXPECT_TRUE(f.tree->CanDrop(speed, outputs));
    auto* group = static_cast<CPlcVarGroup*>(f.Items().Record(outputs)->object);
    ASSERT_NE(group, nullptr);
    group->GetIECDeclaration().SetIECDeclarationValid(false);
    EXPECT_FALSE(f.tree->CanDropInto(outputs));
    EXPECT_FALSE(f.tree->CanDrop(speed, outputs));
    EXPECT_FALSE(f.tree->Drop(speed, outputs));
    EXPECT_TRUE(f.tree->CanDropInto(f.Folder(4))); // folders are not concerned
}

// A function block's implemented interfaces: "Interfaces", an item per interface, its own and inherited
// prototypes with the implementing method (or none) and the overlays of a missing method and of another
// signature; an interface's own item shows its prototypes with their inputs. POU icons carry their kind.
// A structure shows its members as variables (7): they open the structure, offer the child variable's popup,
// are changed in the structure's editor only and move into no group.
TEST(CustWorkspaceObj, AStructureShowsItsMembersWhichJoinNoGroup)
{
    DropFixture f;
    auto* point = dynamic_cast<CPlcStruct*>(f.module.FindObject(L"Point", PLCOBJ_STRUCT));
    ASSERT_NE(point, nullptr);
    point->AddMember(treetest::Var(L"y", L"INT"));
    point->AddMember(treetest::Var(L"x", L"INT"));
    TreeItem pointItem = f.Item(L"Point");
    f.tree->UpdateItem(pointItem);
    // Sorted by name as every child list of the tree.
    EXPECT_EQ(f.Dump(pointItem), L"Point(x y)");
    for (TreeItem member : f.Items().Children(pointItem)) {
        EXPECT_EQ(f.tree->ItemType(member), 7);
        ASSERT_NE(f.Items().Record(member), nullptr);
        EXPECT_EQ(f.Items().Record(member)->object->GetOwner(), point);
    }
    // Built on load as well.
    tree::TreeEventContext context;
    context.module = &f.module;
    context.projectName = L"conveyor";
    tree::RebuildTree(*f.tree, context);
    f.modified = 0;
    pointItem = f.Item(L"Point");
    ASSERT_EQ(f.Dump(pointItem), L"Point(x y)");
    const TreeItem x = f.Items().Children(pointItem).front();

    EXPECT_EQ(f.tree->OnContextMenu(x), 21);
    EXPECT_EQ(f.tree->GetSelectedItemType(), 7);
    EXPECT_TRUE(f.tree->IsSelectionReadOnly());
    f.tree->HandleKey(TreeKey::Delete);
    f.tree->OnDoubleClick(x);
    EXPECT_EQ(f.frame.Take(), L"open Point");

    // Dragged, a member goes into no group (and a group variable still does).
    const std::string xml = f.Xml();
    const std::wstring dump = f.Dump();
    EXPECT_NE(f.tree->OnBeginDrag(x), nullptr);
    f.tree->EndDrag();
    for (TreeItem group : {f.Group(L"Motor"), f.Group(L"Outputs")}) {
        EXPECT_FALSE(f.tree->CanDrop(x, group)) << f.Items().Text(group);
        EXPECT_FALSE(f.tree->Drop(x, group)) << f.Items().Text(group);
    }
    EXPECT_FALSE(f.tree->CanDrop(x, f.Folder(4)));
    EXPECT_TRUE(f.tree->CanDrop(f.Item(L"speed"), f.Group(L"Outputs")));
    EXPECT_EQ(point->GetMemberCount(), 2u);
    EXPECT_EQ(f.Dump(), dump);
    EXPECT_EQ(f.Xml(), xml);
    EXPECT_EQ(f.modified, 0);

    // A moved structure keeps its members, a moved group its variables (which still move between groups).
    ASSERT_TRUE(f.tree->Drop(pointItem, f.Folder(4)));
    ASSERT_TRUE(f.tree->Drop(f.Group(L"Motor"), f.Folder(4)));
    EXPECT_EQ(f.Dump(f.Folder(4)), L"Cells(Deep(Main) Point(x y) Motor(speed))");
    for (TreeItem member : f.Items().Children(f.Item(L"Point"))) {
        EXPECT_EQ(f.tree->ItemType(member), 7);
        EXPECT_EQ(f.Items().Record(member)->object->GetOwner(), point);
    }
    const TreeItem speed = f.Item(L"speed");
    EXPECT_EQ(f.tree->ItemType(speed), 7);
    EXPECT_TRUE(f.tree->CanDrop(speed, f.Group(L"Outputs")));
    EXPECT_FALSE(f.tree->CanDrop(f.Items().Children(f.Item(L"Point")).front(), f.Group(L"Outputs")));
}

TEST(CustWorkspaceObj, ImplementedInterfacesAndPrototypeItems)
{
    CPlcModule module{L"oo"};
    pugi::xml_document document;
    auto* base = new CPlcInterface(L"IBase");
    base->AddPrototype(new CPlcMethodPrototype(L"Stop"));
    auto* move = new CPlcInterface(L"IMove");
    move->SetBaseName(L"IBase");
    auto* start = new CPlcMethodPrototype(L"Start");
    start->AddInput(treetest::Var(L"speed", L"INT"));
    auto* jog = new CPlcMethodPrototype(L"Jog");
    jog->AddInput(treetest::Var(L"dir", L"BOOL"));
    move->AddPrototype(start);
    move->AddPrototype(jog);
    auto* drive = new CPlcFunctionBlock(L"Drive", TYSRC_ST);
    drive->AddInterfaceName(L"IMove");
    for (auto [name, input, type] : {std::tuple{L"Start", L"speed", L"INT"}, std::tuple{L"Jog", L"dir", L"INT"},
                                     std::tuple{L"Helper", L"x", L"INT"}}) {
        auto* method = new CPlcMethod(name, TYSRC_IL);
        method->GetInputVars().AddTail(treetest::Var(input, type));
        ASSERT_TRUE(drive->AddMethod(method));
    }
    module.AddObject(base);
    module.AddObject(move);
    module.AddObject(drive);
    module.AddObject(new CPlcFunction(L"Scale", TYSRC_FBD));
    treetest::RecordingFrame frame;
    CModuleQueries queries({&module});
    CCustWorkspaceObj tree(frame, queries);
    tree.SetFolderDocument(&document);
    tree::TreeEventContext context;
    context.module = &module;
    context.projectName = L"oo";
    tree::RebuildTree(tree, context);
    CTreeItems& items = tree.Items();
    auto dump = [&](auto&& self, TreeItem item) -> std::wstring {
        std::wstring out = items.Text(item);
        const auto& children = items.Children(item);
        if (!children.empty()) {
            out += L"(";
            for (std::size_t i = 0; i < children.size(); ++i)
                out += (i ? L" " : L"") + self(self, children[i]);
            out += L")";
        }
        return out;
    };
    // The interfaces as definitions, their prototypes (44) with their inputs.
    const TreeItem imove = tree.FindItem(move);
    ASSERT_TRUE(imove);
    EXPECT_EQ(dump(dump, imove), L"IMove(Jog(Input variables(dir)) Start(Input variables(speed)))");
    EXPECT_EQ(items.Image(imove), int(tree::TreeIcon::Interface));
    EXPECT_EQ(tree.ItemType(items.Children(imove).front()), 44);
    EXPECT_EQ(tree.OnContextMenu(items.Children(imove).front()), 34);
    // The interface's own popup adds a prototype to it; another definition keeps the common popup.
    EXPECT_EQ(tree.OnContextMenu(imove), 33);
    const auto interfaceRows = tree::ContextPopup(33);
    EXPECT_TRUE(std::any_of(interfaceRows.begin(), interfaceRows.end(),
                            [](const tree::MenuRow& row) { return row.command == 33356; }));

    const TreeItem driveItem = tree.FindItem(drive);
    tree.ShowPou(drive, false);
    const TreeItem group = tree.FindChildByText(driveItem, L"Interfaces");
    ASSERT_TRUE(group);
    EXPECT_EQ(dump(dump, group), L"Interfaces(IMove(Jog(Input variables(dir)) Start(Input variables(speed)) Stop))");
    EXPECT_EQ(dump(dump, tree.FindChildByText(driveItem, L"Methods")), L"Methods(Helper)");
    const TreeItem itfItem = items.Children(group).front();
    const auto& protos = items.Children(itfItem);
    struct Case {
        int type, overlay;
        const wchar_t* method;
    };
    const Case cases[] = {{39, 7, L"Jog"}, {39, 0, L"Start"}, {40, 10, nullptr}};
    ASSERT_EQ(protos.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(tree.ItemType(protos[i]), cases[i].type) << i;
        EXPECT_EQ(items.Overlay(protos[i]), cases[i].overlay) << i;
        const CPlcObject* object = items.Record(protos[i])->object;
        EXPECT_EQ(object ? object->GetName() : L"", cases[i].method ? cases[i].method : L"") << i;
    }
    // Selections: the prototype and its block for "Implement Method", the interface of item 45.
    EXPECT_EQ(tree.OnContextMenu(protos[2]), 35);
    EXPECT_EQ(tree.GetSelectedMethodPrototype(), base->GetPrototypes()[0]);
    EXPECT_EQ(tree.GetSelectedFunctionBlock(), drive);
    EXPECT_FALSE(tree.IsInterfaceMethodSelected());
    EXPECT_EQ(tree.GetSelectedObject(), nullptr) << "no implementation to delete";
    items.Select(protos[1]);
    EXPECT_TRUE(tree.IsInterfaceMethodSelected());
    EXPECT_EQ(tree.GetSelectedMethodPrototype(), start);
    // "Delete method implementation" deletes the selected object from the selected block.
    ASSERT_NE(items.Record(protos[1])->object, nullptr);
    EXPECT_EQ(tree.GetSelectedObject(), items.Record(protos[1])->object);
    EXPECT_EQ(tree.GetSelectedObject()->GetObjType(), PLCOBJ_METHOD);
    EXPECT_EQ(tree.GetSelectedFunctionBlock(), drive);
    EXPECT_EQ(tree.OnContextMenu(itfItem), 41);
    EXPECT_EQ(tree.GetSelectedImplementedInterface(), move);
    // A double click on an implemented method opens it.
    tree.OnDoubleClick(protos[1]);
    EXPECT_EQ(frame.calls.back(), L"open Start");

    // Kinds beside languages: a block, a function, a method.
    using tree::PouIcon, tree::PouMark, tree::TreeIcon;
    EXPECT_EQ(items.Image(driveItem), int(PouIcon(TreeIcon::PouST, PouMark::FunctionBlock)));
    EXPECT_EQ(items.Image(tree.FindItem(module.FindObject(L"Scale"))), int(PouIcon(TreeIcon::PouFBD, PouMark::Function)));
    EXPECT_EQ(items.Image(tree.FindItem(drive->GetMethods()[2])), int(PouIcon(TreeIcon::PouIL, PouMark::Method)));
    EXPECT_EQ(tree::LanguageOf(PouIcon(TreeIcon::PouLD, PouMark::Transition)), TreeIcon::PouLD);
    EXPECT_EQ(tree::MarkOf(PouIcon(TreeIcon::PouLD, PouMark::Transition)), PouMark::Transition);
    EXPECT_EQ(PouIcon(TreeIcon::PouEncrypted, PouMark::Function), TreeIcon::PouEncrypted);

    // Without interfaces the block has no "Interfaces" item.
    drive->SetInterfaceNames({});
    tree.RefreshFbChildren(drive, false);
    EXPECT_FALSE(tree.FindChildByText(driveItem, L"Interfaces"));
}

TEST(CustWorkspaceObj, NewFolderAndDeleteWithTheQuestion)
{
    CustFixture f;
    f.Items().Select(f.Folder(4));
    const int id = f.tree->NewFolder(L"New Folder");
    ASSERT_GT(id, 0);
    EXPECT_EQ(f.Items().Text(f.Items().Selection()), L"New Folder");
    EXPECT_EQ(f.Items().Parent(f.Items().Selection()), f.Folder(4));
    // An empty folder goes without a question; Cancel keeps a full one; No keeps its children in the parent;
    // Yes hands its objects to the deleter.
    EXPECT_TRUE(f.tree->DeleteSelectedFolder());
    EXPECT_TRUE(f.asked.empty());
    f.Items().Select(f.Folder(5));
    EXPECT_FALSE(f.tree->DeleteSelectedFolder());
    EXPECT_EQ(f.asked, std::vector<std::wstring>{L"Deep"});
    f.answer = CFolderTreeModel::DeleteAnswer::No;
    EXPECT_TRUE(f.tree->DeleteSelectedFolder());
    EXPECT_EQ(f.Dump(f.Folder(4)), L"Cells(Main)");
    f.Items().Select(f.Folder(4));
    f.answer = CFolderTreeModel::DeleteAnswer::Yes;
    f.tree->HandleKey(TreeKey::Delete);
    EXPECT_EQ(f.deleted, std::vector<std::wstring>{L"Main"});
    EXPECT_EQ(f.Xml().find("Cells"), std::string::npos);
    // A locked folder is not deleted, nor asked about.
    f.asked.clear();
    f.Items().Select(f.Folder(7));
    EXPECT_FALSE(f.tree->DeleteSelectedFolder());
    EXPECT_TRUE(f.asked.empty());
}

TEST(CustWorkspaceObj, HoverOpensAfterHalfASecondAndTheMarginsScroll)
{
    folders::CDragHover hover;
    EXPECT_FALSE(hover.Over(5, 1000));
    EXPECT_FALSE(hover.Over(5, 1500)); // exactly 500 ms: not more
    EXPECT_TRUE(hover.Over(5, 1501));
    EXPECT_FALSE(hover.Over(5, 2600)); // opened once; the time was cleared
    EXPECT_FALSE(hover.Over(6, 2700)); // a new item starts again
    EXPECT_FALSE(hover.Over(6, 3000));
    EXPECT_TRUE(hover.Over(6, 3300));
    struct Case {
        int x, y, dx, dy;
    };
    const Case cases[] = {{100, 100, 0, 0}, {100, 195, 0, 1}, {100, 5, 0, -1}, {3, 100, -1, 0}, {195, 100, 1, 0},
                          {100, 190, 0, 0}, {100, 10, 0, 0},  {2, 198, -1, 1}};
    for (const Case& c : cases) {
        const folders::ScrollStep step = folders::AutoScrollStep(0, 0, 200, 200, c.x, c.y);
        EXPECT_EQ(step.dx, c.dx) << c.x << "," << c.y;
        EXPECT_EQ(step.dy, c.dy) << c.x << "," << c.y;
    }
}

TEST(CustWorkspaceObj, LibraryModeNumbersThreeLibrariesAndReusesARootFolder)
{
    CPlcModule a{L"MotionLib"}, b{L"Valves"}, c{L"Plain"};
    a.AddObject(new CPlcFunctionBlock(L"Axis", TYSRC_ST));
    b.AddObject(new CPlcFunction(L"Open", TYSRC_ST));
    c.AddObject(new CPlcProgram(L"Demo", TYSRC_ST));
    a.GetFolderTree().load_string(R"(<libWorkspace><folder name="top" id="9"><folder name="Motion" id="4"><Pou name="Axis" id="5"/></folder></folder></libWorkspace>)");
    b.GetFolderTree().load_string(R"(<libWorkspace><root><folder name="top"><Pou name="Open"/></folder></root></libWorkspace>)");
    treetest::RecordingFrame frame;
    CModuleQueries queries({&a, &b, &c});
    CCustWorkspaceObj tree(frame, queries);
    tree.SetFolderOptions(true, true);
    ASSERT_TRUE(tree.LoadModules({&a, &b, &c}));
    auto dump = [&](auto&& self, TreeItem item) -> std::wstring {
        std::wstring out = tree.Items().Text(item);
        const auto& children = tree.Items().Children(item);
        if (!children.empty()) {
            out += L"(";
            for (std::size_t i = 0; i < children.size(); ++i)
                out += (i ? L" " : L"") + self(self, children[i]);
            out += L")";
        }
        return out;
    };
    EXPECT_EQ(dump(dump, tree.Items().Root()), L"Project libraries(MotionLib(Motion(Axis)) Plain(Demo) Valves(Open))");
    // Read-only: no rename, drop or delete; popups only on library roots and objects.
    const TreeItem motion = tree.FindItemByText(L"Motion"), axis = tree.FindItemByText(L"Axis");
    EXPECT_FALSE(tree.CanRename(axis));
    EXPECT_FALSE(tree.CanDrop(axis, tree.FindItemByText(L"Plain")));
    EXPECT_EQ(tree.OnContextMenu(tree.Items().Root()), -1);
    EXPECT_EQ(tree.OnContextMenu(motion), -1);
    EXPECT_EQ(tree.OnContextMenu(tree.FindItemByText(L"MotionLib")), 31);
    EXPECT_EQ(tree.OnContextMenu(axis), 30);
    EXPECT_EQ(tree.NewFolder(L"x"), -1);
    // F1: ":" + library + "." + name, for objects only.
    EXPECT_EQ(tree.HelpTopic(axis), L":MotionLib.Axis");
    EXPECT_EQ(tree.HelpTopic(tree.FindItemByText(L"Open")), L":Valves.Open");
    EXPECT_EQ(tree.HelpTopic(motion), L"");
    EXPECT_EQ(tree.HelpTopic(tree.FindItemByText(L"MotionLib")), L"");
    EXPECT_EQ(tree.HelpTopic(tree.Items().Root()), L"");

    // The document: ids 1..n in document order, nextID one above, checked by xmllint.
    const std::string path = ::testing::TempDir() + "libtree.xml";
    {
        std::ofstream out(path);
        tree.Document()->Document().save(out, "", pugi::format_raw);
    }
    EXPECT_EQ(Shell("xmllint --noout " + path + " 2>&1"), "");
    // root, three library root folders, "Motion", Axis, Open and Demo (placed anew in its library's folder).
    EXPECT_EQ(Shell("xmllint --xpath 'count(//*[@id])' " + path), "8");
    EXPECT_EQ(Shell("xmllint --xpath 'string(//root/@nextID)' " + path), "9");
    std::string ids;
    for (int i = 1; i <= 8; ++i)
        ids += Shell("xmllint --xpath 'count(//*[@id=\"" + std::to_string(i) + "\"])' " + path);
    EXPECT_EQ(ids, "11111111");
    EXPECT_EQ(Shell("xmllint --xpath 'count(//folder[@rootLib=\"true\"])' " + path), "3");

    // Loading one library again reuses its root folder.
    folders::CFolderDocument& document = *tree.Document();
    const int again = document.AddLibraryRootFolder(&a.GetFolderTree(), L"MotionLib");
    EXPECT_EQ(again, 2);
    EXPECT_EQ(document.Folders().size(), 4u);
}
