// Fuzz entry of the target file readers: any bytes, read as a code file (main area, auxiliary chain and
// both download streams, served in blocks), as a source package (extracted and serialised) and as a
// debug-symbol package (from a file and from a vector in both byte orders).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "QeBase/ProgramError.h"
#include "QeBase/Utf8.h"
#include "QeProjectCore/store/PlcFile.h"
#include "QeProjectCore/store/PlcTargetDebugSymbolsFile.h"
#include "QeProjectCore/store/PlcTargetSourceFile.h"

namespace {
std::string Prepare()
{
    qe::SetProgramErrorReporter([](const qe::ProgramErrorInfo&) {});
    std::string folder = (std::filesystem::temp_directory_path() / "qe-fuzz-target-XXXXXX").string();
    if (!::mkdtemp(folder.data()))
        folder = std::filesystem::temp_directory_path().string();
    return folder;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = Prepare();
    const std::string input = folder + "/input";
    if (std::FILE* f = std::fopen(input.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    const std::wstring path = qe::WideFromUtf8(input);
    std::vector<unsigned char> stream;
    unsigned char block[512];

    CPlcFile code(path.c_str());
    if (code.OpenForRead()) {
        code.GetBigEndianData(stream);
        for (unsigned long pos = 0, len = sizeof(block); code.ReadCode(block, len, pos); pos += len)
            len = sizeof(block);
        for (int i = 0; i < code.GetNumAuxAreas(); ++i) {
            unsigned long len = sizeof(block);
            code.ReadAuxCode(i, block, len, 0);
        }
        _TASKCTRLBITS bits;
        code.GetTaskInformation(bits);
    }

    CPlcTargetSourceFile package(path.c_str());
    if (package.Open()) {
        package.ReadFile(qe::WideFromUtf8(folder + "/extracted").c_str());
        std::unique_ptr<CEndiannessAgnosticSerializable> serializer(package.CreateEndiannessAgnosticSerializable());
        serializer->GetBigEndianData(stream);
    }

    CPlcTargetDebugSymbolsFile symbols;
    symbols.Load(path.c_str());
    const std::vector<unsigned char> bytes(data, data + size);
    symbols.SetLittleEndianData(bytes);
    symbols.SetBigEndianData(bytes);
    symbols.GetLittleEndianData(stream);
    return 0;
}
