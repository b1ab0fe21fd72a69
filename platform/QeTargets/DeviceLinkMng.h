#pragma once
// The automation face of the link settings that the page designer creates by ProgID: a manager that holds
// a communication string and shows the settings dialog, and the device object it hands out. The class is
// registered by QeTargetsGui while it is loaded; a program without it has no such class (the caller's
// "component missing" path). Members are called by name; their numbers are those callers know.
#include "os/Guid.h"
#include "os/Unknown.h"

namespace qe::targets {
inline constexpr const wchar_t* kDeviceLinkMngProgId = L"Vormexa.DeviceLinkMng.1";
// {5ECE2F81-5081-491C-9B16-765D023B0D4A}
inline constexpr Guid kDeviceLinkMngClsid{0x5ECE2F81, 0x5081, 0x491C, {0x9B, 0x16, 0x76, 0x5D, 0x02, 0x3B, 0x0D, 0x4A}};

// Manager members.
inline constexpr int kDispGetDevice = 9;      // GetDevice() -> the device object (VT_DISPATCH)
inline constexpr int kDispShowSettings = 10;  // ShowSettings() -> S_OK, kSettingsCancelled or E_FAIL
inline constexpr int kDispGetCommString = 11; // GetCommString() -> VT_BSTR
inline constexpr int kDispPutCommString = 12; // PutCommString(VT_BSTR)
// Device object members.
inline constexpr int kDispDeviceGetValue16 = 7;     // GetValue16(index) -> VT_I4: a parameter word of the target
inline constexpr int kDispDeviceGetCommString = 44; // GetCommString() -> VT_BSTR

// ShowSettings: the user cancelled; the string is unchanged and the answer empty.
inline constexpr HRESULT kSettingsCancelled = static_cast<HRESULT>(0x80040605u);
} // namespace qe::targets
