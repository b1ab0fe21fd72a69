// Fuzz entry of the "device" element reader: any bytes as a project's parameters element, read with a
// description copy in the project folder. Devices read are saved, read again into a fresh container and
// must come back equal.
#include <cstddef>
#include <cstdint>

#include "QeBase/Path.h"
#include "QeBase/ProgramError.h"
#include "QeBase/XmlDocument.h"
#include "QeDeviceTunables/DeviceContainer.h"
#include "QeFuzz/FuzzSupport.h"
#include "os/Utf8.h"

namespace {

std::wstring Describe(const CDeviceParam& device)
{
    std::wstring text = device.GetDevName() + L"|" + std::to_wstring(device.GetDevId()) + L"|" +
                        device.GetDefProtocol() + L"|" + std::to_wstring(device.GetCommDeviceProtocolId()) + L"|" +
                        device.GetCommDeviceProtocolAddress() + L"|" + CPath(device.GetPathLink()).PathName() + L"|" +
                        device.GetLocalFilename() + L"|" + std::to_wstring(device.GetModbusOrderId()) + L"|" +
                        std::to_wstring(device.GetNumParams());
    for (int i = 0; i < device.GetNumParams(); ++i)
        text += L"|" + device.GetParam(i).GetName();
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::wstring project = [] {
        qe::SetProgramErrorReporter([](const qe::ProgramErrorInfo&) {});
        qefuzz::WriteFile("prj/Copy.xml", "<d><par name=\"P\"><protocol name=\"M\" commaddr=\"1\"/></par></d>");
        return qe::WideFromUtf8((qefuzz::ScratchFolder::Path() / "prj").string()) + L"/";
    }();
    CXmlDocument document;
    if (!document.LoadBytes(data, size))
        return 0;
    CDeviceContainer devices;
    devices.LoadDevices(document.document_element(), project, L"", true);
    for (int n = 0; n < devices.GetNumDevices(); ++n) {
        const std::filesystem::path copy = qefuzz::ScratchFolder::Path() / "prj" /
                                           qe::Utf8FromWide(devices.GetDeviceByPosIndex(n)->GetLocalFilename());
        std::error_code error;
        if (!std::filesystem::is_regular_file(copy, error))
            return 0; // an embedded description whose copy could not be written (a name too long, say)
    }
    CXmlDocument saved;
    devices.SaveParametersToXml(saved.CreateWithRoot(L"parameters"), true, project);
    CDeviceContainer again;
    QEFUZZ_CHECK(again.LoadDevices(saved.document_element(), project, L"", true), "saved devices load again");
    QEFUZZ_CHECK(again.GetNumDevices() == devices.GetNumDevices(), "as many devices load again");
    for (int n = 0; n < devices.GetNumDevices(); ++n) {
        const CDeviceParam* original = devices.GetDeviceByPosIndex(n);
        const CDeviceParam* loaded = again.GetDeviceByName(original->GetDevName());
        QEFUZZ_CHECK(loaded && Describe(*loaded) == Describe(*original), "saved devices load equal");
    }
    return 0;
}
