/*
 * Keeps the device grid and the project's device container in step while the user adds, removes or
 * edits devices. Open comes first: it reads the target's protocol ids and word order support,
 * which the columns, later additions and row changes rely on. Edits arrive from the grid rules
 * through OnRowChanged, which normalises dependent cells, writes the row to the container and then
 * warns about a bad address. Additions and removals change the container before the grid, and each
 * successful change marks the project as modified.
 */
#include "SkevoraStudio/resources/commands/core/ParManage.h"

#include <filesystem>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeDeviceTunables/DeviceParam.h"
#include "QeScreenHub/PageManager.h"
#include "QeTranslator/PlcObject.h"
#include "SkevoraStudio/resources/commands/core/CommandStrings.h"
#include "SkevoraStudio/shell/core/DesignerInterfaces.h"

namespace skevora {
namespace {

// The first bit reserves the local device's id; the second lets devices be added without a
// warning.
constexpr std::uint32_t kProfileLocalParams = 0x08;
constexpr std::uint32_t kProfileRemoteParams = 0x20;

std::wstring RealFormatOf(CPageManager& manager)
{
    // The format may be null, and building a std::wstring from a null pointer is undefined.
    const wchar_t* format = manager.GetTargetDef().GetDefaultRealFormat();
    return format ? format : L"";
}

// The page project's folder (the working folder while none is open).
std::wstring ProjectFolderOf(CPageManager& manager)
{
    return manager.GetPrjPath().empty() ? manager.GetWorkingDir() : manager.GetPrjPath();
}

} // namespace

// The rules hold lambdas that capture this, so the object must stay at its address: a copy or move
// would leave them calling the old one. Without a box, messages are answered with OK.
CParManage::CParManage(CPageManager& manager, ParManageContext context, Box box)
    : m_manager(manager), m_context(context), m_box(std::move(box)),
      m_rules([this](unsigned message, unsigned flags) { return m_box ? m_box(Message(message), flags) : kIdOk; },
              [this](int row) { OnRowChanged(row); })
{
    // Without profile flags no id is protected.
    if (m_context.profileFlags && (*m_context.profileFlags & kProfileLocalParams))
        m_rules.SetProtectedId(m_context.localDeviceId);
}

std::wstring CParManage::Message(unsigned id) const
{
    return CommandText(id);
}

void CParManage::Open()
{
    m_wordOrder = m_manager.GetTargetDef().HasModbus_Words_Order();
    m_protocolIds.clear();
    m_manager.GetTargetDef().FillSupportedCommProtoIdList(m_protocolIds);
    // A target that lists no protocols still gets id 0, so the protocol combo has one choice.
    if (m_protocolIds.empty())
        m_protocolIds.push_back(0);
    CDeviceContainer& devices = m_manager.GetDevices();
    // Ids may have gaps, so each number up to and including the highest is tried. Rows therefore
    // appear in ascending id order.
    for (int id = 0; id <= devices.GetHighestDeviceID(); ++id)
        if (const CDeviceParam* device = devices.GetDeviceById(id))
            m_rules.AddDevice(*m_grid, *device, m_protocolIds, m_wordOrder);
}

std::vector<std::pair<std::wstring, int>> CParManage::Columns() const
{
    // The order must match the column numbers used by the grid rules. Word order comes last so
    // that leaving it out shifts no other column.
    std::vector<std::pair<std::wstring, int>> columns = {
        {CommandText(IDS_CMD_ID_COLUMN), 50},       {CommandText(IDS_CMD_NAME_COLUMN), 150},
        {CommandText(IDS_CMD_DB_MODE_COLUMN), 100}, {CommandText(IDS_CMD_PROTOCOL_COLUMN), 150},
        {CommandText(IDS_CMD_ADDRESS_COLUMN), 100},
    };
    if (m_wordOrder)
        columns.push_back({CommandText(IDS_CMD_WORD_ORDER_COLUMN), 200});
    return columns;
}

bool CParManage::ConfirmAdd()
{
    if (!m_context.profileFlags || (*m_context.profileFlags & kProfileRemoteParams))
        return true;
    // Asked only when flags are given and lack the remote bit. Without a box there is nobody to
    // ask and the addition goes ahead.
    return !m_box || m_box(Message(IDS_CMD_REMOTE_PARAMETERS_WARNING), kMbOkCancel | kMbIconWarning) != kIdCancel;
}

bool CParManage::AddDeviceFile(const std::wstring& path)
{
    if (path.empty()) {
        if (m_box)
            m_box(Message(IDS_CMD_BAD_PARAMETER_FILENAME), kMbOk | kMbIconError);
        return false;
    }
    // The slashed copy serves only to find the file's stem on any platform; loading and messages
    // use the path as given.
    std::wstring slashed = path;
    for (wchar_t& c : slashed)
        if (c == L'\\')
            c = L'/';
    std::wstring name = std::filesystem::path(slashed).stem().wstring();
    if (name.empty() || !CPlcObject::CheckName(name))
        name = CParameter::ForcePlcVarNameChange(name);
    CDeviceContainer& devices = m_manager.GetDevices();
    std::wstring unique = name;
    // The first free suffix is taken: with "Drive" and "Drive_1" present, a file Drive.x is added
    // as "Drive_2".
    for (unsigned n = 1; devices.ExistsDevice(unique); ++n)
        unique = fmt::sprintf(L"%s_%u", name, n);
    const bool keepLocal = m_context.profileFlags && (*m_context.profileFlags & kProfileLocalParams);
    // -1 means that no id has to be avoided, as device ids start at 0.
    const int idToAvoid = keepLocal ? m_context.localDeviceId : -1;
    CDeviceParam* device = devices.CreateOrLoadDeviceParamFromFile(path, unique, ProjectFolderOf(m_manager),
                                                                   RealFormatOf(m_manager), idToAvoid);
    // On failure neither the grid nor the modified flag has been touched yet.
    if (!device) {
        if (m_box)
            m_box(fmt::sprintf(Message(IDS_CMD_BAD_PARAMETER_FILE), path), kMbOk | kMbIconError);
        return false;
    }
    m_rules.AddDevice(*m_grid, *device, m_protocolIds, m_wordOrder);
    if (m_box)
        m_box(fmt::sprintf(Message(IDS_CMD_DEVICE_ADDED), unique, path), kMbOk | kMbIconInformation);
    m_manager.SetModifiedFlag(true);
    return true;
}

bool CParManage::RemoveSelected()
{
    // The device is removed by the name in the grid, so this depends on OnRowChanged having
    // carried renames into the container. The name is a copy and outlives the row.
    const std::wstring name = CDeviceGridRules::GetSelectedDeviceName(*m_grid);
    CTreeItem* node = m_grid->GetSelectedNode();
    if (name.empty() || !node)
        return false;
    m_manager.GetDevices().RemoveDevice(name);
    m_grid->DeleteItemAt(node, m_grid->GetSelectedRow());
    m_manager.SetModifiedFlag(true);
    return true;
}

void CParManage::OnRowChanged(int row)
{
    CTreeItem* node = m_grid->GetNodeAt(row);
    if (!node)
        return;
    CItemInfo& data = node->Data();
    const int id = std::wcstol(data.text.c_str(), nullptr, 10);
    const std::wstring name = data.GetSubItem(0);
    const std::wstring defProtocol = data.GetSubItem(1);
    const std::wstring protocolText = data.GetSubItem(2);
    // These two protocols carry no address, so the cell is cleared. This has to precede the
    // reading of address below, or the old text would be stored again.
    if (protocolText == CDeviceGridRules::ProtocolText(COMM_PROTOCOL_NOT_SPECIFIED) ||
        protocolText == CDeviceGridRules::ProtocolText(COMM_PROTOCOL_LOCAL))
        data.SetSubItemText(3, L"");
    const std::wstring address = data.GetSubItem(3);
    CDeviceContainer& devices = m_manager.GetDevices();
    const CDeviceParam* before = devices.GetDeviceById(id);
    // Copied before ChangeDeviceInfo alters the device, so that the check at the end can tell
    // whether the address changed. Without a device under this id the old address counts as empty.
    const std::wstring oldAddress = before ? before->GetCommDeviceProtocolAddress() : std::wstring();

    // The protocol id whose text the cell shows (the last match wins); 0 without a device.
    unsigned protocol = 0;
    if (before)
        for (unsigned candidate : m_rules.ProtocolIds(*m_grid, row))
            if (CDeviceGridRules::ProtocolText(candidate) == protocolText)
                protocol = candidate;

    MB_WORDSORDER order = MB_WORDSORDER_NOT_SET;
    if (m_wordOrder) {
        // The default protocol may just have been switched, so the word order cell is rebuilt each
        // time: blank and locked for other protocols, a combo for "Modbus". A blank cell matches
        // none of the texts and leaves the order as not set.
        if (defProtocol != L"Modbus") {
            data.SetSubItemText(4, CDeviceGridRules::WordOrderText(-1));
            data.controlTypes[4] = CItemInfo::edit;
            data.lists.erase(4);
        } else {
            const std::vector<std::wstring> texts = CDeviceGridRules::WordOrderTexts();
            data.controlTypes[4] = CItemInfo::combobox;
            data.lists[4] = texts;
            for (int i = 0; i < int(texts.size()); ++i)
                if (texts[size_t(i)] == data.GetSubItem(4))
                    order = i;
        }
    }
    // After an edit of column 0 the id read above is already the new one, so it can't identify the
    // stored device and byId is false. After any other edit, a rename included, the id is
    // unchanged and serves as the key.
    const bool byId = m_rules.LastEditedColumn() != 0;
    devices.ChangeDeviceInfo(id, name, defProtocol, COMM_PROTOCOL(protocol), address, order, byId,
                             ProjectFolderOf(m_manager));
    m_manager.SetModifiedFlag(true);

    const CDeviceParam* after = devices.GetDeviceById(id);
    int code = 0;
    // A bad address is stored all the same and only warned about. Comparing with the old address
    // keeps the warning from returning when another cell of that row is edited.
    if (after && address != oldAddress && !after->HasValidAddress(code) && m_box) {
        unsigned message = IDS_CMD_BAD_ADDRESS;
        if (code == DEVADDR_ERR_MODBUS_RTU)
            message = IDS_CMD_BAD_RTU_ADDRESS;
        else if (code == DEVADDR_ERR_MODBUS_TCP)
            message = IDS_CMD_BAD_TCP_ADDRESS;
        else if (code == DEVADDR_ERR_CANOPEN)
            message = IDS_CMD_BAD_CANOPEN_ADDRESS;
        m_box(Message(message), kMbOk | kMbIconWarning);
    }
}

} // namespace skevora
