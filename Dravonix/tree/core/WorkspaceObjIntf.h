#pragma once
// The project tree interface without a window: CWorkspaceObjIntf is what the main frame, its command handlers,
// the SFC document and the variable editors call on the one project tree of an open project (the standard
// tree CStdWorkspaceObj in WorkspaceObj.h; the user-folder tree comes with its own issue). It keeps its items in a
// CTreeItems (TreeItems.h), which a window shows (Dravonix/tree/gui/WorkspaceObj.h).
//
// The tree reaches the rest of the program through three small interfaces, so that tests drive it headless:
// the main frame's operations (IWorkspaceFrame), the project's answers (IProjectQueries, CModuleQueries over
// modules) and the SFC documents open for its POUs (ISfcDocument).
//
// Drags and the clipboard carry objects as handles of the process handle table (module "Dravonix", kind
// "ClpPlcObj"), never as addresses: the tree keeps one registration for the last drag and drops it when the
// next drag replaces it, when the object's item goes, when the tree is emptied and when the tree goes, so a
// handle of another process or a stale one resolves to none.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Dravonix/tree/core/TreeItems.h"
#include "Dravonix/tree/core/TreeResources.h"
#include "os/Clipboard.h"

class CPlcModule;
class CPlcObject;
class CPlcProgram;
class CPlcTask;
class CPlcVar;
class CPlcObjList;

// The main frame's operations (IDE shell). The tree never waits for their outcome.
class IWorkspaceFrame {
public:
    virtual ~IWorkspaceFrame() = default;
    // CMainFrame::OpenObjectDocument.
    virtual void OpenObjectDocument(CPlcObject* object) = 0;
    // WM_OPEN_GLOBAL_VARS (1038); WM_SHOW_XREF (1039) with a name and its context's name;
    // WM_SHOW_OBJECT_PROPERTIES (1040) with a name and its context object.
    virtual void SendFrameMessage(unsigned message, const std::wstring& name, const std::wstring& contextName,
                                  CPlcObject* context) = 0;
    // A command posted to the main window.
    virtual void PostCommand(int command) = 0;
    // The project manager's automatic reference query and automatic property view.
    virtual bool AutoQueryReference() const = 0;
    virtual bool AutoPropView() const = 0;
    // A message box (flags of the platform: 0x30 exclamation, 0x10 stop); the answer.
    virtual int MessageBox(const std::wstring& text, unsigned flags) = 0;
    // Adds a global variable's XML form to a drag's data.
    virtual void AddVarXml(qe::DataObject& data, CPlcVar& var) = 0;
};

// What the tree asks of the open project.
class IProjectQueries {
public:
    virtual ~IProjectQueries() = default;
    virtual bool IsProjectOpen() const = 0;
    // The first object of the name whose kind is in the mask (0: any); names compare by the project's case
    // rule. Null when none.
    virtual CPlcObject* FindObj(const std::wstring& name, std::uint32_t kindMask) const = 0;
    // Every object of one kind (user types, interfaces) the symbol query "*" gives.
    virtual std::vector<CPlcObject*> ObjectsOfKind(std::uint32_t kind) const = 0;
    // The method prototypes of an interface.
    virtual std::vector<CPlcObject*> InterfacePrototypes(CPlcObject* itf) const = 0;
    // The project manager's task list and its second list (whose entries' hidden flags decide for a name).
    virtual std::vector<CPlcTask*> Tasks() const = 0;
    virtual CPlcTask* SecondTask(const std::wstring& name) const = 0;
    // The task configuration's entry of the name (its programs in order); null when none.
    virtual const CPlcTask* ConfiguredTask(const std::wstring& name) const = 0;
    // Whether a task of the configuration runs the program.
    virtual bool IsProgramAssociated(const std::wstring& program) const = 0;
};

