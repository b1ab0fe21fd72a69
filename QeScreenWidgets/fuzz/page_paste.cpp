// Fuzz entry of the page window's Paste reader: any bytes as the clipboard's text (UTF-8). A text that reads
// gives models that copy, and every one of them goes through its page object and back into its model.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "QeBase/ProgramError.h"
#include "QeFuzz/FuzzSupport.h"
#include "QeHmiModel/PageCodeObj.h"
#include "QeScreenWidgets/PageObjMng.h"
#include "os/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        qe::SetProgramErrorReporter([](const qe::ProgramErrorInfo&) {});
        return true;
    }();
    (void)quiet;
    const std::wstring text = qe::WideFromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    std::unique_ptr<CPageCodeObjList> pasted(skevora::CPageWndCore::ReadPasteText(text));
    if (!pasted)
        return 0;
    skevora::CPageWndCore window(false);
    for (CPageCodeObj* model : *pasted) {
        QEFUZZ_CHECK(model != nullptr, "a pasted list holds models");
        std::unique_ptr<CPageCodeObj> copy(model->CreateCopy());
        QEFUZZ_CHECK(copy != nullptr, "a pasted model copies");
        const skevora::WORD type = skevora::CPageObjMng::TypeOfModel(*model);
        if (skevora::CPageObj* object = skevora::CPageObjMng::CreatePageObj(&window, type, skevora::CPoint(0, 0), nullptr)) {
            object->SetCodeObjData(model);
            object->UpdateCodeObjData();
        }
    }
    return 0;
}
