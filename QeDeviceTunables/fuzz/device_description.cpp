// Fuzz entry of the device description reader: any bytes as a description file, read into a new device and
// reloaded into it. Every parameter read keeps the name rule, and its symbolic reference finds it again.
#include <cstddef>
#include <cstdint>

#include "QeBase/ProgramError.h"
#include "QeDeviceTunables/DeviceContainer.h"
#include "QeFuzz/FuzzSupport.h"
#include "os/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        qe::SetProgramErrorReporter([](const qe::ProgramErrorInfo&) {});
        return true;
    }();
    (void)quiet;
    const std::wstring path =
        qe::WideFromUtf8(qefuzz::WriteFile("dev/description.xml", qefuzz::Bytes(data, size)).string());
    const std::wstring project = qe::WideFromUtf8((qefuzz::ScratchFolder::Path() / "prj").string()) + L"/";
    std::filesystem::create_directories(qefuzz::ScratchFolder::Path() / "prj");
    CDeviceContainer devices;
    CDeviceParam* device = devices.CreateOrLoadDeviceParamFromFile(path, L"Drive", project, L"%.2f", -1);
    if (!device)
        return 0;
    QEFUZZ_CHECK(devices.CreateOrLoadDeviceParamFromFile(path, L"Drive", project, L"", -1) == device,
                 "a device reloads in place");
    for (int i = 0; i < device->GetNumParams(); ++i) {
        const CParameter& param = device->GetParam(i);
        QEFUZZ_CHECK(CParameter::CheckParName(param.GetName()), "parameter names keep the name rule");
        QEFUZZ_CHECK(param.GetStrSize() == -1 || param.GetStrSize() > 0, "string sizes are positive or unset");
        const std::wstring reference = devices.GetParamNameWithDevice(&param);
        QEFUZZ_CHECK(CDeviceContainer::IsSymbolicNameOfParam(reference), "a parameter's reference is symbolic");
        const CParameter* found = devices.GetParamFromUrl(reference);
        QEFUZZ_CHECK(found && found->GetName() == param.GetName(), "a parameter's reference finds it");
    }
    return 0;
}
