#pragma once
// The field devices of one page project, filed by name. The page manager owns one container per page
// project, fills it from the project's "device" elements and writes it back; the designer's device dialogs
// add, reload, rename and remove devices; the HMI code generator resolves parameter references through it;
// the page widgets use only the static reference tests. One thread at a time; nothing here locks.
//
// Order: devices are enumerated in the order they were filed; a device filed again (renamed, or replaced by
// a device of the same name) moves to the end. Positional access and name lists follow that order, which
// is stable while the container is not changed.
//
// Folders: the project folder is joined to file names as given, so callers pass it with a trailing
// separator. A device's copy of its description file lives in the project folder under its local file name.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

#include "QeDeviceTunables/DeviceParam.h"

class CDeviceContainer {
public:
    // Ids handed to devices made from description files lie in 0..MaxDeviceIds-1.
    static constexpr int MaxDeviceIds = 65000;
    // The packed parameter id of a reference that does not resolve.
    static constexpr std::uint32_t UnresolvedParam = 0xFFFFFFFFu;

    CDeviceContainer() = default;
    CDeviceContainer(const CDeviceContainer&) = delete;
    CDeviceContainer& operator=(const CDeviceContainer&) = delete;
    ~CDeviceContainer() = default;

    // ---- the devices ----
    int GetNumDevices() const { return int(m_devices.size()); }
    bool ExistsDevice(const std::wstring& name) const { return GetDeviceByName(name) != nullptr; }
    bool ExistsId(int id) const { return GetDeviceById(id) != nullptr; }
    CDeviceParam* GetDeviceByName(const std::wstring& name) const;
    // The first device in enumeration order with the id, or null.
    CDeviceParam* GetDeviceById(int id) const;
    // The n-th device (from 0), or null when n is not in 0..count-1.
    CDeviceParam* GetDeviceByPosIndex(int n) const;
    // Name of the first device with the id, or the empty text.
    std::wstring GetDeviceNameById(int id) const;
    // Appends every device name, in enumeration order.
    void GetDevicesName(std::vector<std::wstring>& names) const;
    // The largest device id, -1 when empty.
    int GetHighestDeviceID() const;
    // Gives the named device the id; an absent name changes nothing.
    void SetDeviceId(const std::wstring& name, int id);
    // Deletes the named device; an absent name changes nothing. Pointers to it become invalid.
    void RemoveDevice(const std::wstring& name);
    void RemoveAllDevices();
    // Files the device under its name (a device of that name is deleted); the container owns it.
    CDeviceParam* AddDevice(std::unique_ptr<CDeviceParam> device);

    // byId true: every device with the id takes the default protocol, protocol, address and word order;
    // one whose name differs from the given name is renamed (SetDevName rule), its project copy moved to the
    // valid file name of the given name with the old extension, and filed again. byId false: every device
    // named so gets the id. Refused (false, nothing changed) when the new name belongs to another device, or
    // when more than one device would take it.
    bool ChangeDeviceInfo(int id, const std::wstring& name, const std::wstring& defProtocol, COMM_PROTOCOL protocol,
                          const std::wstring& address, MB_WORDSORDER order, bool byId,
                          const std::wstring& projectFolder);

    // ---- description files and "device" elements ----
    // Reads the description file: a device filed under exactly that name gets its parameters reloaded;
    // otherwise a new device is made with the lowest free id that is not idToAvoid. Either way its path link
    // becomes the path and the file is copied into the project folder under the valid file name of the name
    // with the path's extension (never onto itself). Null when the file does not load or every id is taken.
    CDeviceParam* CreateOrLoadDeviceParamFromFile(const std::wstring& path, const std::wstring& name,
                                                  const std::wstring& projectFolder, const std::wstring& realFormat,
                                                  int idToAvoid);
    // A new device from a description root, filed under its name (replacing a device of that name).
    // protocol: negative leaves the default; empty defProtocol and address leave theirs.
    CDeviceParam* LoadDeviceParamFromXml(pugi::xml_node root, const std::wstring& name, int id,
                                         const std::wstring& defProtocol, int protocol, const std::wstring& address,
                                         const std::wstring& realFormat, MB_WORDSORDER order);
    // Reads the "device" children of the parent: a device with a local file name loads its copy in the
    // project folder; one without is an embedded description, written to the project folder first.
    // False at the first device that cannot be read (copy missing or not loading, "id" not a number, local
    // file name with a folder part); the devices read before stay.
    bool LoadDevices(pugi::xml_node parent, const std::wstring& projectFolder, const std::wstring& realFormat,
                     bool readWordOrder);
    // Appends one "device" element per device to the parent; the path link relative to the project folder
    // when one is given; "modbusWordOrder" only when asked.
    void SaveParametersToXml(pugi::xml_node parent, bool writeWordOrder, const std::wstring& projectFolder) const;
    // Reloads every device from its path link; one "Cannot refresh device <name> ( <path> )" line per device
    // that fails is appended to errorText. False when any failed.
    bool ReloadAllDevices(std::wstring& errorText, const std::wstring& projectFolder, const std::wstring& realFormat);

    // ---- parameter references ----
    // "@device.parameter" (parameter names may hold dots), judged from the last "@" of the text.
    static bool IsSymbolicNameOfParam(const std::wstring& text);
    // "@id.address.subindex:Type", numbers of digits and "x", judged from the last "@".
    static bool IsExplicitNameOfParam(const std::wstring& text);
    static bool IsNameOfParam(const std::wstring& text)
    {
        return IsExplicitNameOfParam(text) || IsSymbolicNameOfParam(text);
    }
    // Splits an explicit reference (outputs untouched when it is none); true when its three numbers are
    // numbers (ReadParamNumber), else false with the outputs filled.
    static bool GetValuesFromExplicitParameters(const std::wstring& text, std::wstring& deviceId, std::wstring& address,
                                                std::wstring& subIndex, std::wstring& type);
    // The number rule of references: whole text decimal, else whole text hexadecimal with optional "0x";
    // empty is 0; numbers beyond 32 bits give 0xFFFFFFFF. False when the text is no number.
    static bool ReadParamNumber(const std::wstring& text, std::uint32_t& value);
    // Device id in bits 31..24, address in 23..8, sub-index in 7..0 (higher bits dropped).
    static std::uint32_t PackParamId(std::uint32_t deviceId, std::uint32_t address, std::uint32_t subIndex);

    CDeviceParam* GetDeviceFromUrl(const std::wstring& text) const;
    CParameter* GetParamFromUrl(const std::wstring& text) const;
    // The packed parameter id of a reference (symbolic: under the device's default protocol, a missing
    // address counting as 0), or UnresolvedParam.
    std::uint32_t GetParamValueFromUrl(const std::wstring& text) const;
    // "@<device>.<parameter>" with the first device whose id is the parameter's parent id ("" when none).
    std::wstring GetParamNameWithDevice(const CParameter* param) const;

private:
    void Unfile(const CDeviceParam* device);
    int FreeDeviceId(int idToAvoid) const;

    std::vector<std::unique_ptr<CDeviceParam>> m_devices; // enumeration order
    std::unordered_map<std::wstring, CDeviceParam*> m_byName;
};
