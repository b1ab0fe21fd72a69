#pragma once
// What the frame's panes show, as data, without a toolkit: the tabs of the parameters and templates panes in the
// order the frame builds them, the rows a tab lists, the actions lists and the outline of the project tree. The
// plug-in's panes are built from these; the page editor's panes (the project tree with its commands, the property
// grids, the action editors, the template and parameter views) replace the plain row lists a tab holds today by
// their own views, tab by tab, keeping the tabs.
#include <string>
#include <vector>

class CPageManager;
class CPageCodeObjList;
class CPlcObjList;

namespace skevora {

class CPageBuilderAppBase;

enum class PaneTabKind {
    TargetVars,    // the target's variables
    PlcVars,       // the linked PLC project's exported variables
    LibraryBlocks, // a PLC library's blocks
    LibraryVars,   // a PLC library's variables
    Device,        // a field device's parameters
    Template,      // a page template's pages
    NoTemplates,   // the one tab of a project without templates
};

struct PaneTab {
    std::wstring caption;
    PaneTabKind kind = PaneTabKind::TargetVars;
    int index = 0; // the library, device id or template index
};

// One row of a tab: a name and what it is (a type, a value, a description).
struct PaneRow {
    std::wstring name;
    std::wstring detail;
};

// The parameters pane: "Target vars"; "PLC vars" when the target supports exported variables; in window mode each
// PLC library with a module (its blocks, and "<module> Vars" when it has variables); each device by increasing id.
std::vector<PaneTab> ParametersPaneTabs(CPageManager& manager, bool showsLibraryTabs, const CPageBuilderAppBase& app);
// The templates pane: one tab per page template, or the one tab "No templates".
std::vector<PaneTab> TemplatesPaneTabs(CPageManager& manager, const CPageBuilderAppBase& app);
// The rows of a tab.
std::vector<PaneRow> TabRows(CPageManager& manager, const PaneTab& tab);
// Variables of a list: name and type.
std::vector<PaneRow> VariableRows(const CPlcObjList* list);
// Actions of a list: the key's name and "<action name> <link text>".
std::vector<PaneRow> ActionRows(CPageCodeObjList* actions);

} // namespace skevora