// IProjectQueries over the main module and the libraries (the module lists hold every object).
class CModuleQueries : public IProjectQueries {
public:
    // The first module is the project's; the tasks are those of the list (null: the project module's), their
    // configuration (the programs each runs) that of the second list (null: the tasks themselves).
    explicit CModuleQueries(std::vector<CPlcModule*> modules, const CPlcObjList* tasks = nullptr,
                            const CPlcObjList* configuration = nullptr);
    bool IsProjectOpen() const override { return !m_modules.empty() && m_modules.front(); }
    CPlcObject* FindObj(const std::wstring& name, std::uint32_t kindMask) const override;
    std::vector<CPlcObject*> ObjectsOfKind(std::uint32_t kind) const override;
    std::vector<CPlcObject*> InterfacePrototypes(CPlcObject* itf) const override;
    std::vector<CPlcTask*> Tasks() const override;
    CPlcTask* SecondTask(const std::wstring& name) const override;
    const CPlcTask* ConfiguredTask(const std::wstring& name) const override;
    bool IsProgramAssociated(const std::wstring& program) const override;

private:
    std::vector<CPlcModule*> m_modules;
    const CPlcObjList* m_tasks;
    const CPlcObjList* m_configuration;
};

// The SFC document open for an SFC POU, as the tree sees it.
class ISfcDocument {
public:
    virtual ~ISfcDocument() = default;
    virtual CPlcObject* GetPou() const = 0;
    // Null when the document has no model; the lists of its action and transition code objects.
    virtual bool HasModel() const = 0;
    virtual std::vector<CPlcObject*> Actions() const = 0;
    virtual std::vector<CPlcObject*> Transitions() const = 0;
    virtual void NewAction() = 0;
    virtual void NewTransition() = 0;
    // False when the name is refused for a copy of code.
    virtual bool CheckCodeName(const std::wstring& name) = 0;
    virtual bool AddCode(CPlcObject* code, bool action) = 0;
    virtual bool FindCodeDocument(CPlcObject* code) const = 0;
    virtual void DeleteCode(CPlcObject* code) = 0;
    virtual bool OpenCodeDocument(CPlcObject* code, TreeItem item) = 0;
    // The item of the document's POU changed: a rebuild made a new one, or emptied the tree (0).
    virtual void Rebind(TreeItem item) = 0;
};

// The folder record the main frame reads for the selection.
struct SelectedFolder {
    int id = -1;
    std::wstring name;
    std::uint8_t flags[4] = {0, 0, 0, 0};
};

// Keys of the tree's key-down notification.
enum class TreeKey { Other, Tab, Enter, Delete };

// The kind and data of the handle the drag formats carry.
inline constexpr const wchar_t* kHandleModule = L"Dravonix";
inline constexpr const wchar_t* kHandleKind = L"ClpPlcObj";

class CWorkspaceObjIntf {
public:
    CWorkspaceObjIntf(IWorkspaceFrame& frame, IProjectQueries& project);
    virtual ~CWorkspaceObjIntf();
    CWorkspaceObjIntf(const CWorkspaceObjIntf&) = delete;
    CWorkspaceObjIntf& operator=(const CWorkspaceObjIntf&) = delete;

    CTreeItems& Items() { return m_items; }
    const CTreeItems& Items() const { return m_items; }
    void SetProjectQueries(IProjectQueries& project) { m_project = &project; }

