/*
 * Fills the rows of the device grid and decides which clicks and edits it lets through. AddDevice
 * turns a device into a row whose cells carry their own control types and combo choices, and Click
 * later reads those back to prepare a combo that the owner fetches with TakeComboRequest. An edit
 * passes through Accept, which first guards the protected id and then asks Check for a refusal
 * message. The column of an accepted edit is remembered, because the owner's row-change handler
 * needs it to know which cell changed.
 */
#include "SkevoraStudio/resources/commands/core/DeviceParamGrid.h"

#include <algorithm>
#include <cwctype>

#include "QeDeviceTunables/DeviceParam.h"
#include "QeTranslator/PlcObject.h"
#include "SkevoraStudio/resources/commands/core/CommandStrings.h"
#include "SkevoraStudio/shell/core/DesignerInterfaces.h"
#include "os/NoCase.h"

namespace skevora {
namespace {

// Grid columns count from 0 at the id, but sub items start at the name, so the maps in a row are
// keyed by column - 1: the word order combo sits under key 4.
constexpr int kProtocolColumn = 3;
constexpr int kWordOrderColumn = 5;
constexpr int kWordOrders = 4;

// A whole decimal number with nothing after it (a sign allowed); false otherwise.
bool ParseDecimal(const std::wstring& text, long& value)
{
    // value is written only on success, so a caller's initial value survives a refused text. A
    // lone sign is refused too.
    if (text.empty())
        return false;
    size_t i = text[0] == L'-' || text[0] == L'+' ? 1 : 0;
    if (i == text.size())
        return false;
    long result = 0;
    for (; i < text.size(); ++i) {
        if (!std::iswdigit(text[i]))
            return false;
        result = result * 10 + (text[i] - L'0');
        // Checked after each digit, so a long run of digits stops here before the sum can
        // overflow. "999" parses and is left to the range check, while "100001" counts as no
        // number at all.
        if (result > 100000)
            return false;
    }
    value = text[0] == L'-' ? -result : result;
    return true;
}

} // namespace

CDeviceGridRules::CDeviceGridRules(MessageBox box, RowChangedFn rowChanged)
    : m_box(std::move(box)), m_rowChanged(std::move(rowChanged))
{}

std::wstring CDeviceGridRules::ProtocolText(unsigned id)
{
    return CommandText(IDS_CMD_PROTOCOL_0 + id);
}

std::wstring CDeviceGridRules::WordOrderText(int order)
{
    // Order 2 reads text 5716 + 1 + 2 = 5719; -1 and 4 both fall outside 0 to 3 and read 5716.
    return order < 0 || order >= kWordOrders ? CommandText(IDS_CMD_NO_WORD_ORDER)
                                             : CommandText(IDS_CMD_NO_WORD_ORDER + 1 + unsigned(order));
}

std::vector<std::wstring> CDeviceGridRules::WordOrderTexts()
{
    std::vector<std::wstring> texts;
    for (int order = 0; order < kWordOrders; ++order)
        texts.push_back(WordOrderText(order));
    return texts;
}

void CDeviceGridRules::AddDevice(CTreeGridModel& grid, const CDeviceParam& device,
                                 const std::vector<unsigned>& protocolIds, bool wordOrderColumn)
{
    auto info = std::make_unique<CItemInfo>();
    info->text = std::to_wstring(device.GetDevId());
    info->subItems.push_back(device.GetDevName());
    info->subItems.push_back(device.GetDefProtocol());
    std::vector<std::wstring> accessProtocols;
    device.GetDistinctDBAccessProtocols(accessProtocols);
    info->controlTypes[1] = CItemInfo::combobox;
    info->lists[1] = accessProtocols;

    std::vector<std::wstring> protocolChoices;
    // A device whose protocol id is not among the target's ids keeps this text of id 0. With ids
    // {0, 2, 3} and a device on 3, the choices are texts 5710, 5712 and 5713 and the cell shows
    // 5713.
    std::wstring protocolCell = ProtocolText(0);
    for (unsigned id : protocolIds) {
        protocolChoices.push_back(ProtocolText(id));
        if (id == unsigned(device.GetCommDeviceProtocolId()))
            protocolCell = protocolChoices.back();
    }
    info->subItems.push_back(protocolCell);
    info->controlTypes[kProtocolColumn - 1] = CItemInfo::combobox;
    info->lists[kProtocolColumn - 1] = protocolChoices;

    info->subItems.push_back(device.GetCommDeviceProtocolAddress());
    if (wordOrderColumn) {
        if (device.GetDefProtocol() == L"Modbus") {
            info->subItems.push_back(WordOrderText(device.GetModbusOrderId()));
            info->controlTypes[kWordOrderColumn - 1] = CItemInfo::combobox;
            info->lists[kWordOrderColumn - 1] = WordOrderTexts();
        } else {
            info->subItems.push_back(WordOrderText(-1));
            info->controlTypes[kWordOrderColumn - 1] = CItemInfo::edit; // 0: not editable here
        }
    }
    // The row remembers its index into m_protocolIds. That vector only grows, so the index stays
    // right when other rows are deleted and row numbers shift.
    info->userValue = int(m_protocolIds.size());
    m_protocolIds.push_back(protocolIds);
    grid.InsertRootItem(std::move(info));
}

// An unknown row or an index out of range gives a shared empty list. The reference points into
// m_protocolIds, so don't hold it across AddDevice, which may reallocate the vector.
const std::vector<unsigned>& CDeviceGridRules::ProtocolIds(const CTreeGridModel& grid, int row) const
{
    static const std::vector<unsigned> kNone;
    const CTreeItem* node = grid.GetNodeAt(row);
    if (!node || node->Data().userValue < 0 || node->Data().userValue >= int(m_protocolIds.size()))
        return kNone;
    return m_protocolIds[size_t(node->Data().userValue)];
}

std::wstring CDeviceGridRules::GetSelectedDeviceName(const CTreeGridModel& grid)
{
    const CTreeItem* node = grid.GetSelectedNode();
    return node ? node->Data().GetSubItem(0) : std::wstring();
}

ComboRequest CDeviceGridRules::TakeComboRequest()
{
    ComboRequest request = std::move(m_combo);
    // Moving leaves the row and column numbers in place, so the reset is what makes a second call
    // report row -1.
    m_combo = {};
    return request;
}

bool CDeviceGridRules::Click(CTreeGridModel& grid, int row, int column)
{
    const CTreeItem* node = grid.GetNodeAt(row);
    if (!node || column <= 0)
        return true;
    const auto type = node->Data().controlTypes.find(column - 1);
    if (type == node->Data().controlTypes.end())
        return true;
    // A cell marked as edit swallows the click, which keeps the word order of a device other than
    // "Modbus" from being edited. Cells without an entry, such as name and address, have already
    // gone to the base grid.
    if (type->second != CItemInfo::combobox)
        return false;
    grid.SelectRow(row);
    grid.SetFocusColumn(column);
    grid.EnsureVisible(row);
    const auto list = node->Data().lists.find(column - 1);
    m_combo = {row, column, list == node->Data().lists.end() ? std::vector<std::wstring>() : list->second,
               node->Data().ColumnText(column)};
    return false;
}

unsigned CDeviceGridRules::Check(const CTreeGridModel& grid, const CTreeItem& node, int column,
                                 const std::wstring& text) const
{
    if (column == 1) {
        // An empty name or one that is no identifier would be stored forced by the container, unlike the grid.
        if (text.empty() || !CPlcObject::CheckName(text))
            return IDS_CMD_BAD_DEVICE_NAME;
        // The row itself is left out, so changing only the case of its own name is allowed.
        for (const auto& root : grid.Roots())
            if (root.get() != &node && qe::EqualsNoCase(root->Data().GetSubItem(0), text))
                return IDS_CMD_SAME_NAME;
        return 0;
    }
    if (column == 0) {
        long id = 0;
        if (!ParseDecimal(text, id))
            return IDS_CMD_BAD_NUMBER;
        if (id < 0 || id > 254)
            return IDS_CMD_BAD_ID_RANGE;
        for (const auto& root : grid.Roots()) {
            long other = 0;
            // Ids are compared as numbers, so "07" collides with "7"; a row whose id text doesn't
            // parse is skipped.
            if (root.get() != &node && ParseDecimal(root->Data().text, other) && other == id)
                return IDS_CMD_SAME_ID;
        }
    }
    return 0;
}

bool CDeviceGridRules::Accept(const CTreeGridModel& grid, CTreeItem& node, int column, const std::wstring& text)
{
    // Refused without a message and ahead of Check. With protected id 0, changing 0 to 5 fails on
    // oldId and changing 3 to 0 fails on newId. A text that doesn't parse leaves -1 and goes on to
    // Check for its message.
    if (column == 0 && m_protectedId) {
        long newId = -1, oldId = -1;
        ParseDecimal(text, newId);
        ParseDecimal(node.Data().text, oldId);
        if (newId == *m_protectedId || oldId == *m_protectedId)
            return false; // the local device keeps its id and lends it to nobody
    }
    if (const unsigned message = Check(grid, node, column, text)) {
        if (m_box)
            m_box(message, message == IDS_CMD_BAD_ID_RANGE ? kMbOk | kMbIconError : kMbOk | kMbIconWarning);
        return false;
    }
    // Set before the base grid stores the text, so that a row change caused by the storing already
    // sees the right column.
    m_lastEditedColumn = column;
    return true;
}

void CDeviceGridRules::Notified(int offset, std::intptr_t value)
{
    // The row comes with the notification's value; the node is no row number.
    if (offset == 0 && m_rowChanged)
        m_rowChanged(int(value));
}

} // namespace skevora
