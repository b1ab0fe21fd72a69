/*
 * Lets the user edit the project's communication string in the settings dialog of a late-bound
 * component. ConfigComm makes a holder for a single run, and the order counts: the string goes in
 * first, then the dialog runs, and the result is read only after it was accepted. A missing
 * component ends in the same empty result as a cancel.
 */
#include "QeScreenHub/DeviceLinkConfig.h"

#include "QeScreenHub/PageManager.h"
#include "QeTargets/DeviceLinkMng.h"
#include "os/ClassRegistry.h"

namespace qe::hmi {
namespace {

// Invokes every member as a method, the getters and the string setter included.
HRESULT Call(IDispatch* object, DISPID id, std::span<const Variant> args, Variant* result)
{
    return object->Invoke(id, DISPATCH_METHOD, args, result, nullptr);
}

} // namespace

CDeviceMng::CDeviceMng()
{
    HRESULT hr = E_FAIL;
    m_component = ClassRegistry::Process().CreateObject(qe::targets::kDeviceLinkMngProgId, &hr);
    m_created = static_cast<bool>(m_component);
}

CDeviceMng::~CDeviceMng() = default;

void CDeviceMng::SetCommString(const std::wstring& text)
{
    m_commString = text;
    if (m_component) {
        const Variant argument(text);
        Call(m_component.Get(), qe::targets::kDispPutCommString, {&argument, 1}, nullptr);
    }
}

bool CDeviceMng::RunDialog()
{
    if (!m_component)
        return false;
    Variant answer;
    const HRESULT hr = Call(m_component.Get(), qe::targets::kDispShowSettings, {}, &answer);
    // Tested before the general failure check, so a cancel is not taken for an accepted dialog
    // even if its code is negative.
    if (hr == qe::targets::kSettingsCancelled)
        return false;
    if (hr < 0)
        return true; // accepted, nothing read back
    Variant device;
    if (Call(m_component.Get(), qe::targets::kDispGetDevice, {}, &device) == S_OK && device.Type() == VT_DISPATCH &&
        device.GetDispatch())
        m_device = RefPtr<IDispatch>(device.GetDispatch());
    Variant text;
    if (Call(m_component.Get(), qe::targets::kDispGetCommString, {}, &text) == S_OK)
        m_commString = VariantToText(text);
    if (m_device) {
        Variant value;
        if (Call(m_device.Get(), qe::targets::kDispDeviceGetValue16, {}, &value) == S_OK)
            m_value = static_cast<std::uint16_t>(VariantToInt(value, 0));
    }
    return true;
}

std::wstring CDeviceMng::GetResult()
{
    if (m_device) {
        Variant text;
        if (Call(m_device.Get(), qe::targets::kDispDeviceGetCommString, {}, &text) == S_OK)
            m_commString = VariantToText(text);
    }
    return m_commString;
}

} // namespace qe::hmi

// Returns an empty string on cancel and leaves m_commConfStr as it was; keeping the new string is
// up to the caller.
std::wstring CPageManager::ConfigComm()
{
    qe::hmi::CDeviceMng holder;
    holder.SetCommString(m_commConfStr.empty() ? std::wstring(qe::hmi::kDefaultCommConfStr) : m_commConfStr);
    if (!holder.RunDialog())
        return {};
    // After a failed dialog call this is the string passed in above, since no device object was
    // taken.
    return holder.GetResult();
}
