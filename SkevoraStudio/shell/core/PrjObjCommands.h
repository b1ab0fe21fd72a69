#pragma once
// The commands of the project tree's context menus, without a toolkit: the menus per node kind as data, the state
// of their items, and the commands themselves (page export, import, copy, paste and templates; rename, page type,
// start page and frame set; variables and procedures in and out; fonts, bitmaps and the resources). Each works on
// the tree's selected node, changes the page project through the page manager, updates the tree and tells the main
// window that the project changed. Dialogs, boxes and the open editors are reached through IPrjObjUi and
// IPrjDocuments: the plug-in gives the real windows, the tests script them.
#include <string>
#include <vector>

#include "SkevoraStudio/shell/core/DragPayloads.h"
#include "SkevoraStudio/shell/core/PrjObjTree.h"

class CPageManager;
class CPageCodeWnd;
class CTemplatePage;

namespace skevora {

class IDesignerDocument;

// Command ids of the tree (the designer's numbers).
enum PrjTreeCommand : int {
    ID_TREE_PAGE_PROPERTIES = 36057,
    ID_TREE_INSERT_PAGE = 36059,
    ID_TREE_REMOVE_PAGE = 36060,
    ID_TREE_INSERT_LOCAL_PROC = 36061,
    ID_TREE_REMOVE_LOCAL_PROC = 36062,
    ID_TREE_INSERT_PROC = 36063,
    ID_TREE_REMOVE_PROC = 36064,
    ID_TREE_OPEN = 36065,
    ID_TREE_TOGGLE_PANE = 36066,
    ID_TREE_INSERT_MESSAGE_PAGE = 36077,
    ID_TREE_MESSAGE_PROPERTIES = 36078,
    ID_TREE_FRAMESET = 36096,
    ID_TREE_EXPORT_PAGE = 36109,
    ID_TREE_IMPORT_PAGE = 36110,
    ID_TREE_EXPORT_SCRIPT = 36111,
    ID_TREE_IMPORT_SCRIPT = 36112,
    ID_TREE_RENAME_PAGE = 36119,
    ID_TREE_COPY_PAGE = 36120,
    ID_TREE_PASTE_PAGE = 36121,
    ID_TREE_PASTE_MESSAGE_PAGE = 36122,
    ID_TREE_EXPORT_TEMPLATE = 36124,
    ID_TREE_IMPORT_TEMPLATE = 36125,
    ID_TREE_SET_START_PAGE = 36132,
    ID_TREE_PAGE_FRAME = 36136,
    ID_TREE_PAGE_POPUP = 36137,
    ID_TREE_BITMAP_ON_TARGET = 36149,
    ID_TREE_ALL_BITMAPS_ON_TARGET = 36150,
    ID_TREE_NO_BITMAPS_ON_TARGET = 36151,
    ID_TREE_BITMAP_ALWAYS = 36152,
    ID_TREE_IMPORT_FONT = 36156,
    ID_TREE_IMPORT_BITMAP = 36157,
    ID_TREE_REMOVE_FONT = 36158,
    ID_TREE_REMOVE_RESOURCE = 36159,
    ID_TREE_RENAME_RESOURCE = 36160,
    ID_TREE_ADD_RESOURCE = 36161,
    ID_TREE_IMPORT_PROJECT_PAGE = 36165,
};

// The main frame's commands the tree forwards.
enum PrjFrameCommand : int {
    ID_FRAME_INSERT_PAGE = 36012,
    ID_FRAME_REMOVE_PAGE = 36013,
    ID_FRAME_INSERT_PROC = 36032,
    ID_FRAME_REMOVE_PROC = 36033,
    ID_FRAME_TOGGLE_PROJECT_PANE = 36044,
    ID_FRAME_INSERT_MESSAGE_PAGE = 36079,
};

// One item of a context menu: a command (with its text), a separator (command 0, no text) or a popup (items).
struct TreeMenuItem {
    int command = 0;
    std::wstring text;
    std::vector<TreeMenuItem> items;
    bool enabled = true;
    bool checked = false;
};
struct TreeMenu {
    std::wstring name; // "PAGES_MENU", ...; empty: the node has no menu
    std::vector<TreeMenuItem> items;
};
// The popup of "PRJOBJTREE" for a node kind (without states).
TreeMenu TreeMenuFor(PrjNodeKind kind);

// File dialog filters (the designer's strings 5074, 5101, 5132, 5147).
inline constexpr const wchar_t* kFilterPageExport = L"Pag Export files (*.pex)|*.pex|All Files (*.*)|*.*||";
inline constexpr const wchar_t* kFilterTemplate = L"Page Template files (*.petx)|*.petx|All Files (*.*)|*.*||";
inline constexpr const wchar_t* kFilterProject = L"Page project files (*.pagx)|*.pagx|All Files (*.*)|*.*||";
inline constexpr const wchar_t* kFilterFont = L"Font files (*.plf)|*.plf|All Files (*.*)|*.*||";

// The clipboard format of a copied page.
inline constexpr const wchar_t* kClpPageCopy = L"ClpPageCopy";
// A dragged template page: its handle (module kHandleModule, kind "ClpPageTempl") under the format "ClpPageTempl",
// and the handle of its template (kind "ClpPageTemplSet") under the format "ClpPageTemplSet" (DragPayloads.h).

// The message texts of the commands (English fallbacks of the designer's strings).
std::wstring CommandString(unsigned id);

// The windows the commands open.
class IPrjObjUi {
public:
    virtual ~IPrjObjUi() = default;
    virtual int MessageBox(const std::wstring& text, unsigned flags) = 0;
    // The file dialogs; false when cancelled.
    virtual bool OpenFileDialog(const std::wstring& filter, const std::wstring& extension, std::wstring& path) = 0;
    virtual bool SaveFileDialog(const std::wstring& filter, const std::wstring& extension, bool overwritePrompt,
                                std::wstring& path) = 0;
    // "Rename page" (the name in and out; title: the window's title when not empty); false for Cancel.
    virtual bool RenamePage(std::wstring& name, const std::wstring& title) = 0;
    // The text dialog, read-only unless editable; false for Cancel.
    virtual bool ShowText(const std::wstring& title, std::wstring& text, bool editable) = 0;
    // "Import bitmap into project"; true when a bitmap was imported.
    virtual bool ImportBitmap(CPageManager& manager) = 0;
    // "Object browser" over one template's pages (deleting not allowed, importing allowed).
    virtual void BrowseTemplate(CPageManager& manager, CTemplatePage& templatePages) = 0;
    // The wait cursor while a long command runs.
    virtual void BusyCursor(bool) {}
};

// The open editors and the main frame's page operations.
class IPrjDocuments {
public:
    virtual ~IPrjDocuments() = default;
    // The open editor of the object's document of that kind (enuDocType), or null.
    virtual IDesignerDocument* FindObjectDocument(const void* object, int kind) = 0;
    // Closes it without a question (its modified flag cleared).
    virtual void CloseObjectDocument(const void* object, int kind) = 0;
    // Every open editor writes its changes into the model.
    virtual void CommitAllDocuments() = 0;
    // The main frame's frame-set removal (refused while a page editor is modified); true when removed.
    virtual bool RemoveFrameset() = 0;
    // Runs a command of the main frame once the current message is handled.
    virtual void PostFrameCommand(int command) = 0;
};

class CPrjObjCommands {
public:
    CPrjObjCommands(CPrjObjTree& tree, IPrjObjUi& ui, IPrjDocuments& documents,
                    std::function<std::wstring(unsigned)> texts = {});

