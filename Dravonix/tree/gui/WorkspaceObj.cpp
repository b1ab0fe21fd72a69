#include "Dravonix/tree/gui/WorkspaceObj.h"

#include <map>

namespace {
class ItemData : public wxTreeItemData {
public:
    explicit ItemData(int item) : index(item) {}
    int index;
};
} // namespace

CWorkspaceObj::CWorkspaceObj(wxWindow* parent, qe::MessageTarget* mainWindow)
    : wxTreeCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE | wxBORDER_NONE, wxDefaultValidator,
                 "projectTree"),
      m_mainWindow(mainWindow)
{
    Bind(wxEVT_TREE_ITEM_ACTIVATED, &CWorkspaceObj::OnActivated, this);
}

void CWorkspaceObj::Fill(CPlcModule* module, const std::wstring& projectName)
{
    Freeze();
    DeleteAllItems();
    m_model.Fill(module, projectName);
    std::map<int, wxTreeItemId> made;
    const auto& items = m_model.Items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const CProjectTreeModel::Item& item = items[i];
        auto* data = new ItemData(static_cast<int>(i));
        wxTreeItemId id;
        if (item.parent < 0)
            id = AddRoot(item.text, -1, -1, data);
        else
            id = AppendItem(made[item.parent], item.text, -1, -1, data);
        made[static_cast<int>(i)] = id;
    }
    if (!items.empty()) {
        const wxTreeItemId root = made[0];
        Expand(root);
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = GetFirstChild(root, cookie); child.IsOk(); child = GetNextChild(root, cookie))
            Expand(child);
    }
    Thaw();
}

void CWorkspaceObj::ClearTree()
{
    DeleteAllItems();
    m_model.Clear();
}

int CWorkspaceObj::ModelItem(const wxTreeItemId& id) const
{
    if (!id.IsOk())
        return -1;
    auto* data = dynamic_cast<ItemData*>(GetItemData(id));
    return data ? data->index : -1;
}

wxTreeItemId CWorkspaceObj::FindItem(const std::wstring& text) const
{
    std::vector<wxTreeItemId> pending;
    if (GetRootItem().IsOk())
        pending.push_back(GetRootItem());
    while (!pending.empty()) {
        const wxTreeItemId id = pending.back();
        pending.pop_back();
        if (GetItemText(id).ToStdWstring() == text)
            return id;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = GetFirstChild(id, cookie); child.IsOk(); child = GetNextChild(id, cookie))
            pending.push_back(child);
    }
    return {};
}

bool CWorkspaceObj::OpenItem(const wxTreeItemId& id)
{
    std::uint32_t message = 0;
    std::intptr_t lParam = 0;
    if (!m_mainWindow || !m_model.OpenRequest(ModelItem(id), message, lParam))
        return false;
    m_mainWindow->Post(message, 0, lParam);
    return true;
}

bool CWorkspaceObj::OnRoutedCommand(int command)
{
    return m_routed && m_routed(command);
}

void CWorkspaceObj::OnActivated(wxTreeEvent& event)
{
    if (!OpenItem(event.GetItem()))
        event.Skip();
}
