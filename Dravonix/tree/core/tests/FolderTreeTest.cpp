// The user-folder tree's items over a module and its folder document: placement, folders made for new
// definitions, renaming, deleting (Yes, No, Cancel), moves, drops and a save and load that brings the
// arrangement back.
#include "Dravonix/tree/core/FolderTree.h"

#include <sstream>

#include <gtest/gtest.h>

#include "Dravonix/tree/core/tests/TreeFixture.h"
#include "QeBase/XmlNode.h"
#include "QeTranslator/PlcCodes.h"

using namespace folders;

namespace {
const char* kDocument = R"(<libWorkspace><root nextID="20">
<folder name="Drives" id="1"><Pou name="Motor" id="2"/><GlobalVars name="Motor" id="3"/></folder>
<folder name="O'Neil" id="4"><folder name="Deep" id="5"><Pou name="Main" id="6"/></folder></folder>
<folder name="Locked" id="7" ROPassword="x"/>
</root></libWorkspace>)";

struct FolderFixture {
    CPlcModule module{L"conveyor"};
    pugi::xml_document document;
    CTreeItems items;
    std::unique_ptr<CFolderDocument> folders;
    std::unique_ptr<CFolderTreeModel> tree;

    FolderFixture()
    {
        module.AddObject(new CPlcProgram(L"Main", TYSRC_ST));
        module.AddObject(new CPlcProgram(L"belt", TYSRC_IL));
        module.AddObject(new CPlcFunctionBlock(L"Motor", TYSRC_ST));
        module.AddObject(new CPlcStruct(L"Point"));
        treetest::Global(module, L"speed", L"INT", L"Motor");
        treetest::Global(module, L"count", L"DINT", L"Motor");
        document.load_string(kDocument);
        folders = std::make_unique<CFolderDocument>(document);
        tree = std::make_unique<CFolderTreeModel>(items, *folders);
        tree->Load(module, L"conveyor");
    }
    // The items as "text(children)" from the root down.
    std::wstring Dump(TreeItem item) const
    {
        std::wstring out = items.Text(item);
        const auto& children = items.Children(item);
        if (children.empty())
            return out;
        out += L"(";
        for (std::size_t i = 0; i < children.size(); ++i)
            out += (i ? L" " : L"") + Dump(children[i]);
        return out + L")";
    }
    std::wstring Dump() const { return Dump(tree->Root()); }
    TreeItem Folder(int id) const { return tree->ItemOfId(id); }
    std::string Xml() const
    {
        std::ostringstream out;
        document.save(out, "", pugi::format_raw);
        return out.str();
    }
};
} // namespace

TEST(FolderTree, LoadPlacesObjectsInTheirFoldersAndNewDefinitionsInDefinitions)
{
    FolderFixture f;
    // The group and the block named alike each find their own element; "belt" had none (placed under the
    // root); the structure got "Definitions" and "Structures" with fresh ids; folders first, then by text.
    EXPECT_EQ(f.Dump(), L"conveyor Project(Definitions(Structures(Point)) Drives(Motor Motor(count speed)) "
                        L"Locked O'Neil(Deep(Main)) belt)");
    EXPECT_EQ(f.tree->Record(f.tree->ItemOf(f.module.FindObject(L"Motor", PLCOBJ_VARGROUP)))->type, kGroupItem);
    EXPECT_EQ(f.tree->Record(f.Folder(7))->locked, true);
    // Ids in the order of the load: belt 20, the group's two variable items 21 and 22, then the folders.
    EXPECT_NE(f.Xml().find("<folder name=\"Definitions\" id=\"23\"><folder name=\"Structures\" id=\"24\">"
                           "<Definition name=\"Point\" id=\"25\"/>"),
              std::string::npos)
        << f.Xml();
    EXPECT_NE(f.Xml().find("<Pou name=\"belt\" id=\""), std::string::npos);
    EXPECT_NE(f.Xml().find("name=\"conveyor\""), std::string::npos) << "the root names the project";
}

