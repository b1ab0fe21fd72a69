// Device description files and "device" elements: loading devices and their parameters, the project copies
// of description files, and writing the devices back as "device" elements.
#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <system_error>

#include "QeBase/FileManager.h"
#include "QeBase/Path.h"
#include "QeBase/ProgramError.h"
#include "QeBase/XmlDocument.h"
#include "QeBase/XmlHelpers.h"
#include "QeBase/XmlNode.h"
#include "QeDeviceTunables/DeviceContainer.h"
#include "QeDeviceTunables/NumberText.h"

namespace {

std::wstring Attr(pugi::xml_node element, const char* name)
{
    return qe::xml::AttributeText(element, name);
}

// The leading decimal integer of the text (white space and a sign allowed); nullopt when the text does not
// begin with one or it does not fit an int.
std::optional<int> LeadingDecimal(const std::wstring& text)
{
    std::size_t i = 0;
    // Moves i past the blanks and the sign, so the digits are counted from start.
    const bool negative = qe::devices::SkipBlanksAndSign(text, i);
    const std::size_t start = i;
    long long value = 0;
    // The value is capped at 2147483649, which keeps long inputs from overflowing. The cap lies
    // one above the magnitude of the smallest int, so "-2147483648" is still accepted while
    // "2147483648" and anything longer fail the range test below.
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
        value = std::min(value * 10 + (text[i] - L'0'), (long long)(std::numeric_limits<int>::max()) + 2);
    value = negative ? -value : value;
    // No digit was read when i is still at start, as for "" or "-". Text after the digits is
    // ignored: "12abc" gives 12.
    if (i == start || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(value);
}

// An attribute read as an integer: 0 when absent, not a number or beyond an int.
int AttrInt(pugi::xml_node element, const char* name)
{
    return LeadingDecimal(Attr(element, name)).value_or(0);
}

// The form of a parameter: "%.<n>D" in lower case, other texts as written, none by the target type.
std::wstring FormatOf(const std::wstring& form, const std::wstring& targetType, const std::wstring& realFormat)
{
    // "%.3D" becomes "%.3d". A form ending in a small "d" does not match and is returned as
    // written further down.
    if (!form.empty() && form.starts_with(L"%.") && form.ends_with(L"D")) {
        std::wstring lower = form;
        for (wchar_t& c : lower)
            c = (c >= L'A' && c <= L'Z') ? wchar_t(c - L'A' + L'a') : c;
        return lower;
    }
    if (!form.empty())
        return form;
    // Compared exactly, including case; a type found in none of the lists gives an empty format.
    static const wchar_t* const integerTypes[] = {L"char",          L"unsignedChar", L"short",
                                                  L"unsignedShort", L"int",          L"unsignedInt",
                                                  L"boolean",       L"digitalInput", L"digitalOutput"};
    for (const wchar_t* type : integerTypes) {
        if (targetType == type)
            return L"%d";
    }
    // The caller's real format applies only where the parameter brings no form of its own.
    if (targetType == L"double" || targetType == L"float")
        return realFormat.empty() ? L"%f" : realFormat;
    if (targetType == L"string")
        return L"%s";
    return {};
}

CParameter ReadParameter(pugi::xml_node par, int deviceId, const std::wstring& realFormat)
{
    CParameter param;
    param.SetParentDeviceId(deviceId);
    param.SetName(Attr(par, "name"));
    param.SetIpa(Attr(par, "ipa"));
    param.SetDescription(Attr(par, "descr"));
    param.SetMaxValue(Attr(par, "max"));
    param.SetMinValue(Attr(par, "min"));
    param.SetUnitMeasure(Attr(par, "um"));
    // "typehmi" takes precedence over "typetarg", and the type chosen here also decides the
    // default format below.
    std::wstring type = Attr(par, "typehmi");
    if (type.empty())
        type = Attr(par, "typetarg");
    param.SetTypeTarg(type);
    const int strSize = AttrInt(par, "strsize");
    // An absent, unreadable, zero or negative size leaves the parameter's initial string size in
    // place.
    if (strSize > 0)
        param.SetStrSize(strSize);
    param.SetFormat(FormatOf(Attr(par, "form"), type, realFormat));
    return param;
}

// A local file name names a file in the project folder: no folder part, not "." or "..".
bool IsPlainFileName(const std::wstring& name)
{
    // Both kinds of separator are refused, so "sub/a.xml" and "sub\a.xml" fail alike.
    return !name.empty() && name != L"." && name != L".." && name.find_first_of(L"/\\") == std::wstring::npos;
}

// Copies the description file over the project copy; a copy that is its own source is left alone, and a
// failed copy is not reported (the device is read; its copy is written again on the next reload).
void CopyDescription(const std::wstring& source, const std::wstring& target)
{
    namespace fs = std::filesystem;
    const fs::path from = CFileManager::ToNativePath(source);
    const fs::path to = CFileManager::ToNativePath(target);
    // The error code overloads keep a missing source or a locked target from throwing; the code
    // itself is not looked at.
    std::error_code error;
    // Compares the files and not the path texts, so two spellings of one path count as the same
    // file. The target is tested for existence first, as there is nothing to compare before the
    // first copy.
    if (fs::exists(to, error) && fs::equivalent(from, to, error))
        return;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
}

} // namespace

// Replaces the whole parameter list, so a reload also drops parameters that are gone from the
// description. The device id must be set before, because each parameter receives it as its parent
// id.
void CDeviceParam::LoadParametersFromXml(pugi::xml_node root, const std::wstring& realFormat)
{
    RemoveAllParams();
    pugi::xml_node list = root.child("deviceconfig").child("parameters");
    // A root without deviceconfig/parameters is taken as the list itself, with its "par" elements
    // directly below it.
    if (!list)
        list = root;
    for (pugi::xml_node par : list.children("par")) {
        CParameter param = ReadParameter(par, m_id, realFormat);
        for (pugi::xml_node entry : par.children("protocol")) {
            CParProtocol protocol(Attr(entry, "name"), Attr(entry, "commaddr"), Attr(entry, "commsubindex"));
            // The first protocol met becomes the default only if the device has none, so a default
            // set before loading, or kept from an earlier load, wins.
            if (m_defProtocol.empty())
                m_defProtocol = protocol.GetProtocolName();
            param.AddProtocol(protocol);
        }
        AddParam(param);
    }
}

// Marks the used ids in one walk and then takes the lowest gap: with 0, 1 and 3 used and 2 to
// avoid, the result is 4. An idToAvoid of -1 excludes nothing, and -1 is returned when no id is
// left.
int CDeviceContainer::FreeDeviceId(int idToAvoid) const
{
    std::vector<bool> used(MaxDeviceIds, false);
    for (const auto& device : m_devices) {
        // Ids outside the range can come from project elements; they cannot collide with an id
        // handed out here and would index past the vector.
        if (device->GetDevId() >= 0 && device->GetDevId() < MaxDeviceIds)
            used[std::size_t(device->GetDevId())] = true;
    }
    for (int id = 0; id < MaxDeviceIds; ++id) {
        if (id != idToAvoid && !used[std::size_t(id)])
            return id;
    }
    return -1;
}

CDeviceParam* CDeviceContainer::CreateOrLoadDeviceParamFromFile(const std::wstring& path, const std::wstring& name,
                                                                const std::wstring& projectFolder,
                                                                const std::wstring& realFormat, int idToAvoid)
{
    CXmlDocument document;
    // Loading comes before any change, so a file that cannot be read leaves an existing device
    // with its old parameters.
    if (!LoadXMLFileWithPreProcess(document, path))
        return nullptr;
    const pugi::xml_node root = document.document_element();
    const std::wstring localFilename = CFileManager::MakeValidFileName(name, L'_') + CPath(path).Ext();
    CDeviceParam* device = GetDeviceByName(name);
    if (device) {
        // Only the parameters are reloaded; the device keeps its id, protocol settings and place
        // in the order.
        device->LoadParametersFromXml(root, realFormat);
    } else {
        const int id = FreeDeviceId(idToAvoid);
        if (id < 0) {
            ProgramError("DeviceContainer", 399, L"no free device id for " + name);
            return nullptr;
        }
        device = LoadDeviceParamFromXml(root, name, id, {}, COMM_PROTOCOL_NOT_SPECIFIED, {}, realFormat,
                                        MB_WORDSORDER_NOT_SET);
    }
    // The device is filed by now in both cases, and these settings do not affect its key.
    device->SetLocalFilename(localFilename);
    device->SetPathLink(path);
    // The copy comes last and has no influence on the result, since the parameters were read from
    // the path itself.
    CopyDescription(path, projectFolder + localFilename);
    return device;
}

// Id and default protocol are set before the parameters are read, because LoadParametersFromXml
// uses both. Filing comes last, so a device of the same name is replaced only by a completely
// loaded one.
CDeviceParam* CDeviceContainer::LoadDeviceParamFromXml(pugi::xml_node root, const std::wstring& name, int id,
                                                       const std::wstring& defProtocol, int protocol,
                                                       const std::wstring& address, const std::wstring& realFormat,
                                                       MB_WORDSORDER order)
{
    auto device = std::make_unique<CDeviceParam>();
    device->SetDevName(name);
    device->SetDevId(id);
    device->SetModbusOrder(order);
    if (!defProtocol.empty())
        device->SetDefProtocol(defProtocol);
    if (protocol >= 0)
        device->SetCommDeviceProtocolId(COMM_PROTOCOL(protocol));
    if (!address.empty())
        device->SetCommDeviceProtocolAddress(address);
    device->LoadParametersFromXml(root, realFormat);
    return AddDevice(std::move(device));
}

bool CDeviceContainer::LoadDevices(pugi::xml_node parent, const std::wstring& projectFolder,
                                   const std::wstring& realFormat, bool readWordOrder)
{
    for (pugi::xml_node element : parent.children("device")) {
        std::wstring pathLink = Attr(element, "pathlink");
        // Undoes the relative form that SaveParametersToXml writes; rooted links are kept as they
        // are.
        if (!pathLink.empty() && !projectFolder.empty() && !CPath(pathLink).IsRooted())
            pathLink = CFileManager::GetFullFilename(pathLink, projectFolder);
        std::wstring localFilename = Attr(element, "localFilename");
        // Checked before anything is written, so an element without a readable id leaves no
        // project copy behind.
        const std::optional<int> id = LeadingDecimal(Attr(element, "id"));
        if (!id)
            return false;
        // Declared outside the branches because root may point into it; it has to live until the
        // parameters have been read.
        CXmlDocument copy;
        pugi::xml_node root;
        if (localFilename.empty()) {
            // An embedded description: the element is the description; it is written out as the project copy.
            localFilename = CFileManager::MakeValidFileName(Attr(element, "name"), L'_') + CPath(pathLink).Ext();
            copy.append_copy(element);
            copy.SaveFile(projectFolder + localFilename);
            // The parameters come from the element and not from the saved file, so reading does
            // not depend on the save.
            root = element;
        } else {
            if (!IsPlainFileName(localFilename) || !LoadXMLFileWithPreProcess(copy, projectFolder + localFilename))
                return false;
            root = copy.document_element();
        }
        const MB_WORDSORDER order = readWordOrder ? AttrInt(element, "modbusWordOrder") : MB_WORDSORDER_NOT_SET;
        // When two elements carry the same name, the later one replaces the earlier one, as
        // AddDevice does.
        CDeviceParam* device =
            LoadDeviceParamFromXml(root, Attr(element, "name"), *id, Attr(element, "defproto"),
                                   AttrInt(element, "commprotoid"), Attr(element, "commprotoaddr"), realFormat, order);
        device->SetLocalFilename(localFilename);
        device->SetPathLink(pathLink);
    }
    return true;
}

// Writes the settings of the devices but not their parameters; LoadDevices gets those back from
// the project copy named by "localFilename".
void CDeviceContainer::SaveParametersToXml(pugi::xml_node parent, bool writeWordOrder,
                                           const std::wstring& projectFolder) const
{
    using qe::xml::SetAttribute;
    for (const auto& device : m_devices) {
        pugi::xml_node element = qe::xml::AppendElement(parent, L"device");
        SetAttribute(element, L"name", device->GetDevName());
        SetAttribute(element, L"id", std::int32_t(device->GetDevId()));
        SetAttribute(element, L"defproto", device->GetDefProtocol());
        SetAttribute(element, L"commprotoid", std::int32_t(device->GetCommDeviceProtocolId()));
        SetAttribute(element, L"commprotoaddr", device->GetCommDeviceProtocolAddress());
        SetAttribute(element, L"localFilename", device->GetLocalFilename());
        if (writeWordOrder)
            SetAttribute(element, L"modbusWordOrder", std::int32_t(device->GetModbusOrderId()));
        std::wstring pathLink = device->GetPathLink();
        // A relative link still holds when the project folder and the linked file are moved
        // together. Without a project folder the link is written unchanged.
        if (!projectFolder.empty() && !pathLink.empty())
            pathLink = CFileManager::GetRelativeFilename(pathLink, projectFolder);
        SetAttribute(element, L"pathlink", pathLink);
    }
}

bool CDeviceContainer::ReloadAllDevices(std::wstring& errorText, const std::wstring& projectFolder,
                                        const std::wstring& realFormat)
{
    bool allReloaded = true;
    // Reloading keeps every device filed where it is, so the walk may use positions.
    for (int n = 0; n < GetNumDevices(); ++n) {
        CDeviceParam* device = GetDeviceByPosIndex(n);
        // Name and link are held as copies, so they remain usable for the error line whatever the
        // reload does to the device.
        const std::wstring name = device->GetDevName();
        const std::wstring pathLink = device->GetPathLink();
        // The name is the one the device is filed under, so the call finds it and reloads in place
        // instead of making a new device. One failure does not end the walk, and the failed device
        // keeps its parameters.
        if (!CreateOrLoadDeviceParamFromFile(pathLink, name, projectFolder, realFormat, -1)) {
            errorText += L"Cannot refresh device " + name + L" ( " + pathLink + L" )\n";
            allReloaded = false;
        }
    }
    return allReloaded;
}
