// libFuzzer entry of the graphic body readers: FBD, LD, SFC and LD2 bodies in both forms, and the LD2
// clipboard assignment. Bytes are taken as UTF-8. Whatever a reader accepts must write, read back and
// write again to the same text; everything else must end in an error (or the LD2 exception).
// Run with scripts/fuzz; CI replays the seeds and regressions as a plain test.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "QeBase/Utf8.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"
#include "QeTranslator/graph/ld2/PlcLD2Code.h"
#include "QeTranslator/graph/sfc/PlcSFCCode.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void FbdOrLd(const std::wstring& text, bool ladder)
{
    std::wstring error;
    std::unique_ptr<CPlcFBDCode> code(ladder ? CPlcFBDCode::DeserializeLD(text, &error)
                                             : CPlcFBDCode::DeserializeFBD(text, &error));
    if (!code) {
        Check(!error.empty());
        return;
    }
    for (CPlcObject* n : code->GetNetworks())
        static_cast<CPlcFBDNetwork*>(n)->ResolveReferences();
    for (bool xml : {false, true}) {
        std::wstring first = code->Serialize(xml, ladder);
        std::unique_ptr<CPlcFBDCode> again(ladder ? CPlcFBDCode::DeserializeLD(first, &error)
                                                  : CPlcFBDCode::DeserializeFBD(first, &error));
        Check(again != nullptr);
        Check(again->Serialize(xml, ladder) == first);
    }
}

void Sfc(const std::wstring& text)
{
    std::wstring error;
    std::unique_ptr<CPlcSFCParsingResult> result(CPlcSFCCode::Deserialize(text, nullptr, nullptr, nullptr, &error));
    if (!result) {
        Check(!error.empty());
        return;
    }
    for (bool xml : {false, true}) {
        std::wstring first = CPlcSFCCode::SerializeSFC(*result, xml);
        std::unique_ptr<CPlcSFCParsingResult> again(CPlcSFCCode::Deserialize(first, nullptr));
        Check(again != nullptr);
        Check(CPlcSFCCode::SerializeSFC(*again, xml) == first);
    }
}

void Ld2(const std::wstring& text)
{
    CPlcLD2Code code;
    try {
        code.XMLDeserialize(text);
    } catch (const CPlcLD2Exception&) {
        return;
    }
    std::wstring first = code.XMLSerialize();
    CPlcLD2Code again;
    again.XMLDeserialize(first);
    Check(again.XMLSerialize() == first);
    for (CPlcLD2Network* n : code.GetNetworks())
        n->CalcPosAndSize(0, 0, nullptr);
    CPlcLD2Assignment assignment;
    try {
        assignment.XMLDeserialize(text);
    } catch (const CPlcLD2Exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Bodies beyond 1 MB are not interesting to the fuzzer and slow it down.
    if (size > (1u << 20))
        return 0;
    std::wstring text = qe::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
    FbdOrLd(text, false);
    FbdOrLd(text, true);
    Sfc(text);
    Ld2(text);
    return 0;
}
