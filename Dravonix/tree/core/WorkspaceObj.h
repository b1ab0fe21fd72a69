#pragma once
// The standard project tree without a window (CStdWorkspaceObj; its window is Dravonix/tree/gui/WorkspaceObj.h): the project's objects under fixed categories
// (programs, function blocks, functions, global variables by class and group, the four kinds of user types,
// macros), one section per linked library, then the tasks. Double click and Enter open editors through the
// main frame, the context menu is chosen from menu 967 by the item, drags carry a handle of the object.
//
// Loading a module inserts every object without sorting and sorts each touched parent once at the end (the
// result equals sorting after every insert, which SetSortEachInsert(true) still does for comparison).
#include <map>

#include "Dravonix/tree/core/WorkspaceObjIntf.h"

class CStdWorkspaceObj : public CWorkspaceObjIntf {
public:
    using CWorkspaceObjIntf::CWorkspaceObjIntf;

    // The fifteen fixed items (0 before LoadModule).
    struct FixedItems {
        TreeItem root = 0, programs = 0, functionBlocks = 0, functions = 0, globalVars = 0, typeDefs = 0,
                 structures = 0, enumerations = 0, subRanges = 0, macros = 0, tasks = 0, automatic = 0,
                 mapped = 0, constants = 0, retain = 0;
    };
    const FixedItems& Fixed() const { return m_fixed; }
    CPlcModule* GetModule() const { return m_module; }
    void SetSortEachInsert(bool on) { m_sortEachInsert = on; }

    int HandleKey(TreeKey key) override;
    TreeItem FindItem(const CPlcObject* object, TreeItem start = 0) const override;
    void AddSfcCodeItems(TreeItem pouItem, int kind, CPlcObject* code) override;
    void UpdateItem(TreeItem item) override;
    void FillItems(TreeItem pouItem, int kind, const std::vector<CPlcObject*>& list, bool expand) override;
    bool ReplaceObject(const CPlcObject* oldObject, CPlcObject* newObject) override;
    void RebuildLibraries(const std::vector<CPlcModule*>& libraries) override;
    void RemoveObject(const CPlcObject* object) override;
    void GetSelectedFolder(SelectedFolder& out) const override { out = SelectedFolder{}; }
    CPlcObject* GetContextVarGroup() const override;
    int GetSelectedItemType() const override { return 0; }
    void RefreshPouItems() override;
    bool InsertObject(CPlcObject* object, bool select, int folder = -1, bool flag = false) override;
    bool LoadModules(const std::vector<CPlcModule*>& modules) override;
    bool LoadModule(CPlcModule* module) override;
    void RebuildTasks() override;
    void FillTaskItem(const std::wstring& task, const std::vector<std::wstring>& programs, bool expand) override;
    void RefreshPrograms() override;
    void RefreshFunctionBlocks() override;
    void RefreshFunctions() override;
    int NewFolder(const std::wstring&) override { return -1; }
    bool IsCategoryItem(TreeItem item, bool withRoot) const override;
    void SetFolderOptions(bool, bool) override {}
    void DeleteChildren(TreeItem item) override;
    void SetRootText(const std::wstring& projectName) override;
    void SyncChildren(TreeItem item, const CPlcObjList& list, TreeItemKind type) override;
    void AddLibraryObjects(TreeItem item, const CPlcObjList& list, tree::TreeIcon image) override;
    void RebuildGlobalVars(const CPlcObjList* list) override;
    void ClearTree() override;
    void SelectObject(const CPlcObject*) override {}
    std::unique_ptr<TreeItemData> NewItemData(TreeItemKind type, CPlcObject* object,
                                              const std::wstring& text) const override;
    Display GetItemDisplay(const CPlcObject* object) const override;
    void RefreshFbChildren(CPlcObject*, bool) override {}
    void CopySelectedName() override;
    void MoveTaskProgram(bool up) override;

    int OnDoubleClick(TreeItem item) override;
    int OnContextMenu(TreeItem item) override;
    void OnItemExpanded(TreeItem item, bool expanded) override;
    std::shared_ptr<qe::DataObject> OnBeginDrag(TreeItem item) override;

    // The popup of menu 967 for the item (-1: none), without touching the context group name.
    int PopupFor(TreeItem item) const;

protected:
    // The user-folder tree (CustWorkspaceObj.h) keeps its root and "Tasks" here, the other items unset.
    FixedItems m_fixed;
    CPlcModule* m_module = nullptr;

private:
    // Where an object goes: its parent (created on demand when asked) and record type; 0 when nowhere.
    TreeItem PlacementParent(const CPlcObject& object, bool create, TreeItemKind& type);
    TreeItem ClassCategory(const CPlcVar& var, TreeItemKind& groupType) const;
    TreeItem AddFixed(TreeItem parent, unsigned text, tree::TreeIcon image);
    void SortOrDefer(TreeItem parent);
    void SortDeferred();
    void RefreshCategory(TreeItem category, TreeItemKind a, TreeItemKind b);
    void FillLibrary(TreeItem libraryItem, CPlcModule& library);
    void AppendCodeItem(TreeItem folder, CPlcObject* code, bool transition);

    bool m_loading = false;
    bool m_sortEachInsert = false;
    // Parents to sort when the load ends, each with its child count at the last insert that would have sorted it.
    std::map<TreeItem, std::size_t> m_unsorted;
};
