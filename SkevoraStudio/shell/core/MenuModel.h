#pragma once
// The designer's menus as data, without a toolkit: the document templates' shared menus and the mapping of the
// designer's command numbers onto the host's when it runs inside the IDE. The plug-in builds toolkit menus from
// these models; tests read them directly.
#include <string>
#include <vector>

class CDictionaryMng;

namespace skevora {

// One menu item: a command (id and text), a separator (id 0, no text, no items) or a popup (text and items).
struct MenuItem {
    int id = 0;
    std::wstring text;
    std::vector<MenuItem> items;

    bool IsSeparator() const { return id == 0 && text.empty() && items.empty(); }
    bool IsPopup() const { return !items.empty(); }
};
using Menu = std::vector<MenuItem>;

// The host's number of a designer command: the seven commands the host has of its own are renumbered (36011 Save
// project becomes 32789 ...), the five it has no place for (36142 Change Language, 36055, 36139, 36074 and 36153,
// the linked PLC project's commands) answer 0; any other number is kept. New project and Open project stay the
// designer's: the host's would make or open a PLC project in place of the open one.
int HostCommandOf(int designerCommand);
// The host's number of a control of the project toolbar (36100 Simulation mode becomes 32978).
int HostToolbarCommandOf(int designerCommand);
// Applies HostCommandOf to every item and, recursively, to every popup: items mapped to 0 are deleted, and so are
// the separators that would then stand at an end or beside another.
void MapToHostCommands(Menu& menu);
// Every text replaced by the dictionary's translation, where it has one (no dictionary: nothing changes).
void TranslateMenu(Menu& menu, const CDictionaryMng* dictionary);
// The first item of that command anywhere in the menu, or null.
const MenuItem* FindCommand(const Menu& menu, int id);

// The popups a document template adds to the host's menu bar: its own ("&String", "&Records" ...), never a second
// File, Edit, View, Window or Help (compared without the mnemonic's "&" and without regard to case).
Menu OwnPopups(const Menu& menu);

// The shared menu of the document template of that resource number (5104 ... 5502), as the designer's resources
// hold it: File, Edit, View, Window, Help and the document's own popup. Empty for an unknown number.
Menu DocumentMenu(unsigned templateId);

// The designer's commands (menu 5103, the toolbars, the output window's menu).
enum DesignerCommand : int {
    ID_NEW_PROJECT = 36010, ID_OPEN_PROJECT = 36008, ID_SAVE_PROJECT = 36011, ID_SAVE_PROJECT_AS = 36107,
    ID_CLOSE_PROJECT = 36009, ID_CLOSE_ALL = 36140, ID_CLOSE_CHILD = 36162,
    ID_INSERT_PAGE = 36012, ID_INSERT_MESSAGE_PAGE = 36079, ID_REMOVE_PAGE = 36013, ID_INSERT_PROCEDURE = 36032,
    ID_REMOVE_PROCEDURE = 36033, ID_INSERT_ACTION = 36052, ID_REMOVE_ACTION = 36053, ID_REPLACE_FONT = 36145,
    ID_IMPORT_LANGUAGE = 36092, ID_EXPORT_LANGUAGE = 36093, ID_TEMPLATES = 36127, ID_PARAMETERS = 36123,
    ID_REFRESH_PARAMETERS = 36130, ID_REFRESH_PARAMETERS_BAR = 36155, ID_LINK_PLC = 36055, ID_REFRESH_PLC = 36074,
    ID_UNLINK_PLC = 36139, ID_PLC_LIBRARIES = 36153, ID_BUILD_EVENTS = 36106,
    ID_COMM_SETTINGS = 36076, ID_GENERATE = 36104, ID_DOWNLOAD = 36071, ID_GENERATE_RSM = 36118,
    ID_GENERATE_DOC = 36128, ID_OPEN_COMPILED = 36141, ID_SELECT_TARGET = 36131, ID_REFRESH_TARGET = 36135,
    ID_SIMULATION = 36100, ID_OPTIONS = 36054, ID_PROFILES = 36163, ID_HELP_INDEX = 57666, ID_CHANGE_LANGUAGE = 36142,
    ID_OUTPUT_COPY = 36041, ID_OUTPUT_CLEAR = 36042,
    // Window mode's View menu: panes and toolbars, and the list of the docking panes.
    ID_VIEW_PROJECT = 36000, ID_VIEW_PROJECT2 = 36044, ID_VIEW_PROPERTIES = 36002, ID_VIEW_PROPERTIES2 = 36046,
    ID_VIEW_ACTIONS = 36048, ID_VIEW_ACTIONS2 = 36051, ID_VIEW_PARAMETERS = 36017, ID_VIEW_TEMPLATES = 36126,
    ID_VIEW_OUTPUT = 36020, ID_VIEW_OUTPUT2 = 36043, ID_VIEW_MAIN_BAR = 59392, ID_VIEW_PAGE_BAR = 36040,
    ID_VIEW_PROJECT_BAR = 36039, ID_TOOL_WINDOWS = 56507,
};

// Menu 5103 of the designer, one popup per group of commands: "&Project" (the page project's files), "&Page"
// (its content), "&Build" (target, build and tools); with the frame's own window (window mode) also "&View"
// (panes, toolbars and "Tool windows" with the item 56507 "All dockbars"). The texts carry their accelerators
// ("&New project\tCtrl+N").
Menu MainMenu(bool windowMode);
// The menu the hosted designer gives the host: the commands renumbered (MapToHostCommands), the five the host
// has no place for gone, "Configure profiles" kept, and no accelerator: the host's own keys (Ctrl+N, Ctrl+O,
// Ctrl+S, F7, F5, Ctrl+F4) stay the host's.
Menu HostedMainMenu();
// The text without its accelerator ("&New project\tCtrl+N" -> "&New project").
std::wstring WithoutAccelerator(const std::wstring& text);
// Accelerator table 5103 (window mode only): key text and command.
struct Accelerator {
    const wchar_t* key;
    int command;
};
const std::vector<Accelerator>& MainAccelerators();

// The toolbars' commands (0 a separator): page 5105, project 5223 (its 36100 mapped hosted, HostToolbarCommandOf),
// the window mode's main toolbar 5103 and the parameters pane's toolbars (5416 window mode, 5417 hosted).
std::vector<int> ToolBarCommands(unsigned resourceId);

} // namespace skevora
