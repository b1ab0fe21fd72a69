// Fuzz entry of the parameter reference reader: any text (UTF-8) as a reference. The two forms exclude each
// other, an explicit reference always splits, and its packed id agrees with its split numbers.
#include <cstddef>
#include <cstdint>

#include "QeDeviceTunables/DeviceContainer.h"
#include "QeFuzz/FuzzSupport.h"
#include "os/Utf8.h"

// Checks each static reader on the text, then compares the resolved id with what the splitter
// gave. An explicit reference may still carry failing numbers, so it has two permitted outcomes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Built on the first input and kept for the whole run, so each later input costs only the
    // lookups.
    static CDeviceContainer* devices = [] {
        auto* made = new CDeviceContainer;
        auto device = std::make_unique<CDeviceParam>();
        device->SetDevName(L"Drive1");
        device->SetDevId(300);
        CParameter param;
        param.SetName(L"Speed");
        param.AddProtocol(CParProtocol(L"M", L"0x100", L"3"));
        device->AddParam(param);
        device->SetDefProtocol(L"M");
        made->AddDevice(std::move(device));
        return made;
    }();
    const std::wstring text = qe::WideFromUtf8(std::string(qefuzz::Bytes(data, size)));
    const bool isExplicit = CDeviceContainer::IsExplicitNameOfParam(text);
    const bool isSymbolic = CDeviceContainer::IsSymbolicNameOfParam(text);
    QEFUZZ_CHECK(!(isExplicit && isSymbolic), "the forms exclude each other");
    QEFUZZ_CHECK(CDeviceContainer::IsNameOfParam(text) == (isExplicit || isSymbolic), "IsNameOfParam is either form");
    std::wstring id, address, subIndex, type;
    const bool numbers = CDeviceContainer::GetValuesFromExplicitParameters(text, id, address, subIndex, type);
    // A text that is not explicit must yield neither numbers nor a type word, so a half-done split
    // fails here too.
    QEFUZZ_CHECK(isExplicit || (!numbers && type.empty()), "only explicit references split");
    const std::uint32_t packed = devices->GetParamValueFromUrl(text);
    if (isExplicit) {
        QEFUZZ_CHECK(!type.empty(), "an explicit reference has a type word");
        std::uint32_t d = 0, a = 0, s = 0;
        // The three texts are read again one by one, so the packed id is recomputed apart from
        // GetParamValueFromUrl.
        if (numbers) {
            CDeviceContainer::ReadParamNumber(id, d);
            CDeviceContainer::ReadParamNumber(address, a);
            CDeviceContainer::ReadParamNumber(subIndex, s);
            QEFUZZ_CHECK(packed == CDeviceContainer::PackParamId(d, a, s), "the packed id of the split numbers");
        } else {
            QEFUZZ_CHECK(packed == CDeviceContainer::UnresolvedParam, "failing numbers do not resolve");
        }
    } else if (!isSymbolic) {
        // A symbolic text has no check here, because it may name Speed of Drive1 and resolve, or
        // name nothing.
        QEFUZZ_CHECK(packed == CDeviceContainer::UnresolvedParam, "other texts do not resolve");
    }
    return 0;
}
