// The container's model operations: filing, lookups, ids and ChangeDeviceInfo. Description files and
// "device" elements are in DeviceFiles.cpp, parameter references in ParamReference.cpp.
#include "QeDeviceTunables/DeviceContainer.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "QeBase/FileManager.h"
#include "QeBase/Path.h"

// The key is the name a device had when it was filed. A filed device is therefore renamed through
// Unfile and AddDevice; SetDevName alone would leave it under its old key.
CDeviceParam* CDeviceContainer::GetDeviceByName(const std::wstring& name) const
{
    const auto found = m_byName.find(name);
    return found == m_byName.end() ? nullptr : found->second;
}

// Ids need not be unique and can change without refiling, so there is no index for them and the
// list is walked.
CDeviceParam* CDeviceContainer::GetDeviceById(int id) const
{
    for (const auto& device : m_devices) {
        if (device->GetDevId() == id)
            return device.get();
    }
    return nullptr;
}

CDeviceParam* CDeviceContainer::GetDeviceByPosIndex(int n) const
{
    // The test for a negative n comes before the conversion to size_t, which would turn it into a
    // huge index.
    return n >= 0 && n < GetNumDevices() ? m_devices[std::size_t(n)].get() : nullptr;
}

std::wstring CDeviceContainer::GetDeviceNameById(int id) const
{
    const CDeviceParam* device = GetDeviceById(id);
    return device ? device->GetDevName() : std::wstring();
}

void CDeviceContainer::GetDevicesName(std::vector<std::wstring>& names) const
{
    for (const auto& device : m_devices)
        names.push_back(device->GetDevName());
}

int CDeviceContainer::GetHighestDeviceID() const
{
    int highest = -1;
    for (const auto& device : m_devices)
        highest = std::max(highest, device->GetDevId());
    return highest;
}

void CDeviceContainer::SetDeviceId(const std::wstring& name, int id)
{
    if (CDeviceParam* device = GetDeviceByName(name))
        device->SetDevId(id);
}

void CDeviceContainer::RemoveDevice(const std::wstring& name)
{
    if (const CDeviceParam* device = GetDeviceByName(name)) {
        // The map entry goes first, while the name is certain to be alive: a caller may pass text
        // that lives in the device deleted by the next line.
        m_byName.erase(name);
        std::erase_if(m_devices, [device](const auto& owned) { return owned.get() == device; });
    }
}

void CDeviceContainer::RemoveAllDevices()
{
    m_byName.clear();
    m_devices.clear();
}

// The device must not be null. Pointers to a device it replaces become invalid, while the returned
// pointer stays good until the device is removed.
CDeviceParam* CDeviceContainer::AddDevice(std::unique_ptr<CDeviceParam> device)
{
    RemoveDevice(device->GetDevName());
    // Taken before the move, which leaves the parameter empty.
    CDeviceParam* filed = device.get();
    m_byName[filed->GetDevName()] = filed;
    m_devices.push_back(std::move(device));
    return filed;
}

// Searches under the device's present name, so it has to run before SetDevName. The entry stays if
// it belongs to another device.
void CDeviceContainer::Unfile(const CDeviceParam* device)
{
    const auto found = m_byName.find(device->GetDevName());
    if (found != m_byName.end() && found->second == device)
        m_byName.erase(found);
}

bool CDeviceContainer::ChangeDeviceInfo(int id, const std::wstring& name, const std::wstring& defProtocol,
                                        COMM_PROTOCOL protocol, const std::wstring& address, MB_WORDSORDER order,
                                        bool byId, const std::wstring& projectFolder)
{
    // Names and filing stay as they are here, and the result is true even when no device has the
    // name.
    if (!byId) {
        for (const auto& device : m_devices) {
            if (device->GetDevName() == name)
                device->SetDevId(id);
        }
        return true;
    }
    // Gather first, change after: renaming refiles devices, which would disturb the walk.
    std::vector<CDeviceParam*> changed;
    std::vector<CDeviceParam*> renamed;
    for (const auto& device : m_devices) {
        if (device->GetDevId() != id)
            continue;
        changed.push_back(device.get());
        if (device->GetDevName() != name)
            renamed.push_back(device.get());
    }
    if (!renamed.empty()) {
        // SetDevName may store a name other than the one given, so the clash test uses the name as
        // a device would hold it.
        CDeviceParam probe;
        probe.SetDevName(name);
        const CDeviceParam* holder = GetDeviceByName(probe.GetDevName());
        // Another device of the new name would be replaced and lost; two devices of one id cannot both take it.
        if ((holder && holder != renamed.front()) || renamed.size() > 1)
            return false;
    }
    // Runs at most once, since more than one renamed device was refused above.
    for (CDeviceParam* device : renamed) {
        // The old local name is read before SetLocalFilename overwrites it.
        const bool hadCopy = !device->GetLocalFilename().empty();
        const std::wstring oldPath = projectFolder + device->GetLocalFilename();
        const std::wstring newLocal = CFileManager::MakeValidFileName(name, L'_') + CPath(oldPath).Ext();
        const std::wstring newPath = projectFolder + newLocal;
        std::unique_ptr<CDeviceParam> owned;
        for (auto& entry : m_devices) {
            if (entry.get() == device) {
                // Ownership is taken out of the list so that the device survives refiling. The
                // empty slot is erased below because the lookups dereference every entry.
                owned = std::move(entry);
                break;
            }
        }
        Unfile(device);
        std::erase_if(m_devices, [](const auto& entry) { return !entry; });
        device->SetDevName(name);
        device->SetLocalFilename(newLocal);
        // Only a copy that is a file moves (a device without one must not move the folder); a failed move
        // is not reported: the copy is written again on the device's next reload.
        std::error_code error;
        if (hadCopy && std::filesystem::is_regular_file(CFileManager::ToNativePath(oldPath), error) &&
            CPath(oldPath).PathName() != CPath(newPath).PathName())
            std::filesystem::rename(CFileManager::ToNativePath(oldPath), CFileManager::ToNativePath(newPath), error);
        // Files under the new name and puts the device at the end of the order.
        AddDevice(std::move(owned));
    }
    // The pointers gathered above are still valid, because renaming moved the ownership and not
    // the objects.
    for (CDeviceParam* device : changed) {
        device->SetDefProtocol(defProtocol);
        device->SetCommDeviceProtocolId(protocol);
        device->SetCommDeviceProtocolAddress(address);
        device->SetModbusOrder(order);
    }
    return true;
}
