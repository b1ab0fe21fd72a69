// Fuzz entry of the page import file reader: any bytes as a ".pagimp" file, read into a CPagImpFile. A file
// that reads must save, read again into the same content and save the same bytes.
#include <cstddef>
#include <cstdint>

#include "QeBase/Utf8.h"
#include "QeFuzz/FuzzSupport.h"
#include "QeScreenImport/PagImpFile.h"

namespace {

class CountingErrors : public IErrorHandler {
public:
    int errors = 0;
    void AddError(int, char, const wchar_t*) override { ++errors; }
    void AddWarning(int, char, const wchar_t*) override { QEFUZZ_CHECK(false, "the reader never warns"); }
};

bool SameContent(const CPagImpFile& a, const CPagImpFile& b)
{
    return a.PlcVariables() == b.PlcVariables() && a.KeepStrings() == b.KeepStrings() &&
           a.OverwriteStrings() == b.OverwriteStrings() && a.Enums() == b.Enums();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::wstring path = qe::WideFromUtf8(qefuzz::WriteFile("in.pagimp", qefuzz::Bytes(data, size)).string());
    CPagImpFile first;
    CountingErrors errors;
    const bool read = CPagImpFile::Import(path, first, &errors);
    QEFUZZ_CHECK(read == (errors.errors == 0) && errors.errors <= 1, "false with exactly one error, true with none");
    if (!read)
        return 0;
    const std::wstring savedPath = qe::WideFromUtf8((qefuzz::ScratchFolder::Path() / "out.pagimp").string());
    QEFUZZ_CHECK(first.Save(savedPath), "what was read saves");
    CPagImpFile again;
    QEFUZZ_CHECK(CPagImpFile::Import(savedPath, again, nullptr), "a saved file reads again");
    QEFUZZ_CHECK(SameContent(first, again), "a saved file reads back the same content");
    QEFUZZ_CHECK(again.SaveToBytes() == first.SaveToBytes(), "and saves the same bytes");
    return 0;
}
