/*
 * Carries out the commands of the project tree: its context menus, their enabling, and the work on
 * pages, scripts, fonts, bitmaps and resources. A menu is built from a fixed table by node kind
 * and then adjusted to the project's state; the chosen command comes back through Execute, which
 * either posts it to the frame or calls the method that does the work. Those methods take their
 * target from the tree's current selection, ask the user through the UI interface, and change the
 * page manager and the tree together. Open editors hold their own changes, so they are committed,
 * saved or closed before the object behind them is written out, renamed or removed.
 */
#include "SkevoraStudio/shell/core/PrjObjCommands.h"

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeBase/Path.h"
#include "QeBase/ProgramError.h"
#include "QeBase/XmlDocument.h"
#include "QeBase/XmlNode.h"
#include "QeScreenHub/PageManager.h"
#include "QeScreenWidgets/PageClipboardData.h"
#include "QeTranslator/PlcCodes.h"
#include "SkevoraStudio/shell/core/DesignerInterfaces.h"
#include "SkevoraStudio/shell/core/MainFrame.h"
#include "SkevoraStudio/shell/core/PageBuilderAppBase.h"
#include "os/HandleTable.h"

namespace skevora {
namespace {

constexpr const char* kUnit = "PrjObjWnd.cpp";

// The designer's message ids the commands show.
enum CommandText : unsigned {
    IDS_OVERWRITE_TEMPLATE_PAGE = 5102,
    IDS_PAGE_EXISTS_OVERWRITE = 5106,
    IDS_INVALID_TEMPLATE_FILE = 5110,
    IDS_PAGE_EXISTS = 5083,
    IDS_REMOVE_RESOURCE = 5079,
    IDS_FRAMESET_LOST = 5124,
    IDS_PAGE_MODIFIED_RENAME = 5153,
    IDS_FONT_USED = 5046,
    IDS_FONT_REMOVE_ERROR = 5047,
    IDS_FONT_REMOVED = 5048,
    IDS_EXPORT_SCRIPT_ERROR = 5244,
    IDS_EXPORT_PAGE_ERROR = 5245,
    IDS_SAVE_SCRIPT_ERROR = 5247,
    IDS_COPY_PAGE_ERROR = 5248,
    IDS_EXPORT_TEMPLATE_ERROR = 5249,
    IDS_INVALID_TEMPLATE_SOURCE = 5250,
    IDS_SAVE_TEMPLATE_ERROR = 5252,
    IDS_INVALID_IMPORT_FILE = 5253,
    IDS_SAVE_PAGE_ERROR = 5254,
    IDS_INVALID_SCRIPT_FILE = 5408,
    IDS_PAGE_NAME_LABEL = 5700, // "Page name" (the rename dialog's title for template pages)
    IDS_OVERWRITE_SCRIPT_TITLE = 5701,
    IDS_OVERWRITE_SCRIPT_TEXT = 5702,
};

// The built-in texts, used when the text lookup given to the constructor has none. Entries with %s
// are formatted with one wide string by their callers, so a changed placeholder must be matched at
// the call.
const std::pair<unsigned, const wchar_t*> kCommandStrings[] = {
    {IDS_OVERWRITE_TEMPLATE_PAGE, L"Page %s already exist in templates file.\nOverwrite ?"},
    {IDS_PAGE_EXISTS_OVERWRITE, L"Page %s already exists in project.\nOverwrite ?"},
    {IDS_INVALID_TEMPLATE_FILE, L"Invalid template file %s"},
    {IDS_PAGE_EXISTS, L"Page %s already exists"},
    {IDS_REMOVE_RESOURCE, L"Remove the resource '%s' ?"},
    {IDS_FRAMESET_LOST, L"Current frameset will bel lost.\nContinue?"},
    {IDS_PAGE_MODIFIED_RENAME, L"Page is modified. Save changes before renaming?"},
    {IDS_FONT_USED, L"Do you really want to remove the selected font?\nWARNING: Font is still used in the project"},
    {IDS_FONT_REMOVE_ERROR, L"Error removing font!"},
    {IDS_FONT_REMOVED, L"Font successfully removed from project (but not deleted from disk)\n"},
    {IDS_EXPORT_SCRIPT_ERROR, L"Impossible to export var and procedures"},
    {IDS_EXPORT_PAGE_ERROR, L"Impossible to export page"},
    {IDS_SAVE_SCRIPT_ERROR, L"Impossible to page exported"},
    {IDS_COPY_PAGE_ERROR, L"Impossible to copy page"},
    {IDS_EXPORT_TEMPLATE_ERROR, L"Impossible to export template"},
    {IDS_INVALID_TEMPLATE_SOURCE, L"Invalid source page template"},
    {IDS_SAVE_TEMPLATE_ERROR, L"Impossible to save template"},
    {IDS_INVALID_IMPORT_FILE, L"Invalid import file"},
    {IDS_SAVE_PAGE_ERROR, L"Impossible to save page exported"},
    {IDS_INVALID_SCRIPT_FILE, L"Not a valid script source file or script file containing errors"},
    {IDS_PAGE_NAME_LABEL, L"Page name"},
    {IDS_OVERWRITE_SCRIPT_TITLE, L"Overwrite var/procedures"},
    {IDS_OVERWRITE_SCRIPT_TEXT, L"Do you want to overwrite these var/procedures?\r\n\r\n"},
};

constexpr unsigned kExclamation = kMbOk | kMbIconWarning;

TreeMenuItem Item(int command, const wchar_t* text)
{
    return {command, text, {}};
}

std::wstring PageNameOf(const CPageCodeObj* page)
{
    return page ? page->m_name : std::wstring();
}

} // namespace

// Gives the built-in text of an id by searching the table from the top, or an empty string for an
// unknown id.
std::wstring CommandString(unsigned id)
{
    for (const auto& [number, text] : kCommandStrings)
        if (number == id)
            return text;
    return {};
}

// Gives the fixed menu of a node kind, before any enabling. ContextMenu compares the menu names
// given here as text, so a renamed menu loses its special rules there unless both places change.
// Kinds without a menu get an empty one.
TreeMenu TreeMenuFor(PrjNodeKind kind)
{
    switch (kind) {
    case PrjNodeKind::Root:
    case PrjNodeKind::Pages:
        return {L"PAGES_MENU",
                {Item(ID_TREE_PAGE_PROPERTIES, L"&Page properties..."), Item(ID_TREE_FRAMESET, L"&Frameset"),
                 Item(ID_TREE_INSERT_PAGE, L"&Insert page"), Item(ID_TREE_PASTE_PAGE, L"Paste page"), Item(0, L""),
                 Item(ID_TREE_IMPORT_PAGE, L"Import page..."),
                 Item(ID_TREE_IMPORT_TEMPLATE, L"Import page from template..."),
                 Item(ID_TREE_IMPORT_PROJECT_PAGE, L"Import page from project..."), Item(0, L""),
                 Item(ID_TREE_IMPORT_SCRIPT, L"Import var/procedures..."),
                 Item(ID_TREE_EXPORT_SCRIPT, L"Export var/procedures...")}};
    case PrjNodeKind::Messages:
        return {L"MESSAGES_MENU",
                {Item(ID_TREE_INSERT_MESSAGE_PAGE, L"&Insert new message page"),
                 Item(ID_TREE_PASTE_MESSAGE_PAGE, L"Paste"),
                 Item(ID_TREE_MESSAGE_PROPERTIES, L"&Message properties...")}};
    case PrjNodeKind::Page:
        return {L"PAGE_MENU",
                {Item(ID_TREE_SET_START_PAGE, L"Set as start page"), Item(ID_TREE_OPEN, L"&Open"),
                 Item(ID_TREE_RENAME_PAGE, L"&Rename"), Item(ID_TREE_COPY_PAGE, L"Copy page"), Item(0, L""),
                 Item(ID_TREE_IMPORT_SCRIPT, L"Import var/procedures..."), Item(ID_TREE_EXPORT_PAGE, L"Export page..."),
                 Item(ID_TREE_EXPORT_TEMPLATE, L"Export page as template..."),
                 Item(ID_TREE_EXPORT_SCRIPT, L"Export var/procedures..."), Item(0, L""),
                 Item(ID_TREE_INSERT_LOCAL_PROC, L"I&nsert procedure..."), Item(ID_TREE_REMOVE_PAGE, L"&Remove page"),
                 TreeMenuItem{
                     -1, L"Page type", {Item(ID_TREE_PAGE_FRAME, L"Frame"), Item(ID_TREE_PAGE_POPUP, L"Pop-up")}}}};
    case PrjNodeKind::GlobalProcedures:
        return {L"EVENTS_MENU",
                {Item(ID_TREE_OPEN, L"&Open"), Item(ID_TREE_INSERT_PROC, L"I&nsert procedure"),
                 Item(ID_TREE_REMOVE_PROC, L"R&emove procedure")}};
    case PrjNodeKind::GlobalVariables:
    case PrjNodeKind::LocalVariables:
        return {L"VARS_MENU", {Item(ID_TREE_OPEN, L"&Open")}};
    case PrjNodeKind::LocalProcedures:
        return {L"LOCEVENTS_MENU",
                {Item(ID_TREE_OPEN, L"&Open"), Item(ID_TREE_INSERT_LOCAL_PROC, L"I&nsert procedure..."),
                 Item(ID_TREE_REMOVE_LOCAL_PROC, L"R&emove procedure")}};
    case PrjNodeKind::Properties:
        return {L"PROP_MENU", {Item(ID_TREE_OPEN, L"&Open")}};
    case PrjNodeKind::Bitmaps:
        return {L"BMPROOT_MENU",
                {Item(ID_TREE_IMPORT_BITMAP, L"&Import bitmap..."),
                 Item(ID_TREE_ALL_BITMAPS_ON_TARGET, L"&All available on target"),
                 Item(ID_TREE_NO_BITMAPS_ON_TARGET, L"&None available on target")}};
    case PrjNodeKind::Bitmap:
        return {L"BMP_MENU",
                {Item(ID_TREE_REMOVE_RESOURCE, L"&Remove\tDelete"),
                 Item(ID_TREE_BITMAP_ON_TARGET, L"&Available on target"),
                 Item(ID_TREE_BITMAP_ALWAYS, L"&Always available")}};
    case PrjNodeKind::FrameSet:
        return {L"FRAMESET_MENU", {Item(ID_TREE_OPEN, L"&Open"), Item(ID_TREE_FRAMESET, L"Remove")}};
    case PrjNodeKind::Fonts:
        return {L"FONTROOT_MENU", {Item(ID_TREE_IMPORT_FONT, L"&Import font...")}};
    case PrjNodeKind::Font:
        return {L"FONT_MENU", {Item(ID_TREE_REMOVE_FONT, L"&Remove\tDelete")}};
    case PrjNodeKind::Enumeration:
    case PrjNodeKind::ImageList:
    case PrjNodeKind::Set:
        return {L"DEF_MENU",
                {Item(ID_TREE_RENAME_RESOURCE, L"R&ename\tF2"), Item(ID_TREE_REMOVE_RESOURCE, L"&Remove\tDelete")}};
    case PrjNodeKind::Enumeratives:
    case PrjNodeKind::ImageLists:
    case PrjNodeKind::Sets:
        return {L"DEFROOT_MENU", {Item(ID_TREE_ADD_RESOURCE, L"Add new")}};
    default:
        return {};
    }
}

// The tree, the UI and the documents are kept as references, so they must outlive this object. The
// text lookup may be empty; Text then uses the built-in table.
CPrjObjCommands::CPrjObjCommands(CPrjObjTree& tree, IPrjObjUi& ui, IPrjDocuments& documents,
                                 std::function<std::wstring(unsigned)> texts)
    : m_tree(tree), m_ui(ui), m_documents(documents), m_texts(std::move(texts))
{}

// The supplied lookup comes first, and an empty answer counts as not found, so a missing
// translation shows the built-in text and not a blank box.
std::wstring CPrjObjCommands::Text(unsigned id) const
{
    std::wstring text = m_texts ? m_texts(id) : std::wstring();
    return text.empty() ? CommandString(id) : text;
}

// True implies that the page manager exists. Methods that return early when this is false rely on
// it to use the manager without a further null test.
bool CPrjObjCommands::ProjectOpen() const
{
    return m_tree.GetPageManager() && m_tree.GetPageManager()->IsOpen();
}

// The main window is told when there is one; otherwise the flag is set on the manager directly, so
// the change is recorded without a window too.
void CPrjObjCommands::SetModified()
{
    if (qe::MessageTarget* window = m_tree.MainWindow())
        window->Send(WM_HMI_SET_MODIFIED, 0, 1);
    else if (m_tree.GetPageManager())
        m_tree.GetPageManager()->SetModifiedFlag(true);
}

// Without a main window the message is dropped silently. The message is handled after this
// returns, so it must not carry pointers to local data; commands that need that use Send.
void CPrjObjCommands::Post(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (qe::MessageTarget* window = m_tree.MainWindow())
        window->Post(message, static_cast<qe::WPARAM>(wParam), static_cast<qe::LPARAM>(lParam));
}

// Returns true when the command has a state here and then sets enabled. False leaves both outputs
// as the caller set them, so callers must give them defaults first. The checked flag is set only
// for the two page type commands.
bool CPrjObjCommands::CommandState(int command, bool& enabled, bool& checked)
{
    switch (command) {
    case ID_TREE_INSERT_PAGE:
    case ID_TREE_INSERT_MESSAGE_PAGE:
    case ID_TREE_REMOVE_PAGE:
    case ID_TREE_EXPORT_SCRIPT:
    case ID_TREE_IMPORT_SCRIPT:
    case ID_TREE_EXPORT_PAGE:
    case ID_TREE_RENAME_PAGE:
    case ID_TREE_FRAMESET:
    case ID_TREE_BITMAP_ON_TARGET:
    case ID_TREE_ALL_BITMAPS_ON_TARGET:
    case ID_TREE_NO_BITMAPS_ON_TARGET:
    case ID_TREE_BITMAP_ALWAYS:
    case ID_TREE_IMPORT_FONT:
    case ID_TREE_IMPORT_BITMAP:
    case ID_TREE_REMOVE_FONT:
    case ID_TREE_REMOVE_RESOURCE:
        // The error number is derived from the command: 36050 would report 3050. Execution goes on
        // after the report, and ProjectOpen then gives false for the missing manager.
        if (!m_tree.GetPageManager())
            ProgramError(kUnit, 3000 + (command - 36000));
        enabled = ProjectOpen();
        return true;
    case ID_TREE_PAGE_POPUP:
    case ID_TREE_PAGE_FRAME: {
        const CPageCodeWnd* page = m_tree.GetSelectedPage();
        // Pop-up is checked for window mode 1 and Frame for mode 0. Without a selected page both
        // stay unchecked.
        checked = page && page->m_windowMode == (command == ID_TREE_PAGE_POPUP ? 1 : 0);
        enabled = true;
        return true;
    }
    case ID_TREE_MESSAGE_PROPERTIES:
        enabled = false;
        return true;
    default:
        return false;
    }
}

// Builds the menu for a tree item in two passes over each entry: the general state from
// CommandState, then the rules of the particular menu, which may overwrite it. An unknown item
// gives an empty menu.
TreeMenu CPrjObjCommands::ContextMenu(TreeItem item)
{
    const TreeNode* node = m_tree.Node(item);
    if (!node)
        return {};
    TreeMenu menu = TreeMenuFor(node->data.nKind);
    CPageManager* manager = m_tree.GetPageManager();
    const bool open = ProjectOpen();
    const bool frameset = manager && manager->GetPageCode().GetFrameSetEnable();
    const qe::ClipFormat pageCopy = qe::RegisterClipboardFormat(kClpPageCopy);
    // The function calls itself for submenus, which is why it is held in a std::function variable
    // captured by reference and not in an auto lambda.
    std::function<void(std::vector<TreeMenuItem>&)> apply = [&](std::vector<TreeMenuItem>& items) {
        for (TreeMenuItem& entry : items) {
            // Submenu entries are handled before the test on the command. The "Page type" entry
            // has command -1 and is skipped itself, yet its Frame and Pop-up entries still get
            // their check marks.
            apply(entry.items);
            if (entry.command <= 0)
                continue;
            // A command that CommandState does not know stays enabled unless a menu rule below
            // says otherwise.
            bool enabled = true, checked = false;
            if (CommandState(entry.command, enabled, checked)) {
                entry.enabled = enabled;
                entry.checked = checked;
            }
            if (menu.name == L"PAGES_MENU") {
                switch (entry.command) {
                case ID_TREE_FRAMESET:
                    entry.checked = frameset;
                    entry.enabled = open;
                    break;
                case ID_TREE_IMPORT_PAGE:
                case ID_TREE_IMPORT_TEMPLATE:
                case ID_TREE_EXPORT_SCRIPT:
                case ID_TREE_IMPORT_SCRIPT:
                case ID_TREE_PAGE_PROPERTIES:
                case ID_TREE_INSERT_PAGE:
                case ID_TREE_IMPORT_PROJECT_PAGE:
                    entry.enabled = open;
                    break;
                case ID_TREE_PASTE_PAGE:
                    entry.enabled = open && CPageClipboardData().CanPasteClipboard(pageCopy);
                    break;
                default:
                    break;
                }
            } else if (menu.name == L"MESSAGES_MENU" && entry.command == ID_TREE_PASTE_MESSAGE_PAGE) {
                entry.enabled = open && CPageClipboardData().CanPasteClipboard(pageCopy);
            } else if (menu.name == L"PAGE_MENU" && entry.command == ID_TREE_SET_START_PAGE) {
                // A message page or a page with another window mode than 0 cannot be chosen as the
                // start page from the menu.
                const CPageCodeWnd* page = node->data.pPage;
                entry.enabled = page && page->m_windowMode == 0 && page->m_messageId == 0;
            } else if ((menu.name == L"BMPROOT_MENU" || menu.name == L"BMP_MENU") &&
                       entry.command != ID_TREE_IMPORT_BITMAP && entry.command != ID_TREE_REMOVE_RESOURCE) {
                // Narrows the general state instead of replacing it: the project must be open and
                // must also use bitmaps on the target. Importing and removing bitmaps are exempt
                // from the second condition.
                entry.enabled = entry.enabled && manager && manager->GetUseBitmapsOnTarget();
            }
        }
    };
    apply(menu.items);
    return menu;
}

// Returns true when the command is known here, even if the user cancelled or nothing could be
// done, and false only for a command it does not handle. The result is therefore no sign that the
// project changed.
bool CPrjObjCommands::Execute(int command)
{
    TreeItem selected = m_tree.Selected();
    const TreeNode* node = m_tree.Node(selected);
    switch (command) {
    case ID_TREE_INSERT_PAGE:
        m_documents.PostFrameCommand(ID_FRAME_INSERT_PAGE);
        return true;
    case ID_TREE_INSERT_MESSAGE_PAGE:
        m_documents.PostFrameCommand(ID_FRAME_INSERT_MESSAGE_PAGE);
        return true;
    case ID_TREE_REMOVE_PAGE:
        m_documents.PostFrameCommand(ID_FRAME_REMOVE_PAGE);
        return true;
    case ID_TREE_INSERT_PROC:
        m_documents.PostFrameCommand(ID_FRAME_INSERT_PROC);
        return true;
    case ID_TREE_REMOVE_PROC:
        m_documents.PostFrameCommand(ID_FRAME_REMOVE_PROC);
        return true;
    case ID_TREE_TOGGLE_PANE:
        m_documents.PostFrameCommand(ID_FRAME_TOGGLE_PROJECT_PANE);
        return true;
    case ID_TREE_PAGE_PROPERTIES:
        Post(WM_HMI_PAGES_PROPERTIES, 0, 0);
        return true;
    case ID_TREE_OPEN:
        m_tree.OpenNode(selected);
        return true;
    case ID_TREE_INSERT_LOCAL_PROC: {
        // Only a page or a local procedure node names a page; from other nodes the name is empty.
        const bool hasPage =
            node && (node->data.nKind == PrjNodeKind::Page || node->data.nKind == PrjNodeKind::LocalProcedures);
        const std::wstring page = hasPage ? PageNameOf(node->data.pPage) : std::wstring();
        // Send is used and not Post because the message carries a pointer into the local string,
        // which is gone once this block ends.
        if (qe::MessageTarget* window = m_tree.MainWindow())
            window->Send(WM_HMI_NEW_EVENT, 0, reinterpret_cast<qe::LPARAM>(page.c_str()));
        return true;
    }
    case ID_TREE_REMOVE_LOCAL_PROC: {
        const bool local = node && node->data.nKind == PrjNodeKind::LocalProcedures;
        const std::wstring page = local ? PageNameOf(node->data.pPage) : std::wstring();
        const std::wstring procedure = node && node->data.pObject ? node->data.pObject->GetName() : std::wstring();
        // The request holds bare pointers to the two strings above. They must stay alive until
        // Send returns, so neither may be replaced by a temporary.
        RemoveEventRequest request{page.c_str(), procedure.c_str()};
        if (qe::MessageTarget* window = m_tree.MainWindow())
            window->Send(WM_HMI_REMOVE_EVENT, 0, reinterpret_cast<qe::LPARAM>(&request));
        return true;
    }
    case ID_TREE_EXPORT_SCRIPT:
        ExportScript();
        return true;
    case ID_TREE_IMPORT_SCRIPT:
        ImportScript();
        return true;
    case ID_TREE_EXPORT_PAGE:
        ExportPage();
        return true;
    case ID_TREE_IMPORT_PAGE:
        ImportPage();
        return true;
    case ID_TREE_EXPORT_TEMPLATE:
        ExportTemplate();
        return true;
    case ID_TREE_IMPORT_TEMPLATE:
        ImportTemplate(false);
        return true;
    case ID_TREE_IMPORT_PROJECT_PAGE:
        ImportTemplate(true);
        return true;
    case ID_TREE_COPY_PAGE:
        CopyPage();
        return true;
    case ID_TREE_PASTE_PAGE:
        PastePage(false);
        return true;
    case ID_TREE_PASTE_MESSAGE_PAGE:
        PastePage(true);
        return true;
    case ID_TREE_RENAME_PAGE:
        RenamePage();
        return true;
    case ID_TREE_PAGE_FRAME:
        SetPageType(0);
        return true;
    case ID_TREE_PAGE_POPUP:
        SetPageType(1);
        return true;
    case ID_TREE_SET_START_PAGE:
        SetStartPage();
        return true;
    case ID_TREE_FRAMESET:
        ToggleFrameset();
        return true;
    case ID_TREE_IMPORT_FONT:
        ImportFont();
        return true;
    case ID_TREE_REMOVE_FONT:
        RemoveFont();
        return true;
    case ID_TREE_IMPORT_BITMAP:
        // ProjectOpen is tested first, so the manager is dereferenced only when there is one. The
        // bitmap folder is refilled only after a successful import.
        if (ProjectOpen() && m_ui.ImportBitmap(*m_tree.GetPageManager()))
            m_tree.FillBitmaps();
        return true;
    case ID_TREE_REMOVE_RESOURCE:
        RemoveResource(selected);
        return true;
    case ID_TREE_BITMAP_ON_TARGET:
        SetBitmapsOnTarget(false, true);
        return true;
    case ID_TREE_BITMAP_ALWAYS:
        SetBitmapsOnTarget(false, false);
        return true;
    case ID_TREE_ALL_BITMAPS_ON_TARGET:
        SetBitmapsOnTarget(true, true);
        return true;
    case ID_TREE_NO_BITMAPS_ON_TARGET:
        SetBitmapsOnTarget(true, false);
        return true;
    case ID_TREE_RENAME_RESOURCE:
        if (CanEditLabel(selected))
            m_tree.EditLabel(selected);
        return true;
    case ID_TREE_ADD_RESOURCE:
        AddResource();
        return true;
    case ID_TREE_MESSAGE_PROPERTIES:
        return true;
    default:
        return false;
    }
}

// Routes the Delete key by the kind of the selected node to the removal its menu offers. Folders
// fall through to the default and nothing happens.
void CPrjObjCommands::OnDeleteKey()
{
    const TreeNode* node = m_tree.Node(m_tree.Selected());
    if (!node)
        return;
    switch (node->data.nKind) {
    case PrjNodeKind::Page:
        m_documents.PostFrameCommand(ID_FRAME_REMOVE_PAGE);
        break;
    case PrjNodeKind::GlobalProcedures:
        // The node kind alone is not enough here: only a node that carries an object stands for a
        // procedure that can be removed.
        if (node->data.pObject)
            m_documents.PostFrameCommand(ID_FRAME_REMOVE_PROC);
        break;
    case PrjNodeKind::LocalProcedures:
        if (node->data.pObject)
            Execute(ID_TREE_REMOVE_LOCAL_PROC);
        break;
    case PrjNodeKind::Font:
        RemoveFont();
        break;
    case PrjNodeKind::Bitmap:
    case PrjNodeKind::Enumeration:
    case PrjNodeKind::ImageList:
    case PrjNodeKind::Set:
        RemoveResource(m_tree.Selected());
        break;
    default:
        break;
    }
}

// Starts editing only for kinds EndLabelEdit accepts, as both use CanEditLabel.
void CPrjObjCommands::OnEditKey()
{
    if (CanEditLabel(m_tree.Selected()))
        m_tree.EditLabel(m_tree.Selected());
}

// ---- variables and procedures

void CPrjObjCommands::ExportScript()
{
    // Writes the script text of variables and procedures as the content of a SCRIPT element. The
    // selected page decides the scope: its local ones when a page is selected, the project's
    // global ones otherwise.
    CPageManager* manager = m_tree.GetPageManager();
    if (!ProjectOpen())
        return;
    CPageCodeWnd* page = m_tree.GetSelectedPage();
    std::wstring path;
    if (!m_ui.SaveFileDialog(kFilterPageExport, L".pex", true, path))
        return;
    CXmlDocument document;
    pugi::xml_node root = document.CreateWithRoot(L"SCRIPT", L"UTF-16");
    if (!root) {
        Box(IDS_EXPORT_SCRIPT_ERROR, kExclamation);
        return;
    }
    CPageProcManager& procs = manager->GetProcManager();
    const std::wstring text =
        page ? CPageCode::GenerateScriptCode(manager->GetPageLocalVars(page), manager->GetPageLocalEvents(page))
             : CPageCode::GenerateScriptCode(procs.GetGlobVarsList(), procs.GetGlobEventList());
    qe::xml::SetText(root, text);
    if (!document.SaveFile(path))
        Box(IDS_SAVE_SCRIPT_ERROR, kExclamation);
}

// Reads variables and procedures from a script file into the selected page, or into the global
// lists when no page is selected. The file is first parsed into two local lists and compared with
// the project, so an invalid file or a refused overwrite returns before anything is changed.
void CPrjObjCommands::ImportScript()
{
    CPageManager* manager = m_tree.GetPageManager();
    if (!ProjectOpen())
        return;
    CPageCodeWnd* page = m_tree.GetSelectedPage();
    std::wstring path;
    if (!m_ui.OpenFileDialog(kFilterPageExport, L".pex", path))
        return;
    // An empty target name stands for the global scope in the lookups and removals below.
    const std::wstring target = page ? page->m_name : std::wstring();
    CXmlDocument document;
    pugi::xml_node root = document.LoadFile(path) ? document.DocumentElement() : pugi::xml_node();
    CPlcObjList variables(true, L"Variables"), procedures(true, L"Procedures");
    if (!root || !CPageCode::LoadScriptCode(&variables, &procedures, qe::xml::GetText(root), nullptr)) {
        m_ui.MessageBox(Text(IDS_INVALID_SCRIPT_FILE), kMbOk | kMbIconError);
        return;
    }
    CPageProcManager& procs = manager->GetProcManager();
    std::wstring conflicts;
    // This pass only finds out whether the user must be asked, so it stops at the first clash of
    // each kind. The removal loops further down run over the complete lists.
    for (std::size_t i = 0; i < variables.GetCount(); ++i)
        if (CPlcObject* variable = variables.GetAt(i); variable && procs.ExistsVar(target, variable->GetName())) {
            conflicts += L"Var: " + variable->GetName() + L"\r\n";
            break;
        }
    for (std::size_t i = 0; i < procedures.GetCount(); ++i)
        if (CPlcObject* procedure = procedures.GetAt(i); procedure && procs.ExistsProc(target, procedure->GetName())) {
            conflicts += L"Proc: " + procedure->GetName() + L"\r\n";
            break;
        }
    if (!conflicts.empty()) {
        std::wstring text = Text(IDS_OVERWRITE_SCRIPT_TEXT) + conflicts;
        if (!m_ui.ShowText(Text(IDS_OVERWRITE_SCRIPT_TITLE), text, false))
            return;
    }
    // Objects with the same names are removed before the copies go in. Swapping the two steps
    // would make the removal hit the newly imported ones.
    for (std::size_t i = 0; i < variables.GetCount(); ++i)
        if (CPlcObject* variable = variables.GetAt(i); variable && procs.ExistsVar(target, variable->GetName()))
            procs.RemoveVar(target, variable->GetName());
    for (std::size_t i = 0; i < procedures.GetCount(); ++i)
        if (CPlcObject* procedure = procedures.GetAt(i); procedure && procs.ExistsProc(target, procedure->GetName()))
            procs.RemoveProc(target, procedure->GetName());
    // A page's module is created on demand, so a page that had no script yet can receive one. For
    // a global import the module is null and the global lists are used.
    CPagePlcModule* module = page ? procs.CreatePagePLCModule(target) : nullptr;
    CPlcObjList* variableList = module ? &module->GetVarsList() : procs.GetGlobVarsList();
    CPlcObjList* procedureList = module ? &module->GetProcList() : procs.GetGlobEventList();
    variableList->CopyIn(variables);
    procedureList->CopyIn(procedures);
    SetModified();
    Post(WM_HMI_REFRESH_VARIABLES, 0, 0);
    Post(WM_HMI_REFRESH_EVENTS, 0, 0);
}

// ---- pages in files

void CPrjObjCommands::ExportPage()
{
    // Saves the selected page under a PAGE root together with what the procedure manager holds for
    // it. ImportPage reads the same form back.
    CPageManager* manager = m_tree.GetPageManager();
    CPageCodeWnd* page = m_tree.GetSelectedPage();
    if (!manager || !page)
        return;
    std::wstring path;
    if (!m_ui.SaveFileDialog(kFilterPageExport, L".pex", true, path))
        return;
    CXmlDocument document;
    pugi::xml_node root = document.CreateWithRoot(L"PAGE", L"UTF-16");
    if (!root) {
        Box(IDS_EXPORT_PAGE_ERROR, kExclamation);
        return;
    }
    // Open editors write their changes into the project first; otherwise the file would hold the
    // page as it was before those edits.
    m_documents.CommitAllDocuments();
    page->SerializeXML(document, root, &manager->GetProcManager());
    if (!document.SaveFile(path))
        Box(IDS_SAVE_PAGE_ERROR, kExclamation);
}

// Removes a page that is about to be replaced. The editors are closed first, because they are
// found by the address of the page or of its procedures, and the procedures by the page's name.
// Only then do the tree and the manager drop the page, so callers should not use the pointer
// afterwards.
void CPrjObjCommands::RemoveExistingPage(CPageCodeWnd* page)
{
    CPageManager* manager = m_tree.GetPageManager();
    if (!manager || !page)
        return;
    m_documents.CloseObjectDocument(page, DOCKIND_PAGE);
    m_documents.CloseObjectDocument(page, DOCKIND_LOCALVARS);
    if (CPagePlcModule* module = manager->GetProcManager().GetPagePLCModule(page->m_name))
        for (std::size_t i = 0; i < module->GetProcList().GetCount(); ++i)
            m_documents.CloseObjectDocument(module->GetProcList().GetAt(i), DOCKIND_PROCEDURE);
    m_tree.RemovePage(page);
    manager->RemovePage(page);
}

// Makes a name available for a new page: true when it was free or when the user agreed and the old
// page has been removed, false when the user refused. The old page is gone on a true result, so
// call this only when the new page is ready. The manager must exist.
bool CPrjObjCommands::ConfirmReplacePage(const std::wstring& name)
{
    CPageManager* manager = m_tree.GetPageManager();
    CPageCodeWnd* existing = manager->GetPageCode().GetPage(name);
    if (!existing)
        return true;
    if (m_ui.MessageBox(fmt::sprintf(Text(IDS_PAGE_EXISTS_OVERWRITE), name), kMbYesNo | kMbIconQuestion) != kIdYes)
        return false;
    RemoveExistingPage(existing);
    return true;
}

// Puts the page at the head of the project's object list and into the tree. It takes a bare
// pointer: callers release it from their unique_ptr first, so that the page is not destroyed when
// they return.
void CPrjObjCommands::AddNewPage(CPageCodeWnd* page, bool sort)
{
    CPageManager* manager = m_tree.GetPageManager();
    manager->GetObjList()->AddHead(page);
    m_tree.AddPage(page, sort);
}

// Replaces or adds a page from an export file. The page and its script are read into temporary
// objects and checked; the project is touched only once the file has proved valid and the user has
// agreed to replace a page of that name.
void CPrjObjCommands::ImportPage()
{
    CPageManager* manager = m_tree.GetPageManager();
    if (!ProjectOpen())
        return;
    std::wstring path;
    if (!m_ui.OpenFileDialog(kFilterPageExport, L".pex", path))
        return;
    CXmlDocument document;
    pugi::xml_node root = document.LoadFile(path) ? document.DocumentElement() : pugi::xml_node();
    // The script is read into this temporary manager so that a rejected or cancelled import leaves
    // the project's procedures alone. The page's module is copied across at the end.
    CPageProcManager temporary;
    qe::hmi::CReadNotes notes;
    std::unique_ptr<CPageCodeObj> object(root ? CPageCode::GenControlFromXML(document, root, PAGEOBJ_WND, &temporary)
                                              : nullptr);
    // The kind is tested before the casts to CPageCodeWnd below, and a page without a name is
    // refused because pages and their modules are looked up by name.
    if (!object || object->m_kind != PAGEOBJ_WND || object->m_name.empty()) {
        Box(IDS_INVALID_IMPORT_FILE, kExclamation);
        return;
    }
    manager->CheckReadPage(static_cast<CPageCodeWnd&>(*object));
    manager->ShowReadNotes(notes, CPath(path).FileName());
    // A copy is kept because the name is needed after the unique_ptr has given the page up.
    const std::wstring name = object->m_name;
    if (!ConfirmReplacePage(name))
        return;
    // Released only after the user's consent; on the earlier returns the unique_ptr destroys the
    // page that was read.
    auto* page = static_cast<CPageCodeWnd*>(object.release());
    AddNewPage(page, false);
    if (CPagePlcModule* module = temporary.GetPagePLCModule(name))
        manager->GetProcManager().SetPagePlcModule(name, new CPagePlcModule(*module));
    // The page entered the tree before its module was set, so the tree is filled again with both
    // in place.
    m_tree.FillTree();
    SetModified();
}

// Adds the selected page to a template file, creating the file's content when the path does not
// load. Work is done on the document in memory and saved as the last step, so a cancel or an error
// before that leaves an existing file unchanged.
void CPrjObjCommands::ExportTemplate()
{
    CPageManager* manager = m_tree.GetPageManager();
    CPageCodeWnd* page = m_tree.GetSelectedPage();
    if (!manager || !page)
        return;
    std::wstring name = page->m_name;
    if (!m_ui.RenamePage(name, Text(IDS_PAGE_NAME_LABEL)))
        return;
    std::wstring path;
    if (!m_ui.SaveFileDialog(kFilterTemplate, L".petx", false, path))
        return;
    CXmlDocument document;
    pugi::xml_node root;
    if (document.LoadFile(path)) {
        root = document.DocumentElement();
        if (!root || qe::xml::Name(root) != L"TEMPLATE") {
            Box(IDS_INVALID_TEMPLATE_SOURCE, kExclamation);
            return;
        }
        // Matching pages are collected first and removed in a second loop, because removing a
        // child while walking the children would invalidate the walk.
        std::vector<pugi::xml_node> same;
        for (pugi::xml_node child : root.children("PAGE"))
            if (qe::xml::GetAttribute(child, L"name") == name)
                same.push_back(child);
        for (pugi::xml_node child : same) {
            // The question is put for each page of that name, and one refusal ends the export,
            // including removals already made in memory.
            if (m_ui.MessageBox(fmt::sprintf(Text(IDS_OVERWRITE_TEMPLATE_PAGE), name), kMbYesNo | kMbIconQuestion) !=
                kIdYes)
                return;
            root.remove_child(child);
        }
    } else {
        root = document.CreateWithRoot(L"TEMPLATE", L"UTF-16");
        if (!root) {
            Box(IDS_EXPORT_TEMPLATE_ERROR, kExclamation);
            return;
        }
        qe::xml::SetAttribute(root, L"name", CPath(path).Name());
    }
    m_documents.CommitAllDocuments();
    // TransformInTemplate alters the page it is called on, so it gets a copy and the project's own
    // page stays as it is.
    std::unique_ptr<CPageCodeObj> copy(page->CreateCopy());
    if (!copy) {
        Box(IDS_EXPORT_TEMPLATE_ERROR, kExclamation);
        return;
    }
    CPageProcManager& procs = manager->GetProcManager();
    copy->TransformInTemplate(procs.GetPagePLCModule(copy->m_name));
    pugi::xml_node element = qe::xml::AppendElement(root, L"PAGE");
    copy->SerializeXML(document, element, &procs);
    // The chosen name is set on the element after writing. The copy keeps the page's own name
    // until then, because its module is looked up under that name.
    qe::xml::SetAttribute(element, L"name", name);
    if (!document.SaveFile(path))
        Box(IDS_SAVE_TEMPLATE_ERROR, kExclamation);
}

// Reads a template file, or another project's file when projectFile is true, and lets the user
// pick pages from it. Both kinds go through the same template reader, and only the file filter,
// the extension and the error text differ.
void CPrjObjCommands::ImportTemplate(bool projectFile)
{
    CPageManager* manager = m_tree.GetPageManager();
    if (!ProjectOpen())
        return;
    std::wstring path;
    if (!m_ui.OpenFileDialog(projectFile ? kFilterProject : kFilterTemplate, projectFile ? L".pagx" : L".petx", path))
        return;
    CXmlDocument document;
    CTemplatePages templates;
    qe::hmi::CReadNotes notes;
    pugi::xml_node root = document.LoadFile(path) ? document.DocumentElement() : pugi::xml_node();
    // The tests run from left to right: a root, a successful load and at least one template. The
    // reference taken below depends on the last one.
    if (!root || !templates.LoadTemplate(document, root) || !templates.GetPageTemplate(0)) {
        m_ui.MessageBox(projectFile ? Text(IDS_INVALID_IMPORT_FILE)
                                    : fmt::sprintf(Text(IDS_INVALID_TEMPLATE_FILE), path),
                        kExclamation);
        return;
    }
    CTemplatePage& read = *templates.GetPageTemplate(0);
    for (int i = 0; i < read.GetNumPages(); ++i)
        manager->CheckReadPage(*read.GetPageTemplate(i));
    manager->ShowReadNotes(notes, CPath(path).FileName());
    // The templates are local and vanish when this method returns, so the browser must copy
    // whatever it keeps.
    m_ui.BrowseTemplate(*manager, *templates.GetPageTemplate(0));
    SetModified();
}

// ---- the clipboard

void CPrjObjCommands::CopyPage()
{
    // Puts the selected page on the clipboard as the same PAGE element that ExportPage writes.
    // Editors are committed first, so the copy includes edits that are still open.
    CPageManager* manager = m_tree.GetPageManager();
    m_documents.CommitAllDocuments();
    CPageCodeWnd* page = m_tree.GetSelectedPage();
    if (!manager || !page)
        return;
    CXmlDocument document;
    pugi::xml_node root = document.CreateWithRoot(L"PAGE", L"UTF-16");
    if (!root) {
        Box(IDS_COPY_PAGE_ERROR, kExclamation);
        return;
    }
    page->SerializeXML(document, root, &manager->GetProcManager());
    // The document is saved as UTF-8 bytes and widened to a string for the clipboard; PastePage
    // loads that text back as XML.
    const std::string bytes = document.SaveToBytes(false, XmlEncoding::Utf8);
    CPageClipboardData().CopyDataToClipboard(qe::xml::ToWide(bytes.c_str()).c_str(),
                                             qe::RegisterClipboardFormat(kClpPageCopy));
}

// Finds a free name by adding a number from 0 to 9999: with Main_0 and Main_1 taken, pasting Main
// gives Main_2, and pasting Main_0 itself gives Main_0_0. An empty result means that every number
// is taken, and the caller must give up.
std::wstring CPrjObjCommands::PasteName(CPageManager& manager, const std::wstring& name)
{
    for (int i = 0; i <= 9999; ++i) {
        std::wstring candidate = fmt::sprintf(L"%s_%d", name, i);
        if (!manager.GetPageCode().GetPage(candidate))
            return candidate;
    }
    return {};
}

// Returns the lowest message id not used by a page: with 1, 2 and 4 in use it returns 3. The
// result is 0 when the whole range is taken, which is also the value of a page that is no message
// page.
int CPrjObjCommands::FreeMessageId(CPageManager& manager)
{
    std::vector<bool> used(kMaxMessageId + 1, false);
    for (CPageCodeObj* object : *manager.GetObjList())
        if (object && object->m_kind == PAGEOBJ_WND) {
            const int id = static_cast<CPageCodeWnd*>(object)->m_messageId;
            // The range test skips ordinary pages, whose id is 0, and keeps an id beyond the limit
            // from indexing past the vector. The vector has one extra slot so that ids index it
            // directly.
            if (id >= 1 && id <= kMaxMessageId)
                used[id] = true;
        }
    for (int id = 1; id <= kMaxMessageId; ++id)
        if (!used[id])
            return id;
    return 0;
}

// Adds the page on the clipboard under a new name, as a message page when message is true. A free
// name and, if needed, a free message id are settled before the page is read, because reading
// already puts its procedures into the project's manager.
void CPrjObjCommands::PastePage(bool message)
{
    CPageManager* manager = m_tree.GetPageManager();
    if (!ProjectOpen())
        return;
    const qe::ClipFormat format = qe::RegisterClipboardFormat(kClpPageCopy);
    CPageClipboardData clipboard;
    if (!clipboard.CanPasteClipboard(format))
        return;
    CXmlDocument document;
    if (!document.LoadText(clipboard.GetDataFromClipboard(format)))
        return;
    pugi::xml_node root = document.DocumentElement();
    const std::wstring name = root ? qe::xml::GetAttribute(root, L"name") : std::wstring();
    if (name.empty())
        return;
    const std::wstring newName = PasteName(*manager, name);
    if (newName.empty())
        return;
    int messageId = 0;
    if (message && (messageId = FreeMessageId(*manager)) == 0)
        return;
    // The name is changed in the XML before reading, so that the page and its procedures arrive
    // under the new name and do not meet those of the original page.
    qe::xml::SetAttribute(root, L"name", newName);
    qe::hmi::CReadNotes notes;
    std::unique_ptr<CPageCodeObj> object(
        CPageCode::GenControlFromXML(document, root, PAGEOBJ_WND, &manager->GetProcManager()));
    auto* page = object && object->m_kind == PAGEOBJ_WND ? static_cast<CPageCodeWnd*>(object.get()) : nullptr;
    // The copied page must be of the kind the command asks for. A page with message id 5 is
    // accepted for message true and refused for false; a page with id 0 the other way round.
    if (!page || (page->m_messageId != 0) != message) {
        // A rejected page leaves no procedures behind under its new name.
        if (page)
            manager->GetProcManager().RemovePagePLCModule(newName);
        return;
    }
    manager->CheckReadPage(*page);
    manager->ShowReadNotes(notes, L"ClpPageCopy");
    // The page arrives with the id of the page it was copied from, so it gets the free one found
    // above.
    if (message)
        page->m_messageId = messageId;
    object.release();
    AddNewPage(page, true);
    SetModified();
}

// Having the clipboard format is not enough: the handle must also resolve to a live object in this
// process's handle table, since the data holds a handle and not the page itself.
bool CPrjObjCommands::CanDropTemplatePage(const qe::DataObject& data)
{
    const auto handle = data.GetHandle(qe::RegisterClipboardFormat(kClpPageTempl));
    return handle && qe::HandleTable::Process().Resolve(*handle, kHandleModule, kClpPageTempl);
}

// Copies a page dragged from a template into the project. False means that nothing was dropped;
// true means that the drop was dealt with, which includes the user refusing to overwrite a page of
// the same name.
bool CPrjObjCommands::DropTemplatePage(const qe::DataObject& data)
{
    CPageManager* manager = m_tree.GetPageManager();
    const auto handle = data.GetHandle(qe::RegisterClipboardFormat(kClpPageTempl));
    auto* source =
        handle ? qe::HandleTable::Process().ResolveAs<CPageCodeWnd>(*handle, kHandleModule, kClpPageTempl) : nullptr;
    if (!manager || !source)
        return false;
    // The template the page belongs to travels as a second handle, under "ClpPageTemplSet".
    CTemplatePage* templatePage = nullptr;
    // This handle is optional. Without it the page is still added, but with no procedures, as
    // those are found only through the template.
    if (const auto set = data.GetHandle(qe::RegisterClipboardFormat(kClpPageTemplSet)))
        templatePage = qe::HandleTable::Process().ResolveAs<CTemplatePage>(*set, kHandleModule, kClpPageTemplSet);
    std::wstring name = source->m_name;
    if (!m_ui.RenamePage(name, Text(IDS_PAGE_NAME_LABEL)))
        return false;
    if (!ConfirmReplacePage(name))
        return true;
    std::unique_ptr<CPageCodeObj> copy(source->CreateCopy());
    if (!copy)
        return false;
    copy->m_name = name;
    // The module is looked up under the page's name in the template and stored under the name
    // chosen by the user, which may differ.
    if (templatePage)
        if (CPagePlcModule* module = templatePage->GetProcManager().GetPagePLCModule(source->m_name)) {
            manager->GetProcManager().SetPagePlcModule(name, new CPagePlcModule(name, *module));
        }
    AddNewPage(static_cast<CPageCodeWnd*>(copy.release()), true);
    SetModified();
    return true;
}

// ---- page names, types, start page, frame set

bool CPrjObjCommands::SaveOpenEditor(CPageCodeWnd& page, unsigned question)
{
    // Closes the page's editor, saving first where wanted. A question id of 0 saves without
    // asking; otherwise Yes saves, No closes without saving, and Cancel returns false with the
    // editor still open. A page without an open editor gives true at once.
    IDesignerDocument* document = m_documents.FindObjectDocument(&page, DOCKIND_PAGE);
    if (!document)
        return true;
    if (document->IsModified()) {
        const int answer = question ? m_ui.MessageBox(Text(question), kMbYesNoCancel | kMbIconQuestion) : kIdYes;
        if (answer == kIdCancel)
            return false;
        if (answer == kIdYes)
            document->SaveModified();
    }
    m_documents.CloseObjectDocument(&page, DOCKIND_PAGE);
    return true;
}

// Renames the selected page in the places that know it by name: its module, the start page setting
// and the tree label. The checks and the question about unsaved changes come first, so a cancelled
// rename changes none of them.
void CPrjObjCommands::RenamePage()
{
    CPageManager* manager = m_tree.GetPageManager();
    CPageCodeWnd* page = m_tree.GetSelectedPage();
    if (!manager || !page)
        return;
    const std::wstring oldName = page->m_name;
    std::wstring name = oldName;
    if (!m_ui.RenamePage(name, {}) || name == oldName)
        return;
    // Another page with this name blocks the rename, but the page itself does not count as a
    // clash.
    if (CPageCodeWnd* other = manager->GetPageCode().GetPage(name); other && other != page) {
        m_ui.MessageBox(fmt::sprintf(Text(IDS_PAGE_EXISTS), name), kMbOk | kMbIconInformation);
        return;
    }
    if (!SaveOpenEditor(*page, IDS_PAGE_MODIFIED_RENAME))
        return;
    // Compared before the page gets its new name, while the start page setting still holds the old
    // one.
    const bool start = manager->GetFirstPage() == oldName;
    // Modules are found by page name; without this move the page would lose touch with its local
    // variables and procedures.
    manager->GetProcManager().MovePagePLCModule(oldName, name);
    page->m_name = name;
    // The start page stays the start page under its new name.
    if (start)
        manager->SetFirstPage(name);
    m_tree.SetLabel(m_tree.GetPageItem(page), name);
    SetModified();
}

// Switches the selected page between frame (0) and pop-up (1). Choosing the type it already has
// returns early, so its editor is not closed and the project is not marked as modified.
void CPrjObjCommands::SetPageType(int windowMode)
{
    CPageCodeWnd* page = m_tree.GetSelectedPage();
    if (!page || page->m_windowMode == windowMode)
        return;
    // The open editor writes its changes into the page first, so that closing it loses nothing.
    SaveOpenEditor(*page, 0);
    page->m_windowMode = static_cast<std::uint16_t>(windowMode);
    // The icon is worked out after the mode has changed. When there is none for the page, the tree
    // keeps the old image.
    if (std::optional<PrjIcon> icon = m_tree.PageIcon(*page))
        m_tree.SetImage(m_tree.GetPageItem(page), *icon);
    SetModified();
}

// Does nothing for a page whose window mode is not 0 or for the page that is already the start
// page, so the tree is not rebuilt needlessly.
void CPrjObjCommands::SetStartPage()
{
    CPageManager* manager = m_tree.GetPageManager();
    CPageCodeWnd* page = m_tree.GetSelectedPage();
    if (!manager || !page || page->m_windowMode != 0 || page->m_name == manager->GetFirstPage())
        return;
    manager->SetFirstPage(page->m_name);
    m_tree.FillTree();
    // The page's item is looked up after the refill and selected again, because items from before
    // the refill cannot be relied on.
    m_tree.Select(m_tree.GetPageItem(page));
    SetModified();
}

// Turns the frame set on or off. Turning it on needs no question; turning it off needs the user's
// OK and then a successful RemoveFrameset, and if either is missing the flag, the tree and the
// modified state stay as they are.
void CPrjObjCommands::ToggleFrameset()
{
    CPageManager* manager = m_tree.GetPageManager();
    if (!ProjectOpen())
        return;
    m_ui.BusyCursor(true);
    CPageCode& code = manager->GetPageCode();
    bool go = true;
    if (code.GetFrameSetEnable()) {
        go = m_ui.MessageBox(Text(IDS_FRAMESET_LOST), kMbOkCancel | kMbIconQuestion) == kIdOk &&
             m_documents.RemoveFrameset();
    }
    if (go) {
        code.SetFrameSetEnable(!code.GetFrameSetEnable());
        m_tree.FillTree();
        SetModified();
    }
    // Reached whether or not the switch was made, so the busy cursor set above is ended in both
    // cases. An early return added in between would have to end it too.
    m_ui.BusyCursor(false);
}

// ---- fonts, bitmaps, resources

void CPrjObjCommands::ImportFont()
{
    // The font folder is refilled and the project marked only when a file was chosen and the
    // manager took it.
    CPageManager* manager = m_tree.GetPageManager();
    if (!manager) {
        ProgramError(kUnit, 4036);
        return;
    }
    std::wstring path;
    if (m_ui.OpenFileDialog(kFilterFont, L".plf", path) && manager->ImportFont(path)) {
        m_tree.FillFonts();
        SetModified();
    }
}

// Removes the selected font from the project. The user is asked only when the font is still in
// use; an unused font goes without a question.
void CPrjObjCommands::RemoveFont()
{
    CPageManager* manager = m_tree.GetPageManager();
    const TreeNode* node = m_tree.Node(m_tree.Selected());
    if (!manager || !node || node->data.nKind != PrjNodeKind::Font || node->data.strName.empty())
        return;
    // The name is copied so that it does not depend on the tree node, which is deleted below.
    const std::wstring name = node->data.strName;
    if (manager->isUsedFont(name) && m_ui.MessageBox(Text(IDS_FONT_USED), kMbOkCancel | kMbIconQuestion) != kIdOk)
        return;
    if (!manager->RemoveFont(name)) {
        Box(IDS_FONT_REMOVE_ERROR, kExclamation);
        return;
    }
    manager->OutputMessage(Text(IDS_FONT_REMOVED));
    m_tree.DeleteItem(m_tree.Selected());
    // Selection moves to the font folder, since the item that was selected no longer exists.
    const TreeItem fonts = m_tree.FolderItem(CPrjObjTree::Folder::Fonts);
    m_tree.Select(fonts);
    m_tree.Expand(fonts);
    SetModified();
}

// Deletes the bitmap, enumeration, image list or set behind an item, after asking. True means that
// it was removed; a refusal, another kind of node or a failed deletion gives false and leaves the
// tree as it was.
bool CPrjObjCommands::RemoveResource(TreeItem item)
{
    CPageManager* manager = m_tree.GetPageManager();
    const TreeNode* node = m_tree.Node(item);
    if (!manager || !node)
        return false;
    int kind = 0;
    switch (node->data.nKind) {
    case PrjNodeKind::Bitmap:
        kind = RESKIND_BITMAP;
        break;
    case PrjNodeKind::Enumeration:
        kind = RESKIND_ENUM;
        break;
    case PrjNodeKind::ImageList:
        kind = RESKIND_IMAGELIST;
        break;
    case PrjNodeKind::Set:
        kind = RESKIND_SET;
        break;
    default:
        return false;
    }
    const std::wstring name = node->data.strName;
    if (m_ui.MessageBox(fmt::sprintf(Text(IDS_REMOVE_RESOURCE), name), kMbOkCancel | kMbIconQuestion) != kIdOk)
        return false;
    if (!manager->DeleteRes(name, kind))
        return false;
    // The parent is read before DeleteItem, because the node pointer must not be used once its
    // item is gone.
    const TreeItem folder = node->parent;
    m_tree.DeleteItem(item);
    m_tree.Select(folder);
    m_tree.Expand(folder);
    return true;
}

// Sets whether bitmaps are available on the target: those of the whole folder when all is true,
// otherwise the selected one. The items are gathered first so that a single loop serves both
// cases; a selection that is no bitmap leaves the list empty.
void CPrjObjCommands::SetBitmapsOnTarget(bool all, bool onTarget)
{
    CPageManager* manager = m_tree.GetPageManager();
    if (!ProjectOpen())
        return;
    std::vector<TreeItem> items;
    if (all) {
        if (const TreeNode* bitmaps = m_tree.Node(m_tree.FolderItem(CPrjObjTree::Folder::Bitmaps)))
            items = bitmaps->children;
    } else if (const TreeNode* node = m_tree.Node(m_tree.Selected());
               node && node->data.nKind == PrjNodeKind::Bitmap && !node->data.strName.empty()) {
        items.push_back(m_tree.Selected());
    }
    for (TreeItem item : items)
        if (manager->SetBitmapOnTarget(m_tree.Node(item)->data.strName, onTarget))
            m_tree.SetImage(item, onTarget ? PrjIcon::BitmapOnTarget : PrjIcon::BitmapAlways);
}

bool CPrjObjCommands::CanEditLabel(TreeItem item) const
{
    const TreeNode* node = m_tree.Node(item);
    return node && (node->data.nKind == PrjNodeKind::Enumeration || node->data.nKind == PrjNodeKind::ImageList ||
                    node->data.nKind == PrjNodeKind::Set);
}

// Takes over a new label typed in the tree and returns true when it was accepted. An empty text,
// the old name, a name already taken by the same kind of resource or a resource that cannot be
// found gives false, with nothing changed.
bool CPrjObjCommands::EndLabelEdit(TreeItem item, const std::wstring& text)
{
    CPageManager* manager = m_tree.GetPageManager();
    TreeNode* node = m_tree.Node(item);
    if (!manager || !node || text.empty() || !CanEditLabel(item) || text == node->data.strName)
        return false;
    CPageCode& code = manager->GetPageCode();
    const std::wstring oldName = node->data.strName;
    void* resource = nullptr;
    int kind = 0;
    // Each case first makes sure that the new name is free among resources of its kind, then finds
    // the resource by its old name. An image list may thus share its name with a set. The default
    // case is the set, because CanEditLabel lets only three kinds through.
    switch (node->data.nKind) {
    case PrjNodeKind::Enumeration:
        if (code.m_enums.FindPagesEnum(text))
            return false;
        resource = code.m_enums.FindPagesEnum(oldName);
        kind = RESKIND_ENUM;
        break;
    case PrjNodeKind::ImageList:
        if (code.m_imageLists.FindList(text))
            return false;
        resource = code.m_imageLists.FindList(oldName);
        kind = RESKIND_IMAGELIST;
        break;
    default:
        if (code.m_sets.GetSet(text))
            return false;
        resource = code.m_sets.GetSet(oldName);
        kind = RESKIND_SET;
        break;
    }
    if (!resource)
        return false;
    // The open editor writes its changes into the resource before it is renamed and closed.
    if (IDesignerDocument* document = m_documents.FindObjectDocument(resource, kind);
        document && document->IsModified())
        document->SaveModified();
    // The cast must match the kind chosen in the switch above, as the resource travels as an
    // untyped pointer. A new resource kind has to be added in both places and in CanEditLabel.
    switch (kind) {
    case RESKIND_ENUM:
        static_cast<CPageEnum*>(resource)->SetName(text);
        break;
    case RESKIND_IMAGELIST:
        static_cast<CPageImgList*>(resource)->SetName(text);
        break;
    default:
        static_cast<CPageSet*>(resource)->SetName(text);
        break;
    }
    node->data.strName = text;
    manager->SetModifiedFlag(true);
    m_documents.CloseObjectDocument(resource, kind);
    m_tree.SetLabel(item, text);
    return true;
}

// Adds a resource of the selected folder's kind under the first free name and refills that folder,
// passing the new name along. Any other selection returns before the project is marked as
// modified.
void CPrjObjCommands::AddResource()
{
    CPageManager* manager = m_tree.GetPageManager();
    const TreeNode* node = m_tree.Node(m_tree.Selected());
    if (!ProjectOpen() || !node)
        return;
    CPageCode& code = manager->GetPageCode();
    switch (node->data.nKind) {
    case PrjNodeKind::Enumeratives: {
        const std::wstring name = code.m_enums.GetFirstFreeName();
        if (code.m_enums.AddEnum(name, -1, nullptr))
            m_tree.FillEnums(name);
        break;
    }
    case PrjNodeKind::ImageLists: {
        const std::wstring name = code.m_imageLists.GetFirstFreeName();
        if (code.m_imageLists.AddList(name))
            m_tree.FillImageLists(name);
        break;
    }
    case PrjNodeKind::Sets: {
        const std::wstring name = code.m_sets.GetFirstFreeName();
        if (code.m_sets.AddSet(name, L"VARIANT", 0, 0, false))
            m_tree.FillSets(name);
        break;
    }
    default:
        return;
    }
    SetModified();
}

} // namespace skevora