    // Runs a command of the tree on the selected node; false when it is no command of the tree.
    bool Execute(int command);
    // The state of a command while a menu is shown; false when the tree has no rule for it (enabled then).
    bool CommandState(int command, bool& enabled, bool& checked);
    // The node's menu with its items' states (step 4 of the right click).
    TreeMenu ContextMenu(TreeItem item);
    // Delete and F2 on the selected node.
    void OnDeleteKey();
    void OnEditKey();

    // Label editing of a resource: may it begin on the node; the end (a new text; false keeps the old label).
    bool CanEditLabel(TreeItem item) const;
    bool EndLabelEdit(TreeItem item, const std::wstring& text);

    // The drop of a template page (the data of a "ClpPageTempl" drag); false when refused.
    bool DropTemplatePage(const qe::DataObject& data);
    static bool CanDropTemplatePage(const qe::DataObject& data);

    // ---- the commands (public for the tests and the menus)
    void ExportScript();
    void ImportScript();
    void ExportPage();
    void ImportPage();
    void ExportTemplate();
    void ImportTemplate(bool projectFile);
    void CopyPage();
    void PastePage(bool message);
    void RenamePage();
    void SetPageType(int windowMode);
    void SetStartPage();
    void ToggleFrameset();
    void ImportFont();
    void RemoveFont();
    bool RemoveResource(TreeItem item);
    void SetBitmapsOnTarget(bool all, bool onTarget);
    void AddResource();

    // The name a pasted page gets: "<name>_<n>" for the first n of 0 ... 9999 no page has; empty when none is free.
    static std::wstring PasteName(CPageManager& manager, const std::wstring& name);
    // The smallest message id from 1 up to 64999 that no page uses; 0 when none is free.
    static int FreeMessageId(CPageManager& manager);
    // The largest message id a page may take (the code generator takes it as a 16-bit unsigned number).
    static constexpr int kMaxMessageId = 64999;

private:
    std::wstring Text(unsigned id) const;
    int Box(unsigned id, unsigned flags) { return m_ui.MessageBox(Text(id), flags); }
    bool ProjectOpen() const;
    void SetModified();
    void Post(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    // The main frame's removal of a page: its editors closed, its node removed, out of the project.
    void RemoveExistingPage(CPageCodeWnd* page);
    // Adds a page made from a file or the clipboard at the head of the project's pages.
    void AddNewPage(CPageCodeWnd* page, bool sort);
    // Asks before replacing a page of that name (5106); false when the user keeps the old page.
    bool ConfirmReplacePage(const std::wstring& name);
    // The selected node's page of an open editor: commits or discards its changes before a rename or type change;
    // false when the user cancels.
    bool SaveOpenEditor(CPageCodeWnd& page, unsigned question);

    CPrjObjTree& m_tree;
    IPrjObjUi& m_ui;
    IPrjDocuments& m_documents;
    std::function<std::wstring(unsigned)> m_texts;
};

} // namespace skevora
