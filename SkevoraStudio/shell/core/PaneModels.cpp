/*
 * Turns the page manager's project into plain tab and row lists for the frame's panes. A tab
 * carries a kind and an index instead of a pointer, and TabRows uses the two to look the library,
 * device or template up again when the rows are wanted. An object that is no longer found
 * therefore gives an empty list.
 */
#include "SkevoraStudio/shell/core/PaneModels.h"

#include "QeHmiModel/PageCodeAction.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiModel/PageEnums.h"
#include "QeHmiModel/PageImgListManager.h"
#include "QeHmiModel/PageSetManager.h"
#include "QeScreenHub/PageManager.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcVar.h"
#include "SkevoraStudio/shell/core/DesignerStrings.h"
#include "SkevoraStudio/shell/core/PageBuilderAppBase.h"

namespace skevora {
namespace {
std::vector<PaneRow> NameRows(const CPlcObjList& list)
{
    std::vector<PaneRow> rows;
    for (std::size_t i = 0; i < list.GetCount(); ++i)
        if (const CPlcObject* object = list.GetAt(i))
            rows.push_back({object->GetName(), {}});
    return rows;
}
} // namespace

std::vector<PaneTab> ParametersPaneTabs(CPageManager& manager, bool showsLibraryTabs, const CPageBuilderAppBase& app)
{
    std::vector<PaneTab> tabs;
    tabs.push_back({app.LoadTranslatedString(IDS_TARGET_VARS_TAB), PaneTabKind::TargetVars, 0});
    if (manager.HasExpVars())
        tabs.push_back({app.LoadTranslatedString(IDS_PLC_VARS_TAB), PaneTabKind::PlcVars, 0});
    if (showsLibraryTabs) {
        // The tab keeps the library's own number, not its position among the tabs. With libraries
        // 0, 1 and 2 where 1 has no module, the tabs carry the indexes 0 and 2, which TabRows can
        // hand straight back to the manager.
        for (int i = 0; i < manager.GetLibPlcFileNum(); ++i) {
            CPlcModule* module = manager.GetLibPlcModule(i);
            if (!module)
                continue;
            tabs.push_back({module->GetName(), PaneTabKind::LibraryBlocks, i});
            if (module->GetVarList().GetCount() > 0)
                tabs.push_back({module->GetName() + L" Vars", PaneTabKind::LibraryVars, i});
        }
    }
    CDeviceContainer& devices = manager.GetDevices();
    // Device ids may have gaps, so the loop runs up to and including the highest id and skips
    // those without a device.
    for (int id = 0; id <= devices.GetHighestDeviceID(); ++id)
        if (const CDeviceParam* device = devices.GetDeviceById(id))
            tabs.push_back({device->GetDevName(), PaneTabKind::Device, id});
    return tabs;
}

std::vector<PaneTab> TemplatesPaneTabs(CPageManager& manager, const CPageBuilderAppBase& app)
{
    std::vector<PaneTab> tabs;
    CTemplatePages& templates = manager.GetTemplates();
    for (int i = 0; i < templates.GetNumTemplates(); ++i)
        if (const CTemplatePage* page = templates.GetPageTemplate(i))
            tabs.push_back({page->GetName(), PaneTabKind::Template, i});
    if (tabs.empty())
        tabs.push_back({app.LoadTranslatedString(IDS_NO_TEMPLATES), PaneTabKind::NoTemplates, 0});
    return tabs;
}

std::vector<PaneRow> VariableRows(const CPlcObjList* list)
{
    std::vector<PaneRow> rows;
    if (!list)
        return rows;
    for (std::size_t i = 0; i < list->GetCount(); ++i) {
        const CPlcObject* object = list->GetAt(i);
        if (!object)
            continue;
        // An object that is not a variable keeps its row, with an empty type.
        const auto* variable = dynamic_cast<const CPlcVar*>(object);
        rows.push_back({object->GetName(), variable ? variable->GetTypeName() : std::wstring()});
    }
    return rows;
}

std::vector<PaneRow> TabRows(CPageManager& manager, const PaneTab& tab)
{
    switch (tab.kind) {
    case PaneTabKind::TargetVars:
        return VariableRows(manager.GetTargetVarsList());
    case PaneTabKind::PlcVars:
        return VariableRows(manager.GetExpoVarsList());
    case PaneTabKind::LibraryBlocks: {
        CPlcModule* module = manager.GetLibPlcModule(tab.index);
        if (!module)
            return {};
        std::vector<PaneRow> rows = NameRows(module->GetFunctionBlocks());
        for (PaneRow& row : rows)
            row.detail = L"FUNCTION_BLOCK";
        // Functions follow the function blocks in one list, and only the detail text tells them
        // apart.
        for (PaneRow row : NameRows(module->GetFunctions())) {
            row.detail = L"FUNCTION";
            rows.push_back(row);
        }
        return rows;
    }
    case PaneTabKind::LibraryVars: {
        CPlcModule* module = manager.GetLibPlcModule(tab.index);
        return module ? VariableRows(&module->GetVarList()) : std::vector<PaneRow>();
    }
    case PaneTabKind::Device: {
        std::vector<PaneRow> rows;
        const CDeviceParam* device = manager.GetDevices().GetDeviceById(tab.index);
        if (!device)
            return rows;
        for (int i = 0; i < device->GetNumParams(); ++i) {
            const CParameter& parameter = device->GetParam(i);
            rows.push_back({parameter.GetName(), parameter.GetTypeTarg()});
        }
        return rows;
    }
    case PaneTabKind::Template: {
        std::vector<PaneRow> rows;
        const CTemplatePage* page = manager.GetTemplates().GetPageTemplate(tab.index);
        // The page pointer is tested in the loop condition, so a missing template gives no rows.
        for (int i = 0; page && i < page->GetNumPages(); ++i)
            if (const CPageCodeWnd* templatePage = page->GetPageTemplate(i))
                rows.push_back({templatePage->m_name, {}});
        return rows;
    }
    case PaneTabKind::NoTemplates:
    default:
        return {};
    }
}

// Entries that are not actions are skipped, so row numbers can differ from positions in the list.
std::vector<PaneRow> ActionRows(CPageCodeObjList* actions)
{
    std::vector<PaneRow> rows;
    if (!actions)
        return rows;
    for (CPageCodeObj* object : *actions) {
        const auto* action = dynamic_cast<const CPageCodeAction*>(object);
        if (!action)
            continue;
        // A key or action without a name is shown by its number: with an empty key string, key
        // code 13 gives the row name "13".
        std::wstring key = action->GetKeyString();
        if (key.empty())
            key = std::to_wstring(action->m_keyCode);
        std::wstring what = action->GetActionString();
        if (what.empty())
            what = std::to_wstring(action->m_actionId);
        // The link text follows the action's name after a space: "Open" with the text "Main" gives
        // "Open Main". An empty text adds no trailing space.
        if (!action->m_text.empty())
            what += L" " + action->m_text;
        rows.push_back({key, what});
    }
    return rows;
}

} // namespace skevora
