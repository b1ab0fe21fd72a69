/*
 * Works out what the project dialogs list and whether they may close, from plain values, the
 * device catalogue and the file system. Both list builders walk the catalogue and keep each
 * device's index beside its row, because filtering and sorting make row and index differ. The
 * checks stop at the first rule that fails and answer its message, so the order of the tests
 * decides what the user reads.
 */
#include "Dravonix/projectui/core/ProjectDialogRules.h"

#include <algorithm>
#include <climits>
#include <filesystem>

#include "QeProjectCore/manager/CatalogQueryIntf.h"

namespace prjdlg {

// Without a catalogue the list is empty and selected stays -1, a selection that NewProjectError
// refuses.
CTargetList NewProjectTargets(const CCatalogQueryIntf* catalogue, const std::wstring& preselectedId)
{
    CTargetList list;
    if (!catalogue)
        return list;
    int defaultDevice = -1;
    for (int device = 0; device < catalogue->GetDeviceCount(); ++device) {
        if (!catalogue->IsVisible(device))
            continue;
        list.entries.push_back(
            {device, catalogue->GetOrderInNewPrj(device), catalogue->GetCaption(device), catalogue->GetDeviceID(device)});
        if (catalogue->IsDefaultInNewPrj(device))
            defaultDevice = device;
    }
    // Devices with equal order values keep their catalogue order, which is why the sort is stable.
    // Orders 2, none "B", 1, none "A" come out as 1, 2, "A", "B".
    std::stable_sort(list.entries.begin(), list.entries.end(), [](const ORDERREC& a, const ORDERREC& b) {
        if (a.order == INT_MAX && b.order == INT_MAX)
            return a.caption < b.caption;
        return a.order < b.order;
    });
    // The default is looked up again after the sort, as its row is known only now. Without a
    // default the -1 matches no entry, since catalogue indices start at 0.
    for (std::size_t i = 0; i < list.entries.size(); ++i)
        if (list.entries[i].device == defaultDevice)
            list.selected = int(i);
    if (list.selected < 0 && !preselectedId.empty())
        for (std::size_t i = 0; i < list.entries.size(); ++i)
            if (list.entries[i].id == preselectedId)
                list.selected = int(i);
    if (list.selected < 0 && !list.entries.empty())
        list.selected = 0;
    return list;
}

std::wstring Trim(const std::wstring& text)
{
    const auto first = text.find_first_not_of(L" \t\r\n");
    // A blank or empty text has no first character to keep, and substr would throw when given npos
    // as its start.
    if (first == std::wstring::npos)
        return {};
    const auto last = text.find_last_not_of(L" \t\r\n");
    return text.substr(first, last - first + 1);
}

namespace {
bool IsFolder(const std::wstring& folder)
{
    // With an error code the directory test does not throw; a path that cannot be examined counts
    // as no folder.
    std::error_code ignored;
    return std::filesystem::is_directory(std::filesystem::path(folder), ignored);
}
} // namespace

std::wstring NewProjectError(const std::wstring& name, const std::wstring& folder, int deviceCount, int selection)
{
    if (Trim(name).empty())
        return L"Insert project name";
    if (Trim(folder).empty())
        return L"Insert project directory";
    if (!IsFolder(Trim(folder)))
        return L"Destination directory invalid or not found";
    if (deviceCount <= 0 || selection < 0)
        return L"No targets defined.";
    return {};
}

std::wstring SaveAsError(const std::wstring& name, const std::wstring& folder)
{
    const std::wstring n = Trim(name), f = Trim(folder);
    if (n.empty())
        return L"Insert project name";
    if (f.empty())
        return L"Insert project directory";
    if (!IsFolder(f))
        return L"Destination directory invalid or not found";
    std::error_code ignored;
    // Anything already there under that name refuses the save, be it a file or a folder.
    if (std::filesystem::exists(std::filesystem::path(f) / std::filesystem::path(n), ignored))
        return L"Error: specified path already exists";
    return {};
}

std::wstring PasswordError(const std::wstring& password, const std::wstring& confirmation, bool confirmMode,
                           int minimumLength)
{
    if (password.empty())
        return L"Invalid empty password";
    if (confirmMode && confirmation.empty())
        return L"Invalid empty password";
    // Compared before the length is checked: "abc" against "abd" with a minimum of 8 reports the
    // mismatch, not the length. Outside confirm mode the confirmation is ignored.
    if (confirmMode && confirmation != password)
        return L"Passwords don't match";
    if (static_cast<int>(password.size()) < minimumLength)
        return L"Invalid password length. Need at least " + std::to_wstring(minimumLength) + L" chars";
    return {};
}

CSelTargetList SelectTargetList(const CCatalogQueryIntf* catalogue, const std::wstring& currentId)
{
    CSelTargetList list;
    if (!catalogue)
        return list;
    for (int device = 0; device < catalogue->GetDeviceCount(); ++device) {
        const std::wstring id = catalogue->GetDeviceID(device);
        if (!catalogue->IsVisible(device) && id != currentId)
            continue;
        // Taken before the push below, when the size of the list is still the row this device is
        // about to get.
        if (id == currentId)
            list.selected = int(list.devices.size());
        list.devices.push_back(device);
        const std::wstring caption = catalogue->GetCaption(device);
        // A device without a caption is shown by its id, so that no row is blank.
        list.captions.push_back(caption.empty() ? id : caption);
    }
    return list;
}

bool CanChangeTo(const std::wstring& id, const std::wstring& currentId)
{
    return !id.empty() && id != currentId;
}

} // namespace prjdlg
