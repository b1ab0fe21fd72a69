/*
 * Builds the designer's menus, accelerators and toolbars as plain data and adapts them for the IDE
 * that hosts the designer. A menu starts as a tree from DocumentMenu or MainMenu, in the
 * designer's own command numbers. For the host, MapToHostCommands renumbers that tree in place
 * through a lookup table, drops the items whose row says 0 and tidies the separators left over;
 * HostedMainMenu adds the removal of the key texts. No state is kept between calls: the tables are
 * constant, and each builder returns a fresh menu that the caller may change.
 */
#include "SkevoraStudio/shell/core/MenuModel.h"

#include <algorithm>
#include <cwctype>

#include "QeLexicon/DictionaryMng.h"

namespace skevora {
namespace {
// The designer's commands the host has a number of its own for (0: the host has none, the item goes).
struct CommandRow {
    int designer;
    int host;
};
// A number without a row passes through unchanged, so a row is needed only for a command that
// changes its number or goes. No host number appears in the designer column, so mapping a menu
// twice gives the same result as mapping it once.
constexpr CommandRow kHostCommands[] = {
    {36011, 32789}, // Save project
    {36107, 32784}, // Save project as
    {36009, 32776}, // Close project
    {36054, 32853}, // Options
    {36076, 32773}, // Communication settings
    {36131, 32844}, // Select target
    {36135, 33041}, // Refresh current target
    {36142, 0},     // Change Language
    {36055, 0},     // Link PLC project
    {36139, 0},     // Unlink PLC project
    {36074, 0},     // Refresh PLC project
    {36153, 0},     // PLC libraries
};
// Kept apart from the menu table because the two map differently: 36100 becomes 32978 on a toolbar
// but stays 36100 in a menu, while 36076 becomes 32773 in a menu but stays 36076 on a toolbar.
constexpr CommandRow kHostToolbarCommands[] = {{36100, 32978}}; // Simulation mode

// Linear search, so the rows need no order. A result of 0 comes from a row and means "drop", or
// from looking up 0 itself: 36011 gives 32789, 36142 gives 0, and 36010, which has no row, gives
// 36010.
int Lookup(const CommandRow* begin, const CommandRow* end, int command)
{
    const CommandRow* row = std::find_if(begin, end, [command](const CommandRow& r) { return r.designer == command; });
    return row == end ? command : row->host;
}

// Handles one level only; MapToHostCommands reaches the inner levels by its own recursion. With S
// for a separator, S A S S B S becomes A S B.
void DropStraySeparators(Menu& menu)
{
    Menu kept;
    for (MenuItem& item : menu) {
        if (item.IsSeparator() && (kept.empty() || kept.back().IsSeparator()))
            continue;
        kept.push_back(std::move(item));
    }
    // One removal is enough, since the loop never lets two separators stand together in the kept
    // list.
    if (!kept.empty() && kept.back().IsSeparator())
        kept.pop_back();
    menu = std::move(kept);
}

// A key for comparing titles, not for display: "V&ariables" gives "variables". Every "&" goes,
// wherever it stands.
std::wstring PlainTitle(const std::wstring& text)
{
    std::wstring plain;
    for (wchar_t c : text)
        if (c != L'&')
            plain += static_cast<wchar_t>(std::towlower(c));
    return plain;
}

// The item list must not be empty, because a popup is recognised by its items alone; its id stays
// 0.
MenuItem Popup(const wchar_t* text, Menu items)
{
    return MenuItem{0, text, std::move(items)};
}
MenuItem Command(int id, const wchar_t* text)
{
    return MenuItem{id, text, {}};
}
MenuItem Separator()
{
    // All defaults: id 0 with no text and no items is exactly what IsSeparator tests for.
    return MenuItem{};
}

// The document's own popup, by template.
Menu OwnPopupOf(unsigned templateId)
{
    // Numbers are shared between documents under different texts: 36025 inserts a record, a font
    // style or an expression depending on the template. The number alone therefore does not tell
    // which document a command is meant for.
    switch (templateId) {
    case 5131:
        return {Popup(L"&String", {Command(36021, L"&Insert..."), Command(36022, L"&Remove")})};
    case 5134:
        return {Popup(L"V&ariables",
                      {Command(36023, L"&Insert..."), Command(36024, L"&Remove"), Command(36034, L"&Groups...")})};
    case 5137:
        return {Popup(L"V&ariables", {Command(36023, L"&Insert..."), Command(36024, L"&Remove")})};
    case 5184:
        return {Popup(L"&Records", {Command(36025, L"&Insert..."), Command(36026, L"&Remove"), Separator(),
                                    Command(36084, L"Move up"), Command(36085, L"Move down")})};
    case 5179:
        return {Popup(L"&Font styles", {Command(36025, L"&New font style"), Command(36026, L"&Delete font style"),
                                        Separator(), Command(36143, L"&Add language..."),
                                        Command(36144, L"&Remove language")})};
    case 5502:
        return {Popup(L"&Expressions",
                      {Command(36025, L"&New expression..."), Command(36026, L"&Delete expression")})};
    default:
        return {};
    }
}
} // namespace

int HostCommandOf(int designerCommand)
{
    return Lookup(std::begin(kHostCommands), std::end(kHostCommands), designerCommand);
}

int HostToolbarCommandOf(int designerCommand)
{
    return Lookup(std::begin(kHostToolbarCommands), std::end(kHostToolbarCommands), designerCommand);
}

void MapToHostCommands(Menu& menu)
{
    Menu kept;
    for (MenuItem& item : menu) {
        if (item.IsPopup()) {
            // The inner level is mapped first, because only then is it known whether anything is
            // left in the popup.
            MapToHostCommands(item.items);
            // An emptied popup still has its text, so it would count as neither popup nor
            // separator and would remain as a dead item with id 0.
            if (item.items.empty())
                continue;
        } else if (item.id != 0) {
            // Only items with a non-zero id get here. A separator would look up as 0 and be
            // deleted along with the unwanted commands.
            item.id = HostCommandOf(item.id);
            if (item.id == 0)
                continue;
        }
        kept.push_back(std::move(item));
    }
    // Must follow the deletions, which create the strays: in the File menu the four PLC project
    // commands go, and the separators before and after them become neighbours.
    DropStraySeparators(kept);
    menu = std::move(kept);
}

void TranslateMenu(Menu& menu, const CDictionaryMng* dictionary)
{
    if (!dictionary)
        return;
    for (MenuItem& item : menu) {
        std::wstring translated;
        // The whole text is the key, including "&" and any tab with its accelerator, and it stays
        // as it is when the dictionary has no entry. Empty texts are skipped so that a separator
        // cannot gain a text and stop being one.
        if (!item.text.empty() && dictionary->Translate(item.text, translated))
            item.text = translated;
        TranslateMenu(item.items, dictionary);
    }
}

// Searches depth first in menu order. The pointer refers into the caller's menu and is good only
// until that menu is changed or destroyed.
const MenuItem* FindCommand(const Menu& menu, int id)
{
    for (const MenuItem& item : menu) {
        // Without the test for 0, a search for 0 would return the first separator.
        if (!item.IsPopup() && item.id == id && id != 0)
            return &item;
        if (const MenuItem* inner = FindCommand(item.items, id))
            return inner;
    }
    return nullptr;
}

// Compares with the English titles, so it has to run before TranslateMenu; a translated "&File"
// would no longer match and would be taken for the document's own. Top-level items that are not
// popups are left out. For the menu of template 5131 only "&String" remains.
Menu OwnPopups(const Menu& menu)
{
    static const std::wstring kShared[] = {L"file", L"edit", L"view", L"window", L"help"};
    Menu own;
    for (const MenuItem& item : menu)
        if (item.IsPopup() && std::find(std::begin(kShared), std::end(kShared), PlainTitle(item.text)) ==
                                  std::end(kShared))
            own.push_back(item);
    return own;
}

Menu DocumentMenu(unsigned templateId)
{
    // A template with a popup of its own has to be listed both here and in OwnPopupOf; with a case
    // there alone it would get an empty menu. The numbers without a case, such as 5104, get just
    // the shared popups.
    static const unsigned kTemplates[] = {5104, 5117, 5134, 5137, 5131, 5126, 5184, 5193, 5211, 5179, 5502};
    if (std::find(std::begin(kTemplates), std::end(kTemplates), templateId) == std::end(kTemplates))
        return {};
    Menu menu = {
        Popup(L"&File", {Command(36010, L"&New project\tCtrl+N"), Command(36008, L"&Open project\tCtrl+O"),
                         Command(36011, L"&Save project\tCtrl+S"), Command(36107, L"Save project as ..."),
                         Command(36009, L"&Close project"), Separator(), Command(36131, L"Select target..."),
                         Command(36135, L"Refresh current target"), Separator(),
                         Command(36055, L"&Link PLC project..."), Command(36074, L"Re&fresh PLC project"),
                         Command(36139, L"&Unlink PLC project"), Command(36153, L"PLC libraries..."), Separator(),
                         Command(36076, L"&Communication settings..."), Command(36142, L"Change Language..."),
                         Command(36054, L"Op&tions..."), Separator(), Command(57665, L"E&xit")}),
        Popup(L"&Edit", {Command(57643, L"&Undo\tCtrl+Z"), Separator(), Command(57635, L"Cu&t\tCtrl+X"),
                         Command(57634, L"&Copy\tCtrl+C"), Command(57637, L"&Paste\tCtrl+V")}),
        Popup(L"&View", {Command(36000, L"&Project"), Command(36002, L"P&roperties"), Command(36020, L"&Output")}),
    };
    // Added at this point so that the document's own popup stands between View and Window.
    for (MenuItem& own : OwnPopupOf(templateId))
        menu.push_back(std::move(own));
    menu.push_back(Popup(L"&Window", {Command(36140, L"Close all"), Separator(), Command(57650, L"&Cascade"),
                                      Command(57651, L"&Tile")}));
    menu.push_back(Popup(L"&Help", {Command(57666, L"&Index")}));
    return menu;
}

Menu MainMenu(bool windowMode)
{
    Menu menu = {
        Popup(L"&Project", {Command(ID_NEW_PROJECT, L"&New project\tCtrl+N"),
                            Command(ID_OPEN_PROJECT, L"&Open project\tCtrl+O"),
                            Command(ID_SAVE_PROJECT, L"&Save project\tCtrl+S"),
                            Command(ID_SAVE_PROJECT_AS, L"Save project as ..."),
                            Command(ID_CLOSE_PROJECT, L"&Close project")}),
        Popup(L"P&age", {Command(ID_INSERT_PAGE, L"&Insert page..."),
                         Command(ID_INSERT_MESSAGE_PAGE, L"Insert message page..."),
                         Command(ID_REMOVE_PAGE, L"&Remove page"), Separator(),
                         Command(ID_INSERT_PROCEDURE, L"I&nsert procedure..."),
                         Command(ID_REMOVE_PROCEDURE, L"R&emove procedure"), Separator(),
                         Command(ID_INSERT_ACTION, L"&Insert action..."), Command(ID_REMOVE_ACTION, L"&Remove action"),
                         Separator(), Command(ID_REPLACE_FONT, L"&Replace font..."),
                         Command(ID_IMPORT_LANGUAGE, L"&Import language from file..."),
                         Command(ID_EXPORT_LANGUAGE, L"E&xport language to file..."), Separator(),
                         Command(ID_TEMPLATES, L"Template management..."),
                         Command(ID_PARAMETERS, L"Parameters management..."),
                         Command(ID_REFRESH_PARAMETERS, L"Refresh parameters"), Separator(),
                         Command(ID_LINK_PLC, L"&Link PLC project..."), Command(ID_REFRESH_PLC, L"Re&fresh PLC project"),
                         Command(ID_UNLINK_PLC, L"&Unlink PLC project"), Command(ID_PLC_LIBRARIES, L"PLC libraries..."),
                         Separator(), Command(ID_BUILD_EVENTS, L"Build/Download Events")}),
        Popup(L"&Build", {Command(ID_COMM_SETTINGS, L"&Communication settings..."),
                          Command(ID_GENERATE, L"&Generate code\tF7"), Command(ID_DOWNLOAD, L"&Download project\tF5"),
                          Command(ID_GENERATE_RSM, L"Generate RSM"), Command(ID_GENERATE_DOC, L"Generate Doc."),
                          Command(ID_OPEN_COMPILED, L"Open compiled project to resolve compile errors"), Separator(),
                          Command(ID_SELECT_TARGET, L"Select target..."),
                          Command(ID_REFRESH_TARGET, L"Refresh current target"),
                          Command(ID_SIMULATION, L"Simulation mode"), Separator(),
                          Command(ID_CHANGE_LANGUAGE, L"Change Language..."), Command(ID_OPTIONS, L"Op&tions..."),
                          Command(ID_PROFILES, L"Configure profiles"), Separator(),
                          Command(ID_HELP_INDEX, L"&Index")}),
    };
    if (windowMode) {
        // "Configure profiles" belongs to the hosted designer: window mode has no PLC project to tie to.
        std::erase_if(menu[2].items, [](const MenuItem& item) { return item.id == ID_PROFILES; });
        menu.push_back(Popup(L"&View", {Command(ID_VIEW_PROJECT, L"&Project"),
                                        Command(ID_VIEW_PROPERTIES, L"P&roperties"),
                                        Command(ID_VIEW_ACTIONS, L"&Actions"),
                                        Command(ID_VIEW_PARAMETERS, L"Target vars and p&arameters"),
                                        Command(ID_VIEW_TEMPLATES, L"&Templates"), Command(ID_VIEW_OUTPUT, L"&Output"),
                                        Separator(), Command(ID_VIEW_MAIN_BAR, L"&Main"),
                                        Command(ID_VIEW_PAGE_BAR, L"Pa&ge"), Command(ID_VIEW_PROJECT_BAR, L"Pro&ject"),
                                        Separator(),
                                        Popup(L"Tool &windows", {Command(ID_TOOL_WINDOWS, L"All dockbars")})}));
    }
    return menu;
}

std::wstring WithoutAccelerator(const std::wstring& text)
{
    // Without a tab, find returns npos and substr then gives the whole text.
    return text.substr(0, text.find(L'\t'));
}

namespace {
void StripAccelerators(Menu& menu)
{
    for (MenuItem& item : menu) {
        item.text = WithoutAccelerator(item.text);
        StripAccelerators(item.items);
    }
}
} // namespace

Menu HostedMainMenu()
{
    // The hosted form is asked for, which keeps "Configure profiles" and has no View popup. As an
    // example of the steps below, "&Save project\tCtrl+S" with 36011 comes out as "&Save project"
    // with 32789.
    Menu menu = MainMenu(false);
    MapToHostCommands(menu);
    StripAccelerators(menu);
    return menu;
}

// Built on the first call and shared afterwards, so the reference stays good. Apart from Ctrl+F4,
// which has no item in MainMenu, the keys are also written in that menu's texts, and a changed key
// must be changed in both places.
const std::vector<Accelerator>& MainAccelerators()
{
    static const std::vector<Accelerator> table = {{L"Ctrl+N", ID_NEW_PROJECT}, {L"Ctrl+O", ID_OPEN_PROJECT},
                                                   {L"Ctrl+S", ID_SAVE_PROJECT}, {L"F7", ID_GENERATE},
                                                   {L"F5", ID_DOWNLOAD},         {L"Ctrl+F4", ID_CLOSE_CHILD}};
    return table;
}

// The numbers are the designer's own; a hosted caller passes them through HostToolbarCommandOf,
// which leaves the 0 of a separator as 0. An unknown toolbar gives an empty list.
std::vector<int> ToolBarCommands(unsigned resourceId)
{
    switch (resourceId) {
    case 5103: // window mode's "Main"
        return {ID_NEW_PROJECT, ID_OPEN_PROJECT, ID_SAVE_PROJECT, 0, ID_OUTPUT_COPY, 0, ID_HELP_INDEX};
    case 5105: // "HMI Page"
        return {ID_INSERT_PAGE, ID_INSERT_MESSAGE_PAGE, ID_REMOVE_PAGE, 0, ID_INSERT_PROCEDURE, ID_REMOVE_PROCEDURE, 0,
                ID_INSERT_ACTION, ID_REMOVE_ACTION};
    case 5223: // "HMI Project"
        return {ID_GENERATE, ID_DOWNLOAD, ID_GENERATE_RSM, 0, ID_SIMULATION, ID_COMM_SETTINGS, 0, ID_BUILD_EVENTS,
                ID_SELECT_TARGET};
    case 5416: // parameters pane, window mode
    case 5417: // parameters pane, hosted
        return {ID_PARAMETERS, ID_REFRESH_PARAMETERS_BAR};
    case 5415: // actions pane
        return {ID_INSERT_ACTION, ID_REMOVE_ACTION};
    default:
        return {};
    }
}

} // namespace skevora
