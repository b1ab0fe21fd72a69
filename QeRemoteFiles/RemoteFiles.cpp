// The device file transfer plug-in "QeRemoteFiles.dll": an outside caller hands it a device automation object
// and paths as Variants and calls its exports by name. The device object answers the file requests through its
// request interface IDeviceRequest (QeTargets/DeviceRequest.h); the requests themselves, their 390-byte
// blocks and their checks are the device link's (QeTargets/DeviceFiles.h).
//
// Every transfer export answers VT_BOOL: TRUE when the device did what was asked, FALSE otherwise, with no
// request sent when an argument is of the wrong type (device not VT_DISPATCH or null, a path not VT_BSTR), the
// device object has no request interface (a broker proxy has none), or the device path holds a character code
// page 1252 cannot write (it is never sent with "?" in its place, which would name another file). Nothing the
// library does throws across its exports, and it keeps no state between calls.
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include "QeTargets/DeviceFiles.h"
#include "QeTargets/DeviceRequest.h"
#include "os/Dispatch.h"
#include "os/Utf8.h"
#include "os/Variant.h"

#define QE_REMOTE_FILES_EXPORT extern "C" __attribute__((visibility("default")))

namespace skevora {
namespace {

// The device's request interface, or null when the argument holds no object that has one.
qe::RefPtr<IDeviceRequest> DeviceOf(const qe::Variant& device)
{
    if (device.Type() != qe::VT_DISPATCH || !device.GetDispatch())
        return {};
    qe::RefPtr<qe::IDispatch> object(device.GetDispatch());
    return object.Query<IDeviceRequest>(qe::targets::kIID_IDeviceRequest);
}

// The device path in the target's code page (Windows-1252); nothing for another type or a character the code
// page lacks.
std::optional<std::string> DevicePathOf(const qe::Variant& path)
{
    if (path.Type() != qe::VT_BSTR)
        return std::nullopt;
    const std::wstring& text = path.GetText();
    for (wchar_t c : text)
        if (!qe::IsAnsi1252Char(c))
            return std::nullopt;
    return qe::WideToAnsi1252(text);
}

std::optional<std::filesystem::path> LocalPathOf(const qe::Variant& path)
{
    if (path.Type() != qe::VT_BSTR || path.GetText().empty())
        return std::nullopt;
    return qe::PathFromWide(path.GetText());
}

// Runs one transfer; whatever goes wrong inside ends as FALSE.
template <class Transfer> qe::Variant Answer(Transfer transfer)
{
    try {
        return qe::Variant::FromBool(transfer());
    } catch (const std::exception&) {
        return qe::Variant::FromBool(false);
    }
}

} // namespace
} // namespace skevora

using namespace skevora;

// Copies the device file `devicePath` into the local file `localPath` (replaced only when the whole copy
// succeeded).
QE_REMOTE_FILES_EXPORT qe::Variant ZorbCopyFileFromDevice(qe::Variant device, qe::Variant devicePath,
                                                          qe::Variant localPath)
{
    return Answer([&] {
        auto request = DeviceOf(device);
        auto from = DevicePathOf(devicePath);
        auto to = LocalPathOf(localPath);
        return request && from && to && qe::targets::CopyFileFromDevice(*request, *from, *to);
    });
}

// Copies the local file `localPath` onto the device as `devicePath`.
QE_REMOTE_FILES_EXPORT qe::Variant ZorbCopyFileToDevice(qe::Variant device, qe::Variant localPath,
                                                        qe::Variant devicePath)
{
    return Answer([&] {
        auto request = DeviceOf(device);
        auto from = LocalPathOf(localPath);
        auto to = DevicePathOf(devicePath);
        return request && from && to && qe::targets::CopyFileToDevice(*request, *from, *to);
    });
}

QE_REMOTE_FILES_EXPORT qe::Variant ZorbCreateDirectory(qe::Variant device, qe::Variant devicePath)
{
    return Answer([&] {
        auto request = DeviceOf(device);
        auto path = DevicePathOf(devicePath);
        return request && path && qe::targets::CreateDeviceDirectory(*request, *path);
    });
}

QE_REMOTE_FILES_EXPORT qe::Variant ZorbDeleteFile(qe::Variant device, qe::Variant devicePath)
{
    return Answer([&] {
        auto request = DeviceOf(device);
        auto path = DevicePathOf(devicePath);
        return request && path && qe::targets::DeleteDeviceFile(*request, *path);
    });
}

// The loader's start-up call: nothing to set up. Answers -1 (TRUE as an integer). A host that hands its host
// interface passes it here; the library does not use it.
QE_REMOTE_FILES_EXPORT int Init(void*)
{
    return -1;
}
