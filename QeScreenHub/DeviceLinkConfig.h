#pragma once
// The page manager's holder of the device-link component ("Vormexa.DeviceLinkMng.1", created by ProgID): it
// hands the project's communication string to the component, runs the component's settings dialog and reads
// the chosen string back. The component's class exists only while the link settings' GUI library is loaded;
// without it there is no component and the dialog counts as cancelled.
#include <cstdint>
#include <string>

#include "os/Dispatch.h"

namespace qe::hmi {

// The string offered when the project has none.
inline constexpr const wchar_t* kDefaultCommConfStr = L"Modbus:1,1000,M#COM:1,38400,N,8,1,H";

class CDeviceMng {
public:
    // Creates the component; on failure it has none (GetCreated false).
    CDeviceMng();
    virtual ~CDeviceMng();
    CDeviceMng(const CDeviceMng&) = delete;
    CDeviceMng& operator=(const CDeviceMng&) = delete;

    // Keeps the string and hands it to the component when there is one.
    void SetCommString(const std::wstring& text);
    // The settings dialog: false when cancelled (or no component). Success takes the device object, the
    // component's string and the device's 16-bit value; another failure counts as accepted, nothing read.
    bool RunDialog();
    // After an accepted dialog: the device object's string (when there is a device object), else the held one.
    std::wstring GetResult();

    bool GetCreated() const { return m_created; }
    const std::wstring& GetCommString() const { return m_commString; }
    std::uint16_t GetValue() const { return m_value; }

private:
    RefPtr<IDispatch> m_component;
    RefPtr<IDispatch> m_device;
    std::wstring m_commString;
    std::uint16_t m_value = 0;
    bool m_created = false;
};

} // namespace qe::hmi
