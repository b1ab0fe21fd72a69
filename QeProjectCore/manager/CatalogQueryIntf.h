#pragma once
// The device catalogue as the IDE offers it to the project manager (SetCatalogQueryIntf), the new-project and
// select-target dialogs and the main frame: the devices of the loaded list by index (0 to count-1) and what each
// brings. Without a loaded list every question answers "", 0, false, -1 or 2147483647.
#include <string>
#include <vector>

class CCatalogQueryIntf {
public:
    // Slots in the catalogue's order; the list operations append and return how many were appended.
    virtual int GetFiles(int device, std::vector<std::wstring>& files) = 0;
    virtual int GetLibraries(int deviceIndex, std::vector<std::wstring>& libraries) = 0;
    virtual int GetOptionalLibraries(int deviceIndex, std::vector<std::wstring>& libraries) = 0;
    virtual int GetDeviceCount() const = 0;
    virtual std::wstring GetDeviceID(int device) const = 0;
    virtual std::wstring GetCaption(int device) const = 0;
    virtual std::wstring GetTargetFile(int device) const = 0;
    virtual std::wstring GetTargetXMLFile(int device) const = 0;
    virtual std::wstring GetImageFile(int device) const = 0;
    virtual std::wstring GetTemplateProject(int device) const = 0;
    virtual std::wstring GetResourcesFile(int device) const = 0;
    virtual bool IsDefaultInNewPrj(int device) const = 0;
    virtual std::wstring GetTemplatePath(int device, bool withFolder) const = 0;
    virtual bool CanChangeTarget(int newDevice, int currentDevice) const = 0;
    // The index of the device with the id (compared with case), -1 when the catalogue has none.
    virtual int FindDevice(const std::wstring& deviceId) = 0;
    virtual bool IsVisible(int device) const = 0;
    virtual int GetOrderInNewPrj(int device) const = 0;
    virtual std::wstring GetSimTarget(int device) const = 0;
    virtual int GetCompatibleTargets(int device, std::vector<std::wstring>& targets) const = 0;
    virtual std::wstring GetAlternativeTargetID(int device) const = 0;
    virtual ~CCatalogQueryIntf() = default;
};