    // ---- virtual operations in slot order
    virtual int HandleKey(TreeKey key);
    virtual TreeItem FindItem(const CPlcObject* object, TreeItem start = 0) const = 0;
    virtual TreeItem GetParentItem(const CPlcObject* object) const;
    virtual void NewSfcCode(const CPlcObject* pou, int kind);
    virtual void AddSfcCodeItems(TreeItem pouItem, int kind, CPlcObject* code) = 0;
    virtual void ClearItem(TreeItem item);
    virtual void UpdateItem(TreeItem item) = 0;
    virtual void FillItems(TreeItem pouItem, int kind, const std::vector<CPlcObject*>& list, bool expand) = 0;
    virtual bool ReplaceObject(const CPlcObject* oldObject, CPlcObject* newObject) = 0;
    virtual void RebuildLibraries(const std::vector<CPlcModule*>& libraries) = 0;
    virtual void RemoveObject(const CPlcObject* object) = 0;
    virtual void GetSelectedFolder(SelectedFolder& out) const = 0;
    virtual CPlcObject* GetContextVarGroup() const = 0;
    virtual CPlcObject* GetSelectedMethodPrototype() const { return nullptr; }
    virtual int GetSelectedFolderId() const { return -1; }
    virtual int GetSelectedItemType() const = 0;
    virtual void RefreshPouItems() = 0;
    virtual bool InsertObject(CPlcObject* object, bool select, int folder = -1, bool flag = false) = 0;
    virtual bool LoadModules(const std::vector<CPlcModule*>& modules) = 0;
    virtual bool LoadModule(CPlcModule* module) = 0;
    virtual void RebuildTasks() = 0;
    virtual void FillTaskItem(const std::wstring& task, const std::vector<std::wstring>& programs, bool expand) = 0;
    virtual void RefreshPrograms() = 0;
    virtual void RefreshFunctionBlocks() = 0;
    virtual void RefreshFunctions() = 0;
    virtual int NewFolder(const std::wstring& name) = 0;
    virtual bool IsCategoryItem(TreeItem item, bool withRoot) const = 0;
    virtual void SetFolderOptions(bool a, bool b) = 0;
    virtual void DeleteChildren(TreeItem item) = 0;
    virtual void SetRootText(const std::wstring& projectName) = 0;
    virtual void FillPouItem(TreeItem item);
    virtual void SyncChildren(TreeItem item, const CPlcObjList& list, TreeItemKind type) = 0;
    virtual void AddLibraryObjects(TreeItem item, const CPlcObjList& list, tree::TreeIcon image) = 0;
    virtual void RebuildGlobalVars(const CPlcObjList* list) = 0;
    virtual void ClearTree() = 0;
    virtual void SelectObject(const CPlcObject* object) = 0;
    virtual std::unique_ptr<TreeItemData> NewItemData(TreeItemKind type, CPlcObject* object,
                                                      const std::wstring& text) const = 0;
    struct Display {
        tree::TreeIcon image = tree::TreeIcon::None;
        tree::TreeIcon selectedImage = tree::TreeIcon::None;
        tree::TreeOverlay overlay = tree::TreeOverlay::None;
    };
    virtual Display GetItemDisplay(const CPlcObject* object) const = 0;
    virtual void RefreshFbChildren(CPlcObject* fb, bool onlyIfExpanded) = 0;
    virtual bool IsInterfaceMethodSelected() const { return false; }
    virtual void SelectItemOf(const CPlcObject*) {}
    virtual bool IsRootSelected() const { return false; }
    // The tooltip of the item: a variable's text from the object model, cut to 79 characters; empty: none.
    virtual std::wstring OnToolTipNeedText(TreeItem item) const;
    virtual bool IsSelectionReadOnly() const { return false; }
    virtual CPlcObject* GetSelectedImplementedInterface() const { return nullptr; }
    virtual void CopySelectedName() = 0;
    virtual void MoveTaskProgram(bool up) = 0;

    // ---- what the window reports
    // Double click or Enter on the item: the notification's result (1 when a document was opened).
    virtual int OnDoubleClick(TreeItem item) = 0;
    // Right button on the item (selected first): the popup position of menu 967, -1 for none.
    virtual int OnContextMenu(TreeItem item) = 0;
    // Item expanded or collapsed by the user.
    virtual void OnItemExpanded(TreeItem item, bool expanded) = 0;
    // A drag starting on the item: the data to drag ("ClpPlcObj" handle and the name as Unicode text), or null.
    virtual std::shared_ptr<qe::DataObject> OnBeginDrag(TreeItem item) = 0;
    // A command of the tree's own (IsTreeCommand); true when handled.
    bool OnTreeCommand(int command);
    // The SFC document's update hints (3 and 84 rebuild its POU's code folders).
    void OnUpdate(int hint, ISfcDocument* document);

