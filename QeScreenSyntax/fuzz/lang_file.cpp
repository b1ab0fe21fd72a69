// Fuzz entry of the language text file reader: any bytes as a language file. A file that loads holds one
// language, id 1, under the name the reader reports; every failed load leaves a message.
#include <cstddef>
#include <cstdint>

#include "QeBase/ProgramError.h"
#include "QeBase/Utf8.h"
#include "QeFuzz/FuzzSupport.h"
#include "QeHmiModel/PageCode.h"
#include "QeHmiModel/PageErrors.h"
#include "QeScreenSyntax/PLangFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        qe::SetProgramErrorReporter([](const qe::ProgramErrorInfo&) {});
        return true;
    }();
    (void)quiet;
    const std::wstring path = qe::WideFromUtf8(qefuzz::WriteFile("lang.txt", qefuzz::Bytes(data, size)).string());
    CPLangFile reader;
    CPageErrors errors;
    reader.SetPageErrors(&errors);
    if (reader.LoadLangFile(path)) {
        CPageCode* model = reader.GetTmpCode();
        QEFUZZ_CHECK(model && model->GetNumLanguages() == 1, "one language");
        QEFUZZ_CHECK(model->GetLangName(CPLangFile::LanguageId) == reader.GetLangName(), "under id 1");
    } else {
        QEFUZZ_CHECK(errors.NumErrors() > 0, "a failed load says why");
    }
    return 0;
}
