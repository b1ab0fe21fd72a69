/*
 * Routes the page editor's selection and refresh messages to four grid pointers and to the list of
 * local actions. HandlePageEditorMessage reads the announced object from lParam, finds its page
 * for the actions, then hands the object itself to ShowObject. Binding and refreshing share
 * m_grids, so SetGrid must have filled all four slots before either can succeed.
 */
#include "SkevoraStudio/shell/core/PropertiesPaneCore.h"

#include "QeHmiModel/PageCodeWnd.h"
#include "QeInspector/PropertiesGrid.h"
#include "QeScreenWidgets/PageObj.h"
#include "SkevoraStudio/shell/core/MainFrame.h"

namespace skevora {
namespace {
// Binding and refreshing go through the tabs in this order.
constexpr int kOrder[] = {0, 1, 3, 2};

// The page an announced object stands for (the page's frame object) or lies on; null for the frame set's.
CPageCodeWnd* PageOf(CPageObj* object)
{
    CPageCodeObj* model = object->GetCodeObjData();
    // Climbs one owner only; if that owner is null or no page, the result is null.
    if (model && model->m_kind != PAGEOBJ_WND)
        model = model->m_owner;
    return model && model->m_kind == PAGEOBJ_WND ? static_cast<CPageCodeWnd*>(model) : nullptr;
}
} // namespace

void CPropertiesPaneCore::SetGrid(int tab, CPropertiesGrid* grid)
{
    if (tab >= 0 && tab < int(m_grids.size()))
        m_grids[std::size_t(tab)] = grid;
}

CPropertiesGrid* CPropertiesPaneCore::GetGrid(int tab) const
{
    return tab >= 0 && tab < int(m_grids.size()) ? m_grids[std::size_t(tab)] : nullptr;
}

bool CPropertiesPaneCore::ShowObject(CPageObj* object)
{
    CPropertiesGrid* first = m_grids[0];
    if (!first || !first->IsAccessible())
        return false;
    // A failure midway undoes nothing: with tab 3 missing, tabs 0 and 1 already hold the new
    // object and tab 2 keeps its old one.
    for (int tab : kOrder) {
        CPropertiesGrid* grid = m_grids[std::size_t(tab)];
        if (!grid)
            return false;
        // The order holds tab indexes, not groups: tab 3 gets group 0.
        grid->SetGroupID(kPropertyTabs[std::size_t(tab)].group);
        if (!grid->SetObject(object))
            return false;
    }
    return true;
}

bool CPropertiesPaneCore::RefreshProperties()
{
    for (int tab : kOrder) {
        CPropertiesGrid* grid = m_grids[std::size_t(tab)];
        if (!grid)
            return false;
        grid->SetGroupID(kPropertyTabs[std::size_t(tab)].group);
        grid->UpdateItems();
    }
    return true;
}

bool HandlePageEditorMessage(PageEditorPanes& panes, qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam)
{
    if (message == WM_HMI_REFRESH_PROPERTIES) {
        if (panes.properties)
            panes.properties->RefreshProperties();
        return true;
    }
    if (message != WM_PAGEWND_SELECTPAGE)
        return false;
    auto* object = reinterpret_cast<CPageObj*>(lParam);
    if (wParam != 0) {
        // A closing view's last word: nothing while another page is active.
        if (panes.hasActiveChild && panes.hasActiveChild())
            return true;
        if (panes.showLocalActions)
            panes.showLocalActions(nullptr);
    } else if (panes.showLocalActions) {
        // An object without a page matches neither branch, so the list keeps its present actions.
        if (!object) {
            panes.showLocalActions(nullptr);
        } else if (CPageCodeWnd* page = PageOf(object)) {
            panes.showLocalActions(&page->m_actionList);
        }
    }
    // The result is dropped: the message counts as handled even when binding fails.
    if (panes.properties)
        panes.properties->ShowObject(object);
    return true;
}

} // namespace skevora