TEST(FolderTree, RenameDeleteMoveAndDropRules)
{
    FolderFixture f;
    // Renaming: folders and objects of an editable tree; not the root, not a locked folder.
    EXPECT_FALSE(f.tree->CanRename(f.tree->Root()));
    EXPECT_FALSE(f.tree->CanRename(f.Folder(7)));
    EXPECT_TRUE(f.tree->CanRename(f.Folder(1)));
    EXPECT_FALSE(f.tree->RenameFolder(f.Folder(1), L""));
    ASSERT_TRUE(f.tree->RenameFolder(f.Folder(1), L"Axes"));
    EXPECT_NE(f.Xml().find("<folder name=\"Axes\" id=\"1\">"), std::string::npos);
    // An object renamed only in letter case: the element keeps the object's own name.
    CPlcObject* main = f.module.FindObject(L"Main", PLCOBJ_PROGRAM);
    main->SetName(L"MAIN");
    f.tree->ObjectRenamed(main);
    EXPECT_NE(f.Xml().find("<Pou name=\"MAIN\" id=\"6\"/>"), std::string::npos);

    // Drops: a folder into its own subtree, onto a group, onto its own parent, a group's variable: refused.
    const TreeItem group = f.tree->ItemOf(f.module.FindObject(L"Motor", PLCOBJ_VARGROUP));
    const TreeItem belt = f.tree->ItemOf(f.module.FindObject(L"belt", PLCOBJ_PROGRAM));
    const struct {
        TreeItem source, target;
        bool allowed;
    } drops[] = {{f.Folder(4), f.Folder(5), false}, {belt, group, false},        {belt, f.tree->Root(), false},
                 {belt, f.Folder(5), true},         {f.Folder(5), f.Folder(1), true}, {f.Folder(1), f.Folder(1), false},
                 {f.items.FirstChild(group), f.Folder(1), false}};
    for (const auto& d : drops)
        EXPECT_EQ(f.tree->CanDrop(d.source, d.target), d.allowed) << f.items.Text(d.source) << " -> "
                                                                  << f.items.Text(d.target);
    // A POU dragged into another folder: the item and the element move, the id stays.
    ASSERT_TRUE(f.tree->Move(belt, f.Folder(5)));
    const std::string moved = f.Xml();
    EXPECT_NE(moved.find("<folder name=\"Deep\" id=\"5\"><Pou name=\"MAIN\" id=\"6\"/><Pou name=\"belt\""),
              std::string::npos)
        << moved;
    EXPECT_EQ(f.Dump(), L"conveyor Project(Axes(Motor Motor(count speed)) Definitions(Structures(Point)) Locked "
                        L"O'Neil(Deep(belt MAIN)))");
    // A folder moved with its subtree.
    ASSERT_TRUE(f.tree->Move(f.Folder(5), f.Folder(1)));
    EXPECT_EQ(f.items.Parent(f.tree->ItemOf(main)), f.Folder(5));
    EXPECT_EQ(f.items.Parent(f.Folder(5)), f.Folder(1));

    // Deleting: Cancel keeps it; No moves the children to the end of the parent; Yes hands their objects over.
    EXPECT_FALSE(f.tree->DeleteFolder(f.Folder(5), CFolderTreeModel::DeleteAnswer::Cancel));
    EXPECT_FALSE(f.tree->DeleteFolder(f.Folder(7), CFolderTreeModel::DeleteAnswer::Yes)) << "locked";
    ASSERT_TRUE(f.tree->DeleteFolder(f.Folder(5), CFolderTreeModel::DeleteAnswer::No));
    EXPECT_EQ(f.Folder(5), 0u);
    EXPECT_EQ(f.items.Parent(f.tree->ItemOf(main)), f.Folder(1));
    EXPECT_EQ(f.Xml().find("id=\"5\""), std::string::npos);
    std::vector<CPlcObject*> objects;
    ASSERT_TRUE(f.tree->DeleteFolder(f.Folder(1), CFolderTreeModel::DeleteAnswer::Yes, &objects));
    EXPECT_EQ(objects.size(), 4u) << "the block, the group, MAIN and belt (the variables go with their group)";
    EXPECT_EQ(f.Dump(), L"conveyor Project(Definitions(Structures(Point)) Locked O'Neil)");

    // New folder under a folder, refused under an object.
    EXPECT_EQ(f.tree->NewFolder(L"New Folder", f.Folder(4)), 26);
    EXPECT_EQ(f.tree->NewFolder(L"x", f.tree->ItemOf(f.module.FindObject(L"Point", PLCOBJ_STRUCT))), -1);
}

TEST(FolderTree, RemovingAGroupLeavesTheBlockOfItsNameAndASavedArrangementComesBack)
{
    FolderFixture f;
    f.tree->RemoveObject(f.module.FindObject(L"Motor", PLCOBJ_VARGROUP));
    EXPECT_EQ(f.Xml().find("<GlobalVars name=\"Motor\""), std::string::npos);
    EXPECT_NE(f.Xml().find("<Pou name=\"Motor\" id=\"2\"/>"), std::string::npos);
    // Save (the document as text) and load again into a fresh model: the same arrangement.
    f.tree->Move(f.tree->ItemOf(f.module.FindObject(L"belt", PLCOBJ_PROGRAM)), f.Folder(4));
    f.tree->RenameFolder(f.Folder(5), L"Deeper");
    const std::wstring before = f.Dump();
    const std::string saved = f.Xml();
    pugi::xml_document reopened;
    ASSERT_TRUE(reopened.load_string(saved.c_str()));
    CFolderDocument folders(reopened);
    CTreeItems items;
    CFolderTreeModel again(items, folders);
    again.Load(f.module, L"conveyor");
    // The group is back (the module still has it) under the root, the rest as it was.
    EXPECT_NE(before.find(L"O'Neil(Deeper(Main) belt)"), std::wstring::npos) << before;
    std::ostringstream reloaded;
    reopened.save(reloaded, "", pugi::format_raw);
    EXPECT_NE(reloaded.str().find("<folder name=\"O'Neil\" id=\"4\"><folder name=\"Deeper\" id=\"5\"><Pou name=\"Main\" id=\"6\"/></folder><Pou name=\"belt\""),
              std::string::npos)
        << reloaded.str();
    EXPECT_EQ(items.Parent(again.ItemOf(f.module.FindObject(L"belt", PLCOBJ_PROGRAM))), again.ItemOfId(4));
}
