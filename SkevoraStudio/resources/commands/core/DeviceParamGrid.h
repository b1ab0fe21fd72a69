#pragma once
// The grid of field devices of "Parameters management" (CDeviceParamGrid) without a window: one root row per device
// of the tree grid model, the combo-box cells and their choices, and the checks of an edited id or name. The window
// (CSuperGridCtrl with the in-list combo) lies in resources/commands/gui; the dialog's rules in ParManage.h.
//
// Columns: 0 id, 1 name, 2 default protocol (combo of the device's access protocols), 3 communication protocol
// (combo of the target's protocol ids, texts 5710 + id), 4 address, 5 word order (only with the target's Modbus
// words order keyword; a combo for "Modbus" devices, not editable otherwise).
//
// The communication protocol cell shows the device's protocol id (never a position in the target's list), so that a
// target listing {0, 2, 3} shows and stores Modbus TCP as 3.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Dravonix/debugwin/core/TreeGrid.h"

class CDeviceParam;

namespace skevora {

// A drop-down combo over a cell that a click asked for.
struct ComboRequest {
    int row = -1;
    int column = -1;
    std::vector<std::wstring> choices;
    std::wstring current; // the cell's text, selected when the list opens
};

// The grid's rules over any tree grid (the headless model or the window CSuperGridCtrl): rows, combo cells and the
// checks of an edit. CDeviceParamGridOn<Base> puts them into the base grid's slots.
class CDeviceGridRules {
public:
    // A message box of the grid (text number, flags) and the owner's row change (the row).
    using MessageBox = std::function<int(unsigned message, unsigned flags)>;
    using RowChangedFn = std::function<void(int row)>;

    CDeviceGridRules(MessageBox box, RowChangedFn rowChanged);

    // Appends the device's row; protocolIds: the target's supported ids (a single 0 when it lists none).
    void AddDevice(CTreeGridModel& grid, const CDeviceParam& device, const std::vector<unsigned>& protocolIds,
                   bool wordOrderColumn);
    // Column 1 of the selected row; empty without a selection.
    static std::wstring GetSelectedDeviceName(const CTreeGridModel& grid);
    // The id nobody may take or give up (profile flag 8's local device); none by default.
    void SetProtectedId(std::optional<int> id) { m_protectedId = id; }
    // The column of the last accepted edit (-1 before any).
    int LastEditedColumn() const { return m_lastEditedColumn; }
    void SetLastEditedColumn(int column) { m_lastEditedColumn = column; }
    // The combo a click asked for (taken once); row -1 when none.
    ComboRequest TakeComboRequest();
    // The ids of a row's protocol choices, in choice order (the communication protocol combo).
    const std::vector<unsigned>& ProtocolIds(const CTreeGridModel& grid, int row) const;

    // The text of protocol id n (5710 + n) and of word order n (5717 + n; " " for none).
    static std::wstring ProtocolText(unsigned id);
    static std::wstring WordOrderText(int order);
    static std::vector<std::wstring> WordOrderTexts();

    // The slots: a click (true: the base grid's handling runs), an edit's end (true: the base stores the text),
    // the owner's notification.
    bool Click(CTreeGridModel& grid, int row, int column);
    bool Accept(const CTreeGridModel& grid, CTreeItem& node, int column, const std::wstring& text);
    void Notified(int offset, std::intptr_t value);

private:
    // The message number that refuses the edit, 0 to accept it.
    unsigned Check(const CTreeGridModel& grid, const CTreeItem& node, int column, const std::wstring& text) const;

    MessageBox m_box;
    RowChangedFn m_rowChanged;
    std::optional<int> m_protectedId;
    int m_lastEditedColumn = -1;
    ComboRequest m_combo;
    std::vector<std::vector<unsigned>> m_protocolIds; // by row's userValue
};

// The device grid on a base grid: the rules in its click, edit and removal slots; Delete never removes a row.
template <class Base> class CDeviceParamGridOn : public Base {
public:
    template <class... Args>
    explicit CDeviceParamGridOn(CDeviceGridRules& rules, Args&&... args)
        : Base(std::forward<Args>(args)...), m_rules(rules)
    {}
    void OnCellClick(int row, int column) override
    {
        if (m_rules.Click(*this, row, column))
            Base::OnCellClick(row, column);
    }
    void StoreEditedText(CTreeItem& node, int column, const std::wstring& text) override
    {
        if (m_rules.Accept(*this, node, column, text))
            Base::StoreEditedText(node, column, text);
    }
    bool CanDeleteRow(CTreeItem&, int) override { return false; }

protected:
    std::intptr_t Notify(int offset, CTreeItem* node, std::intptr_t value) override
    {
        m_rules.Notified(offset, value);
        return Base::Notify(offset, node, value);
    }
    CDeviceGridRules& m_rules;
};

// The headless grid (tests, and the dialog before its window exists).
using CDeviceParamGrid = CDeviceParamGridOn<CTreeGridModel>;

} // namespace skevora
