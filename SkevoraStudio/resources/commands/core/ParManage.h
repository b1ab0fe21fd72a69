#pragma once
// "Parameters management" (CDlgParManage) without a window: the page project's field devices in the device grid,
// adding a device from a description file, removing the selected one, and every row the grid reports changed
// written back into the page manager's device container. Every change marks the page project modified. The window
// lies in resources/commands/gui; the frame's "Parameters management..." runs it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SkevoraStudio/resources/commands/core/DeviceParamGrid.h"

class CPageManager;

namespace skevora {

// What the dialog takes from the designer's frame: the current profile's flags (none without a profile) and the
// device id the host gave with the local parameters file.
struct ParManageContext {
    std::optional<std::uint32_t> profileFlags;
    std::int32_t localDeviceId = 0;
};

class CParManage {
public:
    // A message box: the text (formatted) and the system's flags; the button chosen.
    using Box = std::function<int(const std::wstring& text, unsigned flags)>;

    CParManage(CPageManager& manager, ParManageContext context, Box box);

    // The grid the rows go into: the dialog's window, in place of the headless grid it starts with. Call before
    // Open; the grid must outlive this object's use.
    void UseGrid(CTreeGridModel& grid) { m_grid = &grid; }
    // Fills the grid: one row per device, ids 0 to the highest.
    void Open();
    CTreeGridModel& Grid() { return *m_grid; }
    CDeviceGridRules& Rules() { return m_rules; }
    // The columns' titles and widths as the dialog creates them (five, six with the word order).
    std::vector<std::pair<std::wstring, int>> Columns() const;
    bool HasWordOrderColumn() const { return m_wordOrder; }
    // The target's protocol ids (a single 0 when it lists none).
    const std::vector<unsigned>& ProtocolIds() const { return m_protocolIds; }

    // "Add Device" before the file dialog: the remote-parameters question where the profile lacks 0x20; false
    // when the user cancels.
    bool ConfirmAdd();
    // "Add Device" with the chosen file; true when a device was added.
    bool AddDeviceFile(const std::wstring& path);
    // "Remove Device": the selected row's device; false without a selection.
    bool RemoveSelected();
    // The grid's row change: the row written back into the container.
    void OnRowChanged(int row);

private:
    std::wstring Message(unsigned id) const;

    CPageManager& m_manager;
    ParManageContext m_context;
    Box m_box;
    CDeviceGridRules m_rules;
    CDeviceParamGrid m_ownGrid{m_rules};
    CTreeGridModel* m_grid = &m_ownGrid;
    std::vector<unsigned> m_protocolIds;
    bool m_wordOrder = false;
};

} // namespace skevora
