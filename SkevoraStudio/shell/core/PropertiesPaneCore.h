#pragma once
// The properties pane without a toolkit: its four property grids ("Properties" group 1, "Events" group 2, "Doc"
// group 3, "All" group 0) bound to the page object the page editor announces, re-read when the object's values
// change, and the frame's reactions to the page editor's messages (WM_PAGEWND_SELECTPAGE, WM_HMI_REFRESH_PROPERTIES)
// that reach this pane and the local actions list. The plug-in's pane (gui/PropertiesPane) owns the grids' windows.
#include <array>
#include <functional>

#include "os/MessageTarget.h"

class CPageCodeObjList;
class CPageCodeWnd;

namespace skevora {

class CPageObj;
class CPropertiesGrid;

// Tabs of the pane: caption resource, control id, group.
struct PropertyTab {
    int captionId;
    const wchar_t* caption;
    int controlId;
    int group;
};
inline constexpr std::array<PropertyTab, 4> kPropertyTabs{{
    {5259, L"Properties", 1000, 1},
    {5261, L"Events", 1001, 2},
    {5114, L"Doc", 1002, 3},
    {5262, L"All", 1003, 0},
}};

class CPropertiesPaneCore {
public:
    // The grid of a tab (0 ... 3; not owned; null while the tab has none).
    void SetGrid(int tab, CPropertiesGrid* grid);
    CPropertiesGrid* GetGrid(int tab) const;

    // Binds the four grids (tabs 0, 1, 3, 2) to the object, null empties them. False, binding nothing, while the
    // "Properties" grid is missing or applying a change; false when a grid is missing.
    bool ShowObject(CPageObj* object);
    // Every grid reads its values again, tabs 0, 1, 3, 2; false when a grid is missing.
    bool RefreshProperties();

private:
    std::array<CPropertiesGrid*, 4> m_grids{};
};

// The frame's reactions to the page editor's two messages. localActions shows a page's actions (null: empty).
struct PageEditorPanes {
    CPropertiesPaneCore* properties = nullptr;
    std::function<void(CPageCodeObjList*)> showLocalActions;
    // Whether an MDI child is active (a closing view's announcement is then ignored).
    std::function<bool()> hasActiveChild;
    // The actions pane's insert and remove (36052, 36053) on the list of its current tab, and whether that tab
    // shows a list to edit (the global actions, or the actions of the page being edited).
    std::function<bool(int)> runActionCommand;
    std::function<bool()> canEditActions;
};
// WM_HMI_REFRESH_PROPERTIES and WM_PAGEWND_SELECTPAGE; false for other messages.
bool HandlePageEditorMessage(PageEditorPanes& panes, qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam);

} // namespace skevora
