/*
 * Makes the settings dialog reachable in two ways: through CDeviceMng::Config, by an editor
 * callback set while the library is loaded, and through a dispatch class registered under a
 * ProgID. A LinkManager keeps the communication string, lets ShowSettings edit it and hands out
 * DeviceObjects that read parameter words over the link it names. Both ways end in EditCommString.
 * A caller sets the string with PutCommString or ShowSettings before GetDevice, since a device
 * keeps the string it was created with.
 */
#include "QeTargets/gui/DeviceLinkSettings.h"

#include <wx/app.h>

#include "QeTargets/DeviceLinkMng.h"
#include "QeTargets/DeviceMng.h"
#include "QeTargets/gui/CommStringDialog.h"
#include "os/ClassRegistry.h"
#include "os/Dispatch.h"

namespace qe::targets {
namespace {
// The device a manager hands out: its string, and parameter words read over the link it names.
class DeviceObject : public DispatchImpl<DeviceObject> {
public:
    explicit DeviceObject(std::wstring commString);
    static const Member kMembers[];

    HRESULT GetCommString(DispatchCall& call)
    {
        call.SetResult(Variant(m_commString));
        return S_OK;
    }
    HRESULT GetValue16(DispatchCall& call)
    {
        // The fallback -1 lies outside the range, so an argument without a usable number ends in
        // the same error as a bad index.
        const std::int64_t index = VariantToInt(call.Arg(0), -1);
        if (index < 0 || index > 0xFFFF)
            return call.Fail(L"GetValue16: parameter index out of range", DISP_E_BADINDEX);
        // The link is opened by the first read and stays open for later ones; a bad string
        // therefore shows up here, not in GetDevice.
        if (!m_link.GetActive() && !m_link.Open(m_commString))
            return call.Fail(L"GetValue16: " + m_link.GetOpenError());
        // The word alone cannot tell a failure, so GetSuccess decides whether it counts.
        const unsigned short value = m_link.GetParWord(static_cast<unsigned short>(index));
        if (!m_link.GetSuccess())
            return call.Fail(m_link.GetErrTimeOut() ? L"GetValue16: the target did not answer"
                                                    : L"GetValue16: the target refused");
        // Widened from unsigned short, so 65535 is returned as 65535 and not as -1.
        call.SetResult(Variant(std::int32_t(value)));
        return S_OK;
    }

protected:
    std::wstring SourceName() const override { return kDeviceLinkMngProgId; }

private:
    std::wstring m_commString;
    CDeviceMng m_link{false};
};

const DeviceObject::Member DeviceObject::kMembers[] = {
    {L"GetValue16", kDispDeviceGetValue16, DISPATCH_METHOD, &DeviceObject::GetValue16},
    {L"GetCommString", kDispDeviceGetCommString, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &DeviceObject::GetCommString},
};
DeviceObject::DeviceObject(std::wstring commString) : DispatchImpl(kMembers), m_commString(std::move(commString)) {}

// The manager: holds the project's string and shows the settings for it.
class LinkManager : public DispatchImpl<LinkManager> {
public:
    LinkManager();
    static const Member kMembers[];

    HRESULT PutCommString(DispatchCall& call)
    {
        m_commString = VariantToText(call.Arg(0));
        return S_OK;
    }
    HRESULT GetCommString(DispatchCall& call)
    {
        call.SetResult(Variant(m_commString));
        return S_OK;
    }
    // S_OK with the accepted string as the answer; kSettingsCancelled with an empty answer; E_FAIL when the
    // dialog cannot be shown (no GUI, or a stored string that does not parse) - the string stays then.
    HRESULT ShowSettings(DispatchCall& call)
    {
        // Edited as a copy and taken over only on Accepted.
        std::wstring edited = m_commString;
        switch (EditCommString(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, edited)) {
        case EditResult::Accepted:
            m_commString = edited;
            call.SetResult(Variant(m_commString));
            return S_OK;
        case EditResult::Cancelled:
            call.SetResult(Variant(std::wstring()));
            return kSettingsCancelled;
        case EditResult::Failed:
            break;
        }
        return E_FAIL;
    }
    HRESULT GetDevice(DispatchCall& call)
    {
        RefPtr<DeviceObject> device = MakeRef<DeviceObject>(m_commString);
        call.SetResult(Variant::FromDispatch(device.Get()));
        return S_OK;
    }

protected:
    std::wstring SourceName() const override { return kDeviceLinkMngProgId; }

private:
    std::wstring m_commString;
};

const LinkManager::Member LinkManager::kMembers[] = {
    {L"GetDevice", kDispGetDevice, DISPATCH_METHOD, &LinkManager::GetDevice},
    {L"ShowSettings", kDispShowSettings, DISPATCH_METHOD, &LinkManager::ShowSettings},
    {L"GetCommString", kDispGetCommString, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &LinkManager::GetCommString},
    {L"PutCommString", kDispPutCommString, DISPATCH_METHOD | DISPATCH_PROPERTYPUT, &LinkManager::PutCommString},
};
LinkManager::LinkManager() : DispatchImpl(kMembers) {}

bool EditForConfig(std::wstring& commString)
{
    // Cancelled and Failed look the same to CDeviceMng: both give false.
    return EditCommString(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, commString) == EditResult::Accepted;
}

const ClassRegistrar g_linkManagerClass(kDeviceLinkMngProgId, kDeviceLinkMngClsid, [] {
    // AddRef is called here so that the raw pointer goes out holding a reference for its receiver.
    IUnknown* object = new LinkManager;
    object->AddRef();
    return object;
});

// Its constructor runs as the library loads and sets the editor; its destructor clears it at
// unload, so that CDeviceMng keeps no pointer to a function whose code is gone.
struct Installer {
    Installer() { InstallDeviceLinkSettings(); }
    ~Installer() { CDeviceMng::SetConfigEditor({}); }
} g_installer;
} // namespace

void InstallDeviceLinkSettings()
{
    CDeviceMng::SetConfigEditor(&EditForConfig);
}
} // namespace qe::targets