    // ---- non-virtual getters and operations
    CPlcObject* GetSelectedObject() const;
    CPlcObject* GetSelectedParentObject() const;
    std::wstring GetSelectedText() const;
    CPlcObject* GetSelectedFunctionBlock() const;
    CPlcObject* GetSelectedSfcPou() const;
    void ShowPou(CPlcObject* object, bool collapse);
    void UpdateObjectItem(const CPlcObject* object);
    void RefreshItem(const CPlcObject* object);
    void RedrawTree();
    int PasteSfcCode(CPlcObject* code);
    bool DuplicateSfcCode(TreeItem folderItem, CPlcObject* code);
    bool DeleteSfcCode(CPlcObject* code);
    bool OpenSfcCode(CPlcObject* code);
    TreeItem FindItemByText(const std::wstring& text, TreeItem start = 0) const;
    TreeItem FindChildByText(TreeItem item, const std::wstring& text) const;
    // WM_APP_GETSELWORD and WM_APP_GETSELCONTEXT: the selected object's name or its owner's; false for none.
    bool GetSelWord(std::wstring& word) const;
    bool GetSelContext(std::wstring& context) const;
    // The context group name of the last context menu.
    const std::wstring& GetContextGroupName() const { return m_contextGroupName; }

    // The SFC documents: entered by a document when it opens for its POU's item, left when it closes (after
    // ClearItem on its item). A document whose POU item went with a rebuild is bound again by LoadModule.
    void RegisterSfcDocument(TreeItem pouItem, ISfcDocument* document);
    void UnregisterSfcDocument(ISfcDocument* document);
    ISfcDocument* SfcDocumentOf(TreeItem pouItem) const;
    TreeItem SfcItemOf(const ISfcDocument* document) const;

    // The kind of a user type's name (structure, function block, enumeration, subrange, typedef, interface);
    // 0 when the name is unknown.
    std::uint32_t UserTypeKind(const std::wstring& name) const;
    void RefreshUserTypeKinds(bool keep);

    // The handle of the last drag (0 when none is registered).
    qe::Handle32 DragHandle() const { return m_dragHandle; }
    // The clipboard format "ClpPlcObj".
    static qe::ClipFormat PlcObjFormat();

protected:
    TreeItem FindOrAddGroupItem(TreeItem parent, const std::wstring& name, bool create, TreeItemKind type,
                                int image, int selectedImage);
    // Adds or refreshes one variable folder of a POU item (after `after`); the folder item or 0.
    TreeItem AddVarFolder(TreeItem pouItem, TreeItem after, const CPlcProgram& pou, unsigned text,
                          const CPlcObjList& list, tree::TreeIcon icon, bool declarationErrors);
    void SetDisplay(TreeItem item, const CPlcObject* object);
    // Drops the drag's registration (and the variable copy) when it names the object, or always (null).
    void DropDragHandle(const CPlcObject* object);
    std::shared_ptr<qe::DataObject> MakeDragData(CPlcObject* object);
    // Unbinds every open SFC document (the tree is emptied); BindSfcDocuments binds them to the new items.
    void UnbindSfcDocuments();
    void BindSfcDocuments();
    void CopyName(const CPlcObject* object);
    // The SFC document's check of a copied code's name; a refused name is told with string 1683.
    bool CodeNameAccepted(ISfcDocument& document, const CPlcObject& code);

    IWorkspaceFrame& m_frame;
    IProjectQueries* m_project;
    CTreeItems m_items;
    std::wstring m_contextGroupName;
    std::unordered_map<std::wstring, std::uint32_t> m_userTypeKinds; // upper-cased names
    std::map<TreeItem, ISfcDocument*> m_openSfcDocuments;
    std::vector<ISfcDocument*> m_unboundSfcDocuments;

private:
    std::unique_ptr<CPlcObject> m_dragCopy; // the copy of the last dragged variable
    qe::Handle32 m_dragHandle = 0;
    const CPlcObject* m_dragObject = nullptr; // the object the handle names (the original for a copy)
};
